#include "terrain/geogra.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/paths.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "settings/settings_paths.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/projection_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/text_field.hpp"
#include "terrain/map_overlap.hpp"
#include "terrain/read_dir.hpp"
#include "terrain/read_trn.hpp"
#include "terrain/working_glide.hpp"

namespace {

std::string num(double v) { return decimals_text(v, 3); }

// The landing-zone table is gathered by the landing-zone engine, which lies above the terrain: the
// load's caller hands it in (without it no table is gathered).
LandingFieldsRead call_get_lz(const TerrainNeighbours& with, const Landscape& land, const GlideParams& glide) {
    if (verdbg00.qdbg_l_0) console_free("CALL GET_LZ");
    LandingFieldsRead read;
    if (with.fields) read = with.fields(land, glide);
    if (verdbg00.qdbg_l_0) console_free("RETURN GET_LZ");
    return read;
}

// Running out of memory for a grid is the run's: it is given back as std::bad_alloc, so that a batch
// names the flights it could not check before it ends, and any run ends with the memory's status.
[[noreturn]] void memory_failure(const char* what) {
    log_message_f(what);
    error_message_rgd(1, cmndta001.qfr ? "Problème d'allocation mémoire" : "Memory allocation problem");
    throw std::bad_alloc();
}

void error_open(const std::string& name) { error_message_rgd(1, "open error " + slash_safe(name)); }

// A terrain file that cannot serve: its name and why.
void error_unusable(const std::string& name, const std::string& why) {
    error_message_rgd(1, (cmndta001.qfr ? "Fichier de terrain inutilisable : " : "Unusable terrain file: ") +
                             slash_safe(name) + "/" + why);
}

// The loaded grid of a .DEM or .asc, in file order (north row first); g(c, r) with c from the west
// and r from the south, both from 1. Each value stands at its cell's centre, (c - 0.5, r - 0.5)
// cells from the south-west corner of the box, or at the node (c - 1, r - 1) for a grid of nodes.
struct RawGrid {
    std::vector<int16_t> v;
    int32_t ncol = 0;
    int32_t nrow = 0;
    bool at_nodes = false;
    float at(int32_t c, int32_t r) const {
        return float(v[std::size_t(nrow - r) * std::size_t(ncol) + std::size_t(c - 1)]);
    }
};

// The terrain file a kept grid came from: its absolute path, size and modification time.
struct FileStamp {
    bool ok = false;
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
    bool operator==(const FileStamp&) const = default;
};
FileStamp stamp_of(const std::string& name) {
    namespace fs = std::filesystem;
    FileStamp s;
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(name), ec);
    if (ec) return s;
    s.path = abs.lexically_normal().string();
    s.size = fs::file_size(abs, ec);
    if (ec) return s;
    s.mtime = fs::last_write_time(abs, ec);
    if (ec) return s;
    s.ok = true;
    return s;
}

// What is read from a file may be kept for the next load. Not a file modified in the two seconds
// before it was read: a file system's time stamps are coarse, and a file rewritten at the same size
// within one tick would otherwise look unchanged.
bool keepable(const FileStamp& st) {
    return st.ok && std::filesystem::file_time_type::clock::now() - st.mtime >= std::chrono::seconds(2);
}

// The last .DEM or .asc grid read, kept so that the next flight on the same grid does not parse it
// again (a large text grid takes seconds).
struct GridCache {
    bool valid = false;
    FileStamp stamp;
    bool dem = false;
    dem_header_t dh;  // the header of a .DEM
    asc_header_t ah;  // the header of an .asc
    RawGrid grid;
    bool ahead = false;  // read ahead of its first load, which has not taken it yet
};

// The cached grid of c when it is the one of this file (and of this header), else nullptr.
const RawGrid* cached_grid(const GridCache& c, const FileStamp& st, bool dem, int32_t ncol, int32_t nrow,
                           bool at_nodes) {
    if (!c.valid || !st.ok || !(c.stamp == st) || c.dem != dem) return nullptr;
    if (c.grid.ncol != ncol || c.grid.nrow != nrow || c.grid.at_nodes != at_nodes) return nullptr;
    return &c.grid;
}

// Keeps the grid just read (moved out of g) and its header when its file allows it; false when it
// stays in g.
bool keep_grid(GridCache& c, const FileStamp& st, bool dem, const dem_header_t& dh, const asc_header_t& ah,
               RawGrid& g) {
    c = GridCache{};
    if (!keepable(st)) return false;
    c.stamp = st;
    c.dem = dem;
    c.dh = dh;
    c.ah = ah;
    c.grid = std::move(g);
    c.valid = true;
    return true;
}

// The last .trn grid read for a flight, whole and turned into rows (cell (i, j) at (j - 1) * columns
// + i - 1), so that the next flight on the same terrain copies its window from memory.
struct TrnCache {
    bool valid = false;
    FileStamp stamp;
    trn_header_t h;
    std::unique_ptr<int16_t[]> rows;
};

bool same_header(const trn_header_t& a, const trn_header_t& b) {
    return a.lng == b.lng && a.larg == b.larg && a.rew == b.rew && a.rns == b.rns && a.orig_e == b.orig_e &&
           a.orig_n == b.orig_n && a.zone == b.zone && a.zlat == b.zlat;
}

// Threads of the grid work: the thread setting of the run, within the cores the process may run on.
int32_t load_threads() { return thread_count(rguard00.num_threads); }

// Fills zp(ni_00, nj_00) of the window of t with the window of a .trn grid kept in rows.
void copy_trn_window(const TrnCache& c, const trn001_t& t, FArray<float, 2>& zp) {
    float* z = zp.data();
    const std::size_t ni = std::size_t(t.ni_00), lng = std::size_t(c.h.lng);
    for (int32_t jj = 1; jj <= t.nj_00; ++jj) {
        const int16_t* src = c.rows.get() + std::size_t(t.j_00 + jj - 2) * lng + std::size_t(t.i_00 - 1);
        float* dst = z + std::size_t(jj - 1) * ni;
#pragma omp simd
        for (std::size_t ii = 0; ii < ni; ++ii) dst[ii] = float(src[ii]);
    }
}

