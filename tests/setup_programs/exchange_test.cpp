// set_prm and get_map_coord against a stub program that returns each exit code, and against the
// real editors driven by scripted answers.
#include "setup_programs/exchange_fixture.hpp"

#include <set>

#include "settings/write_local.hpp"

namespace {

// ---- set_prm against the stub -------------------------------------------------------------------

TEST_F(ExchangeTest, SetPrmCommandLineAndExchangeFile) {
    stub("rangeguard-setup");
    env("STUB_CODE", "0");
    loca00.dt_chk = 33.0f;
    EXPECT_EQ(set_prm(in_use_), 0);
    std::vector<std::string> a = args();
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[0], "-keep");
    EXPECT_EQ(a[1], "-EN");
    EXPECT_EQ(a[2].substr(0, 3), "-F:");
    expect_exchange_removed(".ini");
    // The editor got the current settings, written by the settings writer.
    EXPECT_NE(rg_test::read_file(dir_ / "got.txt").find("Time_step=33\r\n"), std::string::npos);

    // In French: -FR and the French box; and every call has a name of its own.
    cmndta001.qfr = true;
    const std::string first = a[2];
    env("STUB_CODE", "32");
    EXPECT_EQ(set_prm(in_use_), 32);
    EXPECT_EQ(args()[1], "-FR");
    EXPECT_NE(args()[2], first);
    ASSERT_EQ(box_count(), 1);
    EXPECT_EQ(boxes_.requests[0].text, "Problème de configuration\nVoir le fichier : Setup_Logfile.txt");
}

