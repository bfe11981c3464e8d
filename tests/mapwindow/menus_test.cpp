// The menu bar over the recording kit: the tree in both languages, the check marks at start, the
// dispatch of every entry and the parameters action.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/window_state.hpp"
#include "mw_test_env.hpp"
#include "app/param_list.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/menu_marks.hpp"
#include "settings/setup_files.hpp"
#include "support/test_support.hpp"
#include "shared/airspace_records.hpp"
#include "shared/settings_records.hpp"

namespace {

using mw_test::ProcessEnded;

// One line per entry: "id label" with " [x]" / " [ ]" for a check mark, "---- 999" for a separator;
// a sub-menu's entries follow its own line, indented.
std::vector<std::string> dump(const kit::Kit& k, int menu, const std::string& indent = "") {
    std::vector<std::string> out;
    const kit::Menu* m = k.menu(menu);
    if (!m) return out;
    for (const auto& e : m->entries) {
        if (e.separator) {
            out.push_back(indent + "---- " + std::to_string(e.id));
            continue;
        }
        std::string line = indent + std::to_string(e.id) + " " + e.label;
        if (e.check >= 0) line += e.check ? " [x]" : " [ ]";
        out.push_back(line);
        if (e.submenu) {
            auto sub = dump(k, e.submenu, indent + "  ");
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

class Menus : public mw_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w.run.PrmChng = 0;
        w.switches.ShoDeg = 1;
        rguard00.displaymap = 0;
    }
    // The window at 1000 x 800 with its menus, as the start builds them.
    void open_with_menus() {
        open_window(1000, 800);
        mw::define_menus(w);
    }
    int check(int id) const { return kit_.get_check(w.menus.topmenu0, id); }
    void pick(int id) { kit_.pick_menu_entry(w.layout.ThisWin, w.menus.topmenu0, id); }

    RecordingDialogBackend dialogs_;
    ScopedDialogBackend dialogs_in_place_{&dialogs_};
};

const std::vector<std::string> kEnglishTree = {
    "100 File",
    "  101 Open IGC or Condor file [CTRL-O]...",
    "  105 Re-compute [F5]",
    "  104 Screenshot [F8]...",
    "  103 Save modified IGC file...",
    "  102 Quit [CTRL-Q]",
    "500 Setup",
    "  215 Parameters [F2]",
    "  ---- 999",
    "  501 Terrain (IGC)",
    "  502 Map (IGC)",
    "  503 Add CUP file",
    "  ---- 999",
    "  507 Airspace File",
    "  ---- 999",
    "  509 Save sel. LA list",
    "  508 Load sel. LA list",
    "  ---- 999",
    "  504 Save setup",
    "  505 Save setup as ...",
    "  506 Load setup ...",
    "300 Display",
    "  305 Tracks towards Landable Areas [D] [x]",
    "  ---- 999",
    "  306 Change Condor map [ ]",
    "  ---- 999",
    "  314 Condor Map [x]",
    "  308 Relief Shading [ ]",
    "  318 Lat-lon Grid [L] [ ]",
    "  ---- 999",
    "  302 Map [ ]",
    "  301 Barogram [ ]",
    "  303 Both [x]",
    "  ---- 999",
    "  311 Task [C] [x]",
    "  ---- 999",
    "  312 Glide ratio required [G] [ ]",
    "  ---- 999",
    "  309 Airspace [A] [ ]",
    "  310 Only zones penetrated [P] [ ]",
    "  ---- 999",
    "  307 Auto. center [ ]",
    "400 Help",
    "  402 Manual",
    "  401 About...",
};

// French labels in Latin-1, as the window's texts.
const std::vector<std::string> kFrenchTree = {
    "100 Fichier",
    "  101 Ouvrir un fichier IGC ou Condor [CTRL-O]...",
    "  105 Recalculer [F5]",
    "  104 Capture d'\xE9" "cran [F8]...",
    "  103 Enregistrer le fichier IGC modifi\xE9...",
    "  102 Quitter [CTRL-Q]",
    "500 Config.",
    "  215 Param\xE8tres [F2]",
    "  ---- 999",
    "  501 Terrain (IGC)",
    "  502 Carte (IGC)",
    "  503 Ajouter fichier CUP",
    "  ---- 999",
    "  507 Fichier d'espace a\xE9rien",
    "  ---- 999",
    "  509 Enregistrer liste s\xE9l. ZA",
    "  508 Charger liste s\xE9l. ZA",
    "  ---- 999",
    "  504 Enregistrer la config.",
    "  505 Enregistrer la config. sous ...",
    "  506 Charger config. ...",
    "300 Affichage",
    "  305 Afficher les d\xE9gagements vers ZA [D] [x]",
    "  ---- 999",
    "  306 Changer la carte Condor [ ]",
    "  ---- 999",
    "  314 Carte Condor [x]",
    "  308 Carte Relief [ ]",
    "  318 Grille lat-lon [L] [ ]",
    "  ---- 999",
    "  302 Carte [ ]",
    "  301 Baro [ ]",
    "  303 Les deux [x]",
    "  ---- 999",
    "  311 Circuit [C] [x]",
    "  ---- 999",
    "  312 Finesse n\xE9" "cessaire [F] [ ]",
    "  ---- 999",
    "  309 Espace a\xE9rien [A] [ ]",
    "  310 Seulement zones p\xE9n\xE9tr\xE9s [P] [ ]",
    "  ---- 999",
    "  307 Centrage automatique [ ]",
    "400 Aide",
    "  402 Manuel",
    "  401 A propos...",
};

TEST_F(Menus, EnglishTreeWithItsIdsSeparatorsAndCheckMarks) {
    open_with_menus();
    ASSERT_GT(w.menus.topmenu0, 0);
    EXPECT_EQ(kit_.menubar_of(w.layout.ThisWin), w.menus.topmenu0);
    EXPECT_EQ(dump(kit_, w.menus.topmenu0), kEnglishTree);
    // The spare menu exists, empty and attached nowhere.
    ASSERT_NE(kit_.menu(w.menus.submenu1), nullptr);
    EXPECT_TRUE(kit_.menu(w.menus.submenu1)->entries.empty());
}

TEST_F(Menus, FrenchTree) {
    w.settings.LangFR = 1;
    open_with_menus();
    EXPECT_EQ(dump(kit_, w.menus.topmenu0), kFrenchTree);
}

TEST_F(Menus, StartTakesTheSwitchesOfTheOptionVectorIntoTheCheckMarks) {
    mw::OptionVector f{};
    f[mw::Slot::ShoDeg] = 0;      // escape tracks hidden
    f[mw::Slot::DisplayMap] = 1;      // barogram only
    f[mw::Slot::ReliefShading] = 1;      // relief shading
    f[mw::Slot::ShoAS] = 1;     // airspace shown
    f[mw::Slot::AS_ShoAct] = 1;     // only the zones entered
    f[mw::Slot::WSizeX] = 900;
    f[mw::Slot::WSizeY] = 700;
    f[mw::Slot::AutoCalc] = 1;     // re-check after the settings program
    f[mw::Slot::DrawGrid] = 1;    // grid
    ASSERT_EQ(mw::run_graphics(w, f, "4.1.2.0", ""), 0);
    EXPECT_EQ(w.settings.AutoCalc, 1);
    const std::map<int, int> expected{{305, 0}, {314, 0}, {308, 1}, {318, 1}, {302, 0}, {301, 1}, {303, 0},
                                      {311, 1}, {312, 0}, {309, 1}, {310, 1}, {307, 0}};
    for (const auto& [id, mark] : expected) EXPECT_EQ(check(id), mark) << "entry " << id;
    // The menus come after the window and its callbacks, before the main loop.
    std::size_t created = 0, attached = 0, loop = 0;
    for (std::size_t i = 0; i < kit_.calls.size(); ++i) {
        if (kit_.calls[i].rfind("create_window", 0) == 0) created = i + 1;
        if (kit_.calls[i].rfind("attach_menubar", 0) == 0) attached = i + 1;
        if (kit_.calls[i] == "main_loop") loop = i + 1;
    }
    EXPECT_GT(created, 0u);
    EXPECT_GT(attached, created);
    EXPECT_GT(loop, attached);
}

TEST_F(Menus, WindBackgroundChecksNeitherMapNorRelief) {
    w.background.ReliefShading = 2;
    open_with_menus();
    EXPECT_EQ(check(314), 0);
    EXPECT_EQ(check(308), 0);
}

TEST_F(Menus, EntriesReachTheApplicationServices) {
    open_with_menus();
    std::vector<std::string> calls;
    auto& s = w.services;
    s.read_and_compute = [&](mw::MapWindow&, const std::string&) { calls.push_back("read_and_compute"); };
    s.re_compute = [&](mw::MapWindow&, int id) { calls.push_back("re_compute " + std::to_string(id)); };
    s.new_trn = [&] { calls.push_back("new_trn"); return 1; };
    s.new_map = [&](const std::string& terrain) {
        calls.push_back("new_map " + terrain);
        return 1;
    };
    s.add_cup = [&] { calls.push_back("add_cup"); return 1; };
    s.change_asp = [&] { calls.push_back("change_asp"); return 1; };
    s.run_settings_program = [&] { calls.push_back("settings"); return 32; };
    struct Case {
        int id;
        const char* service;
    } cases[] = {{101, "read_and_compute"}, {105, "re_compute 1"}, {501, "new_trn"}, {502, "new_map /maps/Alps.trn"},
                 {503, "add_cup"}, {507, "change_asp"}, {215, "settings"}};
    w.store.TrnFile = "/maps/Alps.trn";   // the terrain of the flight shown, which the map must fit
    for (const auto& c : cases) {
        calls.clear();
        pick(c.id);
        EXPECT_EQ(calls, std::vector<std::string>{c.service}) << "entry " << c.id;
    }
    // Entries of the window's own routines call no service.
    calls.clear();
    for (int id : {104, 306, 318, 305, 311, 312, 310, 505, 509}) pick(id);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Menus, SetupEntriesMarkTheResultsStale) {
    open_with_menus();
    auto& s = w.services;
    int answer = 1;  // what every file choice answers: 1 a file taken, 0 cancelled (or refused)
    s.new_trn = s.add_cup = s.change_asp = [&answer] { return answer; };
    s.new_map = [&answer](const std::string&) { return answer; };
    struct Case {
        int id;
        int answer;
        int computed;
        int stale_after;
        bool airspace_unloaded;
    } cases[] = {
        {501, 1, 1, 1, true},
        {501, 1, 0, 0, true},  // terrain: stale only with results
        {502, 1, 1, 1, false},
        {502, 1, 0, 0, false},  // map image
        {503, 1, 1, 1, false},
        {503, 1, 0, 1, false},  // CUP file: always stale
        {508, 1, 0, 1, false},  // field list loaded
        {508, 1, 1, 1, false},
        {506, 1, 0, 1, false},  // setup loaded
        {506, 1, 1, 1, false},
        {507, 1, 0, 0, true},   // airspace file without results: not read
        // A cancelled file choice changes nothing: the results stay fresh, the airspace stays loaded.
        {501, 0, 1, 0, false},
        {502, 0, 1, 0, false},
        {503, 0, 1, 0, false},
        {503, 0, 0, 0, false},
        {507, 0, 1, 0, false},
        {507, 0, 0, 0, false},
        {508, 0, 1, 0, false},  // nothing loaded: F5 would give the same figures
        {506, 0, 1, 0, false},
    };
    // The list and the setup are read from files the open dialog names (cancelled: no answer).
    rg_test::TempDir dir;
    const std::string list = (dir / "fields.txt").string(), setup = (dir / "setup.ini").string();
    rg_test::write_file(list, "Field North\n");
    rg_test::write_file(setup, "Working_L/D=25\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " answered " << c.answer << " with results " << c.computed);
        answer = c.answer;
        dialogs_.answers.clear();
        if (c.answer == 1 && (c.id == 508 || c.id == 506))
            dialogs_.answers.push_back({true, c.id == 508 ? list : setup, 0});
        w.run.PrmChng = 0;
        w.run.Computed = c.computed;
        w.store.AS_Loaded = true;
        int before = kit_.redisplays;
        pick(c.id);
        EXPECT_EQ(w.run.PrmChng, c.stale_after);
        EXPECT_EQ(!w.store.AS_Loaded, c.airspace_unloaded);
        EXPECT_GT(kit_.redisplays, before);
    }
}

TEST_F(Menus, AirspaceFileWithResultsReadsTheNewFile) {
    open_with_menus();
    w.services.change_asp = [] {
        as000c.aspfile = "missing-airspace.txt";   // chosen, but it cannot be read
        return 1;
    };
    w.run.Computed = 1;
    w.store.AS_Loaded = true;
    w.switches.ShoAS = 1;
    w.switches.AS_Chk = 1;
    mw::menu_check(w, 309, true);
    pick(507);
    // The new file was read at once and the read failed: the airspace display is off and the store
    // is not loaded; checking stays as the pilot set it (the next check says airspace was not
    // checked); the results, checked against the former file, are stale.
    EXPECT_FALSE(w.store.AS_Loaded);
    EXPECT_EQ(w.switches.ShoAS, 0);
    EXPECT_EQ(check(309), 0);
    EXPECT_EQ(w.switches.AS_Chk, 1);
    EXPECT_EQ(w.run.PrmChng, 1);
}

TEST_F(Menus, PanelChoice) {
    open_with_menus();
    ASSERT_EQ(w.layout.DisplayMap, 3);
    const int full = w.layout.WinTop;
    ASSERT_LT(w.layout.MapTop, full);
    // "Both" while it carries the check mark: nothing, not even the settings record.
    int before = kit_.redisplays;
    pick(303);
    EXPECT_EQ(rguard00.displaymap, 0);
    EXPECT_EQ(kit_.redisplays, before);
    // "Map" from "Both": map only, laid out again, stored in the settings record, redrawn.
    pick(302);
    EXPECT_EQ(w.layout.DisplayMap, 2);
    EXPECT_EQ(rguard00.displaymap, 2);
    EXPECT_EQ(w.layout.MapTop, full);
    EXPECT_EQ(check(302), 1);
    EXPECT_EQ(check(301), 0);
    EXPECT_EQ(check(303), 0);
    EXPECT_GT(kit_.redisplays, before);
    pick(301);
    EXPECT_EQ(w.layout.DisplayMap, 1);
    EXPECT_EQ(rguard00.displaymap, 1);
    EXPECT_EQ(check(301), 1);
    EXPECT_EQ(check(302), 0);
    pick(303);
    EXPECT_EQ(w.layout.DisplayMap, 3);
    EXPECT_EQ(w.layout.MapTop, full - w.layout.baroheight);
    EXPECT_EQ(check(303), 1);
    EXPECT_EQ(check(301), 0);
}

TEST_F(Menus, Backgrounds) {
    open_with_menus();
    struct Case {
        int dem, relief_before, id, relief_after, default_after;
    } cases[] = {
        {1, 1, 314, 1, 7},   // elevation grid: no map image
        {0, 0, 314, 0, 7},   // already the map image
        {0, 1, 314, 0, 0},
        {0, 2, 314, 0, 0},
        {0, 1, 308, 1, 7},   // already relief
        {0, 0, 308, 1, 1},
        {1, 2, 308, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " from " + std::to_string(c.relief_before));
        w.store.DEM = c.dem;
        w.background.ReliefShading = c.relief_before;
        w.background.DefaultMap = 7;
        pick(c.id);
        EXPECT_EQ(w.background.ReliefShading, c.relief_after);
        EXPECT_EQ(w.background.DefaultMap, c.default_after);
    }
    // Relief shading chosen: its entry carries the mark, the map image's does not.
    w.background.ReliefShading = 0;
    pick(308);
    EXPECT_EQ(check(308), 1);
    EXPECT_EQ(check(314), 0);
}

TEST_F(Menus, AutoCenterTogglesWithItsCheckMark) {
    open_with_menus();
    pick(307);
    EXPECT_EQ(w.switches.AutoCenter, 1);
    EXPECT_EQ(check(307), 1);
    pick(307);
    EXPECT_EQ(w.switches.AutoCenter, 0);
    EXPECT_EQ(check(307), 0);
}

TEST_F(Menus, SaveModifiedIgcNeedsResults) {
    struct Case {
        int fr;
        const char* text;
    } cases[] = {{0, "No results yet"}, {1, "Pas encore de r\xC3\xA9sultats"}};   // boxes show UTF-8
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs_.requests.clear();
        w.settings.LangFR = c.fr;
        w.run.Computed = 0;
        mw::menuselect(w, 1, 100, 103);
        ASSERT_EQ(dialogs_.requests.size(), 1u);
        const DialogRequest& r = dialogs_.requests[0];
        EXPECT_EQ(r.kind, DialogKind::message);
        EXPECT_EQ(r.title, "Rangeguard");
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.box_type, "ok");
        EXPECT_EQ(r.icon, "warning");
    }
    // With results the writer asks for the file name first (cancelled here: nothing written).
    dialogs_.requests.clear();
    w.run.Computed = 1;
    mw::menuselect(w, 1, 100, 103);
    ASSERT_GE(dialogs_.requests.size(), 1u);
    EXPECT_EQ(dialogs_.requests[0].kind, DialogKind::save);
    for (const auto& r : dialogs_.requests) EXPECT_EQ(r.text.find("No results yet"), std::string::npos);
}