// The window of t of a .trn into zp (allocated): from the grid kept in c when it is this file's, else
// read, and kept in c for the next flight when it is a flight load (nothing kept without c). 0 or the
// reader's status.
int32_t load_trn_window(const std::string& trnfile, const trn_header_t& th, const FileStamp& file, bool flight_load,
                        TrnCache* kept, const trn001_t& t, FArray<float, 2>& zp, std::string& why) {
    const FileStamp st = flight_load && kept ? file : FileStamp{};
    if (kept && kept->valid && st.ok && kept->stamp == st && same_header(kept->h, th)) {
        console_free("Terrain kept in memory: " + trnfile);
        copy_trn_window(*kept, t, zp);
        return 0;
    }
    const int64_t ncell = int64_t(th.lng) * int64_t(th.larg);
    if (!kept || !keepable(st) || ncell > max_resampled_cells)
        return read_trn_window(trnfile, th, t.i_00, t.j_00, t.ni_00, t.nj_00, zp, &why);
    TrnCache& c = *kept;
    c = TrnCache{};  // the memory of the old grid goes back before the new one is read
    std::unique_ptr<int16_t[]> rows(new (std::nothrow) int16_t[std::size_t(ncell)]);
    if (!rows) return trn_no_memory;
    const int32_t r = read_trn_rows(trnfile, th, rows.get(), &why);
    if (r != 0) return r;
    c.stamp = st;
    c.h = th;
    c.rows = std::move(rows);
    c.valid = true;
    copy_trn_window(c, t, zp);
    return 0;
}

// Resampling of a latitude/longitude grid onto 90 m cells: the value at a frame point is interpolated
// bilinearly between the four grid values around it; in the outer half cell of the grid, the values
// of its edge; -1 where the box of the grid does not reach (the box and cell size of t).
struct Resampler {
    const RawGrid& g;
    double lonmin, latmin, dl, shift, ulim, vlim, lo, hi_u, hi_v;
    Resampler(const RawGrid& grid, const trn001_t& t)
        : g(grid),
          lonmin(double(t.lonmin)),
          latmin(double(t.latmin)),
          dl(double(t.dlatlon)),
          shift(grid.at_nodes ? 0.0 : 0.5),  // positions in grid steps from the first value
          ulim(double(grid.ncol - 1)),
          vlim(double(grid.nrow - 1)),
          lo(-shift),
          hi_u(ulim + shift),
          hi_v(vlim + shift) {}
    // The value at the point of row terms `row` (of its y) and easting x_km (of its x).
    float at(const UtmInverseRow& row, double x_km) const {
        double la = 0.0, lo_ = 0.0;
        utm_inverse_cell(row, x_km, la, lo_);
        const float lat = float(la), lon = float(lo_);
        const double ulon = (double(lon) - lonmin) / dl - shift;
        const double ulat = (double(lat) - latmin) / dl - shift;
        if (!(ulon >= lo && ulon <= hi_u && ulat >= lo && ulat <= hi_v)) return -1.0f;
        const double u = std::clamp(ulon, 0.0, ulim), v = std::clamp(ulat, 0.0, vlim);
        const int32_t a = std::min(int32_t(u), std::max(g.ncol - 2, 0));
        const int32_t b = std::min(int32_t(v), std::max(g.nrow - 2, 0));
        const float fa = float(u - a), fb = float(v - b);
        const int32_t a2 = std::min(a + 2, g.ncol), b2 = std::min(b + 2, g.nrow);
        const float g11 = g.at(a + 1, b + 1), g21 = g.at(a2, b + 1);
        const float g12 = g.at(a + 1, b2), g22 = g.at(a2, b2);
        const float z_s = g11 + (g21 - g11) * fa;
        const float z_n = g12 + (g22 - g12) * fa;
        return z_s + (z_n - z_s) * fb;
    }
};

// Progress of the resampling, as a percentage of the work done: to the map window through prg_bar, or
// as console text; only when the percentage crosses a multiple of 5.
struct Progress {
    bool to_window;
    int32_t last = -1;
    // Whether the percentage is shown anywhere.
    bool shown() const { return to_window || console_shows_trace(); }
    void report(int64_t done, int64_t total) {
        const int32_t p = total > 0 ? nint(100.0f * float(done) / float(total)) : 100;
        if (p / 5 <= last) return;
        last = p / 5;
        if (to_window) {
            prg_bar(p);
        } else if (console_shows_trace()) {
            std::printf("Topographie : %3d%%\r", p);
            std::fflush(stdout);
        }
    }
};

// Runs work(k) for k = 0 .. n - 1 on nth threads, in about 20 slices with progress between (the
// workers spin for the next slice), or in one pass when the progress is not shown; the threads the
// slices used, and why.
template <class Work>
PassThreads parallel_slices(int32_t nth, int64_t n, Progress& prog, Work work) {
    PassThreads used;
    const int64_t slice = prog.shown() ? std::max<int64_t>(1, (n + 19) / 20) : std::max<int64_t>(1, n);
    prog.report(0, n);
    for (int64_t k0 = 0; k0 < n; k0 += slice) {
        const int64_t k1 = std::min(n, k0 + slice);
        used.add(PassFamily::grid_load,
                 parallel_for(nth, k1 - k0, 1, k1 < n ? AfterPass::next_pass_soon : AfterPass::sleep,
                              [&](int64_t k, int32_t) { work(k0 + k); }));
        prog.report(k1, n);
    }
    return used;
}

// The resampled grid of the last .DEM or .asc loaded for a flight, over the whole terrain in tiles of
// 64 x 64 cells of 90 m (terrain cell (i, j) from the south-east corner, both from 1), each computed
// when a window first needs it: the next flight on the same grid copies what an earlier one computed.
constexpr int32_t kTile = 64;
struct TileCache {
    bool valid = false;
    FileStamp stamp;
    bool dem = false;
    // Everything else the values depend on.
    int32_t ncol = 0, nrow = 0;
    bool at_nodes = false;
    float lonmin = 0, latmin = 0, dlatlon = 0, rew = 0, rns = 0;
    double orig_e = 0, orig_n = 0, n0 = 0, rlon0 = 0;
    int32_t nx = 0, ny = 0;  // tiles along x and y
    std::vector<std::unique_ptr<float[]>> tiles;
    // The last window taken from the tiles (its first cell and size, and its grid, shared with the
    // landscapes loaded with it): a window the same again shares it instead of a copy.
    int32_t i_00 = 0, j_00 = 0, ni_00 = 0, nj_00 = 0;
    std::shared_ptr<FArray<float, 2>> window;
};

