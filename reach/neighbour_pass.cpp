// The neighbour passes of the reach grid: the stencil of a lattice step, one cell's relaxation from
// its neighbours, the four sweeps of a pass (in the serial order, on the calling thread) and the
// self-check that settles what a pass reached.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "foundation/messages.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "foundation/timers.hpp"
#include "reach/reach_parts.hpp"
#include "reach/reachable.hpp"
#include "reach/topogr.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/flight_records.hpp"
#include "shared/reach_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

using namespace reach_parts;

namespace {

std::string fault_report_name();

// One glide from a neighbour to a cell, 90 m steps, over the terrain `ground` reads; true with the
// arrival altitude.
bool neighbour_glide(const HeightReader& ground, float sg, float x, float y, float z, float dd, float dx, float dy,
                     float loss, float& zarr, int64_t& queries) {
    float zg = ground.height(x, y);
    ++queries;
    float rem = dd, step = dxy_c;
    for (;;) {
        if (z <= zg + sg || zg <= -100.0f) return false;
        if (std::fabs(rem) < 0.9f) {
            zarr = z;
            return true;
        }
        if (rem < step) step = rem;
        rem -= step;
        x += step * dx;
        y += step * dy;
        z -= step * loss;
        zg = ground.height(x, y);
        ++queries;
    }
}

// Offsets of the stencil, ring by ring.
struct RingOrder {
    int8_t p[80], q[80];
    RingOrder() {
        int n = 0;
        for (int r = 1; r <= 4; ++r) {
            for (int a = -r; a <= r; ++a) p[n] = int8_t(a), q[n++] = int8_t(-r);
            for (int b = -r + 1; b <= r; ++b) p[n] = int8_t(r), q[n++] = int8_t(b);
            for (int a = r - 1; a >= -r; --a) p[n] = int8_t(a), q[n++] = int8_t(r);
            for (int b = r - 1; b >= -r + 1; --b) p[n] = int8_t(-r), q[n++] = int8_t(b);
        }
    }
};
const RingOrder ring_order;  // built before main

// The stencil as read from a packed lattice of `stride` cells a row (one value per lattice cell): per
// offset in ring order, where its neighbour lies from the cell there; and the loss of the glide from
// each place of the 9 x 9 block around the cell, a row of it padded to 12 (+infinity where no
// neighbour is: the cell itself and the padding), with the ring order of each place.
struct PackedStencil {
    static constexpr int row = 12;
    std::ptrdiff_t stride = 0;
    std::ptrdiff_t at[80];
    float dz[9][row];
    uint8_t ring[9 * row];
};

PackedStencil packed_stencil(const ReachStencil& st, std::ptrdiff_t stride) {
    PackedStencil ps{};
    ps.stride = stride;
    for (int q = 0; q < 9; ++q)
        for (int p = 0; p < PackedStencil::row; ++p) ps.dz[q][p] = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 80; ++k) {
        const int p = ring_order.p[k], q = ring_order.q[k];
        ps.at[k] = std::ptrdiff_t(p) + std::ptrdiff_t(q) * stride;
        ps.dz[q + 4][p + 4] = st.dz9[p + 4][q + 4];
        ps.ring[(q + 4) * PackedStencil::row + p + 4] = uint8_t(k);
    }
    return ps;
}

// What one cell's relaxation found: its new altitude and the ring offset of the neighbour it glides
// from (best -1: nothing higher than the cell had, which keeps its altitude).
struct Relaxation {
    float z = 0.0f;
    int32_t best = -1;
    int64_t queries = 0;  // terrain height queries of its glides
};

