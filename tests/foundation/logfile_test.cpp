#include "foundation/logfile.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "shared/app_records.hpp"
#include "support/test_support.hpp"

namespace {

std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t nl = s.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back(s.substr(start));
            break;
        }
        out.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        log_path = (dir / "test.log").string();
        set_log_file_name(log_path);
    }
    void TearDown() override { set_log_file_name(""); }

    // Writes msg into a fresh log and returns the log's lines; console output goes to *console.
    std::vector<std::string> log_one(std::string_view msg, std::string* console = nullptr) {
        std::filesystem::remove(log_path);
        ::testing::internal::CaptureStdout();
        log_message_f(msg);
        std::string out = ::testing::internal::GetCapturedStdout();
        if (console) *console = out;
        return split_lines(rg_test::read_file(log_path));
    }

    rg_test::TempDir dir;
    std::string log_path;
};

TEST_F(LogFile, BannersHaveTheirExactLengths) {
    EXPECT_EQ(kLogBannerWarning.size(), 78u);
    EXPECT_EQ(kLogBannerInfo.size(), 79u);
    EXPECT_EQ(kLogBannerError.size(), 78u);
    EXPECT_EQ(kLogBannerClose.size(), 78u);
    EXPECT_EQ(kLogBannerWarning.substr(0, 12), "+ WARNING +-");
    EXPECT_EQ(kLogBannerInfo.substr(0, 9), "+ INFO +-");
    EXPECT_EQ(kLogBannerError.substr(0, 10), "+ ERROR +-");
    EXPECT_EQ(kLogBannerClose.substr(76), "+-");
}

TEST_F(LogFile, ErrorTextIsFramedAndSplitAtItsSlash) {
    std::string console;
    auto lines = log_one("{E}alpha/beta", &console);
    std::vector<std::string> expected = {std::string(kLogBannerError), "alpha", "beta",
                                         std::string(kLogBannerClose)};
    EXPECT_EQ(lines, expected);
    // The console gets the echo of the whole text, then the same four lines.
    std::vector<std::string> cons = split_lines(console);
    ASSERT_EQ(cons.size(), 5u);
    EXPECT_EQ(cons[0], " >>> {E}alpha/beta");
    EXPECT_EQ(std::vector<std::string>(cons.begin() + 1, cons.end()), expected);
}

TEST_F(LogFile, ControlCharactersNeverReachTheLog) {
    std::string console;
    EXPECT_EQ(log_one("name \x1B[31mred\x07 and\rback\ttab", &console),
              std::vector<std::string>{"name  [31mred  and back\ttab"});
    EXPECT_EQ(console.find('\x1B'), std::string::npos);
    EXPECT_EQ(console.find('\r'), std::string::npos);
}

TEST_F(LogFile, TextLayouts) {
    struct Case {
        std::string msg;
        std::vector<std::string> lines;
    };
    const std::string W(kLogBannerWarning), I(kLogBannerInfo), C(kLogBannerClose);
    const std::vector<Case> cases = {
        {"plain text", {"plain text"}},
        {"\n", {"", ""}},                                   // a line feed alone: two empty lines
        {"\"http://example.org/a/b\"", {"http://example.org/a/b"}},  // quoted: one line, no quotes
        {"", {" "}},                                        // blank: one line with one blank
        {"     ", {" "}},
        {"a\\/b", {"a/b"}},                                 // "\/" is a plain slash (paths)
        {"/home/p/x.igc", {"", "home", "p", "x.igc"}},
        {"a  /  b  ", {"a", "  b"}},                        // each line loses its trailing blanks only
        {"a//b", {"a", "", "b"}},
        {"a/", {"a", ""}},
        {"line1\nline2", {"line1", "line2"}},
        {"{W}careful", {W, "careful", C}},
        {"{I}", {I, " ", C}},                               // a tag alone
        {"{I}\"x/y\"", {I, "x/y", C}},
        {"{e}lower", {"{e}lower"}},                         // tags are upper case only
        {" {E}late", {" {E}late"}},                         // and only at the very start
    };
    for (const Case& c : cases) EXPECT_EQ(log_one(c.msg), c.lines) << "text: [" << c.msg << "]";
}

