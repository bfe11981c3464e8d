// The message routines: boxes through the scripted dialog back-end and its log, the log file's
// banners, the counters and the window hooks, questions, and the road with message boxes disabled.
#include "foundation/messages.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

using rg_test::ScopedEnv;
using rg_test::TempDir;
using rg_test::lines_of;

namespace {

// A run with scripted dialogs, a log file of its own and recording hooks and beeper.
class Messages : public ::testing::Test {
protected:
    // GoogleTest builds the fixture's members before calling this, so the temporary folder, the
    // dialog variables and the recording hooks are already in place. Both the title and the
    // application name are set because tests expect "Rangeguard" in the boxes even when the caller
    // passes another title.
    void SetUp() override {
        reset_shared_state();
        loca_c.msg_tit = "Rangeguard";
        cmndta000.app_name = "Rangeguard";
        set_log_file_name((dir / "test.log").string());
    }
    // Runs while the members still live, so the log name is cleared before the temporary folder it
    // points into is destroyed.
    void TearDown() override {
        set_log_file_name("");
        reset_dialog_script();
        reset_shared_state();
    }
    // Answers of the dialogs that take a script line, one per line.
    void script(const std::string& text) {
        // The file is written before the dialog state is reset, so a script read after the reset
        // holds the new text. An empty text is enough for tests that show only ok boxes: these
        // report button 1 and use up no line.
        rg_test::write_file(dir / "script.txt", text);
        reset_dialog_script();
    }
    // A missing log means that no dialog was shown, so it counts as an empty list. The log grows
    // over a whole test: callers either index the newest line or remove the file between cases.
    std::vector<std::string> dialogs() const {
        if (!std::filesystem::exists(dir / "dialogs.log")) return {};
        return lines_of(rg_test::read_file(dir / "dialogs.log"));
    }
    // A missing file counts as no lines here too, which is how the test of questions can ask for
    // an empty log.
    std::vector<std::string> log_lines() const {
        if (!std::filesystem::exists(dir / "test.log")) return {};
        return lines_of(rg_test::read_file(dir / "test.log"));
    }

    // Declared before the variables below because their initialisers use its path. Members are
    // destroyed in reverse order, so the folder also outlives them.
    TempDir dir;
    ScopedEnv forced{"RANGEGUARD_DIALOGS", nullptr};
    ScopedEnv script_env{"RANGEGUARD_DIALOG_SCRIPT", (dir / "script.txt")};
    ScopedEnv log_env{"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log")};
    RecordingMapHooks hooks;
    // Holds a pointer to hooks, so it has to come after it and be destroyed first.
    ScopedMapHooks hooks_in_place{&hooks};
    // Not handed to the recording hooks above. A test that wants beeps recorded builds a MapHooks
    // of its own with it.
    RecordingBeeper beeper;
};

}  // namespace

TEST_F(Messages, ErrorIsLoggedCountedAndShownWithTheSlashAsALineBreak) {
    script("");
    int32_t st = s_error;
    std::string msg = "File missing/Check the settings";
    testing::internal::CaptureStdout();
    // Status and text are both passed by reference: an error leaves the status as it was, while
    // the text comes back with its slash turned into a line break. The title given here does not
    // reach the box, which shows the one from the shared state.
    error_message_rgd(st, "ignored title", msg, false);
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(st, s_error);
    EXPECT_EQ(msg, "File missing\nCheck the settings");  // rewritten in place
    EXPECT_EQ(cmndta001.nberr, 1);
    EXPECT_EQ(cmndta001.nbwarn, 0);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"upd_err_count 1 0"}));
    EXPECT_EQ(dialogs(), (std::vector<std::string>{
                             "DIALOG message ok error | Rangeguard | File missing\\nCheck the settings | -> button 1"}));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{std::string(kLogBannerError), "File missing",
                                                     "Check the settings", std::string(kLogBannerClose)}));
    // The trace keeps the slash as given, unlike the box, the log and the caller's text. The
    // letter follows the disabled-warnings switch, F here and T when boxes are off, and the number
    // is the level.
    EXPECT_NE(console.find(" error_message_rgd : F 1 File missing/Check the settings"), std::string::npos) << console;
    EXPECT_TRUE(beeper.beeps.empty());
}