// Relaxes the cell at window index c (altitude zstart, terrain zcell) from the neighbours of its
// stencil. zkey and recent point at the cell's place in a packed lattice laid out as `ps` reads it:
// zkey the altitude of each neighbour that may give one (reached, inside the candidate range),
// -infinity for the others (each row of the block reads 3 values past the stencil's last column: the
// lattice has room for them); recent the last sweep that gave it a new arrival (0 none). A neighbour
// is tried when recent + 1 >= sweep (every one for a sweep of 0 or 1: see SweepMarks). dcell gives
// each offset's window index from c, for the neighbour's x and y in pp.
// The neighbours are tried in ring order with the running best, a glide flown only where its loss
// bound beats that best and clears the cell's terrain by sfty_g, a later one winning only when it
// arrives strictly higher. The bound is first tested over the whole block against the cell's own
// altitude (the running best can only be higher), in plain loops the compiler turns into vector
// instructions, and only the places that pass are walked, in ring order: the same glides, in the same
// order, as a walk of every offset.
Relaxation relax_cell(const GlideParams& glide, const HeightReader& ground, const ReachStencil& st,
                      const PackedStencil& ps, const float* zkey,
                      const uint8_t* recent, int sweep, float zcell, float zstart, const float* pp, std::size_t c,
                      const std::ptrdiff_t* dcell) {
    constexpr int w = PackedStencil::row;
    const float sg = glide.sfty_g;
    int32_t pass[9 * w];
    for (int q = 0; q < 9; ++q) {
        const float* const zrow = zkey + (q - 4) * ps.stride - 4;
        for (int p = 0; p < w; ++p) {
            const float zt = zrow[p] - ps.dz[q][p];
            pass[q * w + p] = int32_t(zt > zstart) & int32_t((zt - zcell) > sg);
        }
    }
    // The ring offsets that pass, and whose neighbour changed recently enough, as bits in ring order
    // (rows with none passed over).
    uint64_t bits[2] = {0, 0};
    for (int q = 0; q < 9; ++q) {
        int32_t any = 0;
        for (int p = 0; p < w; ++p) any |= pass[q * w + p];
        if (any == 0) continue;
        const uint8_t* const rrow = recent + (q - 4) * ps.stride - 4;
        for (int p = 0; p < 9; ++p) {
            const int k = ps.ring[q * w + p];
            const uint64_t b = uint64_t(pass[q * w + p] & int32_t(int(rrow[p]) + 1 >= sweep));
            bits[k >> 6] |= b << (k & 63);
        }
    }
    Relaxation out;
    out.z = zstart;
    for (int half = 0; half < 2; ++half) {
        for (uint64_t b = bits[half]; b != 0; b &= b - 1) {
            const int k = 64 * half + std::countr_zero(b);
            const float zn = zkey[ps.at[k]];
            const int p = ring_order.p[k] + 4, q = ring_order.q[k] + 4;
            if (!(zn - st.dz9[p][q] > out.z)) continue;
            const std::size_t cn = std::size_t(std::ptrdiff_t(c) + dcell[k]);
            float zarr = 0.0f;
            if (!neighbour_glide(ground, sg, frame_flip_x(pp[3 * cn]), pp[3 * cn + 1], zn, st.dd9[p][q], st.dx9[p][q],
                                 st.dy9[p][q], glide.fcalc_inv * st.ff9[p][q], zarr, out.queries))
                continue;
            if (zarr > out.z) {
                out.z = zarr;
                out.best = k;
            }
        }
    }
    return out;
}


using OpenCell = NeighbourBuffers::OpenCell;
using Run = NeighbourBuffers::Run;

// The lattice of a neighbour pass's range: its first column and row, its columns and rows, its step.
struct PassLattice {
    int32_t imin = 1, jmin = 1, ncols = 0, nrows = 0, ngri = 1;
};

