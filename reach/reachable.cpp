#include "reach/reachable.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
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
#include "foundation/paths.hpp"
#include "foundation/platform/system.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "foundation/timers.hpp"
#include "reach/reach_parts.hpp"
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

// Whether a file starts as the reach times file writes one: a line of numbers, blanks and commas, each
// number digits with a point or a comma (in French) and perhaps an exponent ("2.617E-01", "1,5E+02").
bool reach_times_are_own(std::string_view head) {
    const std::string_view first = head.substr(0, head.find('\n'));
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    bool any_digit = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const char c = first[i];
        if (digit(c)) {
            any_digit = true;
        } else if (c == 'E') {
            // An exponent: after a digit, then a sign or not, then a digit.
            std::size_t k = i + 1;
            if (k < first.size() && (first[k] == '+' || first[k] == '-')) ++k;
            if (i == 0 || !digit(first[i - 1]) || k >= first.size() || !digit(first[k])) return false;
            i = k - 1;
        } else if (std::string_view(" .,-").find(c) == std::string_view::npos) {
            return false;
        }
    }
    return any_digit;
}

// Step limits of the direct glide: two cells while the clearance is below three margins, else six.
constexpr float step_mid = 2.0f * dxy_c;
constexpr float step_long = 6.0f * dxy_c;

// Nearest integer, halves away from zero.
int32_t nearest(float v) { return int32_t(std::lround(v)); }

// The link array for n1 x n2 cells, kept from one computation to the next while the size holds and left
// unfilled (the candidate pass writes every link before any pass reads one); false when it cannot be had.
bool ensure_links(int32_t n1, int32_t n2) {
    FArray<int32_t, 2>& lc = reachable_mod.l_connect;
    if (lc.allocated() && lc.extent(1) == n1 && lc.extent(2) == n2) return true;
    if (lc.allocate_for_overwrite({1, n1}, {1, n2})) return true;
    console_free("l_connect allocation failed");
    return false;
}

// The thread count of the parallel passes, fixed at the engine's first computation: a later change of
// the setting takes effect with a new engine (the next start of the program).
void setup_threads(ReachEngine& eng) {
    if (eng.threads_set) return;
    const int32_t n = thread_count(rguard00.num_threads);
    rguard00.num_threads = n;
    eng.threads_set = true;
    eng.nthreads = n;
    console_free("THREADS " + std::to_string(n) + " " + std::to_string(thread_count(mxthrds)));
}

// The fix at or before t0.
int32_t start_fix(const LoadedFlight& flight, float t0) {
    const int32_t n = flight.ntot;
    if (n < 1 || !flight.ppsec.allocated()) return 0;
    const FArray<float, 2>& p = flight.ppsec;
    const float t1 = p(0, 1), tn = p(0, n);
    int32_t k = 1;
    if (n > 1 && tn > t1) k = std::clamp(nearest((t0 - t1) * float(n - 1) / (tn - t1)), 1, n);
    for (bool moved = true; moved;) {
        moved = false;
        while (k < n && t0 > p(0, k + 1)) {
            ++k;
            moved = true;
        }
        while (k > 1 && p(0, k) > t0) {
            --k;
            moved = true;
        }
    }
    return k;
}

// The next step's limit where the clearance is at least two margins: jd, the way left until the
// clearance falling at its last rate would be down to two margins, within one cell and cap; a jd that
// is negative (the clearance growing) or not a number gives the cap. The cap is told by one test,
// jd's bits read as an unsigned number (-0 made +0 first) against the cap's: the one branch is
// predicted while the glide is high, so the walk runs ahead of the divisions; testing jd's sign first
// and its size then mispredicted at each turn of the terrain (1.15x the direct passes' time on the
// Condor-sized landscape, three times the mispredicted branches).
float step_limit(float jd, float cap) {
    if (std::bit_cast<uint32_t>(jd + 0.0f) >= std::bit_cast<uint32_t>(cap)) return cap;
    return std::max(jd, dxy_c);
}