TEST_F(Messages, LevelsPickTheirIconTagAndCounter) {
    script("");
    // The two numbers are running totals, not counts per case: the information leaves 0 and 1 as
    // they were, the error makes them 1 and 1, and the second warning 1 and 2.
    struct Case {
        int32_t level;
        const char* icon;
        std::string_view banner;
        int ne, nw;
    };
    const Case cases[] = {{s_warning, "warning", kLogBannerWarning, 0, 1},
                          {s_info, "info", kLogBannerInfo, 0, 1},
                          {s_error, "error", kLogBannerError, 1, 1},
                          {s_warning, "warning", kLogBannerWarning, 1, 2}};
    std::size_t n = 0;
    for (const Case& c : cases) {
        // The log is removed so that each case finds its banner on the first line. The dialog log
        // is left to grow, hence the n + 1 sizes below.
        std::filesystem::remove(dir / "test.log");
        testing::internal::CaptureStdout();
        error_message_rgd(c.level, "Text " + std::to_string(n));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(cmndta001.nberr, c.ne);
        EXPECT_EQ(cmndta001.nbwarn, c.nw);
        ASSERT_EQ(hooks.calls.size(), n + 1);
        // The window is handed the counts after every message, even an information that changes
        // neither.
        EXPECT_EQ(hooks.calls[n], "upd_err_count " + std::to_string(c.ne) + " " + std::to_string(c.nw));
        const auto d = dialogs();
        ASSERT_EQ(d.size(), n + 1);
        EXPECT_EQ(d[n], "DIALOG message ok " + std::string(c.icon) + " | Rangeguard | Text " + std::to_string(n) +
                            " | -> button 1");
        const auto log = log_lines();
        // Banner, one line of text, closing banner.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0], c.banner);
        EXPECT_EQ(log[1], "Text " + std::to_string(n));
        ++n;
    }
}

TEST_F(Messages, EscapedSlashStaysAPlainSlash) {
    script("");
    struct Case {
        std::string in, box;
    };
    // A plain slash becomes a line break, which the dialog log writes as \n, and an escaped one
    // becomes a slash. So a\/b/c\/ gives a/b, a break, then c/, and the unescaped // of an address
    // gives two breaks.
    const Case cases[] = {
        {"Download from https:\\/\\/example.org\\/polars.txt", "Download from https://example.org/polars.txt"},
        {"Download from https://example.org", "Download from https:\\n\\nexample.org"},
        {"/starts with a slash", "\\nstarts with a slash"},
        {"a\\/b/c\\/", "a/b\\nc/"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "dialogs.log");
        int32_t st = s_info;
        // Copied afresh for each case because the call rewrites its text.
        std::string msg = c.in;
        error_message_tit(st, "Web", msg, false);
        const auto d = dialogs();
        ASSERT_EQ(d.size(), 1u) << c.in;
        EXPECT_EQ(d[0], "DIALOG message ok info | Web | " + c.box + " | -> button 1");
    }
    std::string plain = "x\\/y";
    slash_to_line_breaks(plain);
    EXPECT_EQ(plain, "x/y");
    // slash_safe does the opposite job, putting a backslash before each slash so that a path
    // survives the conversion. Blanks are left alone.
    EXPECT_EQ(slash_safe("/home/pilot/a b.igc"), "\\/home\\/pilot\\/a b.igc");
}