// Lists each lattice row's open cells (state 0 or 10) and the runs of packed columns their stencils
// meet, on every thread: it reads the cells the direct-glide pass wrote on every thread, which one
// thread alone reads from the other cores' caches (at a step of 8 cells, 130-200 us on 8 threads,
// 150-430 on the caller alone). (With the workers spinning for the packing that follows, the sweeps
// took a third longer on eight threads of a busy machine: they sleep.) Returns the cells listed.
int64_t list_open_cells(NeighbourBuffers& nb, const PassLattice& lat, int32_t n1, const ReachCells& ppp_rch,
                        const ReachStates& n_rch, int32_t nth, ReachCallStats& stats) {
    constexpr int32_t pad = PackedStencil::row - 9;  // columns a stencil's block reads past its last
    const std::size_t rows = std::size_t(std::max(lat.nrows, 0));
    if (nb.active.size() < rows) nb.active.resize(rows);
    if (nb.runs.size() < rows) nb.runs.resize(rows);
    const float* pp = ppp_rch.data();
    const int32_t* ns = n_rch.data();
    const int32_t irch_1 = rch001.irch_1, jrch_1 = rch001.jrch_1;
    std::vector<int64_t> listed(std::size_t(std::max(nth, 1)) * 8, 0);
    const PassRun run = parallel_for(nth, lat.nrows, 8, AfterPass::sleep, [&](int64_t r, int32_t w) {
        std::vector<OpenCell>& row = nb.active[std::size_t(r)];
        std::vector<Run>& rr = nb.runs[std::size_t(r)];
        row.clear();
        rr.clear();
        const int32_t j = lat.jmin + int32_t(r) * lat.ngri;
        for (int32_t k = 0; k < lat.ncols; ++k) {
            const int32_t i = lat.imin + k * lat.ngri;
            const std::size_t c = cell(n1, i, j);
            const int32_t s = ns[c];
            if (s != 0 && s != 10) continue;
            row.push_back(OpenCell{k, pp[3 * c + 2], altitude.zp(i + irch_1 - 1, j + jrch_1 - 1)});
            if (!rr.empty() && rr.back().hi >= k - 1) rr.back().hi = k + 8 + pad;
            else rr.push_back(Run{k, k + 8 + pad});
        }
        listed[std::size_t(w) * 8] += int64_t(row.size());
    });
    stats.took_part = std::max(stats.took_part, run.threads);
    stats.pass_threads.add(PassFamily::reach_grid, run);
    int64_t n = 0;
    for (std::size_t w = 0; w < listed.size(); w += 8) n += listed[w];
    return n;
}

