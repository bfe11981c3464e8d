#include "fuzz/targets.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "airspace/airspace.hpp"
#include "foundation/utm.hpp"
#include "tasks/read_sil.hpp"
#include "reach/za_list.hpp"
#include "records/read_ftr.hpp"
#include "records/read_igc.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"
#include "tasks/polars.hpp"
#include "tasks/read_apt.hpp"
#include "tasks/read_cup.hpp"
#include "tasks/read_fpl.hpp"
#include "terrain/dwnld_srtm.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/rw_bmp.hpp"

namespace rg_fuzz {
namespace {

template <class... A>
void allocate_all(int32_t n, A&... a) {
    (a.allocate({1, n}), ...);
}

}  // namespace

int ftr(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".ftr");
    int32_t npts = 0;
    OpenFtrTrack track;
    read_ftr_hdr(track, path, npts);
    if (npts > 0) {
        if (track.plan.f0.nvcnd() > 3039) read_ftr_fixes_304(track, npts, false);
        else read_ftr_fixes(track, npts, false);
        read_ftr_trl(track);
    }
    if (ftr_track_open(track)) read_ftr_trl(track);
    return 0;
}

int igc(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".igc");
    // As the flight loader: no array, the reader sizes it; now and then a tiny one of the caller's, so
    // that the reader meets a full array.
    read_igc(path, (size & 1) != 0, size % 4 == 0 ? 2 : 0);
    return 0;
}

int fpl(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".fpl");
    FplReadOptions o;
    o.qfr = (size & 1) != 0;
    read_fpl_file(path, o);
    get_airspace_size(path);
    return 0;
}

int cup(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".cup");
    const int32_t cap = size % 5 == 0 ? 3 : 500;  // now and then a full array
    WpTextArray name, cod, dsc;
    WpRealArray lat, lon, rwl, rwd, frq;
    WpIntArray elev, sty;
    allocate_all(cap, name, cod, dsc, lat, lon, rwl, rwd, frq, elev, sty);
    if (size % 7 == 0) frq.allocate({1, cap - 1});  // one array shorter than the capacity given
    int32_t nb = 0, ios = 0;
    read_cup(path, cap, name, lat, lon, elev, sty, rwl, rwd, frq, cod, dsc, nb, (size & 1) != 0, false, true, ios);
    return 0;
}

int apt(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".apt");
    const int32_t cap = size % 5 == 0 ? 2 : 500;  // now and then a full array
    WpTextArray name;
    WpRealArray lat, lon, rwd, rwl, frq, elev_r;
    WpIntArray elev, sty, rwl_i, rww;
    WpByteArray fl1, fl2, fl3;
    allocate_all(cap, name, lat, lon, rwd, rwl, frq, elev_r, elev, sty, rwl_i, rww, fl1, fl2, fl3);
    int32_t nb = 0, ios = 0;
    read_apt(path, cap, name, lat, lon, elev, sty, rwd, rwl, frq, nb, ios);
    read_apt_raw(path, cap, name, lat, lon, elev_r, sty, rwd, rwl_i, rww, frq, fl1, fl2, fl3, nb, ios);
    return 0;
}

int polar(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = all.find('\n');
    const std::string glider = all.substr(0, std::min(nl, std::size_t(64)));
    const std::string table = nl == std::string::npos ? std::string() : all.substr(nl + 1);
    const std::string path =
        input_file(reinterpret_cast<const uint8_t*>(table.data()), table.size(), "_Polars_data.txt");
    init_fconv();
    const PolarRead read = read_pol(path, glider);
    if (read.status == 1) {
        put_polar_in_records(read.polar);
        update_wl();
        update_pol();
    }
    return 0;
}

int settings(const uint8_t* data, std::size_t size) {
    fresh_state();
    init_local_settings();
    const std::string path = input_file(data, size, ".ini");
    rd_local_ini(path);
    return 0;
}