TEST_F(Messages, QuestionsLeaveTheAnswerAndLogNothing) {
    // Each question takes the next line, so the seven lines must stay in the order of the seven
    // cases. The last one, cancel, has to come back as 0.
    script("button 1\nbutton 0\nbutton 1\nbutton 0\nbutton 1\nbutton 2\ncancel\n");
    struct Case {
        int32_t status;
        int32_t answer;
        const char* kind;
    };
    const Case cases[] = {{s_yesno, 1, "yesno"},          {s_yesno, 0, "yesno"},
                          {s_okcancel, 1, "okcancel"},    {s_okcancel, 0, "okcancel"},
                          {s_yesnocancel, 1, "yesnocancel"}, {s_yesnocancel, 2, "yesnocancel"},
                          {s_yesnocancel, 0, "yesnocancel"}};
    std::size_t n = 0;
    for (const Case& c : cases) {
        // The status goes in as the kind of question and comes out as the answer, so it is set
        // again for each case.
        int32_t st = c.status;
        std::string msg = "Recalibrate?/Yes or no";
        error_message_tit(st, "Altitude", msg, false);
        EXPECT_EQ(st, c.answer) << n;
        const auto d = dialogs();
        ASSERT_EQ(d.size(), n + 1);
        // Forty characters cover the kind, the icon and at least the start of the title. For yesno
        // they end just after Altitude; for yesnocancel they take in only its first two letters.
        EXPECT_EQ(d[n].substr(0, 40), ("DIALOG message " + std::string(c.kind) + " question | Altitude | Recalibrate?")
                                          .substr(0, 40));
        ++n;
    }
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(cmndta001.nberr, 0);
    EXPECT_EQ(cmndta001.nbwarn, 0);
    EXPECT_TRUE(hooks.calls.empty());
}

TEST_F(Messages, UnknownStatusShowsNothingAndQlineOnlyWritesTheConsole) {
    script("");
    // 7 is no level or question the routine knows, so the status must come back untouched and no
    // box may open.
    int32_t st = 7;
    std::string msg = "nothing";
    error_message_tit(st, "T", msg, false);
    EXPECT_EQ(st, 7);
    EXPECT_TRUE(dialogs().empty());

    st = s_yesno;
    msg = "console/only";
    testing::internal::CaptureStdout();
    // With the last argument true the text goes to the console behind one blank, its slash made a
    // line break. Even a question then opens no box and keeps its status instead of an answer.
    error_message_tit(st, "T", msg, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " console\nonly\n");
    EXPECT_EQ(st, s_yesno);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(Messages, ErrorMessageIsTitledQuenbyAndDisabledWarningsDoNotHideIt) {
    // The warning's ok box takes no script line, so this single answer is left for the question
    // that follows.
    script("button 0\n");
    verdbg00.qdis_wrn = true;
    int32_t st = s_warning;
    std::string msg = "Plain";
    error_message(st, msg, false);
    st = s_yesno;
    msg = "Go on?";
    error_message(st, msg, false);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"DIALOG message ok warning | Quenby | Plain | -> button 1",
                                                   "DIALOG message yesno question | Quenby | Go on? | -> button 0"}));
    EXPECT_TRUE(beeper.beeps.empty());
}

TEST_F(Messages, BoxTextAndTitleAreCut) {
    script("");
    int32_t st = s_info;
    // 600 characters must come down to 511 in the box, and the title's 70 to 63.
    std::string msg(600, 'x');
    error_message_tit(st, std::string(70, 'T'), msg, false);
    const auto d = dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], "DIALOG message ok info | " + std::string(63, 'T') + " | " + std::string(511, 'x') +
                        " | -> button 1");
    // A UTF-8 text is not cut inside a character.
    std::filesystem::remove(dir / "dialogs.log");
    // The é takes two bytes, so the text is 512 bytes long and a cut at 511 would split it. The
    // whole character is dropped, leaving 510.
    msg = std::string(510, 'x') + "é";
    error_message_tit(st, "T", msg, false);
    EXPECT_EQ(dialogs().at(0), "DIALOG message ok info | T | " + std::string(510, 'x') + " | -> button 1");
}

