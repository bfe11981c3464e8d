// The two forms under a display: scripted answers played into the widgets, and keys typed through
// the X server. These run on their own (no other test at the same time): another test's keys or
// windows would reach the forms.
#include "setup_programs/exchange_fixture.hpp"
#include "support/xdo.hpp"

namespace {

// Under a display the forms open, show the values and take the scripted changes.
TEST_F(RealEditorTest, FormsUnderADisplay) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the full test run provides one under Xvfb)";
    ignore_font_cache_leaks();
    const std::string ini = template_copy("s.ini");
    const std::string shot = (dir_ / "settings.png").string();
    rg_test::write_file(work() / "a.txt", "expect Time_step=20\nexpect Show_paths=0\nset Working_L/D=25\nset Show_paths=1\n"
                                          "expect Working_L/D=25\nscreenshot " + shot + "\nsave\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}),
              1 | 2 | 4);
    const std::string saved = rg_test::read_file(ini);
    EXPECT_NE(saved.find("\nWorking_L/D=25\n"), std::string::npos);
    EXPECT_NE(saved.find("\nShow_paths=1\n"), std::string::npos);
    std::string log = rg_test::read_file(work() / "Setup_Logfile.txt");
    EXPECT_EQ(log.find("EXPECT FAILED"), std::string::npos) << log;
    EXPECT_NE(log.find("expect Time_step=20 ok"), std::string::npos) << log;
    EXPECT_NE(log.find("\nFile: " + ini + "\n"), std::string::npos) << log;   // the file edited heads the form
    ASSERT_TRUE(fs::exists(shot)) << log;
    EXPECT_EQ(rg_test::read_file(shot).substr(1, 3), "PNG");

    const std::string area = (work() / "m.txt").string();
    rg_test::write_file(area, "45 46.5 5.25 7\n \n 0\n");
    const std::string shot2 = (dir_ / "map.png").string();
    rg_test::write_file(work() / "b.txt", "expect lat_min=44.72\nexpect lon_max=7.39\nexpect generate=0\nset lat_min=44.5\n"
                                          "set delete=1\nscreenshot " + shot2 + "\nsave\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-map-setup"), "-EN", "-F:" + area, "--answers", (work() / "b.txt").string()}),
              1);
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(area))[0],
              "      44.5000000       46.7800000        4.8600000        7.3900000 ");
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(area))[2], " 1");
    log = rg_test::read_file(work() / "Map_Setup_Logfile.txt");
    EXPECT_EQ(log.find("EXPECT FAILED"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(shot2)) << log;
}


// The form window says on its status line, before any change, what the program's reader says of the
// file: the first thing said, with how many more.
TEST_F(RealEditorTest, TheFormSaysWhatTheReaderSaysOfTheFile) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the full test run provides one under Xvfb)";
    ignore_font_cache_leaks();
    const std::string ini = (work() / "pilot.ini").string();
    rg_test::write_file(ini, "Units=Metric\nSafty_height=250m\nTime_step=2030\n");
    rg_test::write_file(work() / "a.txt", "cancel\n");
    EXPECT_EQ(rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}), 0);
    const std::string log = rg_test::read_file(work() / "Setup_Logfile.txt");
    EXPECT_NE(log.find("status: " + ini + " line 2: Safty_height=250m: unknown setting, line ignored (+1 more)"),
              std::string::npos)
        << log;
}

// Through the X server: a click into the Time_step field, typed keys, Enter for Save.
TEST_F(RealEditorTest, FormTakesTypedKeys) {
    if (const std::string why = rg_test::xdo::unavailable(); !why.empty()) GTEST_SKIP() << why;
    rg_test::xdo::NothingHeld nothing_held;   // a Return left down would save the form unchanged
    ignore_font_cache_leaks();
    const std::string ini = template_copy("typed.ini");

    // The Time_step field is the first row of the first tab: 400, 78 inside the window. The keys go
    // to the form once it has the input focus.
    bool typed = false;
    std::thread typer([&typed] {
        namespace xdo = rg_test::xdo;
        const unsigned long w = xdo::find_window("^Rangeguard - Param");
        typed = w && xdo::focus(w) && xdo::click(w, 400, 78) && xdo::key({"End", "BackSpace", "BackSpace", "BackSpace"}) &&
                xdo::type("45") && xdo::key({"Return"});
    });
    ProcessRequest ed;
    ed.argv = rg_test::ended_with_test({exe("rangeguard-setup"), "-FR", "-F:" + ini});
    ed.timeout_s = 60;
    ed.env = {{"RANGEGUARD_DIALOGS", "fltk"}};
    const ProcessResult r = run_process(ed);
    typer.join();
    EXPECT_TRUE(typed);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1 | 2);
    EXPECT_NE(rg_test::read_file(ini).find("\nTime_step=45\n"), std::string::npos);
}

}  // namespace