TEST_F(ExchangeTest, SetPrmExitCodes) {
    stub("rangeguard-setup");
    struct Case {
        const char* code;
        const char* append;
        int result;
        bool read_back;
        const char* box;  // the start of the box shown (nullptr: none)
    };
    const Case cases[] = {
        {"0", "Time_step=45", 0, false, nullptr},   // nothing changed: nothing read back
        {"32", "Time_step=45", 32, false, "Setup problem\nSee file: Setup_Logfile.txt"},  // setup problem
        {"3", "Time_step=45", 3, true, nullptr},
        {"1", "", 1, false, nullptr},               // a positive code but the file untouched
        {"126", "Time_step=45", -1, false, "The settings editor cannot be run:"},  // not started: said
        {"127", "Time_step=45", -1, false, "The settings editor cannot be run:"},
        {"kill", "Time_step=45", -15, false, nullptr},  // ended by a signal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        loca00.dt_chk = 20.0f;
        refreshed_ = 0;
        boxes_.requests.clear();
        env("STUB_CODE", c.code);
        env("STUB_APPEND", c.append);
        EXPECT_EQ(set_prm(in_use_), c.result);
        EXPECT_FLOAT_EQ(loca00.dt_chk, c.read_back ? 45.0f : 20.0f);
        EXPECT_EQ(refreshed_, c.read_back ? 1 : 0);
        ASSERT_EQ(box_count(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(boxes_.requests[0].text.rfind(c.box, 0), 0u) << boxes_.requests[0].text;
        }
        expect_exchange_removed(".ini");
    }
}

// The wind of the settings read back goes to the settings in use (a logger's flight without a plan
// takes it from the next load on); they still come from the file they were read from.
TEST_F(ExchangeTest, SetPrmGivesTheWindReadBackToTheSettingsInUse) {
    stub("rangeguard-setup");
    in_use_.source_file = (work() / "pilot.ini").string();
    env("STUB_CODE", "3");
    env("STUB_APPEND", "Wind_Speed=30 kph\r\nWind_Dir=270");
    EXPECT_EQ(set_prm(in_use_), 3);
    EXPECT_TRUE(in_use_.wind.qwind);
    EXPECT_NEAR(in_use_.wind.wnd_x, 8.333f, 1e-3f);
    EXPECT_NEAR(in_use_.wind.wnd_y, 0.0f, 1e-4f);
    EXPECT_EQ(in_use_.source_file, (work() / "pilot.ini").string());
}

TEST_F(ExchangeTest, SetPrmMissingProgramOrSettingsNotWritable) {
    EXPECT_EQ(set_prm(in_use_), -1);  // no program beside us: said in a box naming it
    ASSERT_EQ(box_count(), 1);
    EXPECT_EQ(boxes_.requests[0].text, "The settings editor is missing:\n" + (prog() / "rangeguard-setup").string() +
                                           "\nNothing is changed.");
    EXPECT_EQ(refreshed_, 0);
    EXPECT_TRUE(fs::is_empty(work()));
    boxes_.requests.clear();

    // Without the template the settings cannot be written: the editor is not started.
    stub("rangeguard-setup");
    env("STUB_CODE", "3");
    fs::remove(prog() / "Rangeguard_default.ini");
    EXPECT_EQ(set_prm(in_use_), 0);
    EXPECT_TRUE(args().empty());
    EXPECT_EQ(box_count(), 1);  // the writer's own message
}

TEST_F(ExchangeTest, SetPrmGlideRatioAndFinishAltitude) {
    stub("rangeguard-setup");
    env("STUB_CODE", "3");
    struct Case {
        const char* append;
        bool qfc_chg;
        int sectors;  // task handed to the window again
    };
    const Case cases[] = {
        {"Working_L/D=30.005", false, 0},
        {"Working_L/D=30.02", true, 0},
        {"Finish_Min_Alt=0.1m", false, 0},
        {"Finish_Min_Alt=0.2m", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.append);
        loca00.fcalc = loca00.fcalc_igc = 30.0f;
        rd_fpl_4.finishminalt = 0.0f;
        rguard00.qfc_chg = !c.qfc_chg;
        hooks_.calls.clear();
        env("STUB_APPEND", c.append);
        EXPECT_EQ(set_prm(in_use_), 3);
        EXPECT_EQ(rguard00.qfc_chg, c.qfc_chg);
        EXPECT_EQ(hooks_.count("update_wp_n"), c.sectors);
    }
}

// ---- get_map_coord against the stub --------------------------------------------------------------

TEST_F(ExchangeTest, GetMapCoordFileAndReadBack) {
    stub("rangeguard-map-setup");
    flight_box(45.0f, 46.5f, 5.25f, 7.0f);
    mapmap02.min_lat_map = -1.0f;
    env("STUB_CODE", "0");
    EXPECT_EQ(get_map_coord(), 0);
    const std::string line1 = std::string(6, ' ') + "45.0000000" + std::string(7, ' ') + "46.5000000" +
                              std::string(8, ' ') + "5.2500000" + std::string(8, ' ') + "7.0000000" + " ";
    EXPECT_EQ(rg_test::read_file(dir_ / "got.txt"), line1 + "\n \n 0\n");
    EXPECT_FLOAT_EQ(mapmap02.min_lat_map, -1.0f);  // exit 0: nothing read back
    expect_exchange_removed(".txt");

    // A terrain to generate is handed over; the reply sets the area, the name and the flags.
    rguard02.qgentrn = true;
    rguard01.new_trnfile = "/m/NEW.trn";
    const std::string trn = (dir_ / "T.trn").string();
    rg_test::write_file(dir_ / "reply.txt", "44.5,46.8 4.8 7.4\n" + trn + "\n 1\n");
    env("STUB_REPLY", (dir_ / "reply.txt").string());
    env("STUB_CODE", "1");
    EXPECT_EQ(get_map_coord(), 1);
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(dir_ / "got.txt"))[1], "/m/NEW.trn");
    EXPECT_FLOAT_EQ(mapmap02.min_lat_map, 44.5f);
    EXPECT_FLOAT_EQ(mapmap02.max_lat_map, 46.8f);
    EXPECT_FLOAT_EQ(mapmap02.min_lon_map, 4.8f);
    EXPECT_FLOAT_EQ(mapmap02.max_lon_map, 7.4f);
    EXPECT_EQ(rguard01.new_trnfile, trn);
    EXPECT_TRUE(rguard02.qgentrn);
    EXPECT_TRUE(rguard02.qdelasc);

    // A blank second line: no terrain to generate.
    rg_test::write_file(dir_ / "reply.txt", "44.5 46.8 4.8 7.4\n \n 0\n");
    EXPECT_EQ(get_map_coord(), 1);
    EXPECT_FALSE(rguard02.qgentrn);
    EXPECT_FALSE(rguard02.qdelasc);
    EXPECT_EQ(box_count(), 0);
    expect_exchange_removed(".txt");
}

