// The hand-off to the editors: what the started editor finds in its environment, which file the
// settings editor names, a value emptied in it, and a map-area editor that fails or gives an area
// the flight cannot use.
#include "setup_programs/exchange_fixture.hpp"

#include "app/open_file.hpp"
#include "app/startup.hpp"
#include "foundation/text.hpp"
#include "fixtures/key_file.hpp"
#include "fixtures/reader_env.hpp"
#include "setup_programs/map_area_form.hpp"
#include "support/demo_copy.hpp"
#include "support/loopback_http.hpp"
#include "tools/rgdemo/demo_landscape.hpp"

namespace {

// A stand-in editor that writes down what it finds of the dialog and settings variables ("-" for a
// variable not set), and exits with STUB_CODE without touching the file.
const char* kEnvStub = R"SH(#!/bin/sh
for v in RANGEGUARD_DIALOG_SCRIPT RANGEGUARD_DIALOGS RANGEGUARD_SETTINGS_FILE RANGEGUARD_SETTINGS_SAVE_FILE; do
  eval "x=\${$v-'-'}"
  printf '%s=%s\n' "$v" "$x"
done > "$STUB_ENV"
exit "${STUB_CODE:-0}"
)SH";

class Handoff : public RealEditorTest {
protected:
    void env_stub(const std::string& name) {
        rg_test::write_file(prog() / name, kEnvStub);
        fs::permissions(prog() / name, fs::perms::owner_all);
        env("STUB_ENV", (dir_ / "env.txt").string());
    }
    std::string seen() const {
        return fs::exists(dir_ / "env.txt") ? rg_test::read_file(dir_ / "env.txt") : "(not run)";
    }
    std::string boxes() const {
        std::string all;
        for (const DialogRequest& r : boxes_.requests) all += r.text + "\n";
        return all;
    }
};

// A dialog script answers the program that was started with it: the editor it starts gets none, and
// no dialogs at all (nobody is there to answer it).
TEST_F(Handoff, TheEditorGetsNoDialogScriptOfTheProgramThatStartsIt) {
    env_stub("rangeguard-setup");
    env_stub("rangeguard-map-setup");
    struct Case {
        const char* script;  // the program's own dialog script ("" none)
        const char* forced;  // its RANGEGUARD_DIALOGS
        const char* child_script;
        const char* child_dialogs;
    };
    const Case cases[] = {
        {"/tmp/answers-of-the-batch.txt", "", "RANGEGUARD_DIALOG_SCRIPT=\n", "RANGEGUARD_DIALOGS=none\n"},
        {"", "script", "RANGEGUARD_DIALOG_SCRIPT=\n", "RANGEGUARD_DIALOGS=none\n"},
        {"", "fltk", "RANGEGUARD_DIALOG_SCRIPT=-\n", "RANGEGUARD_DIALOGS=fltk\n"},  // a user's run: as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.forced);
        env("RANGEGUARD_DIALOG_SCRIPT", c.script);
        env("RANGEGUARD_DIALOGS", c.forced);
        if (!*c.script) ::unsetenv("RANGEGUARD_DIALOG_SCRIPT");
        for (int which = 0; which < 2; ++which) {
            fs::remove(dir_ / "env.txt");
            EXPECT_EQ(which == 0 ? set_prm(in_use_) : get_map_coord(), 0);
            EXPECT_NE(seen().find(c.child_script), std::string::npos) << seen();
            EXPECT_NE(seen().find(c.child_dialogs), std::string::npos) << seen();
        }
    }
}

// The settings editor names the file the settings came from, and the file Save setup writes when
// that is another (a run started with -I other.ini).
TEST_F(Handoff, SettingsEditorNamesWhereTheValuesCameFromAndWhereTheyAreSaved) {
    env_stub("rangeguard-setup");
    const std::string other = (work() / "other.ini").string();
    rg_test::write_file(other, "Time_step=33\n");
    in_use_.take(read_settings(other));
    EXPECT_EQ(set_prm(in_use_), 0);
    const std::string saved = (prog() / "Rangeguard.ini").string();
    EXPECT_NE(seen().find("RANGEGUARD_SETTINGS_FILE=" + other + "\n"), std::string::npos) << seen();
    EXPECT_NE(seen().find("RANGEGUARD_SETTINGS_SAVE_FILE=" + saved + "\n"), std::string::npos) << seen();

    // The real editor's header, in both languages.
    fs::remove(prog() / "rangeguard-setup");
    real("rangeguard-setup");
    answers("cancel\n");
    EXPECT_EQ(set_prm(in_use_), 0);
    std::string log = rg_test::read_file(work() / "Setup_Logfile.txt");
    EXPECT_NE(
        log.find("\nFile: " + other + " (the settings in use; Setup > Save setup writes them to " + saved + ")\n"),
        std::string::npos)
        << log;
    cmndta001.qfr = true;
    EXPECT_EQ(set_prm(in_use_), 0);
    log = rg_test::read_file(work() / "Setup_Logfile.txt");
    EXPECT_NE(log.find("\nFichier : " + other +
                       " (les réglages en cours ; Config. > Enregistrer la config. les écrit dans " + saved + ")\n"),
              std::string::npos)
        << log;
    // The settings read back from the editor still came from other.ini.
    cmndta001.qfr = false;
    answers("set Time_step=44\nsave\n");
    EXPECT_EQ(set_prm(in_use_), 1 | 2);
    EXPECT_FLOAT_EQ(loca00.dt_chk, 44.0f);
    EXPECT_EQ(in_use_.source_file, other);
    // When the values came from the file Save setup writes, the header names it once.
    in_use_.take(read_settings(saved));
    answers("cancel\n");
    EXPECT_EQ(set_prm(in_use_), 0);
    log = rg_test::read_file(work() / "Setup_Logfile.txt");
    EXPECT_NE(log.find("\nFile: " + saved + " (the settings in use: Setup > Save setup writes them there)\n"),
              std::string::npos)
        << log;
}

