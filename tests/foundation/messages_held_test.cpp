// Works that tell into buffers of their own (TellInto) on threads of their own, given out by their
// owner in its order (give_out): the log, the console trace, standard error, the counts, the window's
// hooks, the beeps and the journals get exactly what the same works told at once one after the other
// give them, and nothing before the buffers are given out.
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/logfile.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/messages.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

using rg_test::TempDir;

namespace {

// One thing a work tells.
struct Say {
    enum class How { message, log, trace, kept, counted } how;
    int32_t level;  // message, counted
    std::string text;
};

// The works: each tells a few errors, warnings, informations, log texts, trace lines and an output kept
// under another name, and counts a warning told otherwise (every other work) and hands the counts to the
// window; each work's texts name it, so an order that mixes them shows.
std::vector<std::vector<Say>> works(int n) {
    std::vector<std::vector<Say>> all;
    for (int w = 0; w < n; ++w) {
        const std::string id = "work " + std::to_string(w);
        std::vector<Say> says{{Say::How::trace, 0, id + " starts"},
                              {Say::How::message, s_warning, id + "/a warning on two lines"},
                              {Say::How::log, 0, "\"" + id + " logs a line\""}};
        for (int k = 0; k <= w % 3; ++k) says.push_back({Say::How::message, s_error, id + " error " + std::to_string(k)});
        says.push_back({Say::How::message, s_info, id + " information"});
        if (w % 2 == 1) says.push_back({Say::How::kept, 0, id + ": summary written as x_2"});
        if (w % 2 == 0) says.push_back({Say::How::counted, s_warning, {}});
        says.push_back({Say::How::counted, s_info, {}});
        says.push_back({Say::How::trace, 0, id + " ends"});
        all.push_back(says);
    }
    return all;
}

// What one work tells, and what a journal made inside it heard (warnings, last).
struct Heard {
    std::vector<std::string> warnings;
    std::string last;
};
Heard tell(const std::vector<Say>& says) {
    const MessageJournal journal;
    for (const Say& s : says) {
        switch (s.how) {
            case Say::How::message: error_message_rgd(s.level, s.text); break;
            case Say::How::log: log_message_f(s.text); break;
            case Say::How::trace: console_line(s.text); break;
            case Say::How::kept: tell_output_kept(s.text); break;
            case Say::How::counted: count_told(s.level); break;
        }
    }
    return {journal.warnings(), journal.last()};
}

// A batch's hooks: no window, the notices recorded and their beeps rung as the null hooks ring them.
class BatchHooks : public RecordingMapHooks {
public:
    using RecordingMapHooks::RecordingMapHooks;
    bool has_window() const override { return false; }
    void screen_message(int level, int nb_lin, std::string_view msg, std::string_view msg1,
                        std::string_view msg2) override {
        RecordingMapHooks::screen_message(level, nb_lin, msg, msg1, msg2);
        ring_notice(level);
    }
};

// What a run leaves: the log, standard error, the counts, the hooks' calls, the beeps and what a
// journal of the owner heard.
struct Left {
    std::string log, err;
    int32_t nberr = 0, nbwarn = 0;
    std::vector<std::string> hook_calls;
    std::vector<std::pair<int, int>> beeps;
    std::vector<std::string> owner_heard;
    std::vector<Heard> works_heard;
};

class MessagesHeld : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        reset_shared_state();
        loca_c.msg_tit = "Rangeguard";
        cmndta000.app_name = "Rangeguard";
        verdbg00.qtrace_log = true;      // a batch run: the trace goes to the log
        verdbg00.qdis_wrn = GetParam();  // boxes off: notices and beeps; on: a batch shows no box
        rguard02.qbatch = true;
    }
    void TearDown() override {
        set_log_file_name("");
        reset_shared_state();
    }

    // Runs the works: at once one after the other, or each into its own buffer, the first on the owner's
    // thread and the others each on a thread of its own (started last first), given out in the works'
    // order once every thread is done.
    Left run(const std::vector<std::vector<Say>>& all, bool held, const std::filesystem::path& log) {
        set_log_file_name(log.string());
        cmndta001.nberr = cmndta001.nbwarn = 0;
        RecordingBeeper beeper;
        BatchHooks hooks{&beeper};
        ScopedMapHooks hooks_in_place{&hooks};
        Left left;
        const MessageJournal owner;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        left.works_heard.resize(all.size());
        if (!held) {
            for (std::size_t w = 0; w < all.size(); ++w) left.works_heard[w] = tell(all[w]);
        } else {
            std::vector<MessageBuffer> buffers(all.size());
            std::vector<std::thread> threads;
            auto work = [&](std::size_t w) {
                const TellInto into(buffers[w]);
                left.works_heard[w] = tell(all[w]);
            };
            for (std::size_t w = all.size(); w-- > 1;) threads.emplace_back(work, w);
            work(0);  // the first on the owner's thread, as a work no helper took
            for (std::thread& t : threads) t.join();
            // Nothing told yet: no log line, no count, nothing on standard error, nothing heard.
            EXPECT_FALSE(std::filesystem::exists(log) && std::filesystem::file_size(log) > 0);
            EXPECT_EQ(cmndta001.nberr + cmndta001.nbwarn, 0);
            EXPECT_TRUE(hooks.calls.empty());
            EXPECT_TRUE(beeper.beeps.empty());
            EXPECT_EQ(owner.last(), "");
            for (MessageBuffer& b : buffers) give_out(b);
            for (const MessageBuffer& b : buffers) EXPECT_TRUE(b.items().empty());
        }
        testing::internal::GetCapturedStdout();
        left.err = testing::internal::GetCapturedStderr();
        left.log = rg_test::read_file(log);
        left.nberr = cmndta001.nberr;
        left.nbwarn = cmndta001.nbwarn;
        left.hook_calls = hooks.calls;
        left.beeps = beeper.beeps;
        left.owner_heard = owner.warnings();
        set_log_file_name("");
        return left;
    }

    TempDir dir;
};

}  // namespace