TileCache tile_key(const FileStamp& st, bool dem, const RawGrid& g, const trn001_t& t, const Projection& p) {
    TileCache k;
    k.stamp = st;
    k.dem = dem;
    k.ncol = g.ncol;
    k.nrow = g.nrow;
    k.at_nodes = g.at_nodes;
    k.lonmin = t.lonmin;
    k.latmin = t.latmin;
    k.dlatlon = t.dlatlon;
    k.rew = t.rew;
    k.rns = t.rns;
    k.orig_e = p.orig_e;
    k.orig_n = p.orig_n;
    k.n0 = p.n0;
    k.rlon0 = p.rlon0;
    k.nx = (t.ni_scn + kTile - 1) / kTile;
    k.ny = (t.nj_scn + kTile - 1) / kTile;
    return k;
}

bool same_key(const TileCache& a, const TileCache& b) {
    return a.stamp == b.stamp && a.dem == b.dem && a.ncol == b.ncol && a.nrow == b.nrow && a.at_nodes == b.at_nodes &&
           a.lonmin == b.lonmin && a.latmin == b.latmin && a.dlatlon == b.dlatlon && a.rew == b.rew &&
           a.rns == b.rns && a.orig_e == b.orig_e && a.orig_n == b.orig_n && a.n0 == b.n0 && a.rlon0 == b.rlon0 &&
           a.nx == b.nx && a.ny == b.ny;
}

// Whether the window can be taken from tiles: it lies in the tiled terrain and its cells stand where
// the terrain's cells stand (x of window cell i is exactly that of terrain cell i_00 + i - 1).
bool window_fits_tiles(const TileCache& k, const trn001_t& t) {
    if (t.ni_00 < 1 || t.nj_00 < 1 || t.i_00 < 1 || t.j_00 < 1) return false;
    if (t.i_00 + t.ni_00 - 1 > k.nx * kTile || t.j_00 + t.nj_00 - 1 > k.ny * kTile) return false;
    if (t.xmin_r != float(t.i_00 - 1) * t.rew || t.ymin_r != float(t.j_00 - 1) * t.rns) return false;
    // Every x and y of the tiles is a whole number of metres that single precision holds exactly.
    constexpr float exact = 16777216.0f;
    return float(k.nx * kTile) * t.rew < exact && float(k.ny * kTile) * t.rns < exact;
}

// Makes zp(ni_00, nj_00) of the window of t from a latitude/longitude grid, in the frame proj. With
// `kept` the values go through the tiles of the terrain kept there for the next flight, and a window
// the same as the last one taken from them is that one's grid, shared, not copied again; otherwise
// they go straight into the window. Returns the threads its passes used.
PassThreads resample(const RawGrid& g, const FileStamp& st, bool dem, TileCache* kept, const trn001_t& t,
                     const Projection& proj, std::shared_ptr<FArray<float, 2>>& zp_made) {
    PassThreads used;
    FArray<float, 2>& zp = *zp_made;
    const auto allocate = [&] {
        if (!zp.allocate_for_overwrite({1, t.ni_00}, {1, t.nj_00})) memory_failure("Allocate ZP failed");
        return zp.data();
    };
    const bool to_window = !rguard02.qbatch && (rguard00.qgot_srtm || !(rguard02.qgentrn || rguard02.qgenmap));
    const auto s0 = std::chrono::steady_clock::now();
    const double cpu0 = process_cpu_time();
    const int32_t nth = load_threads();
    console_free(num(t.xmin_r) + " " + num(t.ymin_r) + " " + std::to_string(t.ni_00) + " " + std::to_string(t.nj_00) +
                 " " + std::to_string(4LL * t.ni_00 * t.nj_00));
    const Resampler rs(g, t);
    Progress prog{to_window};
    const std::size_t ni = std::size_t(std::max(t.ni_00, 0)), nj = std::size_t(std::max(t.nj_00, 0));
    TileCache key = tile_key(st, dem, g, t, proj);
    if (kept && window_fits_tiles(key, t)) {
        TileCache& c = *kept;
        if (!c.valid || !same_key(c, key)) {
            c = std::move(key);
            c.tiles.resize(std::size_t(c.nx) * std::size_t(c.ny));
            c.valid = true;
        }
        // The tiles the window needs that no earlier window computed.
        const int32_t tx1 = (t.i_00 - 1) / kTile, tx2 = (t.i_00 + t.ni_00 - 2) / kTile;
        const int32_t ty1 = (t.j_00 - 1) / kTile, ty2 = (t.j_00 + t.nj_00 - 2) / kTile;
        std::vector<int32_t> missing;
        for (int32_t b = ty1; b <= ty2; ++b)
            for (int32_t a = tx1; a <= tx2; ++a)
                if (!c.tiles[std::size_t(b) * std::size_t(c.nx) + std::size_t(a)]) missing.push_back(b * c.nx + a);
        if (!missing.empty()) {
            // Computed aside and kept only once all are done.
            std::vector<std::unique_ptr<float[]>> fresh(missing.size());
            for (auto& f : fresh) {
                f.reset(new (std::nothrow) float[kTile * kTile]);
                if (!f) memory_failure("Allocate ZP failed");
            }
            if (to_window) prg_bar(-2);
            used = parallel_slices(nth, int64_t(missing.size()), prog, [&](int64_t m) {
                const int32_t k = missing[std::size_t(m)];
                const int32_t a = k % c.nx, b = k / c.nx;
                float* tile = fresh[std::size_t(m)].get();
                double xk[kTile];
                for (int32_t u = 0; u < kTile; ++u)
                    xk[u] = utm_inverse_x(proj, double((float(a * kTile + u + 1) - 0.5f) * t.rew));
                for (int32_t v = 0; v < kTile; ++v) {
                    const UtmInverseRow row = utm_inverse_row(proj, double((float(b * kTile + v + 1) - 0.5f) * t.rns));
                    for (int32_t u = 0; u < kTile; ++u) tile[v * kTile + u] = rs.at(row, xk[u]);
                }
            });
            if (!to_window && console_shows_trace()) std::printf("\n");
            for (std::size_t m = 0; m < missing.size(); ++m) c.tiles[std::size_t(missing[m])] = std::move(fresh[m]);
        } else {
            console_free("Grid kept in memory, 90 m cells too");
        }
        const bool same_window = c.window && c.i_00 == t.i_00 && c.j_00 == t.j_00 && c.ni_00 == t.ni_00 &&
                                 c.nj_00 == t.nj_00;
        float* z = same_window ? nullptr : allocate();
        if (same_window) zp_made = c.window;
        for (std::size_t jj = 0; jj < nj && !same_window; ++jj) {
            const int32_t jt = t.j_00 - 1 + int32_t(jj);  // terrain row from 0
            const float* trow = nullptr;
            for (std::size_t ii = 0; ii < ni;) {
                const int32_t it = t.i_00 - 1 + int32_t(ii);
                const int32_t a = it / kTile, u = it % kTile;
                const std::size_t run = std::min<std::size_t>(std::size_t(kTile - u), ni - ii);
                trow = c.tiles[std::size_t(jt / kTile) * std::size_t(c.nx) + std::size_t(a)].get() +
                       std::size_t(jt % kTile) * kTile + std::size_t(u);
                std::memcpy(z + jj * ni + ii, trow, run * sizeof(float));
                ii += run;
            }
        }
        if (!same_window) {
            c.window = zp_made;
            c.i_00 = t.i_00;
            c.j_00 = t.j_00;
            c.ni_00 = t.ni_00;
            c.nj_00 = t.nj_00;
        }
    } else {
        float* z = allocate();
        if (to_window) prg_bar(-2);
        std::vector<double> xk(ni);
        for (std::size_t i = 0; i < ni; ++i) xk[i] = utm_inverse_x(proj, double(t.xmin_r + (float(i + 1) - 0.5f) * t.rew));
        used = parallel_slices(nth, int64_t(nj), prog, [&](int64_t j) {
            const UtmInverseRow row = utm_inverse_row(proj, double(t.ymin_r + (float(j + 1) - 0.5f) * t.rns));
            float* out = z + std::size_t(j) * ni;
            for (std::size_t i = 0; i < ni; ++i) out[i] = rs.at(row, xk[i]);
        });
        if (!to_window && console_shows_trace()) std::printf("\n");
    }
    const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
    const double ncell = double(t.ni_00) * double(t.nj_00);
    // Seconds, seconds per cell, cells, threads and the CPU seconds of all threads.
    console_free("DEM->UTM " + num(dt) + " " + num(ncell > 0 ? dt / ncell : 0.0) + " " + num(ncell) + " " +
                 std::to_string(nth) + " " + num(process_cpu_time() - cpu0));
    return used;
}