// The stencils of the listed cells, packed: the lattice of the range and a border of the stencil's
// reach, one value a lattice cell, `wide` a row (lattice column k, row r at k + 4, r + 4). zkey holds
// each cell's altitude where it may give one to a neighbour (reached and inside the candidate range,
// as rech_vois tests), -infinity elsewhere; recent the last sweep that changed it. A stencil then
// reads nine short runs of memory. Only the cells some listed cell's stencil meets are filled (no
// other is read); the relaxations keep them in step with the cells. (Filling the whole lattice cost
// more at step 2 than the sweeps gained, on one thread: 2.1-2.8 ms for a fifth of the cells read.
// Reading each listed cell's altitude and terrain from the window arrays at its every relaxation took
// a quarter of the sweeps' own time: the list holds them.)
void pack_stencils(NeighbourBuffers& nb, const PassLattice& lat, int32_t wide, int32_t n1, int32_t n2,
                   const ReachCells& ppp_rch, const ReachStates& n_rch, int32_t nth, ReachCallStats& stats) {
    const int32_t high = lat.nrows + 8;
    const std::size_t npacked = std::size_t(wide) * std::size_t(high);
    if (nb.packed < npacked) {
        nb.zkey = std::make_unique_for_overwrite<float[]>(npacked);
        nb.recent = std::make_unique_for_overwrite<uint8_t[]>(npacked);
        nb.packed = npacked;
    }
    const float* pp = ppp_rch.data();
    const int32_t* ns = n_rch.data();
    const rch001_t& rc = rch001;
    const int32_t pack_threads = threads_for_work(nth, int64_t(high) * wide, cells_per_thread);
    // Each thread's list of the runs a packed row wants, kept from one row to the next: no allocation
    // from several threads at once.
    if (nb.wants.size() < std::size_t(std::max(pack_threads, 1))) nb.wants.resize(std::size_t(std::max(pack_threads, 1)));
    float* const zkey = nb.zkey.get();
    uint8_t* const recent = nb.recent.get();
    const PassRun packed = parallel_for(pack_threads, high, 8, AfterPass::sleep, [&](int64_t v, int32_t t) {
        // The runs of the lattice rows whose stencils meet packed row v (rows v - 8 .. v), merged.
        std::vector<Run>& want = nb.wants[std::size_t(t)];
        want.clear();
        for (int64_t r = std::max<int64_t>(v - 8, 0); r <= std::min<int64_t>(v, lat.nrows - 1); ++r)
            want.insert(want.end(), nb.runs[std::size_t(r)].begin(), nb.runs[std::size_t(r)].end());
        std::sort(want.begin(), want.end(), [](const Run& a, const Run& b) { return a.lo < b.lo; });
        const int32_t j = lat.jmin + (int32_t(v) - 4) * lat.ngri;
        const bool row_in = j >= rc.jrch_min && j <= rc.jrch_max && j >= 1 && j <= n2;
        float* const krow = zkey + std::size_t(v) * std::size_t(wide);
        uint8_t* const rrow = recent + std::size_t(v) * std::size_t(wide);
        int32_t done = -1;  // packed columns up to this one are filled
        for (const Run& w : want) {
            for (int32_t u = std::max(w.lo, done + 1); u <= w.hi; ++u) {
                const int32_t i = lat.imin + (u - 4) * lat.ngri;
                float key = -std::numeric_limits<float>::infinity();
                if (row_in && i >= rc.irch_min && i <= rc.irch_max && i >= 1 && i <= n1) {
                    const std::size_t c = cell(n1, i, j);
                    if (ns[c] > 0) key = pp[3 * c + 2];
                }
                krow[u] = key;
                rrow[u] = 0;
            }
            done = std::max(done, w.hi);
        }
    });
    stats.took_part = std::max(stats.took_part, packed.threads);
    stats.pass_threads.add(PassFamily::reach_grid, packed);
}

// What a cell's relaxation looks at besides its stencil's block: per stretch of `stretch_cells`
// lattice cells of a window row (the stretches begin at window column 1, and the range's first column
// lies on the lattice, so each is whole lattice cells), the last sweep that changed one of its cells
// (0 none). A cell relaxed in the sweep before whose stencil meets no stretch changed since then would
// find nothing new: it is passed over whole.
constexpr int32_t stretch_cells = 8;
// The stencil's reach in lattice cells.
constexpr int32_t stencil_reach = 4;