TEST_F(Messages, TextWithQuotesAndDollarIsShownAsItIs) {
    script("");
    const std::string danger = "He said \"hi\" 'x' $(touch " + (dir / "ran").string() + ") `id` $HOME; exit 1";
    int32_t st = s_warning;
    std::string msg = danger;
    // The path's slashes must stay slashes: written as "\/".
    msg = slash_safe(danger);
    error_message_rgd(st, "", msg, false);
    EXPECT_EQ(dialogs().at(0), "DIALOG message ok warning | Rangeguard | " + danger + " | -> button 1");
    // The touch command inside the text would have created this file if a shell had expanded the
    // text on its way to the box.
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST_F(Messages, Latin1BytesStayBytesAndShowAsUtf8) {
    script("");
    int32_t st = s_info;
    std::string msg = "Wind 270\xB0 / 20 km/h";  // degree sign of a file written on Windows
    error_message_tit(st, "Vent", msg, false);
    // The caller's text keeps its single Latin-1 byte and changes only at the slashes. The
    // conversion to UTF-8 shows up in the box alone.
    EXPECT_EQ(msg, "Wind 270\xB0 \n 20 km\nh");
    EXPECT_EQ(dialogs().at(0), "DIALOG message ok info | Vent | Wind 270° \\n 20 km\\nh | -> button 1");
}

// Binary bytes quoted from a file show as \xNN in a box and in a notice, never as blanks or
// replacement marks; text characters, Latin-1 or UTF-8, show as themselves.
TEST_F(Messages, BinaryBytesQuotedInABoxStayVisible) {
    script("");
    // Control bytes become \xNN, a carriage return included, but a tab stays. Bytes FE and FF are
    // letters in Latin-1 and so are shown as þ and ÿ, while 81 is not. The second case passes its
    // length, 9, because the string would otherwise end at its zero byte.
    struct Case {
        std::string quoted;
        std::string shown;
    } const cases[] = {
        {"45:30 N \x01\x02\xFE\xFF\x81 E", "45:30 N \\x01\\x02\xC3\xBE\xC3\xBF\\x81 E"},  // Latin-1 text: þÿ
        {std::string("a\0b\x1B[2J\x7Fz", 9), "a\\x00b\\x1B[2J\\x7Fz"},
        {"Vall\xC3\xA9"
         "e\r\x9D",
         "Vall\xC3\xA9"
         "e\\x0D\\x9D"},  // a stray byte: UTF-8 é stays é
        {"Vall\xC3\xA9"
         "e\tok",
         "Vall\xC3\xA9"
         "e\tok"},  // UTF-8 with a tab: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        std::filesystem::remove(dir / "dialogs.log");
        error_message_rgd(s_error, "Line 5: " + c.quoted);
        ASSERT_EQ(dialogs().size(), 1u);
        const std::string box = dialogs()[0];
        const std::string& want = c.shown;
        // The bars on both sides make this a match of the whole text, so extra characters at
        // either end would fail it.
        EXPECT_NE(box.find("| Line 5: " + want + " |"), std::string::npos) << box;
        EXPECT_EQ(box.find("\xEF\xBF\xBD"), std::string::npos) << box;  // no replacement mark
    }
    // With boxes off the notice lines show the same.
    verdbg00.qdis_wrn = true;
    testing::internal::CaptureStdout();
    error_message_rgd(s_warning, "f.cup/bad \x01 byte");
    testing::internal::GetCapturedStdout();
    // The recorded call lists the level, the number of lines and then up to three texts. The plain
    // slash has split the message in two, and the third text is empty.
    EXPECT_EQ(hooks.calls.back(), "screen_message 2 2 f.cup|bad \\x01 byte|");
}

TEST_F(Messages, DisabledWarningsGiveTwoConsoleLinesANoticeAndABeep) {
    verdbg00.qdis_wrn = true;
    script("");  // no box may be asked for
    {
        MapHooks null_hooks{&beeper};  // a batch run: no window
        // Takes the place of the fixture's recording hooks until the end of this block, so
        // hooks.calls is still empty when the second half starts.
        ScopedMapHooks null_hooks_in_place{&null_hooks};
        int32_t st = s_error;
        std::string msg = "first/second/third";
        testing::internal::CaptureStdout();
        error_message_rgd(st, "", msg, false);
        const std::string console = testing::internal::GetCapturedStdout();
        const auto lines = lines_of(console);
        // The trace line, then the two notice lines; the third word only in the trace and the log.
        auto at = std::find(lines.begin(), lines.end(), " error_message_rgd : T 1 first/second/third");
        ASSERT_NE(at, lines.end()) << console;
        ASSERT_GE(lines.end() - at, 3);
        EXPECT_EQ(at[1], " first");
        EXPECT_EQ(at[2], " second");
        EXPECT_EQ(lines.end() - at, 3) << console;
        EXPECT_EQ(msg, "first/second/third");  // not rewritten: no box
        EXPECT_EQ(beeper.beeps, (std::vector<std::pair<int, int>>{{880, 500}}));
        const auto log = log_lines();
        // Banner, three lines of text and closing banner: the log keeps the third part, which the
        // notice drops.
        ASSERT_EQ(log.size(), 5u);
        EXPECT_EQ(log[3], "third");

        std::string warn = "careful";
        st = s_warning;
        testing::internal::CaptureStdout();
        error_message_rgd(st, "", warn, false);
        error_message_rgd(s_info, "info/with a line break\nhere");
        testing::internal::GetCapturedStdout();
        // The error rang the first pair and the warning the second. The information added no beep,
        // and below it adds nothing to the counts.
        EXPECT_EQ(beeper.beeps, (std::vector<std::pair<int, int>>{{880, 500}, {440, 250}}));
        EXPECT_EQ(cmndta001.nberr, 1);
        EXPECT_EQ(cmndta001.nbwarn, 1);
    }
    EXPECT_TRUE(dialogs().empty());

    // With the window in place the notice goes to its hook (which rings the beep itself).
    beeper.beeps.clear();
    testing::internal::CaptureStdout();
    // Only the slash splits a notice: the line break stays inside the first text, which still
    // counts as one line of the two.
    error_message_rgd(s_warning, "one line\nand another/and a third");
    error_message_rgd(s_error, std::string(200, 'y'));
    testing::internal::GetCapturedStdout();
    // The counts reach the window before the notice does. They carry on from the block above, so
    // the warning makes them 1 and 2. The 200 characters of the error are cut to 127.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"upd_err_count 1 2", "screen_message 2 2 one line\nand another|and a third|",
                                                     "upd_err_count 2 2",
                                                     "screen_message 1 1 " + std::string(127, 'y') + "||"}));
    EXPECT_TRUE(beeper.beeps.empty());
    EXPECT_TRUE(dialogs().empty());
}