// Writes zp of the window of t as the .trn new_trnfile (90 m cells, origin of the terrain's frame
// `frame`, negative elevations as 0). True when written.
bool write_new_trn(const trn001_t& t, const FArray<float, 2>& zp, const UtmFrame& frame) {
    const std::string name(trim_trailing_blanks(rguard01.new_trnfile));
    int err = 0;
    std::string why;
    std::FILE* f = name.empty() ? nullptr : fopen_output(name, StreamStart::fresh, WriteAs{FileUse::terrain, {}}, err, why);
    if (!f) {
        if (!why.empty()) console_free(name + ": " + why);
        error_open(name);
        return false;
    }
    const float xo = float(frame.projection.orig_e), yo = float(frame.projection.orig_n);
    const char zla = frame.zlat;
    const int8_t zlo = int8_t(frame.nzon);
    unsigned char hdr[36] = {};
    const int32_t ni = t.ni_00, nj = t.nj_00;
    const float orien = 90.0f, rew = t.rew, rns = t.rns;
    std::memcpy(hdr + 0, &ni, 4);
    std::memcpy(hdr + 4, &nj, 4);
    std::memcpy(hdr + 8, &orien, 4);
    std::memcpy(hdr + 12, &rew, 4);
    std::memcpy(hdr + 16, &rns, 4);
    std::memcpy(hdr + 20, &xo, 4);
    std::memcpy(hdr + 24, &yo, 4);
    hdr[28] = static_cast<unsigned char>(zlo);
    hdr[32] = static_cast<unsigned char>(zla);
    bool ok = std::fwrite(hdr, 1, sizeof hdr, f) == sizeof hdr;
    console_free("Write " + name + " " + num(xo) + " " + num(yo) + " " + std::to_string(ni) + " " + std::to_string(nj));
    std::vector<int16_t> rec(std::size_t(std::max(nj, 0)));
    for (int32_t i = 1; ok && i <= ni; ++i) {
        for (int32_t j = 1; j <= nj; ++j)
            rec[std::size_t(j - 1)] = int16_t(std::clamp<int32_t>(nint(zp(i, j)), 0, 32767));
        ok = std::fwrite(rec.data(), 2, rec.size(), f) == rec.size();
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        error_message_rgd(1, (cmndta001.qfr ? "Erreur d'écriture : " : "Write error: ") + slash_safe(name));
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(name), ec);
    }
    return ok;
}

// Removes the downloaded grid once its .trn is written: only the file the download produced
// (trnf_00), and only once.
void delete_converted_download(const std::string& name) {
    std::error_code ec;
    const bool gone = std::filesystem::remove(std::filesystem::path(name), ec);
    console_free("DELETE " + name + " " + std::to_string(ec.value()));
    rguard02.qdelasc = false;
    if (!gone)
        error_message_rgd(1, slash_safe(name) + (cmndta001.qfr ? "/Suppression impossible" : "/Error deleting"));
}