// The four sweeps of a neighbour pass over the listed cells: rows one way, each row's cells one way,
// each cell relaxed from the values its neighbours hold at its turn in that order, on the calling
// thread. (As a skewed pipeline of rows on the thread team, each row some columns behind the one
// before, the cells come out the same, but the rows' waits on each other made the sweeps three times
// slower on 8 threads than on one, on an idle machine as on a busy one.) Returns the terrain height
// queries of their glides.
int64_t run_sweeps(NeighbourBuffers& nb, const PassLattice& lat, int32_t wide, const GlideParams& glide,
                   const ReachStencil& st, int32_t n1, int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch,
                   ReachCallStats&) {
    const PackedStencil ps = packed_stencil(st, wide);
    const HeightReader ground(grid_in_force());
    const int32_t ngri = lat.ngri, nrows = lat.nrows;
    const int32_t stretch = stretch_cells * ngri;
    const int32_t nstretch = (n1 + stretch - 1) / stretch;
    nb.area.assign(std::size_t(nstretch) * std::size_t(n2), uint8_t(0));
    uint8_t* const area = nb.area.data();
    const int32_t span = stencil_reach * ngri;
    auto quiet = [&](int32_t i, int32_t j, int sweep) {
        const int32_t s0 = (std::max(1, i - span) - 1) / stretch, s1 = (std::min(n1, i + span) - 1) / stretch;
        for (int32_t jj = std::max(1, j - span); jj <= std::min(n2, j + span); jj += ngri) {
            const uint8_t* row = area + std::size_t(jj - 1) * std::size_t(nstretch);
            for (int32_t k = s0; k <= s1; ++k)
                if (row[k] + 1 >= sweep) return false;
        }
        return true;
    };
    int64_t queries = 0;
    float* const pw = ppp_rch.data();
    int32_t* const nw = n_rch.data();
    int32_t* const lw = reachable_mod.l_connect.data();
    float* const zkey = nb.zkey.get();
    uint8_t* const recent = nb.recent.get();
    for (int sweep = 1; sweep <= 4; ++sweep) {
        const auto t1 = Clock::now();
        const bool rows_up = sweep == 1 || sweep == 4, cols_up = sweep == 1 || sweep == 2;
        auto relax = [&](OpenCell& oc, int32_t i, int32_t j) {
            if (sweep >= 2 && quiet(i, j, sweep)) return;
            const std::size_t c = cell(n1, i, j);
            const std::size_t m = std::size_t((j - lat.jmin) / ngri + 4) * std::size_t(wide) + std::size_t(oc.k + 4);
            const Relaxation rx =
                relax_cell(glide, ground, st, ps, zkey + m, recent + m, sweep, oc.zcell, oc.z, pw, c, st.dcell);
            queries += rx.queries;
            if (rx.best < 0) return;
            const std::size_t cn = std::size_t(std::ptrdiff_t(c) + st.dcell[rx.best]);
            oc.z = rx.z;
            pw[3 * c + 2] = rx.z;
            nw[c] = 10;
            lw[c] = int32_t(cn) + 1;
            zkey[m] = rx.z;
            recent[m] = uint8_t(sweep);
            area[std::size_t(j - 1) * std::size_t(nstretch) + std::size_t((i - 1) / stretch)] = uint8_t(sweep);
        };
        for (int32_t r = 0; r < nrows; ++r) {
            const int32_t ru = rows_up ? r : nrows - 1 - r;
            const int32_t j = lat.jmin + ru * ngri;
            std::vector<OpenCell>& row = nb.active[std::size_t(ru)];
            const std::size_t n = row.size();
            for (std::size_t q = 0; q < n; ++q) {
                OpenCell& oc = row[cols_up ? q : n - 1 - q];
                relax(oc, lat.imin + oc.k * ngri, j);
            }
        }
        console_free("P2." + std::to_string(sweep) + " " + std::to_string(ngri) + " " + es(seconds_since(t1), 8, 2));
    }
    return queries;
}