TEST_F(ExchangeTest, GetMapCoordProblems) {
    // No program: a distinct outcome; the window says so in a box, a batch run only logs it.
    MapAreaRun run = run_map_area_editor();
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.launch, SetupLaunch::missing);
    ASSERT_EQ(box_count(), 1);
    EXPECT_EQ(boxes_.requests[0].text, "The map-area editor is missing:\n" + (prog() / "rangeguard-map-setup").string() +
                                           "\nNothing is downloaded.");
    rguard02.qbatch = true;
    EXPECT_EQ(run_map_area_editor().launch, SetupLaunch::missing);
    EXPECT_EQ(box_count(), 1);
    rguard02.qbatch = false;
    boxes_.requests.clear();

    stub("rangeguard-map-setup");
    mapmap02.min_lat_map = -1.0f;
    env("STUB_CODE", "32");
    EXPECT_EQ(get_map_coord(), 32);
    ASSERT_EQ(box_count(), 1);
    EXPECT_EQ(boxes_.requests[0].text, "Setup problem\nSee file: Map_Setup_Logfile.txt");

    // An area that cannot be read, or makes no sense, is not downloaded.
    for (const char* reply : {"abc\n \n 0\n", "46 45 4 7\n \n 0\n"}) {
        boxes_.requests.clear();
        rg_test::write_file(dir_ / "reply.txt", reply);
        env("STUB_REPLY", (dir_ / "reply.txt").string());
        env("STUB_CODE", "1");
        EXPECT_EQ(get_map_coord(), 0) << reply;
        EXPECT_EQ(box_count(), 1);
        EXPECT_FLOAT_EQ(mapmap02.min_lat_map, -1.0f);
        expect_exchange_removed(".txt");
    }
    env("STUB_CODE", "127");
    boxes_.requests.clear();
    run = run_map_area_editor();
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.launch, SetupLaunch::not_runnable);
    ASSERT_EQ(box_count(), 1);
    EXPECT_EQ(boxes_.requests[0].text.rfind("The map-area editor cannot be run:", 0), 0u) << boxes_.requests[0].text;
}

// ---- The real editors, driven by scripted dialog answers ------------------------------------------


TEST_F(RealEditorTest, SettingsEditorChangesAKey) {
    real("rangeguard-setup");
    // A refused value is told and asked again; an empty answer ends; the changes are saved.
    script("input Time_step=abc\ninput Time_step=45\ninput Show_paths=1\ninput\nbutton 1\n");
    EXPECT_EQ(set_prm(in_use_), 3);
    EXPECT_FLOAT_EQ(loca00.dt_chk, 45.0f);
    EXPECT_TRUE(rguard00.qshodeg);
    EXPECT_EQ(refreshed_, 1);
    const std::string log = dialog_log();
    EXPECT_NE(log.find("Time_step=abc : value cannot be read"), std::string::npos) << log;
    EXPECT_NE(rg_test::read_file(work() / "Setup_Logfile.txt").find("saved, exit code 3"), std::string::npos);
    // The editor names the settings file these settings are saved to, not the temporary copy it edits.
    const std::string named = "File: " + (prog() / "Rangeguard.ini").string() + " (the settings in use: Setup > Save setup";
    EXPECT_NE(log.find("DIALOG input | Rangeguard - Settings | " + named), std::string::npos) << log;
    EXPECT_EQ(log.find("_TMP_"), std::string::npos) << log;
    EXPECT_NE(rg_test::read_file(work() / "Setup_Logfile.txt").find("\n" + named), std::string::npos);
    // Nothing left in the current folder but the editor's log.
    for (const auto& e : fs::directory_iterator(work())) EXPECT_EQ(e.path().filename(), "Setup_Logfile.txt");
}

TEST_F(RealEditorTest, SettingsEditorCancelled) {
    real("rangeguard-setup");
    // A change, then "no" to the save question: nothing changes here.
    script("input Time_step=45\ncancel\nbutton 0\n");
    EXPECT_EQ(set_prm(in_use_), 0);
    EXPECT_FLOAT_EQ(loca00.dt_chk, 20.0f);
    EXPECT_EQ(refreshed_, 0);
    script("cancel\n");
    reset_dialog_script();
    EXPECT_EQ(set_prm(in_use_), 0);
}