// The landscape of a load: the terrain file, the terrain and window of t, the rectangles of r, the
// elevations zp (shared, not copied) and the frame p.
Landscape landscape_of(const std::string& trnfile, const trn001_t& t, const trn002_t& r,
                       std::shared_ptr<const FArray<float, 2>> zp, const Projection& p) {
    Landscape land;
    land.projection = p;
    land.trnfile = trnfile;
    land.x_scn_mx = t.x_scn_mx;
    land.y_scn_mx = t.y_scn_mx;
    land.box = FlightBox{t.xmin, t.xmax, t.ymin, t.ymax, t.zmin, t.zmax, t.zmoy};
    WorkingWindow& w = land.window;
    w.xmin_r = t.xmin_r;
    w.xmax_r = t.xmax_r;
    w.ymin_r = t.ymin_r;
    w.ymax_r = t.ymax_r;
    w.dx_rect = r.dx_rect;
    w.dy_rect = r.dy_rect;
    w.nx_rect = r.nx_rect;
    w.ny_rect = r.ny_rect;
    w.qrect = r.qrect;
    land.frame = GridFrame{t.i_00, t.j_00, t.ni_00, t.nj_00, t.rew, t.rns, t.dxy};
    land.zp = std::move(zp);
    return land;
}

}  // namespace

void window_records_take(const WindowRecords& v) {
    trn001 = v.terrain;
    trn002 = v.rects;
    if (v.airspace_window_set) {
        as0002.as_xmin = v.airspace_window.as_xmin;
        as0002.as_xmax = v.airspace_window.as_xmax;
        as0002.as_ymin = v.airspace_window.as_ymin;
        as0002.as_ymax = v.airspace_window.as_ymax;
    }
    altitude.zp = SharedGrid(v.grid);
    altitude.zp_mx5.deallocate();
    loca00.fcalc = v.fcalc;
}

// The grids a run keeps from one load to the next.
struct TerrainCache::Kept {
    GridCache grid;   // the last .DEM or .asc grid read
    TileCache tiles;  // its 90 m cells computed so far
    TrnCache trn;     // the last .trn grid read
    std::future<TerrainGridAhead> ahead;  // a grid being read ahead, to be kept
    std::atomic<bool> polar_table_missing_told{false};  // the missing polar table was told in this run
    // Held by a load while it looks at or changes the grids above (its header, then its grid and
    // tiles), so that loads on several threads may share the run's cache; let go between the two, while
    // the load computes its window (which may ask a question) and after, while it gathers its fields.
    std::mutex held;
};

// The cache held by this load while it lives (nothing held without a cache).
static std::unique_lock<std::mutex> hold_cache(TerrainCache::Kept* kept) {
    return kept ? std::unique_lock<std::mutex>(kept->held) : std::unique_lock<std::mutex>();
}

struct TerrainGridAhead::Grid {
    GridCache read;
};

TerrainGridAhead::TerrainGridAhead() = default;
TerrainGridAhead::~TerrainGridAhead() = default;
TerrainGridAhead::TerrainGridAhead(TerrainGridAhead&&) noexcept = default;
TerrainGridAhead& TerrainGridAhead::operator=(TerrainGridAhead&&) noexcept = default;

TerrainGridAhead read_terrain_grid_ahead(const std::string& trnfile) {
    TerrainGridAhead out;
    const bool dem = has_dem_ext(trnfile);
    if (!dem && !has_asc_ext(trnfile)) return out;
    // As the load reads it: the file's stamp first, then its header and values.
    const FileStamp stamp = stamp_of(trnfile);
    if (!keepable(stamp)) return out;
    dem_header_t dh;
    asc_header_t ah;
    RawGrid g;
    if (dem) {
        if (read_dem_header(trnfile, dh) != 0) return out;
        g.ncol = dh.lng;
        g.nrow = dh.larg;
        g.at_nodes = dh.at_nodes;
    } else {
        if (read_asc_header(trnfile, ah, false) != 0) return out;
        g.ncol = ah.lng;
        g.nrow = ah.larg;
    }
    const int32_t st = dem ? read_dem_grid(trnfile, dh, g.v) : read_asc_grid(trnfile, ah, g.v);
    if (st == trn_no_memory) throw std::bad_alloc();
    if (st != 0) return out;
    auto grid = std::make_unique<TerrainGridAhead::Grid>();
    if (!keep_grid(grid->read, stamp, dem, dh, ah, g)) return out;
    grid->read.ahead = true;
    out.grid = std::move(grid);
    return out;
}

// Keeps the grid read ahead for `kept`, once it is read (a read that failed, the memory running out
// among other causes, keeps nothing: the load reads the file itself).
static void take_grid_ahead(TerrainCache::Kept& kept) {
    if (!kept.ahead.valid()) return;
    TerrainGridAhead read;
    try {
        read = kept.ahead.get();
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): nothing read ahead: the load reads the file
    }
    if (!read.grid) return;
    kept.tiles = TileCache{};
    kept.grid = std::move(read.grid->read);
}

void TerrainCache::take_later(std::future<TerrainGridAhead> grid) {
    const std::lock_guard<std::mutex> hold(kept_->held);
    kept_->ahead = std::move(grid);
}

TerrainCache::TerrainCache() : kept_(std::make_unique<Kept>()) {}
TerrainCache::~TerrainCache() = default;
TerrainCache::TerrainCache(TerrainCache&&) noexcept = default;
TerrainCache& TerrainCache::operator=(TerrainCache&&) noexcept = default;

int32_t geogra() { return geogra_flight(LoadedFlight{}).result; }

Landscape landscape_in_force() {
    return landscape_of(trn00c.trnfile, trn001, trn002, altitude.zp.share(), projection_in_force());
}

int32_t geogra(GlideParams& glide, const LoadedFlight& flight, const TerrainNeighbours& with) {
    TerrainLoad load = geogra_flight(flight, with);
    glide = load.glide;
    return load.result;
}

