/*
 * Surrounds each test with a temporary folder tree and program-wide state, set up before it and
 * taken back after it. The shared records are reset at both ends, so values one test leaves do not
 * reach the next. The helpers write input files and gather what a reading logged or showed.
 */
#include "settings_fixture.hpp"

#include "foundation/logfile.hpp"
#include "foundation/units.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

void SettingsTest::SetUp() {
    reset_shared_state();
    fs::create_directories(dir_.path() / "prog");
    fs::create_directories(work());
    fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini",
                  dir_.path() / "prog" / "Rangeguard_default.ini");
    boxes_scope_ = std::make_unique<ScopedDialogBackend>(&boxes_);
    // Needs the work folder made above: a folder must exist to become the current one.
    cwd_ = std::make_unique<rg_test::ScopedCwd>(work());
    set_log_file_name((dir_.path() / "test.log").string());
    cmndta000.app_path = prog();
    cmndta000.app_name = "Rangeguard";
    loca_c.msg_tit = "Rangeguard";
    init_local_settings();
    init_units();
    cmndta001.nauto_upd = 0;
}

void SettingsTest::TearDown() {
    // Goes before dir_ is destroyed, as Windows cannot remove a current folder.
    cwd_.reset();
    boxes_scope_.reset();
    set_log_file_name("");
    reset_shared_state();
}

std::string SettingsTest::put(const std::string& name, const std::string& bytes) {
    const fs::path p = work() / name;
    // A name such as "sub/a.cup" gets its folder first.
    fs::create_directories(p.parent_path());
    rg_test::write_file(p, bytes);
    return p.string();
}

std::string SettingsTest::log_text() const {
    std::error_code ec;
    // No log file yet reads as an empty log, not as a failure.
    if (!fs::exists(dir_.path() / "test.log", ec)) return std::string();
    return rg_test::read_file(dir_.path() / "test.log");
}

std::string SettingsTest::box_texts() const {
    std::string all;
    for (const DialogRequest& r : boxes_.requests) all += r.text + "\n";
    return all;
}