TEST_F(LogFile, AtMost1024CharactersAreWritten) {
    std::string body(1500, 'x');
    auto lines = log_one("{I}" + body);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], std::string(1024, 'x'));
    lines = log_one(body);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 1024u);
}

TEST_F(LogFile, TextsAccumulateAndEachIsOnDiskAtOnce) {
    std::filesystem::remove(log_path);
    ::testing::internal::CaptureStdout();
    log_message_f("one");
    std::string after_one = rg_test::read_file(log_path);  // readable right away: flushed after each text
    log_message_f("{W}two");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(after_one, "one\n");
    EXPECT_EQ(rg_test::read_file(log_path),
              "one\n" + std::string(kLogBannerWarning) + "\ntwo\n" + std::string(kLogBannerClose) + "\n");
}

// The log stays open for the run instead of being opened for every text; it is opened again when its
// name no longer designates the file held: removed, or a relative name in another current folder.
TEST_F(LogFile, StaysOpenAndFollowsItsName) {
    auto descriptors_on = [](const std::filesystem::path& p) {
        int n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec))
            if (std::filesystem::read_symlink(e.path(), ec) == p) ++n;
        return n;
    };
    ::testing::internal::CaptureStdout();
    log_message_f("one");
    // Watched from now on: the texts that follow open it no more.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, log_path.c_str(), IN_OPEN), 0);
    for (int i = 0; i < 5; ++i) log_message_f("{W}two/lines");
    alignas(inotify_event) char events[4096];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the log was opened again";
    ::close(watch);
    EXPECT_EQ(descriptors_on(log_path), 1);
    std::filesystem::remove(log_path);
    log_message_f("three");
    EXPECT_EQ(rg_test::read_file(log_path), "three\n");
    EXPECT_EQ(descriptors_on(log_path), 1);

    rg_test::TempDir a, b;
    {
        rg_test::ScopedCwd cwd(a.path());
        set_log_file_name("Logfile.txt");
        log_message_f("in a");
    }
    {
        rg_test::ScopedCwd cwd(b.path());
        log_message_f("in b");
    }
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rg_test::read_file(a / "Logfile.txt"), "in a\n");
    EXPECT_EQ(rg_test::read_file(b / "Logfile.txt"), "in b\n");
    set_log_file_name(log_path);
    EXPECT_EQ(descriptors_on(a / "Logfile.txt"), 0);
}

TEST_F(LogFile, CreateStartsTheNamedLogAfreshWithTheDateLine) {
    rg_test::ScopedCwd cwd(dir.path());
    rg_test::write_file(dir / "Rangeguard.log", "2026-06-15 18:00:00\n\nold contents of an earlier log\n");
    ::testing::internal::CaptureStdout();
    log_message_f("CREATE    Rangeguard.log");
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log_file_name(), "Rangeguard.log");
    std::string body = rg_test::read_file(dir / "Rangeguard.log");
    EXPECT_TRUE(std::regex_match(body, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\n\n)"))) << body;
    EXPECT_NE(console.find(" >>> CREATE    Rangeguard.log\n"), std::string::npos) << console;
    EXPECT_NE(console.find(" CREATE Rangeguard.log 0\n"), std::string::npos) << console;

    ::testing::internal::CaptureStdout();
    log_message_f("Rangeguard - Version 4.1.2.0");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rg_test::read_file(dir / "Rangeguard.log"), body + "Rangeguard - Version 4.1.2.0\n");
}