TEST_P(MessagesHeld, WorksToldOnTheirOwnThreadsComeOutAsToldOneAfterTheOther) {
    const auto all = works(8);
    const Left at_once = run(all, false, dir / "at_once.log");
    const Left held = run(all, true, dir / "held.log");

    // The counts, by the table: each work tells 1 warning and (w % 3) + 1 errors, and every other work
    // counts one warning more; the window is handed the counts after each message (its information
    // among them) and each count, and once more by each work.
    int errors = 0, warnings = 0;
    for (int w = 0; w < 8; ++w) {
        errors += w % 3 + 1;
        warnings += 1 + (w % 2 == 0 ? 1 : 0);
    }
    EXPECT_EQ(held.nberr, errors);
    EXPECT_EQ(held.nbwarn, warnings);
    EXPECT_EQ(std::count_if(held.hook_calls.begin(), held.hook_calls.end(),
                            [](const std::string& c) { return c.rfind("upd_err_count ", 0) == 0; }),
              errors + warnings + 8 + 8);
    EXPECT_EQ(held.hook_calls.back(), "upd_err_count " + std::to_string(errors) + " " + std::to_string(warnings));
    // The log holds each work's lines together, the works in their order.
    std::size_t at = 0;
    for (int w = 0; w < 8; ++w) {
        const std::string id = "work " + std::to_string(w);
        for (const std::string& text : {id + " starts", id + " logs a line", id + " error 0", id + " ends"}) {
            const std::size_t found = held.log.find(text, at);
            ASSERT_NE(found, std::string::npos) << text << " after " << at << ":\n" << held.log;
            at = found;
        }
    }
    // Standard error: each work's warning and errors, in the works' order.
    const auto err_lines = rg_test::lines_of(held.err);
    ASSERT_EQ(err_lines.size(), std::size_t(errors + 8 + 4));  // and 4 outputs kept under another name
    EXPECT_EQ(err_lines.front(), "Rangeguard: warning: work 0 - a warning on two lines");
    EXPECT_EQ(err_lines.back(), "Rangeguard: warning: work 7: summary written as x_2");

    // And everything as the works told at once give it.
    EXPECT_EQ(held.log, at_once.log);
    EXPECT_EQ(held.err, at_once.err);
    EXPECT_EQ(held.nberr, at_once.nberr);
    EXPECT_EQ(held.nbwarn, at_once.nbwarn);
    EXPECT_EQ(held.hook_calls, at_once.hook_calls);
    EXPECT_EQ(held.beeps, at_once.beeps);
    if (GetParam()) {
        EXPECT_FALSE(held.beeps.empty());
    }  // boxes off: the notices' beeps were rung
    EXPECT_EQ(held.owner_heard, at_once.owner_heard);
    ASSERT_EQ(held.owner_heard.size(), 8u);
    for (int w = 0; w < 8; ++w) {
        // A journal made inside a work hears its own messages at once, and only them.
        const Heard& h = held.works_heard[std::size_t(w)];
        EXPECT_EQ(h.warnings, (std::vector<std::string>{"work " + std::to_string(w) + " - a warning on two lines"}));
        EXPECT_EQ(h.last, "work " + std::to_string(w) + " error " + std::to_string(w % 3));
        EXPECT_EQ(h.warnings, at_once.works_heard[std::size_t(w)].warnings);
        EXPECT_EQ(h.last, at_once.works_heard[std::size_t(w)].last);
    }
}