TEST_F(RealEditorTest, MapEditorChoosesAnArea) {
    real("rangeguard-map-setup");
    flight_box(45.0f, 46.5f, 5.25f, 7.0f);
    const std::string trn = (dir_ / "Maps" / "T.trn").string();
    script("input 44.5, 46.8, 4.8, 7.4\nbutton 1\ninput " + trn + "\nbutton 0\n");
    EXPECT_EQ(get_map_coord(), 1);
    EXPECT_FLOAT_EQ(mapmap02.min_lat_map, 44.5f);
    EXPECT_FLOAT_EQ(mapmap02.max_lon_map, 7.4f);
    EXPECT_EQ(rguard01.new_trnfile, trn);
    EXPECT_TRUE(rguard02.qgentrn);
    EXPECT_FALSE(rguard02.qdelasc);
    EXPECT_TRUE(fs::is_directory(dir_ / "Maps"));
    // The editor proposed the flight and 30 km around it.
    const std::string log = rg_test::read_file(work() / "Map_Setup_Logfile.txt");
    EXPECT_NE(log.find("proposed 44.72, 46.78, 4.86, 7.39"), std::string::npos) << log;

    mapmap02.min_lat_map = -1.0f;
    script("cancel\n");
    reset_dialog_script();
    EXPECT_EQ(get_map_coord(), 0);
    EXPECT_FLOAT_EQ(mapmap02.min_lat_map, -1.0f);
}

// ---- The editors run directly ---------------------------------------------------------------------


TEST_F(RealEditorTest, SetupProblemsEndWith32AndAreLogged) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + (work() / "none.ini").string()}), 32);
    EXPECT_NE(rg_test::read_file(work() / "Setup_Logfile.txt").find("SETUP PROBLEM"), std::string::npos);
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-bogus"}), 32);
    // A map-area file named that cannot be opened (without -F: the editor opens the one the program
    // kept, or a chooser: EditorsOnTheirOwn.MenuEntriesOpenSomethingToWorkOn).
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-map-setup"), "-EN", "-F:" + (work() / "no_area.txt").string()}), 32);
    rg_test::write_file(work() / "m.txt", "45 46 x 7\n \n 0\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-map-setup"), "-F:" + (work() / "m.txt").string()}), 32);
    EXPECT_NE(rg_test::read_file(work() / "Map_Setup_Logfile.txt").find("four numbers"), std::string::npos);
}

// --help: the usage on standard output with the exit codes, and nothing else done (no log started).
TEST_F(RealEditorTest, HelpPrintsTheUsageAndExitsZero) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    for (const char* prog : {"rangeguard-setup", "rangeguard-map-setup"}) {
        SCOPED_TRACE(prog);
        std::string out;
        EXPECT_EQ(rg_test::run_program({exe(prog), "-EN", "--help"}, &out), 0);
        EXPECT_EQ(out.rfind(std::string("Usage: ") + prog + " [-keep] [-FR | -EN] ", 0), 0u) << out;
        EXPECT_NE(out.find("Exit codes: 0 "), std::string::npos) << out;
        EXPECT_NE(out.find("32 setup problem"), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(work() / "Setup_Logfile.txt"));
    EXPECT_FALSE(fs::exists(work() / "Map_Setup_Logfile.txt"));
}

// A setup problem of an editor started from the desktop is shown in a box naming the log; started by
// rangeguard (its exchange file), the editor leaves the box to rangeguard.
TEST_F(RealEditorTest, SetupProblemsOfAnEditorStartedAloneAreShownInABox) {
    rg_test::write_file(dir_ / "script.txt", "");
    const rg_test::ScopedEnv scripted("RANGEGUARD_DIALOG_SCRIPT", (dir_ / "script.txt"));
    const rg_test::ScopedEnv logged("RANGEGUARD_DIALOG_LOG", (dir_ / "dialogs.log"));
    const std::string missing = (work() / "none.ini").string();
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + missing}), 32);
    rg_test::write_file(work() / "m.txt", "45 46 x 7\n \n 0\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-map-setup"), "-EN", "-F:" + (work() / "m.txt").string()}), 32);
    std::vector<std::string> boxes = rg_test::lines_of(dialog_log());
    ASSERT_EQ(boxes.size(), 2u) << dialog_log();
    EXPECT_EQ(boxes[0].rfind("DIALOG message ok error | Rangeguard - Settings | " + missing + ": cannot be read", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("See file: " + (work() / "Setup_Logfile.txt").string()), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1].rfind("DIALOG message ok error | Rangeguard - Area to download | ", 0), 0u) << boxes[1];
    // The exchange files of rangeguard: no box of the editor's own.
    fs::remove(dir_ / "dialogs.log");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + (work() / "Rangeguard_TMP_0123456789ABCDEFGHIJ.ini").string()}), 32);
    rg_test::write_file(work() / "Rangeguard_Map_TMP_0123456789ABCDEFGHIJ.txt", "45 46 x 7\n \n 0\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-map-setup"), "-EN", "-F:" + (work() / "Rangeguard_Map_TMP_0123456789ABCDEFGHIJ.txt").string()}), 32);
    EXPECT_EQ(dialog_log(), "");
}