void neighbour_pass_steps(ReachEngine& eng, ReachCall& call, const GlideParams& glide, const LoadedFlight& flight,
                          int32_t n1, int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri,
                          float x0, float y0, float z0, float t0) {
    const int32_t before = eng.nreached;
    ++eng.npass;
    ReachStencil st;
    reach_stencil(glide, ngri, st, n1);
    const auto ts = Clock::now();
    PassLattice lat;
    lat.imin = eng.ical_min;
    lat.jmin = eng.jcal_min;
    lat.ngri = ngri;
    lat.ncols = eng.ical_max < eng.ical_min ? 0 : (eng.ical_max - eng.ical_min) / ngri + 1;
    lat.nrows = eng.jcal_max < eng.jcal_min ? 0 : (eng.jcal_max - eng.jcal_min) / ngri + 1;
    const int32_t nth = eng.nthreads;
    NeighbourBuffers& nb = eng.buffers;
    list_open_cells(nb, lat, n1, ppp_rch, n_rch, nth, call.stats);
    const int32_t wide = lat.ncols + 8 + (PackedStencil::row - 9);
    pack_stencils(nb, lat, wide, n1, n2, ppp_rch, n_rch, nth, call.stats);
    call.stats.listing_seconds = seconds_since(ts);
    const auto tw = Clock::now();
    const int64_t queries = run_sweeps(nb, lat, wide, glide, st, n1, n2, ppp_rch, n_rch, call.stats);
    call.stats.sweep_seconds = seconds_since(tw);
    console_free("P2   " + std::to_string(ngri) + " " + es(call.stats.listing_seconds + call.stats.sweep_seconds, 8, 2));
    const auto tc = Clock::now();
    ReachSelfCheck checked = reach_self_check(eng, glide, flight, n1, n2, ppp_rch, n_rch, ngri, x0, y0, z0, t0);
    eng.nreached += checked.settled;
    call.fault_report = std::move(checked.fault_report);
    call.stats.check_seconds = seconds_since(tc);
    console_free("CHECK " + es(call.stats.check_seconds, 8, 2));
    nex = eng.nreached - before;
    call.stats.queries += queries;
    console_free("END PN " + std::to_string(eng.npass) + " " + std::to_string(eng.nreached) + " " + std::to_string(nex) +
                 " 4");
}

// The report file's name for the present second; a counter when a report of that name exists.
std::string fault_report_name() {
    const std::tm tm = local_time(std::time(nullptr));
    char b[80];
    std::snprintf(b, sizeof b, "RangeguardBug_%04d_%02d_%02d_%02d_%02d_%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string name = std::string(b) + ".txt";
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(name, ec) && n < 10000; ++n) name = std::string(b) + "_" + std::to_string(n) + ".txt";
    return name;
}

}  // namespace

namespace reach_parts {

void neighbour_pass(ReachEngine& eng, ReachCall& call, const GlideParams& glide, const LoadedFlight& flight, int32_t n1,
                    int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri, float x0, float y0,
                    float z0, float t0) {
    neighbour_pass_steps(eng, call, glide, flight, n1, n2, ppp_rch, n_rch, nex, ngri, x0, y0, z0, t0);
}

}  // namespace reach_parts

void reach_stencil(const GlideParams& glide, int32_t ngri, ReachStencil& st, int32_t nrcdim1) {
    for (int p = -4; p <= 4; ++p) {
        for (int q = -4; q <= 4; ++q) {
            float& dd = st.dd9[p + 4][q + 4];
            if (p == 0 && q == 0) {
                dd = st.dx9[4][4] = st.dy9[4][4] = st.dz9[4][4] = 0.0f;
                st.ff9[4][4] = 1.0f;
                continue;
            }
            dd = dxy_c * float(ngri) * std::sqrt(float(p * p + q * q));
            const float dx = -dxy_c * float(p) * float(ngri) / dd, dy = -dxy_c * float(q) * float(ngri) / dd;
            st.dx9[p + 4][q + 4] = dx;
            st.dy9[p + 4][q + 4] = dy;
            st.ff9[p + 4][q + 4] = glide.wind(dx, dy);
            st.dz9[p + 4][q + 4] = dd * glide.fcalc_inv * st.ff9[p + 4][q + 4];
        }
    }
    for (int k = 0; k < 80; ++k) {
        const int p = ring_order.p[k], q = ring_order.q[k];
        st.dcell[k] = (std::ptrdiff_t(p) + std::ptrdiff_t(q) * nrcdim1) * ngri;
    }
}