// A CUP file or the airspace file emptied in the editor is no longer used by the running program,
// as after a restart; the next F2 does not show it back.
TEST_F(Handoff, AValueEmptiedInTheEditorIsEmptyInTheRunningProgram) {
    real("rangeguard-setup");
    rg_test::write_file(work() / "a.cup", "x");
    rg_test::write_file(work() / "b.cup", "x");
    rg_test::write_file(work() / "air.txt", "x");
    const std::string settings = (work() / "mine.ini").string();
    rg_test::write_file(settings, "CupFile=" + (work() / "a.cup").string() +
                                      "\nCupFile=" + (work() / "b.cup").string() +
                                      "\nAirspaceFile=" + (work() / "air.txt").string() + "\nCheck Airspace=1\n");
    rd_local_ini(settings);
    ASSERT_EQ(loca00.nbcup, 2);
    ASSERT_TRUE(as0003.qcheckas);
    answers("expect CupFile 2=" + (work() / "b.cup").string() + "\nset CupFile 2=\nset AirspaceFile=\nsave\n");
    EXPECT_EQ(set_prm(in_use_), 1 | 2 | 4);
    EXPECT_EQ(rg_test::read_file(work() / "Setup_Logfile.txt").find("EXPECT FAILED"), std::string::npos);
    EXPECT_EQ(loca00.nbcup, 1);
    EXPECT_EQ(rguard01.cupfile(1), (work() / "a.cup").string());
    EXPECT_EQ(trimmed(as000c.aspfile), "");
    EXPECT_FALSE(as0003.qcheckas);
    EXPECT_EQ(refreshed_, 1);
    // The next F2 hands over the settings in use: neither value comes back.
    fs::remove(prog() / "rangeguard-setup");
    stub("rangeguard-setup");
    env("STUB_CODE", "0");
    EXPECT_EQ(set_prm(in_use_), 0);
    const std::string got = rg_test::read_file(dir_ / "got.txt");
    EXPECT_EQ(got.find("b.cup"), std::string::npos) << got;
    EXPECT_EQ(got.find("air.txt"), std::string::npos) << got;
    EXPECT_NE(got.find("a.cup"), std::string::npos) << got;
}

// ---- The map-area editor's outcome -----------------------------------------------------------------

// An editor that ends with a code above 0 but leaves the file as it was chose no area: nothing is to
// be downloaded, not the previous area nor 0N 0E, and the user is told.
TEST_F(Handoff, AnEditorThatFailsWithoutAnAreaDownloadsNothing) {
    stub("rangeguard-map-setup");
    flight_box(45.7f, 45.9f, 9.3f, 9.6f);
    mapmap02.min_lat_map = 44.0f;  // the last download's area
    for (const char* code : {"1", "3", "2"}) {
        SCOPED_TRACE(code);
        boxes_.requests.clear();
        env("STUB_CODE", code);
        EXPECT_EQ(get_map_coord(), 0);
        EXPECT_FLOAT_EQ(mapmap02.min_lat_map, 44.0f);
        ASSERT_EQ(box_count(), 1);
        EXPECT_NE(boxes_.requests[0].text.find("The map-area editor gave no area (code " + std::string(code) +
                                               "): nothing is downloaded."),
                  std::string::npos)
            << boxes();
        expect_exchange_removed(".txt");
    }
}