// The slash-safe rule holds with boxes off too: a path written with "\/" stays one line, shown
// with plain slashes, and only the plain '/' splits.
TEST_F(Messages, DisabledWarningsKeepEscapedSlashesOfPaths) {
    verdbg00.qdis_wrn = true;
    script("");
    testing::internal::CaptureStdout();
    // Only the path goes through slash_safe. The slash added after it stays plain, so this message
    // has two lines and the next one has just one.
    error_message_rgd(s_error, slash_safe("/home/pilot/flights/a.igc") + "/Cannot read the file");
    error_message_rgd(s_warning, slash_safe("/tmp/x.cup"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{
                               "upd_err_count 1 0",
                               "screen_message 1 2 /home/pilot/flights/a.igc|Cannot read the file|",
                               "upd_err_count 1 1",
                               "screen_message 2 1 /tmp/x.cup||",
                           }));
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(Messages, WindowEntryTakesAtMost256BytesAndCopiesTheLevel) {
    script("");
    const std::string text(300, 'w');
    const int32_t level = s_warning;
    testing::internal::CaptureStdout();
    // The level is passed through a const pointer, so this entry cannot hand back an answer. Of
    // the 300 characters, 256 reach the box.
    error_message_rgd_c(text.c_str(), &level);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(level, s_warning);
    EXPECT_EQ(cmndta001.nbwarn, 1);
    EXPECT_EQ(dialogs().at(0), "DIALOG message ok warning | Rangeguard | " + std::string(256, 'w') + " | -> button 1");

    testing::internal::CaptureStdout();
    // A null text and a null level are accepted: a second box is still shown, and the warning
    // count stays at 1.
    error_message_rgd_c(nullptr, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cmndta001.nbwarn, 1);
    EXPECT_EQ(dialogs().size(), 2u);
}

TEST(MessagesProbe, ShowsAMessageThroughTheScriptedBackEnd) {
    TempDir dir;
    rg_test::write_file(dir / "script.txt", "button 2\n");
    // The probe is a separate program and gets its settings from the environment, so these must be
    // set before it is started.
    ScopedEnv forced{"RANGEGUARD_DIALOGS", nullptr};
    ScopedEnv s{"RANGEGUARD_DIALOG_SCRIPT", (dir / "script.txt")};
    ScopedEnv l{"RANGEGUARD_DIALOG_LOG", (dir / "dialogs.log")};
    ScopedEnv g{"RGPROBE_LOG", (dir / "probe.log")};
    std::string out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "msg", "1", "Terrain not found/Check the folder"}, &out),
              0)
        << out;
    // The three numbers are the status after the call, the errors and the warnings. An error keeps
    // its status 1 and counts once.
    EXPECT_NE(out.find("\n1\n1\n0\n"), std::string::npos) << out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "msg", "5", "Save?"}, &out), 0) << out;
    // Here the first number is the answer, button 2, which the ok box of the first run had left
    // unused. A question counts as neither error nor warning.
    EXPECT_NE(out.find("2\n0\n0\n"), std::string::npos) << out;
    ASSERT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "msg", "-q", "2", "quiet"}, &out), 0) << out;
    // The log gathers the boxes of all three runs, and the quiet one added none. Its warning is
    // still found in the probe's log below.
    EXPECT_EQ(lines_of(rg_test::read_file(dir / "dialogs.log")),
              (std::vector<std::string>{
                  "DIALOG message ok error | Rangeguard | Terrain not found\\nCheck the folder | -> button 1",
                  "DIALOG message yesnocancel question | Rangeguard | Save? | -> button 2"}));
    const std::string log = rg_test::read_file(dir / "probe.log");
    EXPECT_NE(log.find("+ ERROR"), std::string::npos);
    EXPECT_NE(log.find("+ WARNING"), std::string::npos);
    // A level that is not a number makes the probe end with exit code 2.
    EXPECT_EQ(rg_test::run_program({rg_test::rgprobe_path(), "msg", "x", "y"}, &out), 2);
}