TEST_F(Menus, QuitAsksFirst) {
    open_with_menus();
    dialogs_.answers.push_back(DialogAnswer{true, "", 0});
    pick(102);
    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_EQ(dialogs_.requests[0].text, "Do you really want to stop ?");
    EXPECT_EQ(dialogs_.requests[0].box_type, "okcancel");
    EXPECT_EQ(kit_.count("destroy_window"), 0);
    dialogs_.answers.push_back(DialogAnswer{true, "", 1});
    try {
        pick(102);
        FAIL() << "the program should have ended";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(kit_.count("destroy_window"), 1);
}

TEST_F(Menus, AboutBox) {
    w.layout.Version = "4.1.2.0";
    struct Case {
        int fr;
        const char* title;
    } cases[] = {{0, "About..."}, {1, "A propos..."}};
    for (const auto& c : cases) {
        dialogs_.requests.clear();
        w.settings.LangFR = c.fr;
        mw::menuselect(w, 1, 400, 401);
        ASSERT_EQ(dialogs_.requests.size(), 1u);
        const DialogRequest& r = dialogs_.requests[0];
        EXPECT_EQ(r.title, c.title);
        EXPECT_EQ(r.icon, "info");
        EXPECT_EQ(r.box_type, "ok");
        EXPECT_EQ(r.text.rfind("Rangeguard\nVersion 4.1.2.0\n", 0), 0u) << r.text;
        EXPECT_EQ(r.text, to_display_utf8(mw::about_text("4.1.2.0", w.settings.LangFR != 0)));
        // Two more lines: the maker's notice and the support contact.
        EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 3);
    }
}

