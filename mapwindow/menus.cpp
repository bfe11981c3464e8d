#include "mapwindow/menus.hpp"

#include <algorithm>
#include <vector>

#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/input.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/landing_list.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/window_state.hpp"
#include "airspace/airspace_store.hpp"
#include "records/write_igc.hpp"
#include "settings/setup_files.hpp"
#include "shared/landing_records.hpp"

namespace mw {

namespace {

struct Label {
    const char* fr;
    const char* en;
};
const char* pick(const Label& l) { return LangFR ? l.fr : l.en; }

// French labels are Latin-1, as every text of the window.
constexpr Label kLabFile{"Fichier", "File"};
constexpr Label kLabSetup{"Config.", "Setup"};
constexpr Label kLabDisplay{"Affichage", "Display"};
constexpr Label kLabHelp{"Aide", "Help"};

struct Item {
    int id;            // kMenuSeparator for a separator
    Label label;
};

const std::vector<Item>& file_items() {
    static const std::vector<Item> v{
        {kOpen, {"Ouvrir un fichier IGC ou Condor [CTRL-O]...", "Open IGC or Condor file [CTRL-O]..."}},
        {kReCompute, {"Recalculer [F5]", "Re-compute [F5]"}},
        {kScreenshot, {"Capture d'\xE9" "cran [F8]...", "Screenshot [F8]..."}},
        {kSaveIgc, {"Enregistrer le fichier IGC modifi\xE9...", "Save modified IGC file..."}},
        {kQuit, {"Quitter [CTRL-Q]", "Quit [CTRL-Q]"}},
    };
    return v;
}

const std::vector<Item>& setup_items() {
    static const std::vector<Item> v{
        {kParams, {"Param\xE8tres [F2]", "Parameters [F2]"}},
        {kMenuSeparator, {"", ""}},
        {kTerrain, {"Terrain (IGC)", "Terrain (IGC)"}},
        {kMap, {"Carte (IGC)", "Map (IGC)"}},
        {kAddCup, {"Ajouter fichier CUP", "Add CUP file"}},
        {kMenuSeparator, {"", ""}},
        {kAirspaceFile, {"Fichier d'espace a\xE9rien", "Airspace File"}},
        {kMenuSeparator, {"", ""}},
        {kSaveList, {"Enregistrer liste s\xE9l. ZA", "Save sel. LA list"}},
        {kLoadList, {"Charger liste s\xE9l. ZA", "Load sel. LA list"}},
        {kMenuSeparator, {"", ""}},
        {kSaveSetup, {"Enregistrer la config.", "Save setup"}},
        {kSaveSetupAs, {"Enregistrer la config. sous ...", "Save setup as ..."}},
        {kLoadSetup, {"Charger config. ...", "Load setup ..."}},
    };
    return v;
}

const std::vector<Item>& display_items() {
    static const std::vector<Item> v{
        {kShoDeg, {"Afficher les d\xE9gagements vers ZA [D]", "Tracks towards Landable Areas [D]"}},
        {kMenuSeparator, {"", ""}},
        {kChangeMap, {"Changer la carte Condor", "Change Condor map"}},
        {kMenuSeparator, {"", ""}},
        {kCondorMap, {"Carte Condor", "Condor Map"}},
        {kReliefShading, {"Carte Relief", "Relief Shading"}},
        {kGrid, {"Grille lat-lon [L]", "Lat-lon Grid [L]"}},
        {kMenuSeparator, {"", ""}},
        {kShowMap, {"Carte", "Map"}},
        {kShowBaro, {"Baro", "Barogram"}},
        {kShowBoth, {"Les deux", "Both"}},
        {kMenuSeparator, {"", ""}},
        {kTask, {"Circuit [C]", "Task [C]"}},
        {kMenuSeparator, {"", ""}},
        {kGlideRatio, {"Finesse n\xE9" "cessaire [F]", "Glide ratio required [G]"}},
        {kMenuSeparator, {"", ""}},
        {kAirspace, {"Espace a\xE9rien [A]", "Airspace [A]"}},
        {kAirspaceAct, {"Seulement zones p\xE9n\xE9tr\xE9s [P]", "Only zones penetrated [P]"}},
        {kMenuSeparator, {"", ""}},
        {kAutoCenter, {"Centrage automatique", "Auto. center"}},
    };
    return v;
}

const std::vector<Item>& help_items() {
    static const std::vector<Item> v{
        {kManual, {"Manuel", "Manual"}},
        {kAbout, {"A propos...", "About..."}},
    };
    return v;
}

// Initial check mark of a Display entry; -1 for the entries without one.
int initial_check(int id) {
    switch (id) {
    case kShoDeg: return ShoDeg ? 1 : 0;
    case kCondorMap: return ReliefShading == 0 ? 1 : 0;
    case kReliefShading: return ReliefShading == 1 ? 1 : 0;
    case kGrid: return DrawGrid ? 1 : 0;
    case kShowMap: return DisplayMap == 2 ? 1 : 0;
    case kShowBaro: return DisplayMap == 1 ? 1 : 0;
    case kShowBoth: return DisplayMap == 3 ? 1 : 0;
    case kTask: return ShoCIR ? 1 : 0;
    case kGlideRatio: return ShoGGR ? 1 : 0;
    case kAirspace: return ShoAS ? 1 : 0;
    case kAirspaceAct: return AS_ShoAct ? 1 : 0;
    case kAutoCenter: return AutoCenter ? 1 : 0;
    case kChangeMap: return 0;
    default: return -1;
    }
}

void fill(kit::Kit& k, int menu, const std::vector<Item>& items, bool with_checks) {
    for (const Item& it : items) {
        if (it.id == kMenuSeparator) k.add_separator(menu);
        else k.add_entry(menu, pick(it.label), it.id, with_checks ? initial_check(it.id) : -1);
    }
}

void redisplay(int winid) {
    if (kit::has_current()) kit::current().post_redisplay(winid);
}

void stale_when_computed() {
    if (Computed) PrmChng = 1;
}

// Panel choice: nothing when the entry already carries the check mark.
void choose_panels(int winid, int entryid) {
    if (!kit::has_current()) return;
    if (menu_checked(entryid) > 0) return;
    for (int id : {kShowBaro, kShowMap, kShowBoth}) menu_check(id, id == entryid);
    DisplayMap = entryid - 300;
    set_dismap(DisplayMap);
    wnd_dim();
    set_ortho();
    redisplay(winid);
}

// The landing fields' selection flags and the five class switches from the computing side. The
// buffer holds every field of the computing side's table; the window keeps the first of them that
// its store has room for.
void take_field_selection(int nfil) {
    std::size_t n = std::size_t(std::max<int32_t>(kMaxApt, lz0000.nb_lnd)) + 1;
    std::vector<int> apt(n, 0);
    std::array<int, 5> uza{};
    for (std::size_t i = 0; i < std::size_t(kMaxApt); ++i) apt[i] = apt_sel[i];
    for (std::size_t i = 0; i < 5; ++i) uza[i] = UseZA[i];
    if (nfil < 0) get_use(apt.data(), uza.data());
    else read_za_list(nfil, apt.data(), uza.data());
    for (std::size_t i = 0; i < std::size_t(kMaxApt); ++i) apt_sel[i] = apt[i];
    for (std::size_t i = 0; i < 5; ++i) UseZA[i] = uza[i];
}

void about_box() {
    std::string text = about_text(Version);
    console_free(text);
    tinyfd_messageBox(LangFR ? "A propos..." : "About...", text, "ok", "info", 1);
}

void no_results_box() {
    tinyfd_messageBox("Rangeguard", LangFR ? "Pas encore de r\xE9sultats" : "No results yet", "ok", "warning", 1);
}

}  // namespace

std::string about_text(const std::string& version) {
    return "Rangeguard\nVersion " + version + "\n" +
           (LangFR ? "Contr\xF4le des vols Condor: toujours en local d'un terrain posable."
                   : "Checks that a Condor flight always stayed within gliding range of a landable field.") +
           "\n" + (LangFR ? "Support : voir le fichier README du programme." : "Support: see the program's README file.");
}

void menu_check(int id, bool on) {
    if (kit::has_current() && topmenu0) kit::current().set_check(topmenu0, id, on);
}

int menu_checked(int id) { return kit::has_current() && topmenu0 ? kit::current().get_check(topmenu0, id) : -1; }

void define_menus() {
    if (!kit::has_current()) return;
    kit::Kit& k = kit::current();
    auto handler = [](int win, int menu, int entry) { menuselect(win, menu, entry); };
    topmenu0 = k.create_menu(handler);
    submenu0 = k.create_menu(handler);
    submenu1 = k.create_menu(handler);
    submenu2 = k.create_menu(handler);
    submenu3 = k.create_menu(handler);
    submenu4 = k.create_menu(handler);
    fill(k, submenu0, file_items(), false);
    fill(k, submenu2, display_items(), true);
    fill(k, submenu3, help_items(), false);
    fill(k, submenu4, setup_items(), false);
    k.add_submenu(topmenu0, pick(kLabFile), submenu0, kMenuFile);
    k.add_submenu(topmenu0, pick(kLabSetup), submenu4, kMenuSetup);
    k.add_submenu(topmenu0, pick(kLabDisplay), submenu2, kMenuDisplay);
    k.add_submenu(topmenu0, pick(kLabHelp), submenu3, kMenuHelp);
    k.attach_menubar(topmenu0, ThisWin);
    console_free("Menus " + std::to_string(topmenu0) + " " + std::to_string(submenu0) + " " +
                 std::to_string(submenu1) + " " + std::to_string(submenu2) + " " + std::to_string(submenu3) + " " +
                 std::to_string(submenu4));
}

void menuselect(int winid, int, int entryid) {
    WindowServices& s = window_services();
    switch (entryid) {
    // File
    case kOpen:
        if (s.read_and_compute) s.read_and_compute();
        break;
    case kReCompute:
        if (s.re_compute) s.re_compute(winid);
        break;
    case kScreenshot:
        make_screenshot();
        break;
    case kSaveIgc:
        if (Computed) write_mod_igc();
        else no_results_box();
        break;
    case kQuit:
        check_stop();
        break;
    // Setup
    case kParams:
        do_params(winid);
        break;
    case kTerrain:
        if (s.new_trn) s.new_trn();
        stale_when_computed();
        AS_Loaded = false;
        redisplay(winid);
        break;
    case kMap:
        if (s.new_map) s.new_map();
        stale_when_computed();
        redisplay(winid);
        break;
    case kAddCup:
        if (s.add_cup) s.add_cup();
        PrmChng = 1;
        redisplay(winid);
        break;
    case kAirspaceFile:
        if (s.change_asp) s.change_asp();
        AS_Loaded = false;
        if (Computed) {
            // The check's airspace states came from the former file.
            if (AS_Chk) PrmChng = 1;
            window_hooks().load_airspace();
            menu_check(kAirspace, ShoAS != 0);   // a failed read turns the display off
        }
        redisplay(winid);
        break;
    case kSaveList:
        write_list();
        break;
    case kLoadList:
        take_field_selection(1);
        PrmChng = 1;
        redisplay(winid);
        break;
    case kSaveSetup:
        write_conf(0);
        break;
    case kSaveSetupAs:
        write_conf(1);
        break;
    case kLoadSetup: {
        const int panels = DisplayMap;
        read_conf();
        settings_taken(winid, panels);
        take_field_selection(-1);
        PrmChng = 1;
        redisplay(winid);
        break;
    }
    // Display
    case kShoDeg:
        toggle_ShoDeg();
        break;
    case kChangeMap:
        get_Condor_map();
        break;
    case kCondorMap:
        if (!DEM && ReliefShading != 0) {
            ReliefShading = 0;
            DefaultMap = 0;
            change_map();
        }
        break;
    case kReliefShading:
        if (ReliefShading != 1) {
            ReliefShading = 1;
            DefaultMap = 1;
            change_map();
        }
        break;
    case kGrid:
        toggle_DrawGrid();
        break;
    case kShowBaro:
    case kShowMap:
    case kShowBoth:
        choose_panels(winid, entryid);
        break;
    case kTask:
        toggle_ShoCIR();
        break;
    case kGlideRatio:
        toggle_ShoGGR();
        break;
    case kAirspace:
        toggle_ShoAS();
        break;
    case kAirspaceAct:
        toggle_ShoAct();
        break;
    case kAutoCenter:
        AutoCenter = AutoCenter ? 0 : 1;
        menu_check(kAutoCenter, AutoCenter != 0);
        break;
    // Help
    case kManual:
        display_manual();
        break;
    case kAbout:
        about_box();
        break;
    default:
        if ((entryid >= 701 && entryid <= 704) || entryid >= 10000) airspace_popup_select(winid, entryid);
        break;
    }
    console_free("Exit menuselect");
}

void settings_taken(int winid, int panels_before) {
    // The Display menu's marks and the panels follow the settings taken.
    for (const Item& it : display_items())
        if (int c = initial_check(it.id); c >= 0) menu_check(it.id, c != 0);
    if (DisplayMap != panels_before) {
        wnd_dim();
        set_ortho();
        redisplay(winid);
    }
    if (ShoRch && (RcDim1 != RcDim1_00 || RcDim2 != RcDim2_00)) {
        ShoRch = 0;
        alloc_Rch();
    }
    set_units_c(NUnit, NUnitAlt, NUnitDis, NUnitV, NUnitV_Z);
    DefineUnits();
}

void do_params(int winid) {
    WindowServices& s = window_services();
    const int panels = DisplayMap;
    int prm = s.run_settings_program ? s.run_settings_program() : -1;
    settings_taken(winid, panels);
    if (prm & 2) {
        PrmChng = 1;
        if (AutoCalc && Computed && s.re_compute) s.re_compute(winid);
    }
    if ((prm & 4) && ShoRch) {
        // The origin's altitude anew from the glider mark's fix, with the energy height the new
        // settings give it.
        ZRch = ZPla + energy_height(VPla_mps);
        console_free("do_params Compute_Rch");
        Compute_Rch(winid);
        draw(winid);
    }
}

void airspace_popup_select(int winid, int entryid) {
    kit::Kit* k = kit::has_current() ? &kit::current() : nullptr;
    const int nbzon = std::clamp(int(as_arrays().nbzon), 0, kMaxZon);
    auto set_zone = [&](int z, int on) {
        if (z < 0 || z >= kMaxZon) return;
        AS_Act[std::size_t(z)] = on;
        set_as_act(z, on);
        if (k && popmenu0) k->set_check(popmenu0, 10000 + z, on != 0);
    };
    const int ncz = std::clamp(int(cur_zon), 0, kMaxCz);
    switch (entryid) {
    case 701:
    case 702:
        for (int z = 0; z < nbzon; ++z) set_zone(z, entryid == 701 ? 1 : 0);
        break;
    case 703:
    case 704:
        for (int i = 0; i < ncz; ++i) set_zone(CZ[std::size_t(i)], entryid == 703 ? 1 : 0);
        break;
    default: {
        const int z = entryid - 10000;
        if (z < 0 || z >= nbzon) return;
        set_zone(z, AS_Act[std::size_t(z)] ? 0 : 1);
        if (k && popmenu0) {
            k->detach_popup(winid, 2);
            k->destroy_menu(popmenu0);
            popmenu0 = 0;
        }
        break;
    }
    }
    PrmChng = 1;
    redisplay(winid);
}

}  // namespace mw