namespace {

// A journal hears the errors and warnings told while it lives, each on one line, and no
// information; journals made inside it hear them too, and what is told after a journal is gone or
// before it was made is not its own.
TEST_F(Messages, JournalsHearTheErrorsAndWarningsToldWhileTheyLive) {
    verdbg00.qdis_wrn = true;  // no boxes
    error_message_rgd(s_error, "before any journal");
    // Made after the first error, so it starts out empty instead of picking up what was told
    // earlier.
    MessageJournal outer;
    EXPECT_EQ(outer.last(), "");
    error_message_rgd(s_info, "an information");
    EXPECT_EQ(outer.last(), "");
    {
        MessageJournal inner;
        error_message_rgd(s_warning, "\\/a\\/flight.igc/Flight recording cannot be found");
        // In a journal a plain slash becomes " - " where a box would break the line, and escaped
        // slashes come back as plain ones.
        EXPECT_EQ(inner.last(), "/a/flight.igc - Flight recording cannot be found");
        EXPECT_EQ(outer.last(), inner.last());
    }
    error_message_rgd(s_error, "No .cup file defined");
    // The inner journal ended with its block, and the outer one goes on hearing; last() gives the
    // newest message in place of the flight warning.
    EXPECT_EQ(outer.last(), "No .cup file defined");
    MessageJournal later;
    EXPECT_EQ(later.last(), "");
}

}  // namespace