int trn(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".trn");
    trn_header_t h;
    if (read_trn_header(path, h) == 0) {
        // A window of at most 64 x 64 cells, placed by the first header bytes.
        const int32_t ni = std::min(h.lng, 64), nj = std::min(h.larg, 64);
        const int32_t i0 = 1 + int32_t(uint32_t(data[0]) % uint32_t(h.lng - ni + 1));
        const int32_t j0 = 1 + int32_t(uint32_t(data[4]) % uint32_t(h.larg - nj + 1));
        FArray<float, 2> zp;
        if (zp.allocate({1, ni}, {1, nj})) read_trn_window(path, h, i0, j0, ni, nj, zp);
    }
    float a = 0, b = 0, c = 0, d = 0;
    get_trn_lim(path, a, b, c, d);
    int32_t lng = 0, larg = 0;
    get_trn_size(path, lng, larg);
    return 0;
}

int dem(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".DEM");
    dem_header_t h;
    if (read_dem_header(path, h) == 0) {
        std::vector<int16_t> g;
        read_dem_grid(path, h, g);
    }
    float a = 0, b = 0, c = 0, d = 0;
    get_latlon_lim(path, a, b, c, d);
    return 0;
}

int asc(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".asc");
    asc_header_t h;
    if (read_asc_header(path, h, false) == 0) {
        std::vector<int16_t> g;
        read_asc_grid(path, h, g);
    }
    float a = 0, b = 0, c = 0, d = 0;
    get_latlon_lim(path, a, b, c, d);
    std::string why;
    check_srtm_grid(path, why);
    return 0;
}

int bmp(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".bmp");
    int32_t nw = 0, nh = 0, nbp = 0;
    read_bmp_hdr1(path, nw, nh, nbp);
    int32_t npx = 0, npy = 0;
    BmpPixels px;
    BmpBitStats ave, sdev;
    if (read_bmp24(path, nw, nh, npx, npy, px) == bmp_ok) {
        bmp_stats(nw * nh, px, ave, sdev);
        write_bmp24(path, nw, nh, npx, npy, px);
    }
    if (read_bmp32(path, nw, nh, npx, npy, px) == bmp_ok) bmp_stats(nw * nh, px, ave, sdev);
    return 0;
}

int otk(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".dat");
    OffsetArray<int32_t, 1, 32> raw, kkk;
    if (read_key_file(path, raw) == 0) {
        srtm_service_t s;
        s.key_mod = 16 + (size % 7);
        s.key_mult = 3;
        s.key_offmod = 5;
        std::string key;
        build_srtm_key(raw, s, kkk, key);
    }
    return 0;
}

int airspace(const uint8_t* data, std::size_t size) {
    fresh_state();
    // A landscape frame of 2000 km around 45N 6E, every zone of it wanted, the classes of start-up.
    const int32_t zone = 32;
    utm000.raddeg = 57.29577951308232;
    utm000.degrad = 0.017453292519943295;
    utm000.nzon = zone;
    utm000.zlat = "N";
    utm000.rlon0 = 6.0 * zone - 183.0;
    utm000.xmax = utm000.ymax = 2.0e6;
    utm001.initialized = true;
    float x = 0.0f, y = 0.0f;
    latlontoxy(projection_in_force(), 45.0f, 6.0f, x, y);
    utm000.orig_e = -double(x) + 1.0e6;
    utm000.orig_n = double(y) - 1.0e6;
    trn001.x_scn_mx = trn001.y_scn_mx = 2.0e6f;
    as0002.as_xmin = as0002.as_ymin = -1.0e9f;
    as0002.as_xmax = as0002.as_ymax = 1.0e9f;
    as0003.qshow_unreach_as = true;
    for (int32_t i = 0; i < mxtyp; ++i) as0001.qseltyp(i) = i <= typ_unc;
    // The room of the settings' default; now and then a small one, so that the reader meets a full room.
    static AsDisplayArrays d;
    if (!d.zon.allocated()) d.allocate();
    init_airspace_col(d.sp, d.sb);
    d.zon.fill(0);
    d.nbzon = 0;
    if (size > 0 && size % 3 == 0) rd_fpl_5.qas_disa(1 + data[size - 1] % 8) = true;  // one zone disabled by the plan
    const bool small = size % 5 == 0;
    as000c.aspfile = input_file(data, size, ".txt");
    const AsRoom room = airspace_room(64);
    // The settings' default room holds millions of outline points, which a few circles of a huge
    // radius fill: a run then takes a third of a second under the sanitizers. Most runs take a room of
    // 200 000 points (four times a large national file), now and then the default one.
    const int32_t points = small ? 40 : size % 7 == 0 ? room.points : 200000;
    read_airspace(0, d.sp, d.sb, d.nbzon, d.zon, d.pp, small ? 3 : room.zones, points);
    return 0;
}

