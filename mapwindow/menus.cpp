/*
 * Builds the window's menu bar from static tables of bilingual entries and carries out the entry
 * the user picks. define_menus fills the kit's menus and gives them menuselect as callback;
 * menuselect acts on the id alone and hands the airspace pop-up's ids on to airspace_popup_select.
 * Choices that outdate the results raise w.run.PrmChng, and only do_params may go on to recompute
 * by itself. The marks live in the kit, apart from the switches, so a changed switch needs its
 * mark set too. Callers of settings_taken must note DisplayMap before the settings change.
 */
#include "mapwindow/menus.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "airspace/airspace.hpp"
#include "airspace/airspace_store.hpp"
#include "foundation/platform/dialogs.hpp"
#include "foundation/text.hpp"
#include "foundation/utm.hpp"
#include "mapwindow/frame.hpp"
#include "mapwindow/landing_list.hpp"
#include "mapwindow/layout.hpp"
#include "mapwindow/lifecycle.hpp"
#include "mapwindow/menu_marks.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/toggles.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "records/write_igc.hpp"
#include "settings/setup_files.hpp"
#include "shared/landing_records.hpp"

namespace mw {

namespace {

struct Label {
    const char* fr;
    const char* en;
};
// LangFR is read when a menu is filled, so a label keeps that language until its menu is built
// again.
const char* pick(const MapWindow& w, const Label& l) { return w.settings.LangFR ? l.fr : l.en; }

// French labels are Latin-1, as every text of the window.
constexpr Label kLabFile{"Fichier", "File"};
constexpr Label kLabSetup{"Config.", "Setup"};
constexpr Label kLabDisplay{"Affichage", "Display"};
constexpr Label kLabHelp{"Aide", "Help"};

// The id is what menuselect receives, so a new row needs a case there; a row with a check mark
// also needs one in initial_check.
struct Item {
    int id;            // kMenuSeparator for a separator
    Label label;
};

const std::vector<Item>& file_items() {
    // Rows appear in the menu in table order. Some French literals are split after \xE9 because a
    // hex escape takes in every hex digit that follows: unsplit, the c of "cran" would become part
    // of the escape.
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
    // settings_taken walks this table too, to renew the marks; its separators drop out there
    // because initial_check gives -1 for them.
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
int initial_check(const MapWindow& w, int id) {
    // The answers come from the window's state and not from the kit, so the same function serves
    // for building the menu and for renewing its marks later.
    switch (id) {
    case kShoDeg: return w.switches.ShoDeg ? 1 : 0;
    // Two tests against one value: with ReliefShading 2 (wind shading) neither background entry is
    // marked.
    case kCondorMap: return w.background.ReliefShading == 0 ? 1 : 0;
    case kReliefShading: return w.background.ReliefShading == 1 ? 1 : 0;
    case kGrid: return w.switches.DrawGrid ? 1 : 0;
    // DisplayMap holds one value, so at most one of the three panel entries is marked.
    case kShowMap: return w.layout.DisplayMap == 2 ? 1 : 0;
    case kShowBaro: return w.layout.DisplayMap == 1 ? 1 : 0;
    case kShowBoth: return w.layout.DisplayMap == 3 ? 1 : 0;
    case kTask: return w.switches.ShoCIR ? 1 : 0;
    case kGlideRatio: return w.switches.ShoGGR ? 1 : 0;
    case kAirspace: return w.switches.ShoAS ? 1 : 0;
    case kAirspaceAct: return w.switches.AS_ShoAct ? 1 : 0;
    case kAutoCenter: return w.switches.AutoCenter ? 1 : 0;
    case kChangeMap: return 0;
    default: return -1;
    }
}

void fill(const MapWindow& w, kit::Kit& k, int menu, const std::vector<Item>& items, bool with_checks) {
    for (const Item& it : items) {
        // A separator's label is not used. Menus filled without checks pass -1 for each entry,
        // which means no mark at all, whereas 0 means a mark that is cleared.
        if (it.id == kMenuSeparator) k.add_separator(menu);
        else k.add_entry(menu, pick(w, it.label), it.id, with_checks ? initial_check(w, it.id) : -1);
    }
}

void redisplay(int winid) {
    if (kit::has_current()) kit::current().post_redisplay(winid);
}

// A file-choice service that ran and took a file (1).
bool chosen(const std::function<int()>& service) { return service && service() == 1; }

void stale_when_computed(MapWindow& w) {
    // Before the first computation there are no results to outdate, so the flag is left as it is.
    if (w.run.Computed) w.run.PrmChng = 1;
}

// Panel choice: nothing when the entry already carries the check mark.
void choose_panels(MapWindow& w, int winid, int entryid) {
    if (!kit::has_current()) return;
    // Only a mark that is set stops here; 0 and the -1 of an entry without a mark both go on.
    if (menu_checked(w, entryid) > 0) return;
    // The three entries act as a radio group: the chosen one is set and the other two are cleared
    // in the same pass.
    for (int id : {kShowBaro, kShowMap, kShowBoth}) menu_check(w, id, id == entryid);
    // The ids 301, 302 and 303 less 300 give the DisplayMap values 1 barogram, 2 map and 3 both,
    // so these ids must not be renumbered on their own.
    set_panels(w, entryid - 300);
    redisplay(winid);
}

// The landing fields' selection flags and the five class switches from the computing side. The
// buffer holds every field of the computing side's table; the window keeps the first of them that
// its store has room for. nfil 1 (the user picks a list file): false, with nothing changed, when no
// list was read.
bool take_field_selection(MapWindow& w, int nfil) {
    // Taking the larger count keeps the kMaxApt loops below inside the buffer even when nb_lnd is
    // small. With a kMaxApt of 100 and 150 landing fields the buffer has 151 places, of which the
    // first 100 are copied back.
    std::size_t n = std::size_t(std::max<int32_t>(kMaxApt, lz0000.nb_lnd)) + 1;
    std::vector<int> apt(n, 0);
    std::array<int, 5> uza{};
    // The buffers start from the window's present choice, so an entry the reader leaves alone
    // comes back unchanged.
    for (std::size_t i = 0; i < std::size_t(kMaxApt); ++i) apt[i] = w.store.apt_sel[i];
    for (std::size_t i = 0; i < 5; ++i) uza[i] = w.store.UseZA[i];
    // A negative nfil fetches the selection through get_use and cannot fail. The other road may
    // return early, which is why the store is written only after it.
    if (nfil < 0) get_use(apt.data(), uza.data());
    else if (!read_za_list(nfil, apt.data(), uza.data())) return false;
    for (std::size_t i = 0; i < std::size_t(kMaxApt); ++i) w.store.apt_sel[i] = apt[i];
    for (std::size_t i = 0; i < 5; ++i) w.store.UseZA[i] = uza[i];
    return true;
}

void about_box(const MapWindow& w) {
    std::string text = about_text(w.layout.Version, w.settings.LangFR != 0);
    console_free(text);
    tinyfd_messageBox(w.settings.LangFR ? "A propos..." : "About...", text, "ok", "info", 1);
}

void no_results_box(const MapWindow& w) {
    tinyfd_messageBox("Rangeguard", w.settings.LangFR ? "Pas encore de r\xE9sultats" : "No results yet", "ok", "warning", 1);
}

}  // namespace

std::string about_text(const std::string& version, bool french) {
    return "Rangeguard\nVersion " + version + "\n" +
           (french ? "Contr\xF4le des vols Condor: toujours en local d'un terrain posable."
                   : "Checks that a Condor flight always stayed within gliding range of a landable field.") +
           "\n" + (french ? "Support : voir le fichier README du programme." : "Support: see the program's README file.");
}

void define_menus(MapWindow& w) {
    // Without a kit the menu handles keep their values, and menu_check and menu_checked guard
    // against that case themselves.
    if (!kit::has_current()) return;
    kit::Kit& k = kit::current();
    // The handler holds the window by reference, so the MapWindow must stay at its address for as
    // long as the kit can call these menus.
    auto handler = [&w](int win, int menu, int entry) { menuselect(w, win, menu, entry); };
    w.menus.topmenu0 = k.create_menu(handler);
    w.menus.submenu0 = k.create_menu(handler);
    w.menus.submenu1 = k.create_menu(handler);
    w.menus.submenu2 = k.create_menu(handler);
    w.menus.submenu3 = k.create_menu(handler);
    w.menus.submenu4 = k.create_menu(handler);
    fill(w, k, w.menus.submenu0, file_items(), false);
    fill(w, k, w.menus.submenu2, display_items(), true);
    fill(w, k, w.menus.submenu3, help_items(), false);
    fill(w, k, w.menus.submenu4, setup_items(), false);
    // The order of these calls sets the order in the bar, not the submenu numbers: Setup is
    // submenu4 yet stands second.
    k.add_submenu(w.menus.topmenu0, pick(w, kLabFile), w.menus.submenu0, kMenuFile);
    k.add_submenu(w.menus.topmenu0, pick(w, kLabSetup), w.menus.submenu4, kMenuSetup);
    k.add_submenu(w.menus.topmenu0, pick(w, kLabDisplay), w.menus.submenu2, kMenuDisplay);
    k.add_submenu(w.menus.topmenu0, pick(w, kLabHelp), w.menus.submenu3, kMenuHelp);
    k.attach_menubar(w.menus.topmenu0, w.layout.ThisWin);
    console_free("Menus " + std::to_string(w.menus.topmenu0) + " " + std::to_string(w.menus.submenu0) + " " +
                 std::to_string(w.menus.submenu1) + " " + std::to_string(w.menus.submenu2) + " " + std::to_string(w.menus.submenu3) + " " +
                 std::to_string(w.menus.submenu4));
}

void menuselect(MapWindow& w, int winid, int, int entryid) {
    WindowServices& s = w.services;
    // The menu handle is ignored, so an id must mean the same thing in whichever menu it occurs.
    switch (entryid) {
    // File
    case kOpen:
        if (s.read_and_compute) s.read_and_compute(w, {});
        break;
    case kReCompute:
        if (s.re_compute) s.re_compute(w, winid);
        break;
    case kScreenshot:
        make_screenshot(w);
        break;
    case kSaveIgc:
        // The modified file is written from the computed flight and escapes, so without results
        // the user gets a message instead.
        if (w.run.Computed) write_mod_igc(w.store.flight, w.store.escapes, projection_in_force());
        else no_results_box(w);
        break;
    case kQuit:
        check_stop(w);
        break;
    // Setup
    case kParams:
        do_params(w, winid);
        break;
    // The four file choices: a dialog cancelled (or a file refused) changes nothing of the window.
    case kTerrain:
        if (chosen(s.new_trn)) {
            stale_when_computed(w);
            w.store.AS_Loaded = false;
        }
        redisplay(winid);
        break;
    case kMap:
        // The map is matched to the terrain of the flight shown.
        if (s.new_map && s.new_map(w.store.TrnFile) == 1) stale_when_computed(w);
        redisplay(winid);
        break;
    case kAddCup:
        if (chosen(s.add_cup)) w.run.PrmChng = 1;
        redisplay(winid);
        break;
    case kAirspaceFile:
        if (chosen(s.change_asp)) {
            // The flag is cleared even when nothing is computed yet; the new file is read at once
            // only when there are results on show.
            w.store.AS_Loaded = false;
            if (w.run.Computed) {
                // The check's airspace states came from the former file.
                if (w.switches.AS_Chk) w.run.PrmChng = 1;
                load_airspace(w);
                menu_check(w, kAirspace, w.switches.ShoAS != 0);   // a failed read turns the display off
            }
        }
        redisplay(winid);
        break;
    case kSaveList:
        write_list();
        break;
    // A list or a setup read makes the results stale; a cancelled (or unreadable) choice does not.
    case kLoadList:
        if (take_field_selection(w, 1)) w.run.PrmChng = 1;
        redisplay(winid);
        break;
    case kSaveSetup:
        write_conf(0);
        break;
    case kSaveSetupAs:
        write_conf(1);
        break;
    case kLoadSetup: {
        // Noted before read_conf, since settings_taken needs the former panels to see whether the
        // layout must be redone.
        const int panels = w.layout.DisplayMap;
        if (read_conf(web_file_checks())) {
            settings_taken(w, winid, panels);
            // With -1 the selection always arrives, so the return value needs no test and the
            // results are marked stale in any case.
            take_field_selection(w, -1);
            w.run.PrmChng = 1;
        }
        redisplay(winid);
        break;
    }
    // Display
    case kShoDeg:
        toggle_ShoDeg(w);
        break;
    case kChangeMap:
        get_Condor_map(w);
        break;
    case kCondorMap:
        // The entry has no effect while the store has a DEM, or when the map image is already the
        // background; this avoids a needless change_map.
        if (!w.store.DEM && w.background.ReliefShading != 0) {
            w.background.ReliefShading = 0;
            w.background.DefaultMap = 0;
            change_map(w);
        }
        break;
    case kReliefShading:
        // Starting from wind shading (2) also leads here to relief (1); only relief itself is left
        // alone.
        if (w.background.ReliefShading != 1) {
            w.background.ReliefShading = 1;
            w.background.DefaultMap = 1;
            change_map(w);
        }
        break;
    case kGrid:
        toggle_DrawGrid(w);
        break;
    case kShowBaro:
    case kShowMap:
    case kShowBoth:
        choose_panels(w, winid, entryid);
        break;
    case kTask:
        toggle_ShoCIR(w);
        break;
    case kGlideRatio:
        toggle_ShoGGR(w);
        break;
    case kAirspace:
        toggle_ShoAS(w);
        break;
    case kAirspaceAct:
        toggle_ShoAct(w);
        break;
    case kAutoCenter:
        // This switch is flipped on the spot, so its mark must be set here from the new value.
        w.switches.AutoCenter = w.switches.AutoCenter ? 0 : 1;
        menu_check(w, kAutoCenter, w.switches.AutoCenter != 0);
        break;
    // Help
    case kManual:
        display_manual();
        break;
    case kAbout:
        about_box(w);
        break;
    default:
        // The pop-up shares this callback. Id 702 or 10012 (zone 12) goes on to it, while an id
        // such as 300 matches nothing and is dropped.
        if ((entryid >= 701 && entryid <= 704) || entryid >= 10000) airspace_popup_select(w, winid, entryid);
        break;
    }
    console_free("Exit menuselect");
}

void settings_taken(MapWindow& w, int winid, int panels_before) {
    // The Display menu's marks and the panels follow the settings taken.
    for (const Item& it : display_items())
        if (int c = initial_check(w, it.id); c >= 0) menu_check(w, it.id, c != 0);
    // The former value has to come from the caller: the loop above has already moved the panel
    // marks to the new choice.
    if (w.layout.DisplayMap != panels_before) {
        wnd_dim(w);
        set_ortho(w);
        redisplay(winid);
    }
    // A shown area belongs to the grid size it was computed with. It is hidden before the grid is
    // made anew, so that old results are not drawn from the new grid.
    if (w.reach.ShoRch && (w.settings.RcDim1 != w.reach.RcDim1_00 || w.settings.RcDim2 != w.reach.RcDim2_00)) {
        w.reach.ShoRch = 0;
        alloc_Rch(w);
    }
    take_units(w);
}

void do_params(MapWindow& w, int winid) {
    WindowServices& s = w.services;
    const int panels = w.layout.DisplayMap;
    // A missing service counts as a program that did not run. Any result from 0 up passes through
    // settings_taken, even when no bit is set.
    const int prm = s.run_settings_program ? s.run_settings_program() : -1;
    if (prm < 0) return;  // the editor did not run (said by the settings road): nothing changed
    settings_taken(w, winid, panels);
    // The result is a set of bits: 2 outdates the results, 4 outdates the reach area, and 6 does
    // both in this order.
    if (prm & 2) {
        w.run.PrmChng = 1;
        // An automatic run only replaces results that exist; it never starts the first
        // computation.
        if (w.settings.AutoCalc && w.run.Computed && s.re_compute) s.re_compute(w, winid);
    }
    // ShoRch is tested after settings_taken, which clears it when the grid size changed, so in
    // that case nothing is recomputed here.
    if ((prm & 4) && w.reach.ShoRch) {
        // The origin's altitude anew from the glider mark's fix, with the energy height the new
        // settings give it.
        w.reach.ZRch = w.input.ZPla + energy_height(w.settings, w.input.VPla_mps);
        console_free("do_params Compute_Rch");
        Compute_Rch(w, winid);
        show_frame(w, winid);
    }
}

void airspace_popup_select(MapWindow& w, int winid, int entryid) {
    // A null kit only skips the marks; the zone states are still changed.
    kit::Kit* k = kit::has_current() ? &kit::current() : nullptr;
    // The smaller of the two counts is the limit: with nbzon 50 and room for 40 zones, only 0 to
    // 39 are touched.
    const int nbzon = std::min(int(w.store.as.nbzon), w.store.zone_count());
    auto set_zone = [&](int z, int on) {
        // The numbers taken from CZ reach this point unchecked, so the test stands here and not at
        // the callers.
        if (!w.store.has_zone(z)) return;
        // The store, set_as_act and the pop-up's mark each hold the zone's state and must change
        // together.
        w.store.AS_Act[std::size_t(z)] = on;
        set_as_act(z, on);
        if (k && w.menus.popmenu0) k->set_check(w.menus.popmenu0, 10000 + z, on != 0);
    };
    // A negative cur_zon gives an empty loop, and one above kMaxCz is cut to it before CZ is
    // indexed.
    const int ncz = std::clamp(int(w.store.cur_zon), 0, kMaxCz);
    switch (entryid) {
    case 701:
    case 702:
        for (int z = 0; z < nbzon; ++z) set_zone(z, entryid == 701 ? 1 : 0);
        break;
    case 703:
    case 704:
        for (int i = 0; i < ncz; ++i) set_zone(w.store.CZ[std::size_t(i)], entryid == 703 ? 1 : 0);
        break;
    default: {
        const int z = entryid - 10000;
        // An id outside the zones leaves at once, without marking the results stale or asking for
        // a redraw.
        if (z < 0 || z >= nbzon) return;
        // The flip comes before the pop-up is destroyed, because set_zone still writes a mark into
        // that menu.
        set_zone(z, w.store.AS_Act[std::size_t(z)] ? 0 : 1);
        if (k && w.menus.popmenu0) {
            k->detach_popup(winid, 2);
            k->destroy_menu(w.menus.popmenu0);
            // A zero handle tells set_zone that there is no pop-up, so a later call does not reach
            // for the destroyed menu.
            w.menus.popmenu0 = 0;
        }
        break;
    }
    }
    w.run.PrmChng = 1;
    redisplay(winid);
}

}  // namespace mw