TEST_F(Menus, UnknownEntriesDoNothing) {
    open_with_menus();
    const auto before = dump(kit_, w.menus.topmenu0);
    for (int id : {0, 999, 100, 300, 650, -5}) mw::menuselect(w, w.layout.ThisWin, w.menus.topmenu0, id);
    EXPECT_EQ(dump(kit_, w.menus.topmenu0), before);
    EXPECT_TRUE(dialogs_.requests.empty());
    EXPECT_EQ(w.run.PrmChng, 0);
}

// The parameters action on the settings program's result.
TEST_F(Menus, ParametersActionFollowsTheResultBits) {
    open_with_menus();
    struct Case {
        int prm, autocalc, computed;
        int stale, rechecks;
    } cases[] = {
        {-1, 1, 1, 0, 0},   // not run (the settings road said why): nothing changed
        {-1, 0, 1, 0, 0},
        {32, 1, 1, 0, 0},   // nothing that matters changed
        {2, 1, 1, 1, 1},
        {2, 1, 0, 1, 0},    // nothing to re-check
        {2, 0, 1, 1, 0},
        {4, 1, 1, 0, 0},    // reach only
        {6, 1, 1, 1, 1},
        {0, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prm);
        int rechecks = 0;
        w.services.run_settings_program = [&] { return c.prm; };
        w.services.re_compute = [&](mw::MapWindow&, int id) {
            EXPECT_EQ(id, w.layout.ThisWin);
            ++rechecks;
        };
        w.run.PrmChng = 0;
        w.settings.AutoCalc = c.autocalc;
        w.run.Computed = c.computed;
        mw::do_params(w, w.layout.ThisWin);
        EXPECT_EQ(w.run.PrmChng, c.stale);
        EXPECT_EQ(rechecks, c.rechecks);
    }
}