int64_t rech_vois(const GlideParams& glide, int32_t ii, int32_t jj, int32_t i, int32_t j, int32_t ngri, int32_t nvmax,
                  int32_t nrcdim1, int32_t /*nrcdim2*/, ReachCells& ppp_rch, ReachStates& n_rch, const ReachStencil& st,
                  SweepMarks marks) {
    float* pp = ppp_rch.data();
    const int32_t* ns = n_rch.data();
    const std::size_t c = cell(nrcdim1, ii, jj);
    const rch001_t& r = rch001;
    const int32_t nmax = std::clamp(nvmax, 0, 4);
    const bool marked = marks.changed != nullptr && marks.sweep >= 2;
    // The cell's stencil packed on its own (9 x 9, the cell in the middle) as relax_cell reads it.
    float zkey[9 * PackedStencil::row];
    uint8_t recent[9 * PackedStencil::row] = {};
    std::ptrdiff_t dcell[80];
    std::fill(zkey, zkey + 9 * PackedStencil::row, -std::numeric_limits<float>::infinity());
    for (int q = -4; q <= 4; ++q) {
        for (int p = -4; p <= 4; ++p) {
            const int m = (q + 4) * PackedStencil::row + p + 4;
            const int32_t ni = ii + p * ngri, nj = jj + q * ngri;
            if (std::max(std::abs(p), std::abs(q)) > nmax || ni < r.irch_min || ni > r.irch_max || nj < r.jrch_min ||
                nj > r.jrch_max)
                continue;
            const std::size_t cn = cell(nrcdim1, ni, nj);
            if (ns[cn] > 0) zkey[m] = pp[3 * cn + 2];
            if (marked) recent[m] = marks.changed[cn];
        }
    }
    for (int k = 0; k < 80; ++k)
        dcell[k] = (std::ptrdiff_t(ring_order.p[k]) + std::ptrdiff_t(ring_order.q[k]) * nrcdim1) * ngri;
    const PackedStencil ps = packed_stencil(st, PackedStencil::row);
    const int mid = 4 * PackedStencil::row + 4;
    const Relaxation rx = relax_cell(glide, HeightReader(grid_in_force()), st, ps, zkey + mid, recent + mid, marked ? marks.sweep : 0,
                                     altitude.zp(i, j), pp[3 * c + 2], pp, c, dcell);
    if (rx.best >= 0) {
        pp[3 * c + 2] = rx.z;
        n_rch.data()[c] = 10;
        if (marks.changed != nullptr) marks.changed[c] = marks.sweep;
        reachable_mod.l_connect.data()[c] = int32_t(std::ptrdiff_t(c) + dcell[rx.best]) + 1;
    }
    return rx.queries;
}