// Straight glide from the origin to one cell's centre (landscape frame) with the direct pass's step
// rule; true with the arrival altitude when it clears the terrain all the way.
// Its cost is the walk of its samples, the height of each and the step rule's tests: the loop is bound
// by the instructions it runs and its mispredicted branches, not by a chain from one sample to the next
// (the predicted branches let the core run ahead). Measured against this form, each giving the same
// cells: the step rule without branches (every sample's two divisions then on the path from one sample
// to the next) took twice as long; eight glides of a row walked side by side, a sample of each in turn,
// 15 % longer; bounds of the terrain by blocks of 8 x 8 cells that told where a sample clears it, and
// the next step, without its height (57 % of the heights not asked) cost each sample what its height
// costs, 5-20 % longer. Counted and left: a glide whose samples are those of a glide already flown
// (the same direction to the bit) is rare where the origin is a fix (1 of 18 400 glides over
// DEMO.DEM; a third of the first pass's on the generated landscape, whose glider stands on a cell
// centre); the samples after which the glider clears the highest terrain of the whole remaining way
// by three margins, the most a bound of that way could spare (the steps still need the heights
// unless the rule's cap is certain), are 5 % of DEMO.DEM's and 9 % of the Condor-sized landscape's.
bool direct_glide(const ReachEngine& eng, const GlideParams& glide, const HeightReader& ground, float xt, float yt,
                  float& zarr, int64_t& queries) {
    const float sg = glide.sfty_g, finv = glide.fcalc_inv;
    const float d = dist2d(eng.x00, eng.y00, xt, yt);
    if (!(d > dxy_c)) return false;
    const float ux = (xt - eng.x00) / d, uy = (yt - eng.y00) / d;
    const float fw = glide.wind(ux, uy);
    const float loss = finv * fw;
    float px = eng.x00, py = eng.y00, z = eng.z00;
    float g = ground.height(px, py);
    int64_t n = 1;
    // The origin's sample; the first step is one cell (the way is longer).
    if (!(z > g + sg && g > -100.0f)) {
        queries += n;
        return false;
    }
    float c0 = z - g, r = d, s = dxy_c;
    for (;;) {
        px += s * ux;
        py += s * uy;
        z -= s * loss;
        r -= s;
        g = ground.height(px, py);
        ++n;
        if (!(z > g + sg && g > -100.0f)) break;
        if (std::fabs(r) < 0.9f) {
            zarr = z;
            queries += n;
            return true;
        }
        const float c = z - g;
        float lim = dxy_c;
        if (c >= 2.0f * sg) {
            const float jd = (2.0f * sg - c) / ((c - c0) / (s + 0.1f));
            lim = c >= 3.0f * sg ? step_limit(jd, step_long) : step_limit(jd, step_mid);
        }
        c0 = c;
        s = std::min(s + dxy_c, lim);
        s = std::min(s, r);
    }
    queries += n;
    return false;
}

// Asks the kernel for the pages of the cell arrays and links at once, on the thread team, when they
// are not the arrays of the engine's last computation (new arrays: their pages not yet touched): one
// request for many pages costs less than a fault at the first write of each. Nothing is asked where
// the kernel does not offer it (the candidate pass's writes then fault the pages in).
void populate_cells(ReachEngine& eng, ReachCallStats& last, ReachCells& ppp_rch, ReachStates& n_rch) {
    FArray<int32_t, 2>& lc = reachable_mod.l_connect;
    const std::array<void*, 3> now{ppp_rch.data(), n_rch.data(), lc.data()};
    if (now == eng.populated) return;
    eng.populated = now;
    struct Span {
        char* p;
        std::size_t bytes;
    };
    const Span arrays[3] = {{reinterpret_cast<char*>(ppp_rch.data()), ppp_rch.size() * sizeof(float)},
                            {reinterpret_cast<char*>(n_rch.data()), n_rch.size() * sizeof(int32_t)},
                            {reinterpret_cast<char*>(lc.data()), lc.size() * sizeof(int32_t)}};
    // Huge pages where the system has them: the first write of the arrays then costs a few faults
    // instead of one per small page (on the Condor-sized window 26.6 ms of CPU against 97.6, the median
    // of 12 processes, the cells the same).
    for (const Span& a : arrays) advise_huge_pages(a.p, a.bytes);
    if (!page_requests_offered()) return;
    // Slices of 1 MB, whole pages inside each array.
    constexpr std::uintptr_t page = 4096, slice = std::uintptr_t(1) << 20;
    std::vector<Span> slices;
    for (const Span& a : arrays) {
        const std::uintptr_t lo = (reinterpret_cast<std::uintptr_t>(a.p) + page - 1) & ~(page - 1);
        const std::uintptr_t hi = (reinterpret_cast<std::uintptr_t>(a.p) + a.bytes) & ~(page - 1);
        for (std::uintptr_t s = lo; s < hi; s += slice)
            slices.push_back(Span{reinterpret_cast<char*>(s), std::size_t(std::min(hi - s, slice))});
    }
    const PassRun run = parallel_for(eng.nthreads, int64_t(slices.size()), 1, AfterPass::next_pass_soon, [&](int64_t k, int32_t) {
        request_pages_for_writing(slices[std::size_t(k)].p, slices[std::size_t(k)].bytes);
    });
    last.took_part = std::max(last.took_part, run.threads);
    last.pass_threads.add(PassFamily::reach_grid, run);
}

// One window row of the candidate pass: its cells i1..i2 lie over the terrain, cell i's centre at
// (cell_centre(i + ioff), yt) with the terrain zrow[i + tioff] under it.
struct CandidateRow {
    float x0 = 0, y0 = 0, z0 = 0;  // the origin, landscape frame
    float yt = 0;
    int32_t ioff = 0, tioff = 0;
    int32_t i1 = 1, i2 = 0;
    const float* zrow = nullptr;
};

// The first and the last column of a row's candidates (last 0: none).
struct CandidateSpan {
    int32_t first = 0, last = 0;
};