TEST_F(Menus, ParametersActionWithoutASettingsProgramChangesNothing) {
    open_with_menus();
    int rechecks = 0;
    w.services.re_compute = [&](mw::MapWindow&, int) { ++rechecks; };
    w.settings.AutoCalc = 1;
    w.run.Computed = 1;
    mw::do_params(w, w.layout.ThisWin);
    EXPECT_EQ(w.run.PrmChng, 0);
    EXPECT_EQ(rechecks, 0);
}

TEST_F(Menus, ParametersActionRedrawsAShownReachAreaOnTheReachBit) {
    open_with_menus();
    w.settings.RcDim1 = w.settings.RcDim2 = 11;
    mw::alloc_Rch(w);
    struct Case {
        int prm, shown, frames;
    } cases[] = {{4, 1, 1}, {-1, 1, 0}, {4, 0, 0}, {2, 1, 0}, {32, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prm);
        w.services.run_settings_program = [&] { return c.prm; };
        w.reach.ShoRch = c.shown;
        int swaps = kit_.swaps;
        mw::do_params(w, w.layout.ThisWin);
        EXPECT_EQ(kit_.swaps - swaps, c.frames);
    }
}

TEST_F(Menus, ParametersActionTakesTheNewUnits) {
    open_with_menus();
    w.services.run_settings_program = [&] {
        w.settings.NUnit = 1;   // the settings program switched to the imperial system
        return 32;
    };
    mw::do_params(w, w.layout.ThisWin);
    EXPECT_EQ(w.units.CUnitAlt, "ft");
    EXPECT_EQ(w.units.CUnitDis, "NM");
    EXPECT_EQ(w.units.CUnitV, "kt");
    EXPECT_FLOAT_EQ(w.units.FCvAlt, 3.28084f);
}