ReachSelfCheck reach_self_check(const ReachEngine& eng, const GlideParams& glide, const LoadedFlight& flight,
                                int32_t nrcdim1, int32_t nrcdim2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t ngri,
                                float x0, float y0, float z0, float t0) {
    ReachSelfCheck out;
    const int32_t jmin = std::max(eng.jcal_min, 1), jmax = std::min(eng.jcal_max, nrcdim2);
    const int32_t imin = std::max(eng.ical_min, 1), imax = std::min(eng.ical_max, nrcdim1);
    const int32_t g = std::max(1, ngri);
    const int32_t irch_1 = rch001.irch_1, jrch_1 = rch001.jrch_1, ni_00 = trn001.ni_00, nj_00 = trn001.nj_00;
    const float sg = glide.sfty_g;
    // Lattice row r is window row 1 + r g, lattice column k window column 1 + k g; a cell is checked
    // when it lies inside the pass's range and over the terrain, and holds an arrival of the sweeps
    // (state 10). It is faulty when its altitude is not that of an arrival above its terrain by the
    // margin.
    const int32_t nrows = jmax < 1 ? 0 : (jmax - 1) / g + 1, ncols = imax < 1 ? 0 : (imax - 1) / g + 1;
    auto checked_row = [&](int32_t r) {
        const int32_t jj = 1 + r * g, tj = jj + jrch_1 - 1;
        return jj >= jmin && tj >= 1 && tj <= nj_00;
    };
    auto checked_cell = [&](int32_t ii) {
        const int32_t ti = ii + irch_1 - 1;
        return ii >= imin && ti >= 1 && ti <= ni_00;
    };
    auto faulty = [&](int32_t ii, int32_t jj) {
        const float alt = ppp_rch(3, ii, jj);
        return alt > -1000.0f && alt < altitude.zp(ii + irch_1 - 1, jj + jrch_1 - 1) + sg;
    };
    // The sound cells are settled row by row on the thread team (each cell read and written by the
    // thread of its row alone, the count a sum); a row with a faulty cell is marked and its faulty
    // cells left as they are, for the report below.
    struct alignas(64) Settled {
        int32_t n = 0;
    };
    const int32_t nth = std::max(eng.nthreads, 1);
    std::vector<Settled> settled(static_cast<std::size_t>(nth));
    std::vector<uint8_t> with_fault(std::size_t(std::max(nrows, 0)), uint8_t(0));
    const int32_t check_threads = threads_for_work(nth, int64_t(nrows) * ncols, cells_per_thread);
    parallel_for(check_threads, nrows, 8, AfterPass::next_pass_soon, [&](int64_t row, int32_t w) {
        const int32_t r = int32_t(row);
        if (!checked_row(r)) return;
        const int32_t jj = 1 + r * g;
        for (int32_t ii = 1; ii <= imax; ii += g) {
            if (!checked_cell(ii) || n_rch(ii, jj) != 10) continue;
            if (faulty(ii, jj)) {
                with_fault[std::size_t(r)] = 1;
            } else {
                n_rch(ii, jj) = 2;
                ++settled[std::size_t(w)].n;
            }
        }
    });
    for (const Settled& s : settled) out.settled += s.n;
    // The faulty cells in row order, then column order, on the calling thread: each cleared and told in
    // the fault report, opened at the first.
    OutputStream report;
    bool report_tried = false;
    for (int32_t r = 0; r < nrows; ++r) {
        if (with_fault[std::size_t(r)] == 0) continue;
        const int32_t jj = 1 + r * g, tj = jj + jrch_1 - 1;
        for (int32_t ii = 1; ii <= imax; ii += g) {
            if (!checked_cell(ii) || n_rch(ii, jj) != 10 || !faulty(ii, jj)) continue;
            const int32_t ti = ii + irch_1 - 1;
            const float alt = ppp_rch(3, ii, jj);
            const float zt = altitude.zp(ti, tj);
            if (!report_tried) {
                report_tried = true;
                out.fault_report = fault_report_name();
                console_free(out.fault_report);
                if (report.open(out.fault_report, StreamStart::fresh, WriteAs{FileUse::debug_trace, {}}) != 0)
                    console_free(out.fault_report + " not written: " + report.why());
                std::string hms;
                to_hms(t0, hms, 12);
                char b[200];
                std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f %s", x0, y0, z0, t0, left_adjust(hms).c_str());
                report.line(trimmed(flight.file));
                report.line(b);
            }
            const int32_t lk = reachable_mod.l_connect(ii, jj);
            const int32_t pj = lk >= 1 ? (lk - 1) / nrcdim1 + 1 : 0;
            const int32_t pi = lk >= 1 ? lk - (pj - 1) * nrcdim1 : 0;
            const bool pin = pi >= 1 && pi <= nrcdim1 && pj >= 1 && pj <= nrcdim2;
            char b[300];
            std::snprintf(b, sizeof b, "%d %d %d %d %.2f %.2f %.2f %d %d %.2f %.2f", ii, jj, ti, tj,
                          ppp_rch(1, ii, jj), ppp_rch(2, ii, jj), alt - zt, pi, pj,
                          pin ? ppp_rch(1, pi, pj) : 0.0f, pin ? ppp_rch(2, pi, pj) : 0.0f);
            report.line(b);
            ppp_rch(3, ii, jj) = -1000.0f;
            n_rch(ii, jj) = 0;
        }
    }
    return out;
}

