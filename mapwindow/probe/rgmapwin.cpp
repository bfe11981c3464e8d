// Developer's entry to the map window: opens it on one IGC flight framed by an elevation grid's
// projection, the flight loaded at the window's fourth display event as the program does.
//   rgmapwin FLIGHT.igc GRID.dem [WIDTHxHEIGHT]
// RANGEGUARD_KIT_SCRIPT drives it; RANGEGUARD_DIALOG_SCRIPT answers its questions.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "foundation/units.hpp"
#include "foundation/utm.hpp"
#include "foundation/map_hooks.hpp"
#include "mapwindow/map_window.hpp"
#include "records/read_igc.hpp"
#include "terrain/read_trn.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/farray.hpp"

// FLTK keeps the fonts it opened through Xft/fontconfig for the life of the process; LeakSanitizer
// (sanitizer builds) reports them at exit. They are the libraries' caches, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libXft.so\n"; }

namespace {

void load_flight(mw::MapWindow& w, const std::string& igc, const std::string& dem) {
    mw::begin_load(w);
    float rxm = 0, rym = 0;
    if (utm_init(dem, rxm, rym) != 1) {
        std::fprintf(stderr, "rgmapwin: cannot read the projection of %s\n", dem.c_str());
        mw::take_flight(w, {});
        return;
    }
    const IgcReadResult read = read_igc(igc, false, mw::kTrjRows);
    const FArray<float, 2>& ppp = read.fixes;
    const int32_t nrec = read.nrec;
    const int n = std::min<int32_t>(nrec, mw::kTrjRows);
    std::vector<float> rows;
    for (int i = 0; i < n; ++i) {
        float lx = 0, ly = 0;
        latlontoxy(projection_in_force(), ppp(1, i + 1), ppp(2, i + 1), lx, ly);
        rows.insert(rows.end(), {ppp(0, i + 1), rxm - lx, ly, ppp(3, i + 1), -999.0f, 0.0f, -200.0f});
    }
    // The terrain and the flight's name, as the load road hands them over.
    UpdMap("", dem, 0, 0, rxm, rym);
    std::string name;
    extract_name(igc, name);
    add_c_msg("probe: " + std::to_string(n) + " fixes", name, "");
    mw::FlightResults f;
    f.result = n > 0 ? 1 : 0;
    f.ntrj = n;
    f.trj = rows.data();
    mw::take_flight(w, f);
    const mw::View& v = w.view;
    const mw::Layout& L = w.layout;
    std::printf("Loaded %d fixes\n", n);
    std::printf("Title: %s\n", kit::current().title(L.ThisWin).c_str());
    std::printf("View %.3f %.3f %.3f %.3f resol %.4f MapWid %d MapTop %d WinTop %d\n", v.xwMmin, v.xwMmax, v.ywMmin,
                v.ywMmax, v.resol, L.MapWid, L.MapTop, L.WinTop);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rgmapwin FLIGHT.igc GRID.dem [WIDTHxHEIGHT]\n");
        return 2;
    }
    mw::OptionVector f{};
    f[mw::Slot::DisplayMap] = 3;
    f[mw::Slot::GotFile] = 1;
    f[mw::Slot::WPosX] = -999999;
    if (argc > 3) std::sscanf(argv[3], "%dx%d", &f[mw::Slot::WSizeX], &f[mw::Slot::WSizeY]);
    init_units();
    get_inst_path(cmndta000.app_path);
    mw::MapWindow window;
    const std::string igc = argv[1], dem = argv[2];
    window.services.read_and_compute = [igc, dem](mw::MapWindow& w, const std::string&) { load_flight(w, igc, dem); };
    mw::start_graphics(window, f, "4.1.2.0", cmndta000.app_path);
}