TEST_F(Menus, ParametersActionResizesTheGridOfAShownReachArea) {
    open_with_menus();
    w.settings.RcDim1 = w.settings.RcDim2 = 11;
    mw::alloc_Rch(w);
    ASSERT_EQ(w.reach.RcDim1_00, 11);
    struct Case {
        int shown, new_size;
        int shown_after, allocated_size;
    } cases[] = {
        {1, 11, 1, 11},   // same size: the area stays
        {0, 21, 0, 11},   // hidden area: the grid waits for the next computation
        {1, 21, 0, 21},   // shown and resized: hidden, the grid takes the new size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.new_size);
        w.services.run_settings_program = [&] {
            w.settings.RcDim1 = w.settings.RcDim2 = c.new_size;
            return 32;
        };
        w.reach.ShoRch = c.shown;
        mw::do_params(w, w.layout.ThisWin);
        EXPECT_EQ(w.reach.ShoRch, c.shown_after);
        EXPECT_EQ(w.reach.RcDim1_00, c.allocated_size);
        EXPECT_EQ(w.reach.RcDim2_00, c.allocated_size);
    }
}

TEST_F(Menus, ParametersActionTakesTheReachOriginAltitudeAnew) {
    open_with_menus();
    w.settings.RcDim1 = w.settings.RcDim2 = 11;
    mw::alloc_Rch(w);
    w.input.ZPla = 1000.0f;
    w.input.VPla_mps = 40.0f;
    w.services.run_settings_program = [&] {
        w.settings.TEZ = 1;             // total energy switched on, best glide at 25 m/s
        w.settings.VFmax = 25.0f;
        return 4;
    };
    w.reach.ShoRch = 1;
    w.reach.ZRch = 0.0f;
    mw::do_params(w, w.layout.ThisWin);
    EXPECT_NEAR(w.reach.ZRch, 1000.0f + (40.0f * 40.0f - 25.0f * 25.0f) / (2 * 9.80665f), 0.01f);   // about 49.7 m more
    // Without the reach bit the origin stays.
    w.services.run_settings_program = [&] { return 2; };
    w.input.ZPla = 500.0f;
    mw::do_params(w, w.layout.ThisWin);
    EXPECT_GT(w.reach.ZRch, 1000.0f);
}