// The editors' logs are started afresh and the settings editor's backup is a new file, never written
// through a link planted in their place.
TEST_F(RealEditorTest, PlantedLinksAreReplacedNotWrittenThrough) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    const std::string victim = (dir_.path() / "victim.txt").string();
    rg_test::write_file(victim, "mine\n");
    for (const char* name : {"Setup_Logfile.txt", "Map_Setup_Logfile.txt"}) fs::create_symlink(victim, work() / name);
    const std::string ini = (work() / "s.ini").string();
    rg_test::write_file(ini, "Time_step=10\n");
    fs::create_symlink(victim, ini + ".bak");
    rg_test::write_file(work() / "a.txt", "set Time_step=30\nsave\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}),
              1 | 2);
    rg_test::write_file(work() / "m.txt", "45 46 x 7\n \n 0\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-map-setup"), "-F:" + (work() / "m.txt").string()}), 32);
    EXPECT_EQ(rg_test::read_file(victim), "mine\n");
    for (const std::string name : {"Setup_Logfile.txt", "Map_Setup_Logfile.txt"})
        EXPECT_FALSE(fs::is_symlink(work() / name)) << name;
    // The link at the backup's name is kept as it is, never written through: the backup takes the next name.
    EXPECT_TRUE(fs::is_symlink(ini + ".bak"));
    EXPECT_NE(rg_test::read_file(work() / "Setup_Logfile.txt").find("the earlier file kept as " + ini + ".bak_2"),
              std::string::npos);
    EXPECT_NE(rg_test::read_file(work() / "Map_Setup_Logfile.txt").find("four numbers"), std::string::npos);
    EXPECT_EQ(rg_test::read_file(ini + ".bak_2"), "Time_step=10\n");
    EXPECT_EQ(rg_test::read_file(ini), "Time_step=30\n");
}

// A file that holds no setting (an outlanding-field file, an image, an empty file) is refused by the
// settings editor as the window's Load setup refuses it: a setup problem, and the file as it was.
TEST_F(RealEditorTest, TheSettingsEditorRefusesAFileThatHoldsNoSetting) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"fields.cup", "name,code,country,lat,lon,elev,style\n\"Home\",HOME,FR,4530.000N,00600.000E,300m,2\n"},
        {"map.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"empty.ini", ""},
        {"notes.ini", "# only a comment\nSafty_height=250m\n"},
    };
    rg_test::write_file(work() / "a.txt", "set Time_step=30\nsave\n");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const fs::path f = work() / name;
        rg_test::write_file(f, bytes);
        EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + f.string(), "--answers",
                                        (work() / "a.txt").string()}),
                  32);
        EXPECT_EQ(rg_test::read_file(f), bytes);
        EXPECT_FALSE(fs::exists(f.string() + ".bak"));
        const std::string log = rg_test::read_file(work() / "Setup_Logfile.txt");
        EXPECT_NE(log.find("SETUP PROBLEM: " + f.string() + ": no setting recognised in it: it is no settings file"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("saved"), std::string::npos) << log;
    }
}

