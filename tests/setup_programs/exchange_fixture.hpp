// The exchange tests' fixture: a program folder with the settings template, a current folder, the
// dialogs and map hooks recorded, and a stub setup program or links to the real editors.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "app/get_map_coord.hpp"
#include "foundation/map_hooks.hpp"
#include "app/set_prm.hpp"
#include "foundation/logfile.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/platform/process.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// The stub: records its arguments and the mode of the exchange folder, keeps a copy of the file it
// got, makes a ".bak" beside it, replaces or extends the file on request, and exits with STUB_CODE
// ("kill": ends itself by a signal).
const char* kStub = R"SH(#!/bin/sh
printf '%s\n' "$@" > "$STUB_ARGS"
f=${3#-F:}
stat -c %a "$(dirname "$f")" >> "$STUB_ARGS"
cp "$f" "$STUB_GOT"
: > "$f.bak"
if [ -n "$STUB_REPLY" ]; then cp "$STUB_REPLY" "$f.new" && mv "$f.new" "$f"; fi
if [ -n "$STUB_APPEND" ]; then printf '%s\r\n' "$STUB_APPEND" >> "$f"; fi
if [ "$STUB_CODE" = kill ]; then kill -TERM $$; fi
exit "$STUB_CODE"
)SH";

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_shared_state();
        fs::create_directories(prog());
        fs::create_directories(work());
        fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini", prog() / "Rangeguard_default.ini");
        boxes_scope_ = std::make_unique<ScopedDialogBackend>(&boxes_);
        hooks_scope_ = std::make_unique<ScopedMapHooks>(&hooks_);
        cwd_ = std::make_unique<rg_test::ScopedCwd>(work());
        set_log_file_name((dir_.path() / "test.log").string());
        init_units();
        init_local_settings();
        cmndta000.app_path = prog().string() + "/";
        cmndta000.app_name = "Rangeguard";
        loca_c.msg_tit = "Rangeguard";
        cmndta001.nauto_upd = 0;
        rguard01.cupfile(1) = "fields.cup";  // no web address: nothing to fetch on read-back
        as000c.aspfile = (work() / "air.txt").string();
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("STUB_ARGS", (dir_ / "args.txt")));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("STUB_GOT", (dir_ / "got.txt")));
        set_prm_refresh([this] { ++refreshed_; });
    }
    void TearDown() override {
        set_prm_refresh(nullptr);
        while (!env_.empty()) env_.pop_back();  // the latest first, so each variable gets its first value back
        cwd_.reset();
        hooks_scope_.reset();
        boxes_scope_.reset();
        set_log_file_name("");
        reset_shared_state();
    }

    fs::path prog() const { return dir_.path() / "prog"; }
    fs::path work() const { return dir_.path() / "work"; }

    void stub(const std::string& name) {
        rg_test::write_file(prog() / name, kStub);
        fs::permissions(prog() / name, fs::perms::owner_all);
    }
    // The real editor, started through a small script that hands it the dialog script or the answers
    // the test meant for it (CHILD_DIALOG_SCRIPT, CHILD_ANSWERS): a dialog script of the program that
    // starts the editor never reaches the editor itself.
    void real(const std::string& name) {
        const std::string exe = (fs::path(RG_BINARY_DIR) / "app" / name).string();
        rg_test::write_file(prog() / name,
                            "#!/bin/sh\n"
                            "if [ -n \"$CHILD_DIALOG_SCRIPT\" ]; then RANGEGUARD_DIALOG_SCRIPT=$CHILD_DIALOG_SCRIPT; "
                            "export RANGEGUARD_DIALOG_SCRIPT; fi\n"
                            "if [ -n \"$CHILD_ANSWERS\" ]; then unset DISPLAY; exec '" + exe + "' \"$@\" --answers \"$CHILD_ANSWERS\"; fi\n"
                            "exec '" + exe + "' \"$@\"\n");
        fs::permissions(prog() / name, fs::perms::owner_all);
    }
    void env(const char* name, const std::string& value) {
        env_.push_back(std::make_unique<rg_test::ScopedEnv>(name, value));
    }
    std::vector<std::string> args() const {
        if (!fs::exists(dir_ / "args.txt")) return {};
        return rg_test::lines_of(rg_test::read_file(dir_ / "args.txt"));
    }
    // The exchange file named on the stub's command line, gone after the call with its ".bak" and folder.
    void expect_exchange_removed(const std::string& ext_prefix) {
        std::vector<std::string> a = args();
        ASSERT_GE(a.size(), 4u);
        const std::string file = a[2].substr(3);
        EXPECT_TRUE(std::regex_match(fs::path(file).filename().string(),
                                     std::regex(ext_prefix == ".ini" ? "Rangeguard_TMP_[0-9A-Z]{20}\\.ini"
                                                                     : "Rangeguard_Map_TMP_[0-9A-Z]{20}\\.txt")))
            << file;
        EXPECT_EQ(a[3], "700") << "the exchange folder is private";
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(file + ".bak"));
        EXPECT_FALSE(fs::exists(fs::path(file).parent_path()));
    }
    int box_count() const { return static_cast<int>(boxes_.requests.size()); }
    // The box of the flight in the map window, in degrees.
    static void flight_box(float lat_min, float lat_max, float lon_min, float lon_max) {
        mapmap02.min_lat = lat_min;
        mapmap02.max_lat = lat_max;
        mapmap02.min_lon = lon_min;
        mapmap02.max_lon = lon_max;
    }

    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    RecordingDialogBackend boxes_;
    std::unique_ptr<ScopedDialogBackend> boxes_scope_;
    RecordingMapHooks hooks_;
    std::unique_ptr<ScopedMapHooks> hooks_scope_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
    int refreshed_ = 0;
    SettingsInUse in_use_;  // the settings in use, as the run owns them
};

class RealEditorTest : public ExchangeTest {
protected:
    // Dialog answers for the editor the test starts.
    void script(const std::string& text) {
        rg_test::write_file(dir_ / "script.txt", text);
        env("CHILD_DIALOG_SCRIPT", (dir_ / "script.txt").string());
        env("RANGEGUARD_DIALOG_LOG", (dir_ / "dialogs.log").string());
    }
    // Scripted answers (--answers) for the editor the test starts.
    void answers(const std::string& text) {
        rg_test::write_file(dir_ / "answers.txt", text);
        env("CHILD_ANSWERS", (dir_ / "answers.txt").string());
    }
    std::string dialog_log() const {
        return fs::exists(dir_ / "dialogs.log") ? rg_test::read_file(dir_ / "dialogs.log") : std::string();
    }
    // For the form windows: FLTK keeps the fonts it opened through Xft/fontconfig until the end;
    // LeakSanitizer (sanitizer builds) would report those library caches and change the editors' exit
    // codes.
    void ignore_font_cache_leaks() {
        rg_test::write_file(dir_ / "lsan.supp", "leak:libfontconfig.so\nleak:libXft.so\n");
        env("LSAN_OPTIONS", "suppressions=" + (dir_ / "lsan.supp").string());
    }
    // A copy of the settings template in the current folder, for an editor to edit: its path.
    std::string template_copy(const std::string& name) {
        const std::string ini = (work() / name).string();
        fs::copy_file(prog() / "Rangeguard_default.ini", ini);
        return ini;
    }
};

[[maybe_unused]] std::string exe(const std::string& name) { return (fs::path(RG_BINARY_DIR) / "app" / name).string(); }

}  // namespace