TEST_F(Menus, ParametersActionBringsTheDisplayMarksInLineWithTheNewSettings) {
    open_with_menus();
    const int full = w.layout.WinTop;
    w.services.run_settings_program = [&] {
        // The settings road took the new settings into the window's switches.
        w.layout.DisplayMap = 2;
        w.switches.ShoAS = 1;
        w.switches.DrawGrid = 1;
        w.switches.ShoDeg = 0;
        return 2;
    };
    mw::do_params(w, w.layout.ThisWin);
    EXPECT_EQ(check(302), 1);
    EXPECT_EQ(check(303), 0);
    EXPECT_EQ(check(309), 1);
    EXPECT_EQ(check(318), 1);
    EXPECT_EQ(check(305), 0);
    EXPECT_EQ(w.layout.MapTop, full);
    // A pick of "Map" now changes nothing; "Both" goes back.
    pick(302);
    EXPECT_EQ(rguard00.displaymap, 0);
    pick(303);
    EXPECT_EQ(w.layout.DisplayMap, 3);
}

// "Load setup" refreshes the window as the settings editor does: the panels and the Display
// marks of the settings read, and their units.
TEST_F(Menus, LoadSetupRefreshesTheWindowLikeTheSettingsEditor) {
    open_with_menus();
    const int full = w.layout.WinTop;
    rg_test::TempDir dir;
    const std::string file = (dir / "setup.ini").string();
    rg_test::write_file(file, "Display_map=2\nUnits=Imperial\nLat_Lon_Grid=1\n");
    dialogs_.answers.push_back({true, file, 0});
    // The application's refresh: the option vector of the settings just read, taken by the window.
    set_read_conf_refresh([&](const SettingsRead&) {
        OptionVector v;
        int32_t last = 0;
        param_list(v, last);
        mw::take_options(w, v);
    });
    pick(506);
    set_read_conf_refresh(nullptr);
    EXPECT_EQ(w.layout.DisplayMap, 2);
    EXPECT_EQ(check(302), 1);
    EXPECT_EQ(check(303), 0);
    EXPECT_EQ(check(318), 1);
    EXPECT_EQ(w.layout.MapTop, full);   // the map takes the whole window
    EXPECT_EQ(w.units.CUnitAlt, "ft");
    EXPECT_EQ(w.units.CUnitDis, "NM");
    EXPECT_EQ(w.run.PrmChng, 1);
}