// Every front end of the settings editor says what the program's reader says of the file it opens, in
// the reader's words: a misspelt key, a value kept within its bounds, text after a number, a wind at
// or above the transition speed. Scripted answers (--answers: the log and standard error), the
// terminal, and the dialogs (the first question).
TEST_F(RealEditorTest, EveryFrontEndSaysWhatTheReaderSaysOfTheFile) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    const std::string ini = (work() / "pilot.ini").string();
    rg_test::write_file(ini, "Units=Metric\nSafty_height=250m\nTime_step=2030\nSafety_height=30,5\n"
                             "Transition_Speed=90 km/h\nWind_Speed=100 km/h\n");
    const std::vector<std::string> said = {
        ini + " line 2: Safty_height=250m: unknown setting, line ignored",
        ini + " line 3: Time_step=2030: used as 600 s (above 600 s)",
        ini + " line 4: Safety_height=30,5: used as 30 m (\",5\" after the number is not read (the decimal point is written '.'))",
        ini + " line 6: Wind_Speed=100 km/h: Transition_Speed (90 km/h) is not above Wind_Speed (100 km/h): a glide into the "
              "wind would cost no height",
    };
    struct FrontEnd {
        const char* name;
        std::function<std::string()> run;  // what the user is shown
    };
    const std::vector<FrontEnd> fronts = {
        {"answers",
         [&] {
             rg_test::write_file(work() / "a.txt", "cancel\n");
             std::string out;
             EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers",
                                             (work() / "a.txt").string()},
                                            &out),
                       0);
             return out + rg_test::read_file(work() / "Setup_Logfile.txt");
         }},
        {"terminal",
         [&] {
             const rg_test::ScopedEnv console("RANGEGUARD_DIALOGS", "console");
             rg_test::write_file(work() / "typed.txt", "\n");
             std::string out;
             EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini}, &out,
                                            (work() / "typed.txt").string()),
                       0);
             return out;
         }},
        {"dialogs",
         [&] {
             rg_test::write_file(dir_ / "script.txt", "input\n");
             const rg_test::ScopedEnv scripted("RANGEGUARD_DIALOG_SCRIPT", (dir_ / "script.txt"));
             const rg_test::ScopedEnv logged("RANGEGUARD_DIALOG_LOG", (dir_ / "dialogs.log"));
             fs::remove(dir_ / "dialogs.log");
             EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini}), 0);
             return dialog_log();
         }},
    };
    for (const FrontEnd& f : fronts) {
        SCOPED_TRACE(f.name);
        const std::string shown = f.run();
        for (const std::string& t : said) EXPECT_NE(shown.find(t), std::string::npos) << t << "\n" << shown;
    }
}

// Scripted answers without a display are taken as the window takes them: a refused answer stays in its
// field until a later one mends it, and a save while one is refused saves nothing, in both editors.
TEST_F(RealEditorTest, ScriptedAnswersAreSavedAllOrNothing) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    const std::string ini = (work() / "s.ini").string();
    const std::string text = "Units=Metric\nTime_step=20\nSafety_height=300m\n";
    const struct {
        const char* answers;
        bool saved;
    } cases[] = {
        {"set Safety_height=250m\nset Time_step=30,5\nsave\n", false},
        {"set Time_step=30,5\nset Safety_height=250m\nsave\n", false},
        {"set Time_step=30,5\nset Safety_height=250m\nset Time_step=30\nsave\n", true},
        {"set Safety_height=250m\nsave\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        rg_test::write_file(ini, text);
        fs::remove(ini + ".bak");
        rg_test::write_file(work() / "a.txt", c.answers);
        const int code =
            rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()});
        const std::string now = rg_test::read_file(ini);
        if (c.saved) {
            EXPECT_NE(code, 0);
            EXPECT_NE(now.find("Safety_height=250m\n"), std::string::npos) << now;
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(now, text);
            EXPECT_NE(rg_test::read_file(work() / "Setup_Logfile.txt").find("save refused"), std::string::npos);
        }
    }
    // The map-area editor: a refused limit, then a save: nothing written.
    const std::string area = (work() / "area.txt").string();
    rg_test::write_file(area, "45 46 6 7\n \n 0\n");
    const std::string before = rg_test::read_file(area);
    rg_test::write_file(work() / "m.txt", "set lat_max=46.5\nset lon_min=x\nsave\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-map-setup"), "-EN", "-F:" + area, "--answers", (work() / "m.txt").string()}),
              0);
    EXPECT_EQ(rg_test::read_file(area), before);
    EXPECT_NE(rg_test::read_file(work() / "Map_Setup_Logfile.txt").find("area refused"), std::string::npos);
}