// Whether the straight glide from the origin reaches the cell at (xt, yt) above its terrain zg plus
// the glide margin: the candidate test, one cell.
inline bool glide_clears(const GlideParams& glide, const CandidateRow& row, float xt, float zg) {
    const float d = dist2d(row.x0, row.y0, xt, row.yt);
    const float fw = glide.qwind ? glide_factor(glide, row.x0, row.y0, xt, row.yt) : 1.0f;
    const float z = row.z0 - glide.fcalc_inv * d * fw;
    return z > zg + glide.sfty_g && d > 0.0f;
}

// Readies the n cells of one window row: cell i at x xflip - cell_centre(i + ioff) (the map frame) and
// y yt, without arrival (-1000), out of range (-1) and without link (-999); prow holds x, y, altitude
// per cell, nrow and lrow the states and links. Four cells a store of each array where the processor
// has the vector instructions (the same values to the bit).
void ready_row(float xflip, int32_t ioff, float yt, int32_t n, float* prow, int32_t* nrow, int32_t* lrow) {
    int32_t i = 1;
#if defined(__SSE2__)
    const __m128 xf = _mm_set1_ps(xflip), y = _mm_set1_ps(yt), none = _mm_set1_ps(-1000.0f);
    const __m128 step = _mm_set1_ps(dxy_c), half = _mm_set1_ps(half_dxy_c);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3), out = _mm_set1_epi32(-1), unlinked = _mm_set1_epi32(-999);
    const __m128 yn = _mm_unpacklo_ps(y, none);  // y, -1000, y, -1000
    for (; i + 3 <= n; i += 4) {
        const __m128 xt = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(i + ioff), lanes)), step), half);
        const __m128 x = _mm_sub_ps(xf, xt);  // x1 x2 x3 x4 -> x1 y a x2 | y a x3 y | a x4 y a
        const __m128 xy = _mm_unpacklo_ps(x, y), nx = _mm_unpacklo_ps(none, x);
        const __m128 xy2 = _mm_unpackhi_ps(x, y), nx2 = _mm_unpackhi_ps(none, x);
        float* const c = prow + 3 * std::size_t(i - 1);
        _mm_storeu_ps(c, _mm_shuffle_ps(xy, nx, _MM_SHUFFLE(3, 0, 1, 0)));
        _mm_storeu_ps(c + 4, _mm_shuffle_ps(yn, xy2, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm_storeu_ps(c + 8, _mm_shuffle_ps(nx2, yn, _MM_SHUFFLE(1, 0, 3, 0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(nrow + (i - 1)), out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lrow + (i - 1)), unlinked);
    }
#endif
    for (; i <= n; ++i) {
        const std::size_t k = std::size_t(i - 1);
        prow[3 * k] = xflip - cell_centre(i + ioff);  // frame_flip_x
        prow[3 * k + 1] = yt;
        prow[3 * k + 2] = -1000.0f;
        nrow[k] = -1;
        lrow[k] = -999;
    }
}

// Marks the row's candidates (state 0 in nrow[i - 1]) with the test of glide_clears, four cells at a
// time where the processor has the vector instructions: the same operations in the same order on
// each lane, so the same values to the bit (the square root and the division are exactly rounded).
CandidateSpan mark_candidates(const GlideParams& glide, const CandidateRow& row, int32_t* nrow) {
    CandidateSpan span;
    int32_t i = row.i1;
    auto mark = [&](int32_t c) {
        nrow[c - 1] = 0;
        if (span.last == 0) span.first = c;
        span.last = c;
    };
#if defined(__SSE2__)
    const __m128 x0 = _mm_set1_ps(row.x0), dy = _mm_set1_ps(row.yt - row.y0);
    const __m128 dy2 = _mm_mul_ps(dy, dy);
    const __m128 z0 = _mm_set1_ps(row.z0), loss = _mm_set1_ps(glide.fcalc_inv), sg = _mm_set1_ps(glide.sfty_g);
    const __m128 step = _mm_set1_ps(dxy_c), half = _mm_set1_ps(half_dxy_c), zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f), tiny4 = _mm_set1_ps(tiny);
    const __m128 vt = _mm_set1_ps(glide.vtrans), wx = _mm_set1_ps(glide.wnd_x), wy = _mm_set1_ps(glide.wnd_y);
    const __m128 calm = _mm_set1_ps(1000000.0f);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const bool wind = glide.qwind;
    for (; i + 3 <= row.i2; i += 4) {
        const __m128 xt = _mm_sub_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(i + row.ioff), lanes)), step), half);
        const __m128 dx = _mm_sub_ps(xt, x0);
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2));
        __m128 lost = _mm_mul_ps(loss, d);
        if (wind) {
            // glide_factor: 1 within tiny of the origin, else the wind factor of the unit direction.
            const __m128 vx = _mm_sub_ps(_mm_mul_ps(vt, _mm_div_ps(dx, d)), wx);
            const __m128 vy = _mm_sub_ps(_mm_mul_ps(vt, _mm_div_ps(dy, d)), wy);
            const __m128 g = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)));
            const __m128 gpos = _mm_cmpgt_ps(g, zero);
            const __m128 wf = _mm_or_ps(_mm_and_ps(gpos, _mm_div_ps(vt, g)), _mm_andnot_ps(gpos, calm));
            const __m128 away = _mm_cmpgt_ps(d, tiny4);
            lost = _mm_mul_ps(lost, _mm_or_ps(_mm_and_ps(away, wf), _mm_andnot_ps(away, one)));
        }
        const __m128 z = _mm_sub_ps(z0, lost);
        const __m128 clear = _mm_add_ps(_mm_loadu_ps(row.zrow + (i + row.tioff)), sg);
        int bits = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(z, clear), _mm_cmpgt_ps(d, zero)));
        if (bits == 0xF) {  // the four
            _mm_storeu_si128(reinterpret_cast<__m128i*>(nrow + (i - 1)), _mm_setzero_si128());
            if (span.last == 0) span.first = i;
            span.last = i + 3;
            continue;
        }
        for (int32_t c = i; bits != 0; ++c, bits >>= 1)
            if (bits & 1) mark(c);
    }