// The Display menu's airspace mark follows the airspace switch wherever it changes: a flight that
// switches airspace display on, a read of the airspace file that fails.
TEST_F(Menus, AirspaceMarkFollowsTheFlightAndAFailedRead) {
    open_with_menus();
    ASSERT_EQ(check(309), 0);
    OptionVector f;
    f[mw::Slot::ShoAS] = 1;
    f[mw::Slot::AS_Chk] = 1;
    const int before = kit_.redisplays;
    mw::take_flight_settings(w, mw::decode(f));   // a third-generation flight brings its airspace, shown
    EXPECT_EQ(w.switches.ShoAS, 1);
    EXPECT_EQ(check(309), 1);
    EXPECT_GT(kit_.redisplays, before);
    rg_test::TempDir dir;
    as000c.aspfile = (dir / "missing.txt").string();
    w.store.AS_Loaded = false;
    mw::load_airspace(w);  // as a re-compute reads it
    EXPECT_EQ(w.switches.ShoAS, 0);
    EXPECT_EQ(check(309), 0);
}

TEST_F(Menus, TheCommandLineFlightIsArmedOnlyAtTheStart) {
    mw::OptionVector f{};
    f[mw::Slot::GotFile] = 1;
    mw::take_options(w, f);
    EXPECT_EQ(w.run.GotFile, 1);
    // After the first frames (the flight was loaded), a later take of the settings does not load
    // it again.
    w.run.GotFile = 0;
    w.run.display_events = 5;
    mw::take_options(w, f);
    EXPECT_EQ(w.run.GotFile, 0);
}

TEST_F(Menus, DisplayTogglesFlipTheirSwitchAndMark) {
    open_with_menus();
    struct Case {
        int id;
        int* sw;
    } cases[] = {{305, &w.switches.ShoDeg}, {318, &w.switches.DrawGrid}, {311, &w.switches.ShoCIR},
                 {312, &w.switches.ShoGGR}, {309, &w.switches.ShoAS},    {310, &w.switches.AS_ShoAct}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const int before = *c.sw;
        ASSERT_EQ(check(c.id), before);
        pick(c.id);
        EXPECT_EQ(*c.sw, before ? 0 : 1);
        EXPECT_EQ(check(c.id), *c.sw);
        pick(c.id);
        EXPECT_EQ(*c.sw, before);
        EXPECT_EQ(check(c.id), before);
    }
    // The mirrors keep the switches for "Save setup".
    pick(305);
    EXPECT_EQ(rguard00.qshodeg, w.switches.ShoDeg != 0);
    pick(318);
    EXPECT_EQ(rguard00.qdrawgrid, w.switches.DrawGrid != 0);
}

TEST_F(Menus, DialogsBehindTheEntries) {
    open_with_menus();
    w.store.DEM = 0;
    struct Case {
        int id;
        DialogKind kind;
    } cases[] = {{104, DialogKind::save}, {306, DialogKind::open}, {505, DialogKind::save},
                 {506, DialogKind::open}, {508, DialogKind::open}, {509, DialogKind::save}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        dialogs_.requests.clear();
        pick(c.id);   // every dialog cancelled
        ASSERT_FALSE(dialogs_.requests.empty());
        EXPECT_EQ(dialogs_.requests[0].kind, c.kind);
    }
}