namespace {

// The kind of a terrain file, by its extension, and its header.
enum class TerrainKind { trn, dem, asc };
struct TerrainHeader {
    TerrainKind kind = TerrainKind::trn;
    trn_header_t th;
    dem_header_t dh;
    asc_header_t ah;
    FileStamp stamp;  // the file as it was when its header was read
};

// The header of the terrain file: that of the grid kept from an earlier flight when the file is the
// same, else read. None when the file cannot serve (told).
std::optional<TerrainHeader> terrain_header(const std::string& trnfile, TerrainCache::Kept* kept) {
    TerrainHeader h;
    std::string why;
    int32_t st = 0;
    if (kept) take_grid_ahead(*kept);
    h.stamp = stamp_of(trnfile);
    const bool kept_trn = kept && kept->trn.valid && h.stamp.ok && kept->trn.stamp == h.stamp;
    const bool kept_grid = kept && kept->grid.valid && h.stamp.ok && kept->grid.stamp == h.stamp;
    if (has_trn_ext(trnfile)) {
        h.kind = TerrainKind::trn;
        if (kept_trn) h.th = kept->trn.h;
        else st = read_trn_header(trnfile, h.th, &why);
    } else if (has_dem_ext(trnfile)) {
        h.kind = TerrainKind::dem;
        if (kept_grid && kept->grid.dem) h.dh = kept->grid.dh;
        else st = read_dem_header(trnfile, h.dh, &why);
    } else if (has_asc_ext(trnfile)) {
        h.kind = TerrainKind::asc;
        if (kept_grid && !kept->grid.dem) h.ah = kept->grid.ah;
        else st = read_asc_header(trnfile, h.ah, false, &why);
    } else {
        error_unusable(trnfile, cmndta001.qfr ? "type de fichier inconnu" : "unknown file type");
        return std::nullopt;
    }
    if (st == trn_bad_header || st == asc_missing_keys || st == trn_read_end) {
        if (st == asc_missing_keys) why = "ncols, nrows, xllcorner, yllcorner, cellsize";
        if (st == trn_read_end) why = cmndta001.qfr ? "en-tête incomplet" : "header incomplete";
        error_unusable(trnfile, why);
        return std::nullopt;
    }
    if (st != 0) {
        error_open(trnfile);
        return std::nullopt;
    }
    return h;
}

// The terrain's sizes and cells in t from its header and the frame's width and height (rxm, rym).
// False when a latitude/longitude grid would be resampled onto too many cells (told).
bool size_terrain(const TerrainHeader& h, const std::string& trnfile, float rxm, float rym, trn001_t& t) {
    if (h.kind == TerrainKind::trn) {
        const trn_header_t& th = h.th;
        t.ni_trn = t.ni_scn = th.lng;
        t.nj_trn = t.nj_scn = th.larg;
        t.rew = std::fabs(th.rew);
        t.rns = std::fabs(th.rns);
        console_free("read trn " + num(th.orig_e) + " " + num(th.orig_n) + " " + num(th.orien) + " " +
                     std::to_string(th.lng) + " " + std::to_string(th.larg) + " " + std::to_string(th.zone) + " " +
                     th.zlat);
    } else {
        double lonmin, latmin, dl;
        int32_t ncol, nrow;
        if (h.kind == TerrainKind::dem) {
            lonmin = h.dh.lonmin;
            latmin = h.dh.latmin;
            dl = h.dh.dlatlon;
            ncol = h.dh.lng;
            nrow = h.dh.larg;
            t.lonmax = float(h.dh.lonmax);
            t.latmax = float(h.dh.latmax);
        } else {
            lonmin = h.ah.lonmin;
            latmin = h.ah.latmin;
            dl = h.ah.dlatlon;
            ncol = h.ah.lng;
            nrow = h.ah.larg;
            t.lonmax = float(lonmin + dl * ncol);
            t.latmax = float(latmin + dl * nrow);
        }
        t.lonmin = float(lonmin);
        t.latmin = float(latmin);
        t.dlatlon = float(dl);
        t.rew = t.rns = 90.0f;
        t.ni_trn = ncol;
        t.nj_trn = nrow;
        t.ni_scn = nint(rxm / 90.0f);
        t.nj_scn = nint(rym / 90.0f);
        console_free((h.kind == TerrainKind::dem ? "DEM " : "ASC ") + num(rxm) + " " + std::to_string(t.ni_scn) +
                     " " + num(rym) + " " + std::to_string(t.nj_scn));
        if (int64_t(t.ni_scn) * int64_t(t.nj_scn) > max_resampled_cells) {
            error_unusable(trnfile, std::to_string(t.ni_scn) + " x " + std::to_string(t.nj_scn) + " cells of 90 m");
            return false;
        }
    }
    t.dxy = std::min(t.rew, t.rns);
    t.x_scn_mx = rxm;
    t.y_scn_mx = rym;
    return true;
}

// A landing-field check (-chk) works on the whole terrain: its window and rectangles.
void whole_terrain_window(trn001_t& t, trn002_t& rects) {
    t.xmin_r = t.ymin_r = 0.0f;
    t.xmax_r = t.x_scn_mx;
    t.ymax_r = t.y_scn_mx;
    rects.qrect.fill(true);
    const float w = t.x_scn_mx, h = t.y_scn_mx;
    const float ddm = std::max(w, h) / 30.0f;
    rects.nx_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(w / ddm), 2, 30) : 2;
    rects.ny_rect = ddm > 0.0f ? std::clamp<int32_t>(nint(h / ddm), 2, 30) : 2;
    rects.dx_rect = w / float(rects.nx_rect);
    rects.dy_rect = h / float(rects.ny_rect);
    // The whole terrain, in its own cells (90 m cells for a resampled grid).
    t.i_00 = t.j_00 = 1;
    t.ni_00 = t.ni_scn;
    t.nj_00 = t.nj_scn;
}