#endif
    for (; i <= row.i2; ++i)
        if (glide_clears(glide, row, cell_centre(i + row.ioff), row.zrow[i + row.tioff])) mark(i);
    return span;
}

void candidate_pass(const ReachEngine& eng, ReachCallStats& last, const GlideParams& glide, int32_t n1, int32_t n2,
                    ReachCells& ppp_rch, ReachStates& n_rch) {
    rch001_t& r = rch001;
    float* pp = ppp_rch.data();
    int32_t* ns = n_rch.data();
    int32_t* lc = reachable_mod.l_connect.data();
    const int32_t irch_1 = r.irch_1, jrch_1 = r.jrch_1;
    const int32_t i_00 = trn001.i_00, j_00 = trn001.j_00, ni_00 = trn001.ni_00, nj_00 = trn001.nj_00;
    const float x_scn_mx = trn001.x_scn_mx;
    const float x00 = eng.x00, y00 = eng.y00, z00 = eng.z00;
    const int32_t zlo = altitude.zp.lbound(1);
    // The candidate range is a minimum and a maximum over the cells, so the rows may be done in any
    // order by any thread: each cell is written by the thread of its row only.
    struct alignas(64) Range {
        int32_t imin, imax, jmin, jmax;
    };
    const int32_t nth = eng.nthreads;
    std::vector<Range> ranges(std::size_t(nth), Range{n1, 1, n2, 1});
    // Window columns i whose terrain column ti = i + irch_1 - 1 lies in 1..ni_00.
    const int32_t ilo = std::max(1, 2 - irch_1), ihi = std::min(n1, ni_00 - irch_1 + 1);
    const bool grid_in = altitude.zp.allocated();
    // The direct-glide pass follows at once: the workers spin for it.
    const int32_t cand_threads = threads_for_work(nth, int64_t(n1) * n2, cells_per_thread);
    const PassRun run = parallel_for(cand_threads, n2, 8, AfterPass::next_pass_soon, [&](int64_t row, int32_t w) {
        // Every cell starts out of range, without arrival and without link. This is the only place that
        // readies the cells: every cell of the window (each row by one thread, every i of it) has its
        // x, y, altitude, state and link written here, before any pass reads one, so the arrays may
        // come unfilled and hold nothing of an earlier computation, whatever its window.
        // What the cells use is copied here first: held where the cells' stores might reach (the
        // caller's variables, the engine, the glide record), it would be read again after each store.
        const int32_t j = int32_t(row) + 1;
        const int32_t tj = j + jrch_1 - 1;
        const float yt = cell_centre(j + jrch_1 + j_00 - 2);
        const bool row_in = tj >= 1 && tj <= nj_00 && grid_in;
        const float* const zrow = row_in ? &altitude.zp(zlo, tj) : nullptr;  // zp(ti, tj) = zrow[ti - zlo]
        const int32_t n = n1, ioff = irch_1 + i_00 - 2, tioff = irch_1 - 1 - zlo, i1 = ilo, i2 = ihi;
        const float xflip = x_scn_mx;
        float* const prow = pp + 3 * cell(n, 1, j);
        int32_t* const nrow = ns + cell(n, 1, j);
        int32_t* const lrow = lc + cell(n, 1, j);
        ready_row(xflip, ioff, yt, n, prow, nrow, lrow);
        if (!row_in) return;
        CandidateRow cr;
        cr.x0 = x00, cr.y0 = y00, cr.z0 = z00, cr.yt = yt;
        cr.ioff = ioff, cr.tioff = tioff, cr.i1 = i1, cr.i2 = i2, cr.zrow = zrow;
        const CandidateSpan span = mark_candidates(glide, cr, nrow);
        if (span.last == 0) return;
        const int32_t imin = span.first, imax = span.last;
        Range& rg = ranges[std::size_t(w)];
        rg.imin = std::min(rg.imin, imin);
        rg.imax = std::max(rg.imax, imax);
        rg.jmin = std::min(rg.jmin, j);
        rg.jmax = std::max(rg.jmax, j);
    });
    last.took_part = std::max(last.took_part, run.threads);
    last.pass_threads.add(PassFamily::reach_grid, run);
    int32_t imin = n1, imax = 1, jmin = n2, jmax = 1;
    for (const Range& rg : ranges) {
        imin = std::min(imin, rg.imin);
        imax = std::max(imax, rg.imax);
        jmin = std::min(jmin, rg.jmin);
        jmax = std::max(jmax, rg.jmax);
    }
    r.irch_min = imin;
    r.irch_max = imax;
    r.jrch_min = jmin;
    r.jrch_max = jmax;
}