// The airspace pop-up as the keys and mouse build it: three zones in the store, zones 2 and 0 under
// the cursor.
class AirspacePopup : public Menus {
protected:
    void SetUp() override {
        Menus::SetUp();
        open_with_menus();
        w.store.as.nbzon = 3;
        as0001.nb_zon = 3;
        ASSERT_TRUE(airspace_mod.as_act.allocate({0, 2}));
        w.store.size_zone_lists(3);
        for (int z = 0; z < 3; ++z) {
            w.store.AS_Act[std::size_t(z)] = z == 1 ? 0 : 1;
            airspace_mod.as_act(z) = z != 1;
        }
        w.store.CZ[0] = 2;
        w.store.CZ[1] = 0;
        w.store.cur_zon = 2;
        w.menus.popmenu0 = kit_.create_menu([this](int win, int m, int e) { mw::menuselect(w, win, m, e); });
        kit_.add_entry(w.menus.popmenu0, "Activate all zones", 701);
        kit_.add_entry(w.menus.popmenu0, "Disable all zones", 702);
        kit_.add_separator(w.menus.popmenu0);
        kit_.add_entry(w.menus.popmenu0, "Activate selected zones ", 703);
        kit_.add_entry(w.menus.popmenu0, "Disable selected zones ", 704);
        kit_.add_separator(w.menus.popmenu0);
        kit_.add_entry(w.menus.popmenu0, "ZONE C", 10002, 1);
        kit_.add_entry(w.menus.popmenu0, "ZONE A", 10000, 1);
        kit_.attach_popup(w.menus.popmenu0, w.layout.ThisWin, 2);
    }
    void TearDown() override {
        airspace_mod.as_act.deallocate();
        Menus::TearDown();
    }
    void pick_popup(int id) { kit_.pick_menu_entry(w.layout.ThisWin, w.menus.popmenu0, id); }
    std::vector<int> window_act() const { return {w.store.AS_Act[0], w.store.AS_Act[1], w.store.AS_Act[2]}; }
    std::vector<int> store_act() const {
        return {int(airspace_mod.as_act(0)), int(airspace_mod.as_act(1)), int(airspace_mod.as_act(2))};
    }
};

TEST_F(AirspacePopup, AllAndSelectedZones) {
    struct Case {
        int id;
        std::vector<int> act;
    } cases[] = {
        {702, {0, 0, 0}},
        {703, {1, 0, 1}},   // the zones under the cursor only
        {701, {1, 1, 1}},
        {704, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        w.run.PrmChng = 0;
        int before = kit_.redisplays;
        pick_popup(c.id);
        EXPECT_EQ(window_act(), c.act);
        EXPECT_EQ(store_act(), c.act);
        EXPECT_EQ(w.run.PrmChng, 1);
        EXPECT_GT(kit_.redisplays, before);
        // The pop-up stays, its zone entries showing the new states.
        ASSERT_NE(kit_.menu(w.menus.popmenu0), nullptr);
        EXPECT_EQ(kit_.get_check(w.menus.popmenu0, 10002), c.act[2]);
        EXPECT_EQ(kit_.get_check(w.menus.popmenu0, 10000), c.act[0]);
    }
    EXPECT_EQ(kit_.count("detach_popup"), 0);
}

TEST_F(AirspacePopup, ZoneEntryFlipsItsZoneAndTakesThePopupOff) {
    pick_popup(10002);
    EXPECT_EQ(window_act(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(store_act(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(w.run.PrmChng, 1);
    EXPECT_EQ(kit_.count("detach_popup " + std::to_string(w.layout.ThisWin) + " 2"), 1);
    EXPECT_EQ(w.menus.popmenu0, 0);
    // The menu bar is untouched.
    EXPECT_EQ(dump(kit_, w.menus.topmenu0), kEnglishTree);
}

TEST_F(AirspacePopup, ZoneOutsideTheStoreChangesNothing) {
    mw::menuselect(w, w.layout.ThisWin, w.menus.popmenu0, 10000 + 5);
    EXPECT_EQ(window_act(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(w.run.PrmChng, 0);
    EXPECT_NE(w.menus.popmenu0, 0);
}

}  // namespace