// A file at the log's name that is no log (a user's notes, an input of the run named like the log) is
// kept as it was; the log takes the first numbered name that is free or a log, which the log's
// first lines and standard error say.
TEST_F(LogFile, ALogNeverReplacesAFileThatIsNoLog) {
    rg_test::ScopedCwd cwd(dir.path());
    rg_test::write_file(dir / "Rangeguard.log", "name,code,country\nmy notes\n");
    rg_test::write_file(dir / "Rangeguard_2.log", "2026-06-15 18:00:00\n\nan earlier log\n");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    log_message_f("CREATE Rangeguard.log");
    log_message_f("Rangeguard - Version 4.1.2.0");
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log_file_name(), "Rangeguard_2.log");
    EXPECT_EQ(rg_test::read_file(dir / "Rangeguard.log"), "name,code,country\nmy notes\n");
    const std::string told =
        "the log is written as Rangeguard_2.log: Rangeguard.log holds another file and is kept as it was";
    EXPECT_EQ(err, "Rangeguard: warning: " + told + "\n");
    const std::string body = rg_test::read_file(dir / "Rangeguard_2.log");
    EXPECT_TRUE(std::regex_match(body, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\n\n[+] WARNING [^\n]*\n)" + told +
                                                  R"(\n[+-]+\nRangeguard - Version 4.1.2.0\n)")))
        << body;
}

TEST_F(LogFile, CreateSendNameBuildsTheNameAndReturnsIt) {
    rg_test::ScopedCwd cwd(dir.path());
    std::string msg = "CREATE-SEND-NAME";
    ::testing::internal::CaptureStdout();
    log_message_f(msg);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(msg, std::regex(R"([^./]+_\d{4}_\d{2}_\d{2}-\d{2}_\d{2}_\d{2}\.log)"))) << msg;
    EXPECT_EQ(log_file_name(), msg);
    EXPECT_TRUE(std::filesystem::exists(dir / msg));

    // A blank name builds one too, and a text given by value is not changed.
    ::testing::internal::CaptureStdout();
    log_message_f(std::string_view("CREATE   "));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(log_file_name(), std::regex(R"([^./]+_\d{4}_\d{2}_\d{2}-\d{2}_\d{2}_\d{2}\.log)")));
}

TEST_F(LogFile, DefaultNameBeforeAnyCreate) {
    rg_test::ScopedCwd cwd(dir.path());
    set_log_file_name("");
    EXPECT_EQ(log_file_name(), "Logfile.txt");
    ::testing::internal::CaptureStdout();
    log_message_f("early note");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rg_test::read_file(dir / "Logfile.txt"), "early note\n");
}

TEST_F(LogFile, ALogThatCannotBeOpenedLeavesTheConsole) {
    std::string bad = (dir / "no-such-folder" / "x.log").string();
    ::testing::internal::CaptureStdout();
    log_message_f("CREATE " + bad);
    log_message_f("{E}still/shown");
    log_message_f("again");
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log_file_name(), bad);
    EXPECT_EQ(console.find(" CREATE " + bad + " 0\n"), std::string::npos) << console;  // non-zero status
    EXPECT_NE(console.find(" CREATE " + bad + " "), std::string::npos) << console;
    EXPECT_NE(console.find("\nstill\nshown\n"), std::string::npos) << console;
    EXPECT_NE(console.find("\nagain\n"), std::string::npos) << console;
    // The failure is reported once, not for every text.
    std::size_t first = console.find("cannot be opened");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(console.find("cannot be opened", first + 1), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(LogFile, WindowEntryTakesANulTerminatedText) {
    std::filesystem::remove(log_path);
    ::testing::internal::CaptureStdout();
    log_message("{W}from the window/second line");
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(" log_message 1024 30 {W}from the window/second line\n"), std::string::npos) << console;
    EXPECT_EQ(rg_test::read_file(log_path), std::string(kLogBannerWarning) + "\nfrom the window\nsecond line\n" +
                                                std::string(kLogBannerClose) + "\n");
}

// The log is a UTF-8 file like the console: a Latin-1 text is converted, a UTF-8 one kept, and a text
// made of both (a name read as UTF-8 in a Latin-1 message) comes out right whole.
TEST_F(LogFile, Latin1TextIsWrittenInUtf8) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Param\xe8tres", "Param\xc3\xa8tres"},
        {"Param\xc3\xa8tres", "Param\xc3\xa8tres"},
        {"Fichier non \xe9" "crit : Z\xc3\xbcrich.igc", "Fichier non \xc3\xa9" "crit : Z\xc3\xbcrich.igc"},
    };
    for (const auto& c : cases) {
        std::string console;
        auto lines = log_one(c.in, &console);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.out);
        EXPECT_NE(console.find(c.out), std::string::npos);
    }
}

}  // namespace