// Moves lo down and hi up to the lattice of step g, staying within 1..n.
void widen_to_lattice(int32_t n, int32_t g, int32_t& lo, int32_t& hi) {
    if (g < 2) return;
    lo = (lo - 1) / g * g + 1;
    hi = (hi - 1 + g - 1) / g * g + 1;
    while (hi > n) hi -= g;
    hi = std::max(hi, lo);
}

void starting_call(ReachEngine& eng, ReachCallStats& last, const GlideParams& glide, const LoadedFlight& flight,
                   int32_t n1, int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t ngri, float x0, float y0,
                   float z0, float t0, float& xdcnt, float& ydcnt, Clock::time_point tstart) {
    eng.direct_step = 0;
    eng.x00 = frame_flip_x(x0);
    eng.y00 = y0;
    eng.z00 = z0;
    posi00.x_rch = x0;
    posi00.y_rch = y0;
    posi00.z_rch = z0;
    posi00.t_rch = t0;
    const bool dbg = verdbg00.qdbg_l_0;
    const FArray<float, 2>& p = flight.ppsec;
    const int32_t k = start_fix(flight, t0);
    if (dbg) console_free("start fix " + std::to_string(k) + " of " + std::to_string(flight.ntot));
    // Ground speed at the start fix; none at the first fix or between fixes of equal time.
    float v = 0.0f;
    if (k >= 2 && p(0, k) > p(0, k - 1)) v = dist2d(p(1, k - 1), p(2, k - 1), p(1, k), p(2, k)) / (p(0, k) - p(0, k - 1));
    if (v > loca00.vfmax) {
        char b[160];
        if (dbg) {
            std::snprintf(b, sizeof b, "before SLOPE : %.1f %.1f %.1f", eng.x00, eng.y00, eng.z00);
            console_free(b);
        }
        float dhg = 0.0f;
        int32_t nsl = 0;
        slope(glide, eng.x00, eng.y00, eng.z00, glide.sfty_g, grid_in_force(), dhg, nsl);
        if (dbg) {
            std::snprintf(b, sizeof b, "after  SLOPE : %.1f %.1f %.1f %d", eng.x00, eng.y00, eng.z00, nsl);
            console_free(b);
        }
    }
    int32_t ic = -999, jc = -999;
    const float cu = eng.x00 / dxy_c, cv = eng.y00 / dxy_c;
    if (std::fabs(cu) < 1e9f && std::fabs(cv) < 1e9f) {  // also false for a position that is not a number
        ic = int32_t(cu) - trn001.i_00 + 2;
        jc = int32_t(cv) - trn001.j_00 + 2;
        if (ic < 1 || ic > trn001.ni_00 || jc < 1 || jc > trn001.nj_00) ic = jc = -999;
    }
    int32_t cx = (n1 - 1) / 2, cy = (n2 - 1) / 2;
    xdcnt = 0.0f;
    ydcnt = 0.0f;
    if (rguard00.qdecentr && flight.ntot >= 3 && k >= 1) {
        int32_t r = k;
        for (int32_t m = k - 1; m >= k - 61; --m) {
            if (m < 1) {
                r = 1;
                break;
            }
            if (p(0, m) < t0 - 60.0f) {
                r = m;
                break;
            }
        }
        const float dx = eng.x00 - p(1, r), dy = eng.y00 - p(2, r);
        const float dd = std::sqrt(dx * dx + dy * dy);
        const float dt = t0 - p(0, r);
        if (dd > 500.0f && dt > 0.0f) {
            const float f = std::min(dd / dt / 80.0f, 1.0f);
            const float ux = dx / dd * f, uy = dy / dd * f;
            const int32_t g = std::max(1, rguard00.max_gri);
            const int32_t si = nearest(float(n1 - 1) * 0.25f * ux) / g * g;
            const int32_t sj = nearest(float(n2 - 1) * 0.25f * uy) / g * g;
            cx = (n1 - 1) / 2 - si;
            cy = (n2 - 1) / 2 - sj;
            xdcnt = -ux;
            ydcnt = uy;
            if (dbg) console_free("decentring " + std::to_string(si) + " " + std::to_string(sj));
        }
    }
    rch001.irch_1 = ic - cx;
    rch001.jrch_1 = jc - cy;
    rch001.s_tim_0 = elapsed_time();
    const auto tc = Clock::now();
    populate_cells(eng, last, ppp_rch, n_rch);
    candidate_pass(eng, last, glide, n1, n2, ppp_rch, n_rch);
    last.candidate_seconds = seconds_since(tc);
    console_free("P0   " + es(last.candidate_seconds, 8, 2));
    // The range is fitted to the terrain and the window, then widened (not narrowed) to the lattice of
    // the coarsest step, so that the finer steps still see the candidates at its edges.
    adjust_limits(n1, n2, trn001.ni_00, trn001.nj_00, rch001.irch_1, rch001.jrch_1, 1, rch001.irch_min,
                  rch001.irch_max, rch001.jrch_min, rch001.jrch_max);
    widen_to_lattice(n1, ngri, rch001.irch_min, rch001.irch_max);
    widen_to_lattice(n2, ngri, rch001.jrch_min, rch001.jrch_max);
    (void)tstart;
}