TEST_F(RealEditorTest, AnswersFileWithoutADisplayAndAFlaggedLine) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    const std::string ini = (work() / "s.ini").string();
    const std::string text = "Units=Metric\r\nTime_step=abc\r\nSafety_height=300m\r\n";
    rg_test::write_file(ini, text);
    // Saving with the unreadable line refused; the answers end: nothing written, exit 0.
    rg_test::write_file(work() / "a.txt", "expect Time_step=abc\nexpect Safety_height=300m\nsave\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}), 0);
    EXPECT_EQ(rg_test::read_file(ini), text);
    std::string log = rg_test::read_file(work() / "Setup_Logfile.txt");
    EXPECT_NE(log.find("line 2 cannot be read: Time_step=abc"), std::string::npos) << log;
    EXPECT_NE(log.find("save refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("EXPECT FAILED"), std::string::npos) << log;
    // Mended: saved, the rest of the file as it was.
    rg_test::write_file(work() / "a.txt", "set Time_step=30\nset Safety_height=250m\nsave\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}),
              1 | 2 | 4);
    EXPECT_EQ(rg_test::read_file(ini), "Units=Metric\r\nTime_step=30\r\nSafety_height=250m\r\n");
    EXPECT_EQ(rg_test::read_file(ini + ".bak"), text);
}

// A backup already beside the settings file (the user's own, an earlier one, a link) is never
// replaced: the settings rewrite and then an editor's save each take the first free name of
// FILE.bak, FILE.bak_2, FILE.bak_3, ..., and say that name; the original survives byte for byte.
TEST_F(RealEditorTest, ABackupAlreadyThereIsNeverReplaced) {
    const rg_test::ScopedEnv no_display("DISPLAY", nullptr);
    const std::string victim = (dir_.path() / "victim.txt").string();
    rg_test::write_file(victim, "mine\n");
    const std::string original = "Version_Number=1\r\nTime_step=12\r\n# my own note\r\nMy_Key=kept\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> present;  // endings of the names taken beforehand ("@": a link to victim)
    };
    const Case cases[] = {
        {"no backup", {}},
        {"a user's backup", {".bak"}},
        {"two backups", {".bak", ".bak_2"}},
        {"a gap is filled", {".bak", ".bak_3"}},
        {"a link", {"@.bak"}},
    };
    rg_test::write_file(work() / "a.txt", "set Time_step=30\nsave\n");
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = work() / ("case" + std::to_string(k++));
        fs::create_directories(folder);
        const std::string ini = (folder / "s.ini").string();
        rg_test::write_file(ini, original);
        std::set<std::string> taken;
        for (std::string end : c.present) {
            const bool link = end[0] == '@';
            if (link) end = end.substr(1);
            if (link) fs::create_symlink(victim, ini + end);
            else rg_test::write_file(ini + end, "the user's " + end + "\n");
            taken.insert(end);
        }
        // The free names, counted here: ".bak", then ".bak_2", ".bak_3", ... not taken.
        std::vector<std::string> free;
        for (int n = 1; free.size() < 2; ++n) {
            const std::string end = n == 1 ? ".bak" : ".bak_" + std::to_string(n);
            if (!taken.count(end)) free.push_back(end);
        }
        // The rewrite from the template.
        const SettingsWritten w = write_local_settings(ini);
        ASSERT_FALSE(w.failed);
        EXPECT_EQ(w.backup, ini + free[0]);
        EXPECT_EQ(rg_test::read_file(ini + free[0]), original);
        EXPECT_NE(rg_test::read_file(dir_.path() / "test.log").find("bak_file : " + ini + free[0]), std::string::npos);
        const std::string rewritten = rg_test::read_file(ini);
        ASSERT_NE(rewritten, original);
        // Then an editor's save.
        rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()});
        EXPECT_NE(rg_test::read_file(ini).find("Time_step=30"), std::string::npos);
        EXPECT_EQ(rg_test::read_file(ini + free[1]), rewritten);
        EXPECT_NE(rg_test::read_file(work() / "Setup_Logfile.txt").find("the earlier file kept as " + ini + free[1]),
                  std::string::npos);
        // The original, and every file that was there, as they were; nothing else beside them.
        EXPECT_EQ(rg_test::read_file(ini + free[0]), original);
        std::set<std::string> expected = {"s.ini", "s.ini" + free[0], "s.ini" + free[1]};
        for (const std::string& end : taken) {
            expected.insert("s.ini" + end);
            if (fs::is_symlink(ini + end)) continue;
            EXPECT_EQ(rg_test::read_file(ini + end), "the user's " + end + "\n") << end;
        }
        std::set<std::string> there;
        for (const auto& e : fs::directory_iterator(folder)) there.insert(e.path().filename().string());
        EXPECT_EQ(there, expected);
    }
    EXPECT_EQ(rg_test::read_file(victim), "mine\n");
}

}  // namespace