// The working window of the flight and its rectangles: taken from the window computed ahead when it
// serves, else computed (map_overlap). Its result (map_overlap's: 1 set; 0 or -1 the load ends with it,
// `out` then saying why the flight is left without a terrain).
int32_t flight_window(const LoadedFlight& flight, const OverlapWindow* ahead, const std::string& trnfile, trn001_t& t,
                      trn002_t& rects, TerrainLoad& out) {
    console_free("CALL map_overlap");
    const bool plain = !(rguard02.qgentrn || rguard02.qgenmap);  // a window around the flight's fixes
    const float fcalc = out.glide.fcalc;
    as0002_t& airspace_window = out.records.airspace_window;
    if (plain) out.overlap_from = overlap_inputs(t, fcalc);
    out.overlap_ahead_taken =
        plain && ahead && ahead->on_terrain && overlap_window_serves(*ahead, flight, *out.overlap_from);
    if (out.overlap_ahead_taken) take_overlap_window(*ahead, t, rects, airspace_window);
    const OverlapResult r = out.overlap_ahead_taken ? OverlapResult{1, false, false}
                                                    : map_overlap_result(flight, t, rects, airspace_window, fcalc);
    // A window around the fixes is set, with its airspace window, when the flight stays on the terrain.
    out.records.airspace_window_set = plain && r.result == 1;
    if (r.result <= 0) {
        // Declined, the download leaves the flight without a terrain that covers it.
        if (r.download_declined)
            out.why = cmndta001.qfr ? "le vol sort du terrain " + trnfile + " et le téléchargement a été refusé"
                                    : "the flight leaves the terrain " + trnfile + " and the download was declined";
        out.question_unanswered = r.question_unanswered;
    }
    return r.result;
}

// The window's elevations of a .trn into zp (allocated here). False when the file cannot be read
// (told); the memory running out throws.
bool load_trn_grid(const std::string& trnfile, const TerrainHeader& h, bool flight_load, TerrainCache::Kept* kept,
                   const trn001_t& t, FArray<float, 2>& zp) {
    console_free("ni_scn,ni_00,i_00,nj_scn,nj_00,j_00 " + std::to_string(t.ni_scn) + " " + std::to_string(t.ni_00) +
                 " " + std::to_string(t.i_00) + " " + std::to_string(t.nj_scn) + " " + std::to_string(t.nj_00) + " " +
                 std::to_string(t.j_00));
    if (!zp.allocate_for_overwrite({1, t.ni_00}, {1, t.nj_00})) memory_failure("Allocate ZP failed");
    std::string why;
    const int32_t st = load_trn_window(trnfile, h.th, h.stamp, flight_load, kept ? &kept->trn : nullptr, t, zp, why);
    if (st == trn_no_memory) memory_failure("Allocate Jalt failed");
    if (st != 0) {
        zp.deallocate();
        error_unusable(trnfile, (cmndta001.qfr ? "lecture interrompue, " : "read stopped at ") + why);
        return false;
    }
    return true;
}

// The window's elevations of a .DEM or .asc, resampled onto 90 m cells in the frame `proj`: from the
// grid kept in `kept` when it is this file's, else read (and kept there when the file allows it). The
// threads of its passes; none when the file cannot be read (told); the memory running out throws.
std::optional<PassThreads> load_latlon_grid(const std::string& trnfile, const TerrainHeader& h, bool flight_load,
                                            TerrainCache::Kept* kept, const trn001_t& t, const Projection& proj,
                                            std::shared_ptr<FArray<float, 2>>& zp) {
    const bool dem = h.kind == TerrainKind::dem;
    const bool at_nodes = dem && h.dh.at_nodes;
    const RawGrid* grid = kept ? cached_grid(kept->grid, h.stamp, dem, t.ni_trn, t.nj_trn, at_nodes) : nullptr;
    RawGrid g;  // the grid read now, when it cannot be kept
    if (grid) {
        // A grid read ahead for this load is the load's own reading.
        if (!kept->grid.ahead) console_free("Grid kept in memory: " + trnfile);
        kept->grid.ahead = false;
    } else {
        if (kept) {  // the memory of the old grids goes back before the new one is read
            kept->grid = GridCache{};
            kept->tiles = TileCache{};
        }
        g.ncol = t.ni_trn;
        g.nrow = t.nj_trn;
        g.at_nodes = at_nodes;
        std::string why;
        const int32_t st = dem ? read_dem_grid(trnfile, h.dh, g.v, &why) : read_asc_grid(trnfile, h.ah, g.v, &why);
        if (st == trn_no_memory) memory_failure("Allocate JALT_2 failed");
        if (st != 0) {
            std::string what;
            if (st == trn_bad_value)
                what = (cmndta001.qfr ? "valeur qui n'est pas un entier de -32768 à 32767, "
                                      : "value not a whole number from -32768 to 32767, ") +
                       why;
            else
                what = (cmndta001.qfr ? "fichier trop court, " : "file too short, ") + why;
            error_unusable(trnfile, what);
            return std::nullopt;
        }
        grid = kept && keep_grid(kept->grid, h.stamp, dem, h.dh, h.ah, g) ? &kept->grid.grid : &g;
    }
    // A flight's window goes through the terrain's tiles, kept for the next flight on this grid.
    TileCache* tiles = flight_load && kept && kept->grid.valid ? &kept->tiles : nullptr;
    return resample(*grid, h.stamp, dem, tiles, t, proj, zp);
}

// The glide parameters of a load: a flight's working glide ratio and what of the polar table it could
// not take; a terrain run's (-chk, -trn, a map image) checks no flight: no glider, no polar table.
WorkingGlide load_glide(bool flight_load, const LoadedFlight& flight, const std::optional<SettingsWind>& wind,
                        const TerrainNeighbours& with, std::atomic<bool>& missing_told) {
    if (flight_load) return set_working_glide_ratio(flight.plan.g1.glider, wind, with, missing_told);
    return WorkingGlide{glide_params_with(loca00.fcalc_igc, wind), {}, std::nullopt};
}

// The first and last fixes of the flight in the console, with the terrain's name (debug).
void trace_flight_ends(const std::string& trnfile, const LoadedFlight& flight) {
    console_free("Terrain " + trnfile);
    const auto& pp = flight.ppsec;
    const bool rows = pp.allocated() && pp.lbound(1) <= 0 && pp.ubound(1) >= 3;
    const int32_t n = rows ? std::min(flight.ntot, pp.ubound(2)) : 0;
    for (int32_t k : {1, 2, n - 1, n}) {
        if (k < 1 || k > n) continue;
        console_free(std::to_string(k) + " " + num(pp(0, k)) + " " + num(pp(1, k)) + " " + num(pp(2, k)) + " " +
                     num(pp(3, k)));
    }
}

}  // namespace