void timing_line(const ReachEngine& eng, int32_t ngri, int32_t nex, double secs) {
    if (!verdbg00.qdbg_l_0) return;
    char b[200];
    std::snprintf(b, sizeof b, "G:%1d  P:%1d%7d%7d %ss (%ss/pt) tot:%ss", ngri, eng.npass, nex, eng.nreached,
                  es(secs, 8, 2).c_str(), es(nex > 0 ? secs / nex : 0.0, 8, 2).c_str(),
                  es(elapsed_time() - rch001.s_tim_0, 8, 2).c_str());
    console_free(b);
}

void direct_pass(ReachEngine& eng, ReachCallStats& last, const GlideParams& glide, int32_t n1, int32_t n2,
                 ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri) {
    // After a refinement of the same computation (this step half the last direct pass's), the cells of
    // that pass's lattice still candidates have failed the very glide this pass would fly again (the
    // same origin, the same cell): they are passed over, each cell getting what it had.
    const int32_t pg = 2 * ngri;
    const bool coarse_tried = eng.direct_step == pg;
    const int32_t pimin = eng.ical_min, pimax = eng.ical_max, pjmin = eng.jcal_min, pjmax = eng.jcal_max;
    eng.direct_step = ngri;
    eng.ical_min = rch001.irch_min;
    eng.ical_max = rch001.irch_max;
    eng.jcal_min = rch001.jrch_min;
    eng.jcal_max = rch001.jrch_max;
    adjust_limits(n1, n2, trn001.ni_00, trn001.nj_00, rch001.irch_1, rch001.jrch_1, ngri, eng.ical_min, eng.ical_max,
                  eng.jcal_min, eng.jcal_max);
    eng.npass = 0;
    eng.nreached = 0;
    const int32_t nth = eng.nthreads;
    float* pp = ppp_rch.data();
    int32_t* ns = n_rch.data();
    int32_t* lc = reachable_mod.l_connect.data();
    const int32_t imin = eng.ical_min, imax = eng.ical_max, jmin = eng.jcal_min;
    // The lattice rows are dealt to the threads one at a time as each thread finishes its last: the
    // rows near the origin take far more terrain queries than the others. Each row is written by one
    // thread only, and the counts are sums, so the result does not depend on the thread count.
    const int32_t nrows = eng.jcal_max < jmin ? 0 : (eng.jcal_max - jmin) / ngri + 1;
    struct alignas(64) Counts {
        int32_t reached = 0;
        int64_t queries = 0;
    };
    std::vector<Counts> counts(static_cast<std::size_t>(nth));
    const HeightReader ground(grid_in_force());
    // The neighbour pass's sweeps or the refinement follow at once: the workers spin for them.
    const PassRun run = parallel_for(nth, nrows, 1, AfterPass::next_pass_soon, [&](int64_t r, int32_t w) {
        Counts& ct = counts[std::size_t(w)];
        const int32_t j = jmin + int32_t(r) * ngri;
        const bool coarse_row = coarse_tried && j >= pjmin && j <= pjmax && (j - pjmin) % pg == 0;
        for (int32_t i = imin; i <= imax; i += ngri) {
            const std::size_t c = cell(n1, i, j);
            if (ns[c] != 0) continue;
            if (coarse_row && i >= pimin && i <= pimax && (i - pimin) % pg == 0) continue;
            float zarr = 0.0f;
            if (direct_glide(eng, glide, ground, frame_flip_x(pp[3 * c]), pp[3 * c + 1], zarr, ct.queries)) {
                pp[3 * c + 2] = zarr;
                ns[c] = 1;
                lc[c] = 0;
                ++ct.reached;
            }
        }
    });
    int32_t reached = 0;
    int64_t q = 0;
    for (const Counts& ct : counts) {
        reached += ct.reached;
        q += ct.queries;
    }
    nex = reached;
    eng.nreached = nex;
    last.queries += q;
    last.threads = nth;
    last.took_part = std::max(last.took_part, run.threads);
    last.pass_threads.add(PassFamily::reach_grid, run);
    console_free("END P1 " + std::to_string(eng.npass) + " " + std::to_string(eng.nreached) + " " + std::to_string(nex));
}

}  // namespace

bool allocate_reach_cells(int32_t n1, int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch) {
    if (n1 < 1 || n2 < 1) return false;
    if (!ppp_rch.allocate_for_overwrite({1, 3}, {1, n1}, {1, n2})) {
        console_free("ppp_rch malloc failed");
        return false;
    }
    if (!n_rch.allocate_for_overwrite({1, n1}, {1, n2})) {
        ppp_rch.deallocate();
        console_free("n_rch malloc failed");
        return false;
    }
    return true;
}