INSTANTIATE_TEST_SUITE_P(BoxesOnAndOff, MessagesHeld, ::testing::Bool());

// Buffers nest on a thread: an inner scope keeps what is told inside it apart, and given out inside
// the outer scope it goes to the outer buffer; a thread without a scope tells at once.
TEST(MessagesHeldScopes, InnerScopeKeepsAndGivesOutIntoTheOuterOne) {
    TempDir dir;
    reset_shared_state();
    set_log_file_name((dir / "scopes.log").string());
    MessageBuffer outer, inner;
    {
        const TellInto to_outer(outer);
        log_message_f("\"first\"");
        {
            const TellInto to_inner(inner);
            log_message_f("\"second\"");
            EXPECT_EQ(buffer_of_thread(), &inner);
        }
        EXPECT_EQ(buffer_of_thread(), &outer);
        EXPECT_EQ(inner.items().size(), 1u);
        give_out(inner);
        log_message_f("\"third\"");
    }
    EXPECT_EQ(buffer_of_thread(), nullptr);
    ASSERT_EQ(outer.items().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir / "scopes.log"));
    give_out(outer);
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(dir / "scopes.log")), (std::vector<std::string>{"first", "second", "third"}));
    set_log_file_name("");
    reset_shared_state();
}

// A buffer gives back every item it kept, in order, each with its kind, texts, level, line count and
// flush as kept, whatever the texts' lengths (empty ones, long ones, a second text or none, UTF-8):
// a generated list of items against the list written here; taken out (give_out), it is left empty.
TEST(MessagesHeldScopes, ABufferGivesBackEveryItemAsKept) {
    const ToldItem::Kind kinds[] = {ToldItem::Kind::log,     ToldItem::Kind::trace, ToldItem::Kind::echo,
                                    ToldItem::Kind::counted, ToldItem::Kind::heard, ToldItem::Kind::notice};
    std::vector<ToldItem> kept;
    MessageBuffer buffer;
    EXPECT_TRUE(buffer.empty());
    unsigned seed = 7;
    for (int k = 0; k < 500; ++k) {
        seed = seed * 1103515245u + 12345u;
        ToldItem t;
        t.kind = kinds[(seed >> 8) % 6];
        const std::size_t length = (seed >> 12) % 5 == 0 ? 0 : (seed >> 16) % 300;
        for (std::size_t c = 0; c < length; ++c) t.text += char('a' + (k + c) % 26);
        if (k % 7 == 0) t.text += "é°";
        if (t.kind == ToldItem::Kind::notice && k % 2 == 0) t.text2 = "second line " + std::to_string(k);
        t.level = int32_t(k % 4);
        t.lines = t.text2.empty() ? 1 : 2;
        t.flush = k % 3 != 0;
        kept.push_back(t);
        buffer.keep(t);
    }
    ASSERT_EQ(buffer.size(), kept.size());
    const std::vector<ToldItem> back = buffer.items();
    ASSERT_EQ(back.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(back[k].kind, kept[k].kind) << "item " << k;
        EXPECT_EQ(back[k].text, kept[k].text) << "item " << k;
        EXPECT_EQ(back[k].text2, kept[k].text2) << "item " << k;
        EXPECT_EQ(back[k].level, kept[k].level) << "item " << k;
        EXPECT_EQ(back[k].lines, kept[k].lines) << "item " << k;
        EXPECT_EQ(back[k].flush, kept[k].flush) << "item " << k;
    }
    // Given out (into an outer buffer, so that nothing reaches a file): the buffer is empty, and what
    // it told, in order, is the log, trace and echo texts kept, then the same again.
    MessageBuffer outer;
    {
        const TellInto to_outer(outer);
        MessageBuffer small;
        for (const ToldItem& t : {ToldItem{ToldItem::Kind::log, "one", {}, 0, 0, true},
                                  ToldItem{ToldItem::Kind::trace, "", {}, 0, 0, false},
                                  ToldItem{ToldItem::Kind::echo, "three", {}, 0, 0, true}})
            small.keep(t);
        give_out(small);
        EXPECT_TRUE(small.empty());
    }
    std::vector<std::string> told;
    for (const ToldItem& t : outer.items()) told.push_back(t.text + (t.flush ? "+" : "-"));
    EXPECT_EQ(told, (std::vector<std::string>{"one+", "-", "three+"}));
}