// The terrain load of the file `named`, keeping its grids in `kept` for the next load (nothing kept
// without it): its glide parameters, header, sizes, window and grid in turn, then the landing fields of
// its window. It writes no record: what it made comes back as values.
static TerrainLoad load_terrain(const LoadedFlight& flight, std::string_view named, TerrainCache::Kept* kept,
                                const TerrainNeighbours& with, const OverlapWindow* ahead = nullptr,
                                const std::optional<SettingsWind>& wind = std::nullopt) {
    TerrainLoad out;
    // The load works on its own terrain, window, rectangles and grid, from blank (the rectangles keep
    // the "Show_unreachable" setting, the airspace window the proximity settings); the landscape and
    // the window in the records' form are made of them.
    trn001_t& t = out.records.terrain;
    trn002_t& rects = out.records.rects;
    rects.qshow_unreach = trn002.qshow_unreach;
    out.records.airspace_window = as0002;
    std::shared_ptr<FArray<float, 2>>& zp = out.records.grid;
    const std::string trnfile(trim_trailing_blanks(named));
    bool landscape_taken = false;
    // The landscape as loaded, taken once the grid and the window are complete.
    Projection frame;  // the frame of the terrain, set up from its header
    const auto take_landscape = [&]() -> const Landscape& {
        out.landscape = landscape_of(trnfile, t, rects, zp, frame);
        landscape_taken = true;
        return out.landscape;
    };
    const auto ended = [&out, &landscape_taken, &take_landscape](int32_t result) {
        out.result = result;
        if (result == 1 && !landscape_taken) take_landscape();
        return std::move(out);
    };
    const float t0 = elapsed_time();
    const bool flight_load = !rguard00.qcheck_cup && (rguard00.qgot_srtm || !(rguard02.qgentrn || rguard02.qgenmap));
    if (verdbg00.qdbg_l_0 && flight_load) trace_flight_ends(trnfile, flight);
    std::atomic<bool> told_in_this_load{false};  // a load given no cache tells a missing polar table itself
    WorkingGlide working =
        load_glide(flight_load, flight, wind, with, kept ? kept->polar_table_missing_told : told_in_this_load);
    out.glide = working.glide;
    out.polar = working.polar;
    out.records.fcalc = working.glide.fcalc;
    out.polar_shortfalls = std::move(working.shortfalls);
    const GlideParams& glide = out.glide;

    const std::optional<UtmFrame> utm = terrain_frame(trnfile);
    out.utm = utm;
    const float rxm = utm ? float(utm->xmax) : 0.0f, rym = utm ? float(utm->ymax) : 0.0f;
    if (utm) frame = utm->projection;
    console_free(num(rxm) + " " + num(rym));
    std::optional<TerrainHeader> header;
    {
        const std::unique_lock<std::mutex> hold = hold_cache(kept);
        header = terrain_header(trnfile, kept);
    }
    if (!header) return ended(0);
    const TerrainKind kind = header->kind;
    if (!utm) {
        error_unusable(trnfile, cmndta001.qfr ? "projection impossible" : "no projection for its box");
        return ended(0);
    }
    if (!size_terrain(*header, trnfile, rxm, rym, t)) return ended(0);

    if (rguard00.qcheck_cup) {
        whole_terrain_window(t, rects);
    } else {
        const int32_t window = flight_window(flight, ahead, trnfile, t, rects, out);
        if (window <= 0) return ended(window);
    }
    console_free("ni_trn,nj_trn " + std::to_string(t.ni_trn) + " " + std::to_string(t.nj_trn));
    console_free("ni_00,nj_00 " + std::to_string(t.ni_00) + " " + std::to_string(t.nj_00));
    console_free("QDEM,QASC " + std::string(kind != TerrainKind::trn ? "T" : "F") + " " + (kind == TerrainKind::asc ? "T" : "F"));

    if (kind == TerrainKind::trn) {
        bool read = false;
        {
            const std::unique_lock<std::mutex> hold = hold_cache(kept);
            read = load_trn_grid(trnfile, *header, flight_load, kept, t, *zp);
        }
        if (!read) return ended(0);
        out.fields = call_get_lz(with, take_landscape(), glide);
        if (rguard00.qcheck_cup) return ended(1);
    } else {
        std::optional<PassThreads> threads;
        {
            const std::unique_lock<std::mutex> hold = hold_cache(kept);
            threads = load_latlon_grid(trnfile, *header, flight_load, kept, t, frame, zp);
        }
        if (!threads) return ended(0);
        out.pass_threads = std::move(*threads);
    }

    bool trn_written = false;
    if (rguard02.qgentrn && kind != TerrainKind::trn) {
        trn_written = write_new_trn(t, *zp, *utm);
        if (trn_written) get_trn_list();
    }
    if (kind != TerrainKind::trn && (rguard00.qgot_srtm || !(rguard02.qgentrn || rguard02.qgenmap)))
        out.fields = call_get_lz(with, take_landscape(), glide);

    std::string hms;
    to_hms(elapsed_time() - t0, hms, 12);
    console_free("GEOGRA " + hms);

    if (kind == TerrainKind::asc && rguard02.qdelasc && trn_written && rguard00.qgot_srtm &&
        trnfile == trim_trailing_blanks(rguard01.trnf_00))
        delete_converted_download(trnfile);
    return ended(1);
}

TerrainLoad geogra_flight(const LoadedFlight& flight, const TerrainNeighbours& with) {
    // The window's old grid goes back before the new one is made.
    altitude.zp.deallocate();
    altitude.zp_mx5.deallocate();
    TerrainLoad load = load_terrain(flight, trn00c.trnfile, nullptr, with);
    window_records_take(load.records);
    rguard00.qasc = has_asc_ext(trim_trailing_blanks(trn00c.trnfile));
    if (load.utm) utm_set(*load.utm);
    else utm_forget();
    return load;
}

TerrainLoad geogra_flight(const LoadedFlight& flight, const std::string& trnfile, TerrainCache& kept,
                          const TerrainNeighbours& with, const OverlapWindow* ahead,
                          const std::optional<SettingsWind>& wind) {
    return load_terrain(flight, trnfile, kept.kept(), with, ahead, wind);
}