void adjust_limits(int32_t nrcdim1, int32_t nrcdim2, int32_t ni_00, int32_t nj_00, int32_t irch_1, int32_t jrch_1,
                   int32_t ngri, int32_t& i_min, int32_t& i_max, int32_t& j_min, int32_t& j_max) {
    auto fit = [](int32_t v, int32_t off, int32_t n) { return std::clamp(v + off - 1, 1, std::max(1, n)) - off + 1; };
    i_min = fit(i_min, irch_1, ni_00);
    i_max = fit(i_max, irch_1, ni_00);
    j_min = fit(j_min, jrch_1, nj_00);
    j_max = fit(j_max, jrch_1, nj_00);
    if (i_min > i_max) {
        i_min = 1;
        i_max = nrcdim1;
    }
    if (j_min > j_max) {
        j_min = 1;
        j_max = nrcdim2;
    }
    i_min = std::clamp(i_min, 1, nrcdim1);
    i_max = std::clamp(i_max, 1, nrcdim1);
    j_min = std::clamp(j_min, 1, nrcdim2);
    j_max = std::clamp(j_max, 1, nrcdim2);
    if (ngri >= 2) {
        i_min = (i_min - 1 + ngri - 1) / ngri * ngri + 1;
        j_min = (j_min - 1 + ngri - 1) / ngri * ngri + 1;
        i_max = (i_max - 1) / ngri * ngri + 1;
        j_max = (j_max - 1) / ngri * ngri + 1;
    }
}

ReachCall get_reach_p(ReachEngine& eng, const GlideParams& glide, const LoadedFlight& flight, int32_t nrcdim1,
                      int32_t nrcdim2, ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri, float x0,
                      float y0, float z0, float t0, int32_t /*nt0*/, float& xdcnt, float& ydcnt) {
    const auto tstart = Clock::now();
    setup_threads(eng);
    rguard00.ngri_cur = ngri;
    ReachCall call;
    call.stats.threads = eng.nthreads;
    if (nex == -100) eng.failed = false;
    if (!ensure_links(nrcdim1, nrcdim2)) eng.failed = true;
    const bool sized = ppp_rch.allocated() && n_rch.allocated() && ppp_rch.extent(2) == nrcdim1 &&
                       ppp_rch.extent(3) == nrcdim2 && n_rch.extent(1) == nrcdim1 && n_rch.extent(2) == nrcdim2;
    if (!sized && !eng.failed) {
        error_message_rgd(s_error, "get_reach_p: the reach arrays do not have the size of the reach window");
        eng.failed = true;
    }
    if (eng.failed || ngri < 1) {
        nex = 0;
        call.failed = eng.failed;
        return call;
    }
    if (nex == -100)
        starting_call(eng, call.stats, glide, flight, nrcdim1, nrcdim2, ppp_rch, n_rch, ngri, x0, y0, z0, t0, xdcnt,
                      ydcnt, tstart);
    if (nex < 0) direct_pass(eng, call.stats, glide, nrcdim1, nrcdim2, ppp_rch, n_rch, nex, ngri);
    else neighbour_pass(eng, call, glide, flight, nrcdim1, nrcdim2, ppp_rch, n_rch, nex, ngri, x0, y0, z0, t0);
    if (eng.failed) nex = 0;
    call.failed = eng.failed;
    call.stats.seconds = seconds_since(tstart);
    timing_line(eng, ngri, nex, call.stats.seconds);
    return call;
}

bool get_xyz(int32_t lc_00, float x00, float y00, float z00, int32_t nrcdim1, int32_t nrcdim2,
             const ReachCells& ppp_rch, float& xx_00, float& yy_00, float& zz_00) {
    xx_00 = x00;
    yy_00 = y00;
    zz_00 = z00;
    if (lc_00 == 0) return true;
    const int32_t jj = nrcdim1 > 0 ? (lc_00 - 1) / nrcdim1 + 1 : 0;
    const int32_t ii = lc_00 - (jj - 1) * nrcdim1;
    if (lc_00 < 0 || ii < 1 || ii > nrcdim1 || jj < 1 || jj > nrcdim2) {
        char b[200];
        std::snprintf(b, sizeof b, "get_xyz: invalid link %d %d %d %d %d %d", nrcdim1, lc_00,
                      nrcdim1 > 0 ? lc_00 / nrcdim1 : 0, jj, (jj - 1) * nrcdim1, ii);
        console_free(b);
        error_message_rgd(s_error, cmndta001.qfr ? "Calcul de la zone atteignable interrompu : lien invalide"
                                                 : "Reach computation stopped: invalid link");
        return false;
    }
    xx_00 = ppp_rch(1, ii, jj);
    yy_00 = ppp_rch(2, ii, jj);
    zz_00 = ppp_rch(3, ii, jj);
    return true;
}


