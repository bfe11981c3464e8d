// Default definitions of routines that other units of the window provide; each unit's own definition
// replaces these.
#include "mapwindow/landing_list.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/progress_overlay.hpp"
#include "mapwindow/reach_area.hpp"
#include "mapwindow/reach_display.hpp"
#include "mapwindow/relief.hpp"
#include "settings/setup_files.hpp"

// A weak definition gives way at link time to an ordinary one of the same symbol, with no
// duplicate error. The signature and namespace must match exactly: a version with other parameter
// types is a separate symbol, and this default stays in use. An archive member is not pulled in
// merely to override a weak symbol.
#define RG_DEFAULT __attribute__((weak))

namespace mw {
RG_DEFAULT void load_splash() {}
RG_DEFAULT int make_screenshot() { return 0; }
RG_DEFAULT int load_map(const std::string&) { return 0; }
RG_DEFAULT void get_Condor_map() {}
RG_DEFAULT void change_map() {}
RG_DEFAULT void set_genmap() {}
RG_DEFAULT void toggle_ShoCIR() {}
RG_DEFAULT void toggle_ShoDeg() {}
RG_DEFAULT void toggle_ShoAS() {}
RG_DEFAULT void toggle_ShoAct() {}
RG_DEFAULT void toggle_DrawGrid() {}
RG_DEFAULT void toggle_ShoGGR() {}
// Both outputs are set, so a caller reads 0, 0 and not indeterminate values.
RG_DEFAULT void get_window_pos(int& x, int& y) { x = y = 0; }
RG_DEFAULT void Compute_Rch(int) {}
RG_DEFAULT void alloc_Rch() {}
RG_DEFAULT void Reachable_Apts() {}
RG_DEFAULT void draw_reach_outline() {}
RG_DEFAULT void draw_reach_area() {}
RG_DEFAULT void draw_ggr_labels() {}
RG_DEFAULT void draw_arrival_labels() {}
RG_DEFAULT void draw_reach_legend() {}
RG_DEFAULT void draw_grid_lines() {}
RG_DEFAULT void draw_grid_labels() {}
RG_DEFAULT void draw_marker_labels() {}
RG_DEFAULT void draw_cursor_labels() {}
RG_DEFAULT void draw_class_box() {}
RG_DEFAULT void draw_as_legend() {}
RG_DEFAULT void draw_measure_texts() {}
RG_DEFAULT void write_list() {}
// Neither pointer is written; the caller's ints keep what they held before the call.
RG_DEFAULT void read_za_list(int, int*, int*) {}
RG_DEFAULT void set_use(int, int) {}
RG_DEFAULT void get_use(int*, int*) {}
RG_DEFAULT void set_apt_sel(int, int) {}
}  // namespace mw

// From here on the defaults sit at global scope; a definition inside mw would not replace them.
RG_DEFAULT void write_conf(int) {}
RG_DEFAULT void read_conf() {}
RG_DEFAULT void display_manual() {}
