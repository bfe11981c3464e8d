// Developer's entry to the map window: opens it on one IGC flight framed by an elevation grid's
// projection, the flight loaded at the window's fourth display event as the program does.
//   rgmapwin FLIGHT.igc GRID.dem [WIDTHxHEIGHT]
// RANGEGUARD_KIT_SCRIPT drives it; RANGEGUARD_DIALOG_SCRIPT answers its questions.
#include <cstdio>
#include <string>

#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "foundation/utm.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_hooks.hpp"
#include "records/read_igc.hpp"
#include "terrain/read_trn.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/farray.hpp"

// FLTK keeps the fonts it opened through Xft/fontconfig for the life of the process; LeakSanitizer
// (sanitizer builds) reports them at exit. They are the libraries' caches, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libXft.so\n"; }

namespace {

std::string g_igc, g_dem;

void load_flight() {
    float rxm = 0, rym = 0;
    if (utm_init(g_dem, rxm, rym) != 1) {
        std::fprintf(stderr, "rgmapwin: cannot read the projection of %s\n", g_dem.c_str());
        return;
    }
    FArray<float, 2> ppp;
    int32_t nrec = 0, nhdr = 0;
    if (!ppp.allocate({0, 4}, {1, mw::kTrjRows})) return;
    read_igc(g_igc, false, ppp, loca_c.igc_hdr, nrec, nhdr);
    int n = std::min<int32_t>(nrec, mw::kTrjRows);
    for (int i = 0; i < n; ++i) {
        float lx = 0, ly = 0;
        latlontoxy(ppp(1, i + 1), ppp(2, i + 1), lx, ly);
        mw::pptrj[std::size_t(i)] = {ppp(0, i + 1), rxm - lx, ly, ppp(3, i + 1), -999.0f, 0.0f, -200.0f};
    }
    mw::ntrj = n;
    mw::touch_store();
    mw::window_hooks().upd_map("", g_dem, 0, 0, rxm, rym);
    std::string name;
    extract_name(g_igc, name);
    mw::window_hooks().add_c_msg("probe: " + std::to_string(n) + " fixes", name, "");
    mw::Initialized = n > 0;
    mw::Computed = n > 0;
    mw::zoomf = 1.0f;
    mw::xoffset = mw::yoffset = 0.0f;
    mw::getminmax(0);
    mw::set_ortho();
    std::printf("Loaded %d fixes\n", n);
    std::printf("Title: %s\n", kit::current().title(mw::ThisWin).c_str());
    std::printf("View %.3f %.3f %.3f %.3f resol %.4f MapWid %d MapTop %d WinTop %d\n", mw::xwMmin, mw::xwMmax,
                mw::ywMmin, mw::ywMmax, mw::resol, mw::MapWid, mw::MapTop, mw::WinTop);
    std::fflush(stdout);
    kit::current().post_redisplay(mw::ThisWin);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rgmapwin FLIGHT.igc GRID.dem [WIDTHxHEIGHT]\n");
        return 2;
    }
    g_igc = argv[1];
    g_dem = argv[2];
    mw::OptionVector f{};
    f[mw::Slot::DisplayMap] = 3;
    f[mw::Slot::GotFile] = 1;
    f[mw::Slot::WPosX] = -999999;
    if (argc > 3) std::sscanf(argv[3], "%dx%d", &f[mw::Slot::WSizeX], &f[mw::Slot::WSizeY]);
    init_units();
    get_inst_path(cmndta000.app_path);
    mw::window_services().read_and_compute = &load_flight;
    mw::start_graphics(f, "4.1.2.0", cmndta000.app_path);
}
