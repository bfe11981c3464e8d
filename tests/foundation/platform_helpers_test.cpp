// Language, executable path, environment, beep, key names and the modifier states.
#include <string>
#include <vector>

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/map_hooks.hpp"
#include "foundation/platform/file_dialogs.hpp"
#include "foundation/platform/key_names.hpp"
#include "foundation/timers.hpp"
#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/process.hpp"
#include "support/test_support.hpp"

using rg_test::ScopedEnv;

TEST(Language, FrenchWhenTheFirstSetLocaleVariableSaysSo) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        int french;
    };
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", 1}, {nullptr, nullptr, "fr_CA", 1},      {nullptr, nullptr, "fr_CH.UTF-8", 1},
        {nullptr, nullptr, "fr_BE@euro", 1},  {nullptr, nullptr, "fr", 1},         {nullptr, nullptr, "FR_fr", 1},
        {nullptr, nullptr, "en_US.UTF-8", 0}, {nullptr, nullptr, "de_CH", 0},      {nullptr, nullptr, "C", 0},
        {nullptr, nullptr, nullptr, 0},       {nullptr, "fr_FR", "en_GB", 1},      {nullptr, "en_GB", "fr_FR", 0},
        {"fr_FR", "en_GB", "en_GB", 1},       {"C", "fr_FR", "fr_FR", 0},          {"", "", "fr_FR", 1},
        {"", "en_US", "fr_FR", 0},
    };
    for (const auto& c : cases) {
        ScopedEnv a("LC_ALL", c.lc_all);
        ScopedEnv m("LC_MESSAGES", c.lc_messages);
        ScopedEnv l("LANG", c.lang);
        EXPECT_EQ(IsLanguageFrench(), c.french)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(ExePath, IsTheRunningProgram) {
    std::string p;
    const int n = GetExePath(p, 512);
    ASSERT_GT(n, 0);
    EXPECT_EQ(n, int(p.size()));
    EXPECT_EQ(std::filesystem::path(p).filename(), "test_foundation");
    EXPECT_TRUE(std::filesystem::path(p).is_absolute());
    std::string small = "x";
    EXPECT_EQ(GetExePath(small, 4), 0);
    EXPECT_EQ(small, "");
}

TEST(Environment, LengthZeroOrRoomNeeded) {
    ScopedEnv set("RG_TEST_ENV", "abc");
    ScopedEnv unset("RG_TEST_UNSET", nullptr);
    std::string v = "old";
    EXPECT_EQ(MyGetEnv("RG_TEST_UNSET", v, 100), 0);
    EXPECT_EQ(MyGetEnv("RG_TEST_ENV", v, 3), 4);  // 3 bytes and the NUL
    EXPECT_EQ(v, "old");
    EXPECT_EQ(MyGetEnv("RG_TEST_ENV", v, 4), 3);
    EXPECT_EQ(v, "abc");
}

// The null hooks ring a notice's beep through the beeper they were made with: an error and a warning
// each their own, an information none; hooks made without one ring the real one.
TEST(Beep, TheHooksRingTheBeeperTheyWereGiven) {
    RecordingBeeper rec;
    MapHooks null_hooks{&rec};
    for (const int level : {2, 0, 1, 3, -1, 2}) null_hooks.screen_message(level, 1, "notice", "", "");
    const std::vector<std::pair<int, int>> want{{440, 250}, {880, 500}, {440, 250}};
    EXPECT_EQ(rec.beeps, want);
    MapHooks real_hooks;
    real_hooks.screen_message(2, 1, "the real one: no terminal, no window here; nothing to see", "", "");
    EXPECT_EQ(rec.beeps, want);
}

TEST(Substrings, CutToWhatTheTextHolds) {
    std::string sub = "x";
    substrpos("*.ftr,*.igc", sub, 0, 4);
    EXPECT_EQ(sub, "*.ftr");
    substrpos("*.ftr,*.igc", sub, 6, 40);
    EXPECT_EQ(sub, "*.igc");
    substrpos("abc", sub, 2, 1);
    EXPECT_EQ(sub, "");
    EXPECT_EQ(substring("abcdef", sub, 2, 3), 3);
    EXPECT_EQ(sub, "cde");
    EXPECT_EQ(substring("abc", sub, 5, 2), 2);
    EXPECT_EQ(sub, "");
}

TEST(KeyNames, PrefixesThenTheKeysOwnName) {
    struct Case {
        int code;
        const char* text;
        int len;
    };
    const Case cases[] = {
        {65, "A", 1},                    // a character
        {9970, "CTRL+A", 1},             // CTRL with scan code 30
        {-75, "Num 4", 5},               // scan code 75
        {-(256 + 75), "Left", 4},        // the extended key with the same scan code
        {9925, "CTRL+Num 4", 5},         // CTRL + scan code 75
        {89970, "LONG+CTRL+A", 1},       // LONG + CTRL + scan code 30
        {39970, "ALT+A", 1},             // ALT + scan code 30
        {20063, "SHFT+?", 1},            // SHFT + '?'
        {-63, "F5", 2},
        {-(256 + 83), "Delete", 6},
        {-(256 + 30), "A", 1},           // an extended code without a name of its own
        {-200, "", 0},                   // no such key
        {0, "", 0},
        {10000, "CTRL+", 0},
    };
    for (const auto& c : cases) {
        std::string s = "junk";
        EXPECT_EQ(get_key_name(c.code, s), c.len) << c.code;
        EXPECT_EQ(s, c.text) << c.code;
    }
    std::string s;
    EXPECT_EQ(GetKeyNa(9970, s), 1);
    EXPECT_EQ(s, "CTRL+A");
}

TEST(KeyStates, ModifiersPressStatesAndDetection) {
    KeyStates keys;
    check_mod_keys(keys, 29, 162, 0);  // left control down
    EXPECT_EQ(keys.Ctrl, 1);
    EXPECT_EQ(keys.ModKey, 1);
    check_mods(keys, 65, elapsed_ms());
    EXPECT_EQ(keys.is_ctrl, 1);
    EXPECT_EQ(keys.is_long, 0);
    EXPECT_EQ(detect_key(keys, 10065, 65, 30), 1);  // CTRL + 'A'
    EXPECT_EQ(detect_key(keys, 9970, 0, 30), 1);    // CTRL + scan code 30
    EXPECT_EQ(detect_key(keys, 65, 65, 30), 0);     // control held, the code wants none

    check_mods(keys, 65, elapsed_ms() - 1000);  // held more than 900 ms
    EXPECT_EQ(keys.is_long, 1);
    EXPECT_EQ(detect_key(keys, 89970, 0, 30), 1);
    EXPECT_EQ(detect_key(keys, 9970, 0, 30), 0);

    check_mod_keys(keys, 56 + 256, 165, 0);  // AltGr reports a control key too: not CTRL
    check_mods(keys, 165, elapsed_ms());
    EXPECT_EQ(keys.is_ctrl, 0);
    EXPECT_EQ(keys.Alt, 1);
    EXPECT_EQ(keys.is_alt, 0);  // only the left alt key counts as ALT

    check_mod_keys(keys, 29, 162, 0x80);  // releases
    check_mod_keys(keys, 56 + 256, 165, 0x80);
    check_mod_keys(keys, 42, 160, 0);  // left shift down
    check_mods(keys, 65, elapsed_ms());
    EXPECT_EQ(keys.Ctrl, 0);
    EXPECT_EQ(keys.Shift, 1);
    EXPECT_EQ(keys.CtrlShift, 0);
    EXPECT_EQ(detect_key(keys, 20065, 65, 30), 1);

    for (unsigned vk = 158; vk <= 166; ++vk) EXPECT_EQ(is_key_mod(0, vk, 0), vk >= 160 && vk <= 164 ? 1 : 0) << vk;
}

namespace {

// Runs "rgprobe hideconsole" (through argv_before) in a fresh folder; the log it wrote, and its output.
std::string hide_console_log(const std::vector<std::string>& argv_before, bool on_terminal, std::string* out) {
    rg_test::TempDir dir;
    ProcessRequest req;
    req.argv = argv_before;
    req.argv.push_back(rg_test::rgprobe_path());
    req.argv.push_back("hideconsole");
    req.workdir = dir.path().string();
    req.out = ProcessRequest::Stream::capture;
    req.timeout_s = 30;
    int master = -1, slave = -1, saved = -1;
    if (on_terminal) {
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        saved = ::dup(0);
        ::dup2(slave, 0);  // the child's standard input, which setsid -c makes its terminal
        req.stdin_null = false;
    }
    const ProcessResult r = run_process(req);
    if (on_terminal) {
        ::dup2(saved, 0);
        ::close(saved);
        ::close(slave);
        ::close(master);
    }
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_status, 0);
    *out = r.out;
    return std::filesystem::exists(dir / "Logfile.txt") ? rg_test::read_file(dir / "Logfile.txt") : std::string();
}

}  // namespace

TEST(HideConsole, SaysNothingForAStepThatDoesNotApply) {
    if (run_command({"setsid", "true"}) != 0) GTEST_SKIP() << "setsid (util-linux) is not installed";
    std::string out;
    // Without a terminal, and started from a shell on a terminal (the shell is there too): no log
    // line and no console line about a console window, which Linux terminals do not have.
    for (bool on_terminal : {false, true}) {
        SCOPED_TRACE(on_terminal);
        const std::string log = on_terminal
            ? hide_console_log({"setsid", "-w", "-c", "sh", "-c", "\"$0\" \"$1\"; exit 0"}, true, &out)
            : hide_console_log({"setsid", "-w"}, false, &out);
        EXPECT_EQ(log, "") << log;
        for (const char* said : {"HideConsole", "GetConsoleProcessList", "Error", "last one"})
            EXPECT_EQ(out.find(said), std::string::npos) << out;
        EXPECT_NE(out.find(on_terminal ? "2\n" : "1\n"), std::string::npos) << out;  // the count is still right
    }
}