PassRun to_agl(const GlideParams& glide, int32_t nrcdim1, int32_t nrcdim2, ReachCells& ppp_rch, int32_t ngri,
               ReachExtent& pmima, int32_t threads) {
    const int32_t g = std::max(1, ngri);
    const rch001_t& r = rch001;
    // Each row of the lattice is done by one thread and writes its own cells; the extent is a minimum
    // and a maximum over the cells, the same whichever thread took which row.
    struct alignas(64) Extent {
        float xmin = 1e10f, ymin = 1e10f, xmax = -1e10f, ymax = -1e10f, dmax = 0.0f;
    };
    const int32_t nth = std::max(threads, 1);
    std::vector<Extent> parts(static_cast<std::size_t>(nth));
    const int32_t nrows = nrcdim2 < 1 ? 0 : (nrcdim2 - 1) / g + 1;
    // The lattice columns of the candidate range over the terrain: ii from ilo to ihi by g (ihi < ilo
    // none); the rows likewise.
    auto first_on_lattice = [g](int32_t lo) { return lo <= 1 ? 1 : (lo - 1 + g - 1) / g * g + 1; };
    const int32_t ilo = first_on_lattice(std::max(r.irch_min, 2 - r.irch_1));
    const int32_t ihi = std::min({r.irch_max, nrcdim1, trn001.ni_00 - r.irch_1 + 1});
    const int32_t jlo = std::max(r.jrch_min, 2 - r.jrch_1), jhi = std::min(r.jrch_max, trn001.nj_00 - r.jrch_1 + 1);
    float* const pp = ppp_rch.data();
    const int32_t n1 = nrcdim1, ti_off = r.irch_1 - 1, tj_off = r.jrch_1 - 1;
    const float x0 = posi00.x_rch, y0 = posi00.y_rch, sg = glide.sfty_g;
    const int32_t zlo = altitude.zp.lbound(1);
    const int64_t cols = ihi < ilo ? 0 : (ihi - ilo) / g + 1;
    const int32_t agl_threads = threads_for_work(nth, int64_t(nrows) * cols, cells_per_thread);
    const PassRun run = parallel_for(agl_threads, nrows, 8, AfterPass::sleep, [&](int64_t row, int32_t w) {
        const int32_t jj = 1 + int32_t(row) * g;
        if (jj < jlo || jj > jhi) return;
        // What the cells use is held here: read where the heights' stores might reach (the caller's
        // variables, the records), it would be read again after each store.
        const float* const zrow = &altitude.zp(zlo, jj + tj_off);  // zp(i, j) = zrow[i - zlo]
        float* const prow = pp + 3 * cell(n1, 1, jj);                // cell ii's x, y, h from prow[3 (ii - 1)]
        const int32_t step = g, last = ihi, zoff = ti_off - zlo;
        const float ox = x0, oy = y0, margin = sg;
        float xmin = 1e10f, ymin = 1e10f, xmax = -1e10f, ymax = -1e10f, dmax = 0.0f;
        for (int32_t ii = ilo; ii <= last; ii += step) {
            float* const c = prow + 3 * std::ptrdiff_t(ii - 1);
            if (!(c[2] > 0.0f)) continue;
            const float h = c[2] - zrow[ii + zoff];
            c[2] = h;
            const float x = c[0], y = c[1];
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
            if (h > margin) dmax = std::max(dmax, dist2d(ox, oy, x, y));
        }
        Extent& e = parts[std::size_t(w)];
        e.xmin = std::min(e.xmin, xmin);
        e.xmax = std::max(e.xmax, xmax);
        e.ymin = std::min(e.ymin, ymin);
        e.ymax = std::max(e.ymax, ymax);
        e.dmax = std::max(e.dmax, dmax);
    });
    float xmin = 1e10f, ymin = 1e10f, xmax = -1e10f, ymax = -1e10f, dmax = 0.0f;
    for (const Extent& e : parts) {
        xmin = std::min(xmin, e.xmin);
        xmax = std::max(xmax, e.xmax);
        ymin = std::min(ymin, e.ymin);
        ymax = std::max(ymax, e.ymax);
        dmax = std::max(dmax, e.dmax);
    }
    if (xmax >= xmin) {
        pmima(1) = xmin;
        pmima(2) = ymin;
        pmima(3) = xmax;
        pmima(4) = ymax;
    }
    pmima(5) = dmax;
    char b[160];
    std::snprintf(b, sizeof b, "%8.1f,%8.1f,%8.1f,%3d", posi00.t_rch, posi00.z_rch, dmax, g * 90);
    std::string line = b;
    const int commas = g >= 8 ? 4 : g >= 4 ? 3 : g >= 2 ? 2 : 1;
    line.append(std::size_t(commas), ',');
    line += es(elapsed_time(), 10, 3);
    if (cmndta001.qfr) subs_dot_comma(line);
    OutputStream f;
    if (f.open(state_file(reach_timing_file), StreamStart::append, WriteAs{FileUse::reach_times, {}, reach_times_are_own}) == 0)
        f.line(trimmed(line));
    tell_output_kept(f.kept_text());
    return run;
}
