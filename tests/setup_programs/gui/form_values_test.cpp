// The two form windows under a display: a value the program will change is said in the status line,
// one it would read otherwise than written is refused, and the map-area form warns of an area that
// misses the flight. These run on their own, as the other form-window tests.
#include "setup_programs/exchange_fixture.hpp"

namespace {

class FormValues : public RealEditorTest {};

TEST_F(FormValues, FormWindowsSayWhatTheProgramWillDoWithAValue) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the full test run provides one under Xvfb)";
    ignore_font_cache_leaks();
    const std::string ini = template_copy("s.ini");
    const std::string original = rg_test::read_file(ini);
    const std::string log_file = (work() / "Setup_Logfile.txt").string();

    // A decimal comma: the field is marked and the save refused; then cancelled, nothing is saved.
    rg_test::write_file(work() / "a.txt", "set Time_step=30,5\nsave\ncancel\n");
    EXPECT_EQ(
        rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}),
        0);
    EXPECT_EQ(rg_test::read_file(ini), original);
    std::string log = rg_test::read_file(log_file);
    EXPECT_NE(log.find("save refused: Time_step=30,5 : \",5\" after the number is not read"), std::string::npos) << log;

    // A number the program keeps within bounds: saved as typed, the status says what is used.
    rg_test::write_file(work() / "a.txt", "set Time_step=2030\nsave\n");
    EXPECT_EQ(
        rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}),
        1 | 2);
    EXPECT_NE(rg_test::read_file(ini).find("\nTime_step=2030\n"), std::string::npos);
    log = rg_test::read_file(log_file);
    EXPECT_NE(log.find("status: Time_step=2030 : will be used as 600 s (above 600 s)"), std::string::npos) << log;

    // The map-area form: a decimal comma refused; an area beside the flight warned of.
    const std::string area = (work() / "m.txt").string();
    const std::string text = "45.7 45.9 9.3 9.6\n \n 0\n";
    rg_test::write_file(area, text);
    rg_test::write_file(work() / "b.txt", "set lat_min=45,5\nsave\ncancel\n");
    EXPECT_EQ(rg_test::run_program(
                  {exe("rangeguard-map-setup"), "-EN", "-F:" + area, "--answers", (work() / "b.txt").string()}),
              0);
    EXPECT_EQ(rg_test::read_file(area), text);
    log = rg_test::read_file(work() / "Map_Setup_Logfile.txt");
    EXPECT_NE(log.find("area refused: Minimum latitude: the decimal point is written '.': 45.5"), std::string::npos)
        << log;
    rg_test::write_file(work() / "b.txt", "set lat_min=10\nset lat_max=11\nsave\n");
    EXPECT_EQ(rg_test::run_program(
                  {exe("rangeguard-map-setup"), "-EN", "-F:" + area, "--answers", (work() / "b.txt").string()}),
              1);
    log = rg_test::read_file(work() / "Map_Setup_Logfile.txt");
    EXPECT_NE(log.find("warning: The area leaves out part of the flight"), std::string::npos) << log;
}

// The pilot's short file: the keys it lacks show the program's values (untouched, they are not
// written), and a change of Units writes the bare numbers below it with the unit they were read in.
// Played into the form window, and without a display.
TEST_F(FormValues, AbsentKeysAndAUnitsChangeInTheForm) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the full test run provides one under Xvfb)";
    ignore_font_cache_leaks();
    const std::string ini = (work() / "short.ini").string();
    const std::string log_file = (work() / "Setup_Logfile.txt").string();
    rg_test::write_file(work() / "a.txt",
                        "expect Optimise=1\nexpect Safety_height=300m\nexpect Paths_frequency=2\n"
                        "set Units=Imperial\nexpect Ground_clearance=150m\nsave\n");
    for (const char* shown : {display, ""}) {
        SCOPED_TRACE(*shown ? "form window" : "no display");
        rg_test::ScopedEnv d("DISPLAY", *shown ? shown : nullptr);
        rg_test::write_file(ini, "# pilot\nUnits=Metric\nGround_clearance=150\n");
        EXPECT_EQ(
            rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}),
            1);
        EXPECT_EQ(rg_test::read_file(ini), "# pilot\nUnits=Imperial\nGround_clearance=150m\n");
        const std::string log = rg_test::read_file(log_file);
        EXPECT_EQ(log.find("EXPECT FAILED"), std::string::npos) << log;
        EXPECT_EQ(rg_test::count_of(log, "expect "), 4) << log;
        EXPECT_NE(log.find("Ground_clearance=150 becomes 150m"), std::string::npos) << log;
    }
}

// What the reader would say of a value is said by the form window as by the run without a display:
// a wind at or above the transition speed (a warning on the pair), a number kept within its bounds.
// And a bare number typed keeps the unit it was typed in when Units changes afterwards.
TEST_F(FormValues, EveryFrontEndSaysTheReadersWarningsAndKeepsTheUnitTyped) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (the full test run provides one under Xvfb)";
    ignore_font_cache_leaks();
    const std::string ini = (work() / "pilot.ini").string();
    const std::string log_file = (work() / "Setup_Logfile.txt").string();
    rg_test::write_file(work() / "a.txt",
                        "set Wind_Speed=100\nset Time_step=2030\nset Safety_height=1000\nset Units=Imperial\n"
                        "expect Safety_height=1000m\nset Min_AGL_height=500\nsave\n");
    for (const char* shown : {display, ""}) {
        SCOPED_TRACE(*shown ? "form window" : "no display");
        rg_test::ScopedEnv d("DISPLAY", *shown ? shown : nullptr);
        rg_test::write_file(ini, "Units=Metric\nTransition_Speed=90 km/h\nWind_Speed=20\nSafety_height=300\nTime_step=20\n");
        EXPECT_EQ(
            rg_test::run_program({exe("rangeguard-setup"), "-EN", "-F:" + ini, "--answers", (work() / "a.txt").string()}),
            1 | 2 | 4);
        const std::string log = rg_test::read_file(log_file);
        EXPECT_NE(log.find("Wind_Speed=100 : Transition_Speed (90 km/h) is not above Wind_Speed (100 km/h): a glide into "
                           "the wind would cost no height"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Time_step=2030 : will be used as 600 s (above 600 s)"), std::string::npos) << log;
        EXPECT_NE(log.find("Safety_height=1000 becomes 1000m"), std::string::npos) << log;
        EXPECT_EQ(log.find("EXPECT FAILED"), std::string::npos) << log;
        // The number typed in metres stays metres; the one typed after the change is in feet.
        EXPECT_EQ(rg_test::read_file(ini), "Units=Imperial\nTransition_Speed=90 km/h\nWind_Speed=100 km/h\n"
                                           "Safety_height=1000m\nTime_step=2030\nMin_AGL_height=500\n");
    }
}

}  // namespace
