// The settings reader: the key table (forms, clamps, units, derived values), the line syntax, the
// CUP list, the completion steps and the wind conversions.
#include "settings/read_local.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/units.hpp"
#include "settings_fixture.hpp"
#include "shared/shared_state.hpp"

namespace {

class ReadLocal : public SettingsTest {
protected:
    int32_t read(const std::string& text) { return rd_local_ini(put("t.ini", text)); }
};

struct KeyCase {
    const char* name;
    const char* text;                 // the settings file
    std::function<void()> check;      // expectations on the records
};

std::vector<KeyCase> key_cases() {
    return {
        // Numbers, clamps and ignored values.
        {"time step clamped low", "Time_step=0.5\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 1.0f); }},
        {"time step clamped high", "Time_step=900\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 600.0f); }},
        {"colon form", "Time_step:30\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 30.0f); }},
        {"second line overrides", "Time_step=30\nTime_step=40\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 40.0f); }},
        {"trailing text after a number", "Time_step=45 s\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 45.0f); }},
        {"paths frequency below 1", "Paths_frequency=0\n", [] { EXPECT_EQ(loca00.ngra, 1); }},
        {"working L/D 0 ignored", "Working_L/D=0\n",
         [] { EXPECT_FLOAT_EQ(loca00.fcalc, 20.0f); EXPECT_FLOAT_EQ(loca00.fcalc_igc, 20.0f); }},
        {"working L/D clamped and inverted", "Working_L/D=1\n",
         [] {
             EXPECT_FLOAT_EQ(loca00.fcalc, 2.0f);
             EXPECT_FLOAT_EQ(loca00.fcalc_igc, 2.0f);
             EXPECT_FLOAT_EQ(glide_params_in_force().fcalc_inv, 0.5f);
         }},
        {"safety factor percent", "L/D_Sfty_Fact=80\n", [] { EXPECT_FLOAT_EQ(loca00.fcoeff, 0.8f); }},
        {"safety factor clamped", "L/D_Sfty_Fact=5\n", [] { EXPECT_FLOAT_EQ(loca00.fcoeff, 0.1f); }},
        {"ENL threshold 0 ignored", "ENL_Threshold=0\n", [] { EXPECT_FLOAT_EQ(rdigc001.enl_thr, 500.0f); }},
        {"TP separation taken", "TP_separation=800\n", [] { EXPECT_FLOAT_EQ(rd_fpl_4.tp_septhr, 800.0f); }},
        {"finish altitude clamped", "Finish_Min_Alt=12000m\n",
         [] { EXPECT_FLOAT_EQ(rd_fpl_4.finishminalt, 10000.0f); }},
        {"threads clamped", "Number_of_threads=64\n", [] { EXPECT_EQ(rguard00.num_threads, 32); }},
        {"display map clamped", "Display_map=7\n", [] { EXPECT_EQ(rguard00.displaymap, 3); }},
        {"display reachable below 1 ignored", "Display_Reachable=0\n", [] { EXPECT_EQ(rguard00.ndisreach, 1); }},
        {"max passes 0 becomes 1", "Max_passes=0\n", [] { EXPECT_EQ(rguard00.max_pass, 1); }},
        {"max passes negative ignored", "Max_passes=-3\n", [] { EXPECT_EQ(rguard00.max_pass, 1); }},
        {"arrival height below 0", "Max_Arrival_Height_Shown=-50m\n", [] { EXPECT_FLOAT_EQ(loca00.arralt, 0.0f); }},
        {"proximity factor clamped", "Airspace_proximity_factor=9\n",
         [] { EXPECT_FLOAT_EQ(as0002.as_near_fact, 5.0f); }},
        {"default map clamped", "Default_Map=9\n", [] { EXPECT_EQ(rguard00.nrelsha, 3); }},
        {"default map sun shading", "Default_Map=3\n", [] { EXPECT_EQ(rguard00.nrelsha, 3); }},
        // Logical values: only 1, Y and y as first character mean true.
        {"True is false", "Show_paths=True\n", [] { EXPECT_FALSE(rguard00.qshodeg); }},
        {"yes is true", "Show_paths=yes\n", [] { EXPECT_TRUE(rguard00.qshodeg); }},
        {"0 is false", "Optimise=0\n", [] { EXPECT_FALSE(rguard00.qopt_sort); }},
        {"disable warnings", "Disable_Warnings=1\n", [] { EXPECT_TRUE(verdbg00.qdis_wrn); }},
        // Units and unit-aware values.
        {"altitude in feet after Imp", "Units=Imp\nGround_clearance=500\n",
         [] { EXPECT_NEAR(loca00.sfty_g, 152.4f, 1e-3); }},
        {"altitude in metres before Imp", "Ground_clearance=500\nUnits=Imp\n",
         [] { EXPECT_FLOAT_EQ(loca00.sfty_g, 500.0f); }},
        {"altitude with ft word", "Safety_height=1000ft\n", [] { EXPECT_NEAR(loca00.sfty_h, 304.8f, 1e-3); }},
        {"Imperial selects the system", "Units=Imperial\n",
         [] { EXPECT_EQ(units.nunit, 1); EXPECT_EQ(units.nunitdis, 1); }},
        {"imp keeps the system", "Units=imp\n", [] { EXPECT_EQ(units.nunit, 0); }},
        {"Aus: feet, km, knots", "Units=Aus\nGround_clearance=1000\nTransition_Speed=50\nAirspace_info_distance=5000\n",
         [] {
             EXPECT_NEAR(loca00.sfty_g, 304.8f, 1e-3);
             EXPECT_NEAR(loca00.vtrans, 50.0f * 1.852f / 3.6f, 1e-4);
             EXPECT_FLOAT_EQ(as0002.as_near_lis_dist, 5000.0f);
         }},
        {"speed words", "Transition_Speed=100km/h\n", [] { EXPECT_NEAR(loca00.vtrans, 100.0f / 3.6f, 1e-4); }},
        {"speed clamped", "Transition_Speed=300 kph\n", [] { EXPECT_NEAR(loca00.vtrans, 200.0f / 3.6f, 1e-4); }},
        {"reach size bare metric is metres", "Max_Reachable_Area_Size=100\n", [] { EXPECT_EQ(rguard00.nrcdim0, 9); }},
        {"reach size 100.62 km", "Max_Reachable_Area_Size=100.62 km\n", [] { EXPECT_EQ(rguard00.nrcdim0, 1121); }},
        {"reach size 100.8 km", "Max_Reachable_Area_Size=100.8km\n", [] { EXPECT_EQ(rguard00.nrcdim0, 1129); }},
        {"reach size bare Imp is NM", "Units=Imp\nMax_Reachable_Area_Size=54.33\n",
         [] { EXPECT_EQ(rguard00.nrcdim0, 1121); }},
        {"reach size 0 ignored", "Max_Reachable_Area_Size=0\n", [] { EXPECT_EQ(rguard00.nrcdim0, 1121); }},
        {"airspace margin whole km, at least 25", "Airspace_Margin=10 km\n",
         [] { EXPECT_EQ(rguard00.maxtaskmargin, 25); }},
        {"airspace margin in nm", "Airspace_Margin=40nm\n", [] { EXPECT_EQ(rguard00.maxtaskmargin, 74); }},
        // Grid sizes mean the same in either order: the coarsest step never below the finest.
        {"grid then max grid", "Grid_size=1\nMax_Grid_size=2\n",
         [] { EXPECT_EQ(rguard00.min_gri, 2); EXPECT_EQ(rguard00.max_gri, 4); EXPECT_EQ(rguard00.k_mxgri, 2); }},
        {"max grid then grid", "Max_Grid_size=1\nGrid_size=2\n",
         [] { EXPECT_EQ(rguard00.min_gri, 4); EXPECT_EQ(rguard00.max_gri, 4); EXPECT_EQ(rguard00.k_mxgri, 2); }},
        {"max grid then grid 0", "Max_Grid_size=1\nGrid_size=0\n",
         [] { EXPECT_EQ(rguard00.min_gri, 1); EXPECT_EQ(rguard00.max_gri, 2); EXPECT_EQ(rguard00.k_mxgri, 1); }},
        {"grid alone: coarsest 8", "Grid_size=0\n",
         [] { EXPECT_EQ(rguard00.min_gri, 1); EXPECT_EQ(rguard00.max_gri, 8); EXPECT_EQ(rguard00.k_mxgri, 3); }},
        {"grid size at most 3", "Grid_size=5\n", [] { EXPECT_EQ(rguard00.k_gri, 3); EXPECT_EQ(rguard00.min_gri, 8); }},
        {"grid size negative ignored", "Grid_size=-1\n", [] { EXPECT_EQ(rguard00.k_gri, 1); }},
        // Colours and derived colours.
        {"colour name any case", "Task_line_color=red\n", [] { EXPECT_EQ(rguard00.coltsk, 0xFF0000); }},
        {"hex colour is not shorthand", "Task_line_color=#F00\n", [] { EXPECT_EQ(rguard00.coltsk, 0x000F00); }},
        {"unknown colour is grey", "Weather_zone_color=orange\n", [] { EXPECT_EQ(rguard00.colwxz, 0x7F7F7F); }},
        // Blue is HVC (348, 11, 45): the value turned to 89 and the hue to 168, each limited to the
        // displayable chroma 6.
        {"wind arrow colour and its inverse value", "Wind_arrow_color=#0000FF\n",
         [] { EXPECT_EQ(rguard00.colwnd1, 0x0000FF); EXPECT_EQ(rguard00.colwnd2, 0xDFDFFF); }},
        {"border colour and turned hue", "Border_color=#0000FF\n",
         [] { EXPECT_EQ(rguard00.colrng, 0x0000FF); EXPECT_EQ(rguard00.colrnginv, 0x202000); }},
        // Window.
        {"window full", "Window Size=FULL\n", [] { EXPECT_EQ(rguard02.wsize_x, -1); EXPECT_EQ(rguard02.wsize_y, -1); }},
        {"window size", "Window Size=800x600\n",
         [] { EXPECT_EQ(rguard02.wsize_x, 800); EXPECT_EQ(rguard02.wsize_y, 600); }},
        {"window position", "Window Position=10,20\n",
         [] { EXPECT_EQ(rguard02.wpos_x, 10); EXPECT_EQ(rguard02.wpos_y, 20); }},
        {"window position auto", "Window Position=10,20\nWindow Position=AUTO\n",
         [] { EXPECT_EQ(rguard02.wpos_x, -999999); EXPECT_EQ(rguard02.wpos_y, -999999); }},
        // Landing-field classes or list file.
        {"LA_select flags", "LA_select=1,0,1\n",
         [] {
             EXPECT_TRUE(lz0000.quse(0));
             EXPECT_FALSE(lz0000.quse(1));
             EXPECT_TRUE(lz0000.quse(2));
             EXPECT_FALSE(lz0000.quse(3));
             EXPECT_FALSE(lz0000.quse(4));
         }},
        {"LA_select without comma is a list file", "LA_select=1\n",
         [] { EXPECT_EQ(rguard01.listfile, "1"); EXPECT_TRUE(lz0000.quse(1)); }},
        // Airspace.
        {"show airspace 2", "AirspaceFile=zones.txt\nShow Airspace=2\n", [] { EXPECT_TRUE(as0003.qshowas); EXPECT_TRUE(as0003.qshowas_act); }},
        {"show airspace 1", "AirspaceFile=zones.txt\nShow Airspace=1\n", [] { EXPECT_TRUE(as0003.qshowas); EXPECT_FALSE(as0003.qshowas_act); }},
        {"one class without comma changes nothing", "Active Airspace Classes=C\n",
         [] { for (int i = 0; i <= 13; ++i) EXPECT_FALSE(as0001.qseltyp(i)) << i; }},
        {"classes C,D", "Active Airspace Classes=c,D\n",
         [] {
             for (int i = 0; i <= 13; ++i) EXPECT_EQ(as0001.qseltyp(i), i == 2 || i == 3) << i;
         }},
        {"all classes", "Active Airspace Classes=all\n",
         [] { for (int i = 0; i <= 13; ++i) EXPECT_TRUE(as0001.qseltyp(i)) << i; }},
        // Texts and folders.
        {"user folder AUTO", "Condor user folder=AUTO\n", [] { EXPECT_TRUE(rguard00.qdocreg); }},
        {"user folder empty acts", "Condor user folder=/x\nCondor user folder=\n",
         [] { EXPECT_TRUE(rguard00.qdocreg); EXPECT_EQ(rguard01.condor_user_path, "/x"); }},
        {"user folder given", "Condor user folder=/home/a/Condor\n",
         [] { EXPECT_FALSE(rguard00.qdocreg); EXPECT_EQ(rguard01.condor_user_path, "/home/a/Condor"); }},
        {"empty value keeps the setting", "Time_step=\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 20.0f); }},
        {"blanks inside a key", "Key Zoom In=CTRL+\"A\"\n", [] { EXPECT_EQ(rguard00.keyzoomin, 10065); }},
        {"scan code key", "Key Help=SCN59\n", [] { EXPECT_EQ(rguard00.keyhelp, -59); }},
        {"keys compared exactly", "time_step=30\nTime_Step=30\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 20.0f); }},
        {"hash after blanks is no comment", " # Time_step=30\n", [] { EXPECT_FLOAT_EQ(loca00.dt_chk, 20.0f); }},
        {"moving-map keys are ignored", "Font Size=30\nPort=55278\n",
         [] { EXPECT_EQ(rguard00.txtfontsize, 0); }},
        {"version and web settings", "Version_Number=4105\nAuto_Update_Data=-1\nConfirm_Update=0\n",
         [] {
             EXPECT_EQ(rguard00.nvers_f, 4105);
             EXPECT_EQ(cmndta001.nauto_upd, -1);
             EXPECT_FALSE(rguard00.qupdconf);
         }},
    };
}

TEST_F(ReadLocal, KeyTable) {
    for (const KeyCase& c : key_cases()) {
        SCOPED_TRACE(c.name);
        init_local_settings();
        init_units();
        for (int i = 0; i <= 13; ++i) as0001.qseltyp(i) = std::string(c.name).find("class") == std::string::npos;
        cmndta001.nauto_upd = 0;
        read(c.text);
        c.check();
        // Web settings read by a case must not reach the completion of the next one.
        cmndta001.nauto_upd = 0;
    }
}

TEST_F(ReadLocal, UnreadableValueIsSkippedWithALogLineAndReadingGoesOn) {
    const std::string text =
        "# settings\nWorking_L/D=25\nTime_step=abc\nGround_clearance=ft\nWindow Size=800xabc\nSafety_height=250m\n";
    EXPECT_EQ(read(text), 0);
    EXPECT_FLOAT_EQ(loca00.fcalc_igc, 25.0f);
    EXPECT_FLOAT_EQ(loca00.dt_chk, 20.0f);    // not applied
    EXPECT_FLOAT_EQ(loca00.sfty_g, 150.0f);   // unit word without a number
    EXPECT_EQ(rguard02.wsize_x, 800);         // the first number still applied
    EXPECT_FLOAT_EQ(loca00.sfty_h, 250.0f);   // the lines after it are read
    const std::string log = log_text();
    EXPECT_NE(log.find("line 3: value cannot be read, line ignored: Time_step=abc"), std::string::npos) << log;
    EXPECT_NE(log.find("line 4: value cannot be read, line ignored: Ground_clearance=ft"), std::string::npos);
    EXPECT_NE(log.find("line 5: value cannot be read, line ignored: Window Size=800xabc"), std::string::npos);
    EXPECT_EQ(cmndta001.nbwarn, 0);  // a log line, not a counted warning
}

TEST_F(ReadLocal, ResultsAndDuplicateKeyCodes) {
    EXPECT_EQ(read("Time_step=30\n"), 1);
    EXPECT_EQ(read("Key Help=\"5\"\nKey Map=\"5\"\nTime_step=x\n"), 2);
    EXPECT_EQ(read("Key Help=\"5\"\nKey Map=\"5\"\n"), 1);
    EXPECT_EQ(rd_local_ini((work() / "missing.ini").string()), 1);
}

TEST_F(ReadLocal, LineSyntax) {
    // CRLF, a byte-order mark, a 300-character line read whole (long Linux paths), a tab that is no
    // blank; a line beyond settings_line_max (4096) is not read (never read cut: its value would be
    // another), and the setting keeps its value.
    std::string long_line = "LK8000_Map_Path=" + std::string(284, 'a');
    read("\xEF\xBB\xBFTime_step=30\r\n" + long_line + "\r\nWorking_L/D\t=30\r\nPaths_frequency = 5\r\n");
    EXPECT_FLOAT_EQ(loca00.dt_chk, 30.0f);
    EXPECT_EQ(rguard01.lk8000_map_path.size(), 284u);
    read("LK8000_Map_Path=" + std::string(5000, 'b') + "\n");
    EXPECT_EQ(rguard01.lk8000_map_path, std::string(284, 'a'));
    EXPECT_FLOAT_EQ(loca00.fcalc_igc, 20.0f);
    EXPECT_EQ(loca00.ngra, 5);
}

TEST_F(ReadLocal, UnitLabelsFollowTheLanguageOfTheReading) {
    cmndta001.qfr = true;
    init_units();
    EXPECT_EQ(unitc.cunitv, "km/h");
    cmndta001.qfr = false;  // -EN after the units were set
    read("Time_step=20\n");
    EXPECT_EQ(unitc.cunitv, "kph");
}

TEST_F(ReadLocal, StartUpCompletionWithoutFile) {
    // No default addresses configured: no CUP file, no airspace file, nothing fetched.
    {
        rg_test::ScopedEnv cup("RANGEGUARD_DEFAULT_CUP_URL", nullptr);
        rg_test::ScopedEnv asp("RANGEGUARD_DEFAULT_AIRSPACE_URL", nullptr);
        init_local_settings();
        cmndta001.nauto_upd = 0;
        rd_local_ini((work() / "none.ini").string());
        EXPECT_EQ(loca00.nbcup, 0);
        EXPECT_EQ(as000c.aspfile, "");
        EXPECT_FALSE(rguard00.qwind);
    }
    // Configured beside the program: the web addresses become the entries, kept with their local names.
    rg_test::write_file(prog() + "Rangeguard_web.cfg",
                        "# test installation\r\nDefault_Cup_Url = https://fields.example.net/guide_aires_securite.cup\r\n"
                        "default_airspace_url=https://air.example.net/x/france.txt/\r\n");
    rg_test::ScopedEnv cup("RANGEGUARD_DEFAULT_CUP_URL", nullptr);
    rg_test::ScopedEnv asp("RANGEGUARD_DEFAULT_AIRSPACE_URL", "");  // blank: the file's line holds
    init_local_settings();
    cmndta001.nauto_upd = 0;
    rd_local_ini((work() / "none.ini").string());
    EXPECT_EQ(loca00.nbcup, 1);
    // The downloads folder, each copy named after its file and its address.
    EXPECT_EQ(rguard01.cupfile(1), prog() + web_copy_name("https://fields.example.net/guide_aires_securite.cup"));
    EXPECT_EQ(rguard01.cupurl(1), "https://fields.example.net/guide_aires_securite.cup");
    EXPECT_EQ(as000c.aspfile, prog() + in_folder_form("Airspace/") + web_copy_name("https://air.example.net/x/france.txt"));
    EXPECT_EQ(rguard01.aspurl, "https://air.example.net/x/france.txt");
}

TEST_F(ReadLocal, BlankCupFileLineNamesNoFile) {
    rg_test::ScopedEnv cup("RANGEGUARD_DEFAULT_CUP_URL", "https://fields.example.net/a.cup");
    init_local_settings();
    cmndta001.nauto_upd = 0;
    put("b.cup", "x");
    read("CupFile=\nCupFile=b.cup\n");
    ASSERT_EQ(loca00.nbcup, 1);  // the first line replaced the default, the blank one added nothing
    EXPECT_NE(rguard01.cupfile(1).find("b.cup"), std::string::npos);
}

TEST_F(ReadLocal, CupFileList) {
    put("local.cup", "x");
    read("CupFile=local.cup\n");
    ASSERT_EQ(loca00.nbcup, 1);
    EXPECT_EQ(rguard01.cupfile(1), "local.cup");  // found in the current folder: kept bare
    EXPECT_TRUE(rguard01.cupurl(1).empty());

    init_local_settings();
    cmndta001.nauto_upd = 0;
    read("CupFile=a.cup\nCupFile=a.cup\nCupFile=http://h/a/b/fields.cup\n");
    ASSERT_EQ(loca00.nbcup, 2);
    EXPECT_EQ(rguard01.cupfile(1), prog() + "a.cup");  // not in the current folder: the program folder
    EXPECT_EQ(rguard01.cupfile(2), prog() + web_copy_name("http://h/a/b/fields.cup"));
    EXPECT_EQ(rguard01.cupurl(2), "http://h/a/b/fields.cup");

    // A second reading of the same list (the setup exchange) keeps the web address of entry 2.
    read("CupFile=" + prog() + "a.cup\nCupFile=http://h/a/b/fields.cup\n");
    ASSERT_EQ(loca00.nbcup, 2);
    EXPECT_EQ(rguard01.cupurl(2), "http://h/a/b/fields.cup");

    init_local_settings();
    cmndta001.nauto_upd = 0;
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += "CupFile=f" + std::to_string(i) + ".cup\n";
    read(twelve);
    EXPECT_EQ(loca00.nbcup, 10);
    EXPECT_EQ(cmndta001.nbwarn, 2);
    EXPECT_NE(log_text().find("More than 10 .CUP files  defined in file:"), std::string::npos);
}

TEST_F(ReadLocal, FileNames) {
    read("TrnFile=%INST%\\Maps\\alps.trn\nAirspaceFile=zones.txt\n");
    EXPECT_EQ(trn00c.trnfile, prog() + in_folder_form("Maps/alps.trn"));
    EXPECT_EQ(rguard01.trnf_00, trn00c.trnfile);
    EXPECT_EQ(rguard01.mapfile, prog() + in_folder_form("Maps/alps.bmp"));  // derived from the terrain
    EXPECT_EQ(as000c.aspfile, prog() + "zones.txt");
    EXPECT_TRUE(rguard01.aspurl.empty());

    init_local_settings();
    cmndta001.nauto_upd = 0;
    read("TrnFile=/data/ALPS.TRN\n");
    EXPECT_TRUE(rguard01.mapfile.empty());  // only a lower-case .trn gives a map image

    init_local_settings();
    cmndta001.nauto_upd = 0;
    read("TrnFile=/data/alps.trn\nMapFile=/data/other.bmp\n");
    EXPECT_EQ(rguard01.mapfile, "/data/other.bmp");
}

TEST_F(ReadLocal, AirspaceSwitchesAreTidied) {
    read("AirspaceFile=zones.txt\nCheck Airspace=1\nShow unreachable=1\nShow_unreachable=1\n");
    EXPECT_TRUE(as0003.qcheckas);
    EXPECT_FALSE(as0003.qcheckas_trj);
    EXPECT_TRUE(as0003.qshow_unreach_as);
    // Without an airspace file there is nothing to check or show.
    init_local_settings();
    cmndta001.nauto_upd = 0;
    read("AirspaceFile=\nCheck Airspace=1\nShow Airspace=1\n");
    EXPECT_FALSE(as0003.qcheckas);
    EXPECT_FALSE(as0003.qshowas);
}

TEST_F(ReadLocal, WindOfTheFile) {
    read("Wind_Speed=30\nWind_Dir=270\n");
    EXPECT_TRUE(rguard00.qwind);
    EXPECT_NEAR(loca00.wnd_x, 8.333333f, 1e-4);
    EXPECT_NEAR(loca00.wnd_y, 0.0f, 1e-4);
    // Each reading starts calm: a file without wind gives a calm wind.
    read("Time_step=20\n");
    EXPECT_FALSE(rguard00.qwind);
    EXPECT_EQ(loca00.wnd_x, 0.0f);
}

TEST(Wind, SetAndGet) {
    struct Case {
        float speed, dir, wx, wy;
    } cases[] = {{36, 90, -10, 0}, {36, 0, 0, 10}, {36, 180, 0, -10}, {250, 90, -55.555557f, 0}};
    for (const Case& c : cases) {
        set_wind(c.speed, c.dir);
        EXPECT_NEAR(loca00.wnd_x, c.wx, 1e-4) << c.speed << " " << c.dir;
        EXPECT_NEAR(loca00.wnd_y, c.wy, 1e-4);
        float s = 0, d = 0;
        get_wind(s, d);
        EXPECT_NEAR(s, std::min(c.speed, 200.0f), 1e-3);
        EXPECT_NEAR(d, c.dir, 1e-3);
    }
    set_wind(0, 45);
    EXPECT_FALSE(rguard00.qwind);
    float s = 1, d = 1;
    get_wind(s, d);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(d, 0.0f);
}

TEST(KeyTable, ReaderKnows91Keys) {
    const auto keys = settings_read_keys();
    EXPECT_EQ(keys.size(), 91u);  // 90 keys and Default_Map
}

}  // namespace