// A flight's lines held and written in one go: the log reads as if each text had been written at
// once (texts, trace lines and their repeats, tagged texts), nothing reaches the file before the hold
// ends, the held lines go to the log they were given for when its name changes, and a run that ends
// by exit while lines are held loses none of them.
TEST_F(LogFile, HeldLinesReadAsLinesWrittenAtOnce) {
    const auto texts = [] {
        log_message_f("one");
        trace_line("one");  // the repeat of a text given: in the log once
        trace_line("a trace line");
        log_message_f("{E}two/lines");
        log_message_f("\"three\"");
    };
    const bool trace_before = verdbg00.qtrace_log;
    verdbg00.qtrace_log = true;
    ::testing::internal::CaptureStdout();
    std::filesystem::remove(log_path);
    texts();
    const std::string at_once = rg_test::read_file(log_path);
    std::filesystem::remove(log_path);
    {
        const LogLinesHeld held;
        texts();
        EXPECT_FALSE(std::filesystem::exists(log_path)) << "a held line reached the log before the hold ended";
        {
            const LogLinesHeld inner;  // scopes nest: the outermost one writes
            log_message_f("four");
        }
        EXPECT_FALSE(std::filesystem::exists(log_path));
    }
    EXPECT_EQ(rg_test::read_file(log_path), at_once + "four\n");
    EXPECT_EQ(split_lines(at_once),
              (std::vector<std::string>{"one", "| a trace line", std::string(kLogBannerError), "two", "lines",
                                        std::string(kLogBannerClose), "three"}));

    // Another name while lines are held: the held lines are in the first log, the later ones in the other.
    const std::string other = (dir / "other.log").string();
    {
        const LogLinesHeld held;
        log_message_f("for the first");
        set_log_file_name(other);
        log_message_f("for the other");
    }
    EXPECT_EQ(rg_test::read_file(log_path), at_once + "four\nfor the first\n");
    EXPECT_EQ(rg_test::read_file(other), "for the other\n");
    set_log_file_name(log_path);
    ::testing::internal::GetCapturedStdout();
    verdbg00.qtrace_log = trace_before;

    // A run that ends by exit with lines held.
    std::filesystem::remove(log_path);
    EXPECT_EXIT(
        {
            const LogLinesHeld held;
            log_message_f("before the exit");
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(rg_test::read_file(log_path), "before the exit\n");
}

// Texts kept (LogTextsKept) on several threads at once, one scope on each: each scope keeps every text
// its own thread gives the log, the trace and the echo, in order, and none of another thread's; an inner
// scope keeps what is given while it lives, the outer one again after it.
TEST_F(LogFile, TextsKeptOnSeveralThreadsAtOnceAreEachThreadsOwn) {
    constexpr int kThreads = 6, kTexts = 40;
    ::testing::internal::CaptureStdout();
    std::vector<std::vector<std::string>> kept(kThreads), inner_kept(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const LogTextsKept scope;
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();  // every scope alive at once
            for (int k = 0; k < kTexts; ++k) {
                const std::string text = "t" + std::to_string(t) + " n" + std::to_string(k);
                if (k % 3 == 0) log_message_f(text);
                else if (k % 3 == 1) trace_line(text);
                else console_echo_free(text);
                if (k == kTexts / 2) {
                    const LogTextsKept inner;
                    log_message_f("inner " + std::to_string(t));
                    for (const LoggedText& l : inner.texts()) inner_kept[std::size_t(t)].push_back(l.text);
                }
            }
            for (const LoggedText& l : scope.texts()) kept[std::size_t(t)].push_back(l.text);
        });
    for (std::thread& th : threads) th.join();
    ::testing::internal::GetCapturedStdout();
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> expected;
        for (int k = 0; k < kTexts; ++k) expected.push_back("t" + std::to_string(t) + " n" + std::to_string(k));
        EXPECT_EQ(kept[std::size_t(t)], expected) << "thread " << t;
        EXPECT_EQ(inner_kept[std::size_t(t)], std::vector<std::string>{"inner " + std::to_string(t)}) << "thread " << t;
    }
}