int sil(const uint8_t* data, std::size_t size) {
    fresh_state();
    const std::string path = input_file(data, size, ".txt");
    SilArray xfu{}, yfu{}, xwi{}, ywi{}, xta{}, yta{};
    int32_t nfu = -1, nwi = -1, nta = -1;
    std::array<int32_t, 4> njo{};
    read_sil_file(path, xfu, yfu, xwi, ywi, xta, yta, nfu, nwi, nta, njo);
    const int32_t cap = int32_t(xfu.size());
    if (nfu < 0 || nfu > cap || nwi < 0 || nwi > cap || nta < 0 || nta > cap) __builtin_trap();
    for (const int32_t j : njo)
        if (j < 0 || j >= std::max(nfu, 1)) __builtin_trap();  // a junction names a fuselage point
    return 0;
}

int lalist(const uint8_t* data, std::size_t size) {
    fresh_state();
    // A table of look-alike names (case, blanks, a full 36-character name, a shared name, a nameless
    // field) with classes in and out of 0..4, and now and then a count beyond the table.
    static const char* const names[] = {"Les Eyzies", "LES EYZIES", " Les Eyzies", "Les Eyzies  ", "Twin", "Twin",
                                        "123456789012345678901234567890123456", "", "A\tB", "Field 9"};
    const int32_t n = int32_t(sizeof names / sizeof names[0]);
    for (int32_t i = 1; i <= n; ++i) {
        lz0000.apt(i).nam = names[i - 1];
        lz0000.apt(i).dif = i % 7 - 1;  // -1 .. 5
    }
    lz0000.apt(maxlnd).nam = "Last";
    lz0000.nb_lnd = size % 11 == 0 ? maxlnd + 5 : size % 13 == 0 ? -3 : n;
    const std::string path = input_file(data, size, ".txt");
    rguard01.listfile = path;
    read_za_list(0);
    // The window's copies, with a guard value behind each.
    static std::array<int, maxlnd + 1> atmp;
    static std::array<int, 6> itmp;
    atmp.back() = itmp.back() = 12345;
    get_use(atmp.data(), itmp.data());
    if (atmp.back() != 12345 || itmp.back() != 12345) __builtin_trap();
    set_use(int(size % 9) - 2, 1);
    set_apt_sel(int(size % 4001) - 1000, 1);
    // The matching of each line on its own.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = all.find('\n');
    za_list_line_matches(all.substr(0, nl), names[size % n]);
    return 0;
}

std::span<const Target> targets() {
    static const Target all[] = {
        {"ftr", ftr},   {"igc", igc},           {"fpl", fpl}, {"cup", cup}, {"apt", apt}, {"polar", polar},
        {"settings", settings}, {"trn", trn},   {"dem", dem}, {"asc", asc}, {"bmp", bmp}, {"otk", otk},
        {"airspace", airspace}, {"sil", sil}, {"lalist", lalist},
    };
    return all;
}

}  // namespace rg_fuzz
