// rgprobe subcommands of relief shading: the shaded image of a whole terrain written as a PNG, so that
// it can be looked at. Results are printed as "label value", one per line (traces begin with a blank).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "foundation/paths.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "terrain/geogra.hpp"
#include "terrain/relshade.hpp"
#include "tools/rgprobe/probe.hpp"

namespace {

constexpr const char* kUsage = "relief TERRAIN OUT.png [MODE [WNDX WNDY | HOUR LAT]]";

bool num(const std::string& s, double& v) {
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

// Loads the whole terrain (as a map-image run does) and shades it with the start-up settings and the
// colour table beside the probe. MODE 1 fixed light (default), 2 wind light from the wind WNDX, WNDY
// (landscape axes, m/s), 3 sun light on 21 June at HOUR and latitude LAT.
int relief(const ProbeArgs& a) {
    double mode = 1, p1 = 0, p2 = 0;
    if (a.size() < 2 || a.size() == 4 || a.size() > 5 || (a.size() > 2 && !num(a[2], mode)) ||
        (a.size() == 5 && (!num(a[3], p1) || !num(a[4], p2))))
        return probe_usage(kUsage);
    reset_shared_state();
    get_inst_path(cmndta000.app_path);
    cmndta000.app_name = "Rangeguard";
    verdbg00.qdis_wrn = true;
    rguard02.qbatch = true;
    rguard02.qgenmap = true;  // the window is the whole terrain
    set_text(trn00c.trnfile, a[0], 256);
    const std::string& t = a[0];
    for (const char* ext : {".dem", ".DEM", ".asc", ".ASC"})
        if (t.find(ext) != std::string::npos) rguard00.qdem = true;
    relsh001.relsh_smin = 10.0f;
    relsh001.relsh_smax = 60.0f;
    relsh001.relsh_cntr = 4.0f;
    relsh001.relsh_swnd = 30.0f;
    rguard00.nrelsha = int32_t(mode);
    if (mode == 2) {
        loca00.wnd_x = float(p1);
        loca00.wnd_y = float(p2);
    } else if (mode == 3) {
        relsh001.annee = 2023;
        relsh001.mois = 6;
        relsh001.jour = 21;
        relsh001.heure = a.size() == 5 ? float(p1) : 10.0f;
        relsh001.cur_lat = a.size() == 5 ? float(p2) : 46.0f;
    }

    const int32_t r = geogra();
    std::printf("geogra %d\n", r);
    if (r != 1) return 1;

    int32_t ni = 0, nj = 0;
    float xo = 0, yo = 0, xd = 0, yd = 0;
    relshade_param(ni, nj, xo, yo, xd, yd);
    if (ni <= 0 || nj <= 0) return 1;
    std::vector<uint8_t> img(std::size_t(ni) * std::size_t(nj) * 3);
    relshade(ni, nj, 3, img);

    // The image is stored bottom-up (row 1 is the south edge); PNG rows run from the top.
    std::vector<uint8_t> png(img.size());
    const std::size_t row = std::size_t(ni) * 3;
    for (int32_t j = 0; j < nj; ++j)
        std::copy_n(img.data() + std::size_t(j) * row, row, png.data() + std::size_t(nj - 1 - j) * row);
    const int ok = stbi_write_png(a[1].c_str(), ni, nj, 3, png.data(), int(row));
    std::printf("columns %d\nrows %d\nx_ori %.1f\ny_ori %.1f\nx_dim %.1f\ny_dim %.1f\nwritten %d\n", ni, nj, xo, yo,
                xd, yd, ok != 0 ? 1 : 0);
    return ok != 0 ? 0 : 1;
}

}  // namespace

RG_PROBE("relief", "relief TERRAIN OUT.png [MODE [WNDX WNDY | HOUR LAT]]", relief);