// The second area for one flight must serve it; a third is not asked.
TEST_F(Handoff, OneMoreAreaAtMostForAFlightTheDownloadDidNotCover) {
    stub("rangeguard-map-setup");
    flight_box(45.7f, 45.9f, 9.3f, 9.6f);
    const setup::MapArea box{45.7f, 45.9f, 9.3f, 9.6f, "", false};
    auto reply = [&](const setup::MapArea& a) {
        rg_test::write_file(dir_ / "reply.txt", setup::format_map_area(a));
        env("STUB_REPLY", (dir_ / "reply.txt").string());
        env("STUB_CODE", "1");
    };
    const setup::MapArea misses{45.0, 45.5, 9.0, 9.5, "", false}, serves = setup::widened_area(box);

    // First round of a load: an area that misses the flight is downloaded (the editor warned).
    rguard00.qgot_srtm = false;
    reply(misses);
    EXPECT_EQ(get_map_coord(), 1);
    EXPECT_FLOAT_EQ(mapmap02.max_lat_map, 45.5f);
    // The download did not cover the flight: one more round, whose area must serve the flight.
    rguard00.qgot_srtm = true;
    boxes_.requests.clear();
    EXPECT_EQ(get_map_coord(), 0);
    ASSERT_EQ(box_count(), 1);
    EXPECT_NE(boxes_.requests[0].text.find("nor does the new area: nothing is downloaded"), std::string::npos)
        << boxes();
    // An area that serves it is taken.
    reply(serves);
    EXPECT_EQ(get_map_coord(), 1);
    EXPECT_FLOAT_EQ(mapmap02.min_lat_map, static_cast<float>(serves.lat_min));
    // Should that download not cover the flight either, the editor is not started again.
    fs::remove(dir_ / "args.txt");
    boxes_.requests.clear();
    EXPECT_EQ(get_map_coord(), 0);
    EXPECT_TRUE(args().empty()) << "the editor was started a third time";
    ASSERT_EQ(box_count(), 1);
    EXPECT_NE(boxes_.requests[0].text.find("still does not cover this flight: nothing more is downloaded"),
              std::string::npos)
        << boxes();
    // The next load starts afresh.
    rguard00.qgot_srtm = false;
    EXPECT_EQ(get_map_coord(), 1);
}

// ---- The load road: a failed editor never reaches the elevation service --------------------------

// A key file that the constants 97, 7, 5 turn into `key`.
using rg_fixture::key_file;

class LoadHandoff : public ::testing::Test {
protected:
    void SetUp() override {
        files_ = rg_test::demo_copy(env_.path("demo"));
        set_startup_values();
        verdbg00.qdis_wrn = true;
        init_units();
        cmndta000.app_name = "Rangeguard";
        loca_c.msg_tit = "Rangeguard";
        rguard00.qautowg = false;
        rguard02.qbatch = true;
        loca00.nbcup = 1;
        rguard01.cupfile(1) = files_.cup.string();
    }
    rg_test::ReaderEnv env_;
    rg_demo::DemoFiles files_;
    LoadMemory kept_;  // what the road keeps from one load to the next
};

TEST_F(LoadHandoff, NoDownloadRequestAfterAnEditorThatExitsWithoutAnArea) {
    LoopbackHttp srv;
    const std::string base = "http://127.0.0.1:" + std::to_string(srv.port());
    rg_test::ScopedEnv maker("RANGEGUARD_MAKER_SERVER", base);
    rg_test::ScopedEnv service("RANGEGUARD_ELEVATION_SERVICE", base);
    rg_test::ScopedEnv constants("RANGEGUARD_KEY_CONSTANTS", "97,7,5");
    const fs::path prog = env_.path("prog");
    fs::create_directories(prog);
    cmndta000.app_path = prog.string() + "/";
    cmndta001.nauto_upd = -1;
    // The download question answered yes by the run's dialog script.
    const fs::path script = env_.path("script.txt");
    rg_test::ScopedEnv forced("RANGEGUARD_DIALOGS", nullptr);
    rg_test::ScopedEnv script_env("RANGEGUARD_DIALOG_SCRIPT", script);

    LoopbackHttp::Reply key;
    key.body = key_file("0123456789abcdeffedcba9876543210");
    key.last_modified = "Tue, 04 Jun 2024 16:05:09 GMT";
    srv.set("/Rangeguard/OTK.txt", key);

    struct Case {
        std::string editor;  // the stand-in editor's script
        bool download;       // a download request reaches the service
    };
    const setup::MapArea area{45.5, 46.1, 9.0, 9.9, "", false};
    const Case cases[] = {
        {"#!/bin/sh\nexit 1\n", false},  // exits 1 without writing
        // The same editor writing an area: then the area is asked of the service (the request is seen).
        {"#!/bin/sh\ncat > \"${3#-F:}\" <<'EOF'\n" + setup::format_map_area(area) + "EOF\nexit 1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        rg_test::write_file(prog / "rangeguard-map-setup", c.editor);
        fs::permissions(prog / "rangeguard-map-setup", fs::perms::owner_all);
        rg_test::write_file(script, "button 1\n");
        reset_dialog_script();
        rguard01.trnf_00.clear();
        trn00c.trnfile.clear();
        const std::size_t before = srv.requests().size();
        FlightDisplay out;
        EXPECT_EQ(rg_test::open_flight(files_.igc.string(), out, kept_, SettingsWind{}).status == LoadStatus::checked ? 1 : 0, 0);
        std::vector<std::string> reqs = srv.requests();
        bool download = false;
        for (std::size_t k = before; k < reqs.size(); ++k)
            download = download || reqs[k].find("/API/globaldem") != std::string::npos;
        EXPECT_EQ(download, c.download);
        if (!c.download) {
            EXPECT_EQ(reqs.size(), before) << "no request at all: " << reqs.back();
            EXPECT_NE(env_.log().find("The map-area editor gave no area (code 1)"), std::string::npos) << env_.log();
        }
    }
}

}  // namespace
