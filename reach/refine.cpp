// The refinement of the reach grid: the cells of a lattice twice as fine seeded between the reached
// cells of the coarser one, from their predecessors.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/messages.hpp"
#include "foundation/text.hpp"
#include "foundation/threads.hpp"
#include "foundation/timers.hpp"
#include "reach/reach_parts.hpp"
#include "reach/reachable.hpp"
#include "shared/reach_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"

using namespace reach_parts;

namespace {

// Seeds the finer cells of lattice step g between the reached cells of step gg = 2 g. The cells are
// read and written through their flat index (i fastest); what the blocks use is held apart from the
// cells' stores.
class CoarseSeeder {
public:
    CoarseSeeder(const GlideParams& glide, int32_t n1, int32_t n2, ReachCells& ppp_rch, ReachStates& n_rch,
                 int32_t g, float x0, float y0, float z0)
        : glide_(glide), ppp_rch_(ppp_rch), pp_(ppp_rch.data()), ns_(n_rch.data()),
          lk_(reachable_mod.l_connect.data()), n1_(n1), n2_(n2), g_(g), gg_(2 * g), x0_(x0), y0_(y0), z0_(z0),
          finv_(glide.fcalc_inv) {}

    bool reached(int32_t i, int32_t j) const { return ns_[cell(n1_, i, j)] > 0; }
    int32_t link(int32_t i, int32_t j) const { return lk_[cell(n1_, i, j)]; }

    // The blocks of one row of the coarser lattice, in order; false at an invalid link.
    bool seed_row(int32_t j, int32_t& nseed) {
        const int32_t tj = j + rch001.jrch_1 - 1;
        if (tj < 1 || tj > trn001.nj_00) return true;
        for (int32_t i = 1; i <= n1_; i += gg_) {
            const int32_t ti = i + rch001.irch_1 - 1;
            if (ti < 1 || ti > trn001.ni_00 || !reached(i, j)) continue;
            if (!seed_block(i, j, nseed)) return false;
        }
        return true;
    }

private:
    float* at(int32_t i, int32_t j) const { return pp_ + 3 * cell(n1_, i, j); }  // x, y, altitude
    int32_t& lc(int32_t i, int32_t j) const { return lk_[cell(n1_, i, j)]; }
    void mark(int32_t i, int32_t j, int32_t& nseed) const {
        ns_[cell(n1_, i, j)] = 3;
        ++nseed;
    }

    // The predecessor named by a link, as get_xyz gives it (which tells an invalid link).
    bool pred(int32_t code, float& x, float& y, float& z) const {
        if (code >= 1) {
            const int32_t jj = (code - 1) / n1_ + 1;
            if (jj <= n2_) {
                const float* const c = at(code - (jj - 1) * n1_, jj);
                x = c[0], y = c[1], z = c[2];
                return true;
            }
        } else if (code == 0) {
            x = x0_, y = y0_, z = z0_;
            return true;
        }
        return get_xyz(code, x0_, y0_, z0_, n1_, n2_, ppp_rch_, x, y, z);
    }

    // Seeding glide from predecessor (xp, yp, zp) to cell (i, j).
    float seed(float xp, float yp, float zpred, int32_t i, int32_t j) const {
        const float* const c = at(i, j);
        const float x = c[0], y = c[1];
        const float d = dist2d(xp, yp, x, y);
        float fw = 1.0f;
        if (d > 0.0f) fw = glide_.wind(-(x - xp) / d, (y - yp) / d);
        return zpred - d * finv_ * fw;
    }

    // Seeds cell (ti, tj) between cell (i, j) of link lc00 and predecessor (x00, y00, z00p) and the
    // coarser cell (ai, aj): the mean of the two when they share their link, else the higher seed.
    bool seed_between(int32_t i, int32_t j, int32_t lc00, float x00, float y00, float z00p, int32_t ai, int32_t aj,
                      int32_t ti, int32_t tj) const {
        const int32_t lca = lc(ai, aj);
        if (lca == lc00) {
            lc(ti, tj) = lc00;
            at(ti, tj)[2] = 0.5f * (at(i, j)[2] + at(ai, aj)[2]);
            return true;
        }
        float xa, ya, za;
        if (!pred(lca, xa, ya, za)) return false;
        const float a = seed(x00, y00, z00p, ti, tj), b = seed(xa, ya, za, ti, tj);
        lc(ti, tj) = a > b ? lc00 : lca;
        at(ti, tj)[2] = a > b ? a : b;
        return true;
    }

    // Seeds the middle cell (i + g, j + g) of the block of (i, j) from the four coarser corners.
    bool seed_middle(int32_t i, int32_t j, int32_t lc00, float x00, float y00, float z00p) const {
        const int32_t g = g_, gg = gg_;
        const int32_t lc20 = lc(i + gg, j), lc02 = lc(i, j + gg), lc22 = lc(i + gg, j + gg);
        if (lc00 == lc02 && lc02 == lc22 && lc22 == lc20) {
            lc(i + g, j + g) = lc00;
            at(i + g, j + g)[2] = 0.25f * (at(i, j)[2] + at(i + gg, j)[2] + at(i, j + gg)[2] + at(i + gg, j + gg)[2]);
            return true;
        }
        float x20, y20, z20, x02, y02, z02, x22, y22, z22;
        if (!pred(lc20, x20, y20, z20) || !pred(lc02, x02, y02, z02) || !pred(lc22, x22, y22, z22)) return false;
        float best = seed(x20, y20, z20, i + g, j + g);
        int32_t bl = lc20;
        const float a00 = seed(x00, y00, z00p, i + g, j + g);
        if (!(best > a00)) best = a00, bl = lc00;
        const float a22 = seed(x22, y22, z22, i + g, j + g);
        if (a22 > best) best = a22, bl = lc22;
        const float a02 = seed(x02, y02, z02, i + g, j + g);
        if (a02 > best) best = a02, bl = lc02;
        lc(i + g, j + g) = bl;
        at(i + g, j + g)[2] = best;
        return true;
    }

    // Seeds the finer cells between reached cell (i, j) of the coarser lattice and its reached
    // neighbours (i + gg, j), (i, j + gg), (i + gg, j + gg): writes cells (i + g, j), (i + g, j + g)
    // and (i, j + g) only, and reads coarser cells only. false at an invalid link (its error message
    // written), the cells before it seeded.
    bool seed_block(int32_t i, int32_t j, int32_t& nseed) const {
        const int32_t g = g_, gg = gg_;
        const int32_t lc00 = lc(i, j);
        float x00, y00, z00p;
        if (!pred(lc00, x00, y00, z00p)) return false;
        if (i + gg <= n1_ && reached(i + gg, j)) {
            mark(i + g, j, nseed);
            // The link of (i + gg, j) is checked before the cell is seeded, as the middle cell needs it.
            float x20, y20, z20;
            if (!pred(lc(i + gg, j), x20, y20, z20)) return false;
            if (!seed_between(i, j, lc00, x00, y00, z00p, i + gg, j, i + g, j)) return false;
            if (j + gg <= n2_ && reached(i, j + gg) && reached(i + gg, j + gg)) {
                mark(i + g, j + g, nseed);
                if (!seed_middle(i, j, lc00, x00, y00, z00p)) return false;
            }
        }
        if (j + gg <= n2_ && reached(i, j + gg)) {
            mark(i, j + g, nseed);
            if (!seed_between(i, j, lc00, x00, y00, z00p, i, j + gg, i, j + g)) return false;
        }
        return true;
    }

    const GlideParams& glide_;
    ReachCells& ppp_rch_;
    float* const pp_;
    int32_t* const ns_;
    int32_t* const lk_;
    const int32_t n1_, n2_, g_, gg_;
    const float x0_, y0_, z0_, finv_;
};

}  // namespace

ReachCall refine_reach(ReachEngine& eng, const GlideParams& glide, int32_t nrcdim1, int32_t nrcdim2,
                       ReachCells& ppp_rch, ReachStates& n_rch, int32_t& nex, int32_t ngri, float x0, float y0,
                       float z0) {
    const auto t0c = Clock::now();
    ReachCall call;
    rguard00.ngri_cur = ngri;
    call.failed = eng.failed;
    if (eng.failed || ngri < 1) return call;
    const int32_t g = ngri, gg = 2 * ngri;
    CoarseSeeder seeder(glide, nrcdim1, nrcdim2, ppp_rch, n_rch, g, x0, y0, z0);
    // The blocks write disjoint cells and read only cells of the coarser lattice, none of which they
    // write, as long as every link of a reached cell of that lattice names the origin or a cell of that
    // lattice (what the passes make): then the rows run on the thread team, each block computing what
    // it computes in row order, and the seeds are summed. Otherwise (a fault, or cells set by hand) the
    // rows run in order on this thread and stop at the first invalid link, which is told.
    const int32_t nrows = (nrcdim2 - 1) / gg + 1;
    const int32_t nth = eng.nthreads;
    struct alignas(64) Tally {
        int32_t seeded = 0;
        bool odd_link = false;
    };
    std::vector<Tally> tally(static_cast<std::size_t>(std::max(nth, 1)));
    // The blocks of the coarser lattice: the scan reads each one's cell (a cell of work), the seeding
    // reads and writes each one's four cells (about five: 19 ns a block on one thread against 3.5).
    const int64_t blocks = int64_t(nrows) * ((nrcdim1 - 1) / gg + 1);
    const int32_t scan_threads = threads_for_work(nth, blocks, cells_per_thread);
    const PassRun scan = parallel_for(scan_threads, nrows, 8, AfterPass::next_pass_soon, [&](int64_t row, int32_t w) {
        const int32_t j = 1 + int32_t(row) * gg;
        for (int32_t i = 1; i <= nrcdim1; i += gg) {
            if (!seeder.reached(i, j)) continue;
            const int32_t k = seeder.link(i, j);
            if (k == 0) continue;
            const int32_t kj = k >= 1 ? (k - 1) / nrcdim1 + 1 : 0, ki = k - (kj - 1) * nrcdim1;
            if (k < 0 || kj > nrcdim2 || (ki - 1) % gg != 0 || (kj - 1) % gg != 0) tally[std::size_t(w)].odd_link = true;
        }
    });
    call.stats.took_part = std::max(call.stats.took_part, scan.threads);
    call.stats.pass_threads.add(PassFamily::reach_grid, scan);
    bool in_order = false;
    for (const Tally& t : tally) in_order = in_order || t.odd_link;
    int32_t nseed = 0;
    if (in_order) {
        for (int32_t j = 1; j <= nrcdim2; j += gg) {
            if (!seeder.seed_row(j, nseed)) {
                eng.failed = true;
                break;
            }
        }
    } else {
        // The direct-glide pass follows: the workers spin for it.
        const int32_t seed_threads = threads_for_work(nth, 5 * blocks, cells_per_thread);
        const PassRun run = parallel_for(seed_threads, nrows, 4, AfterPass::next_pass_soon, [&](int64_t row, int32_t w) {
            seeder.seed_row(1 + int32_t(row) * gg, tally[std::size_t(w)].seeded);
        });
        call.stats.took_part = std::max(call.stats.took_part, run.threads);
        call.stats.pass_threads.add(PassFamily::reach_grid, run);
        for (const Tally& t : tally) nseed += t.seeded;
    }
    nex += nseed;
    call.failed = eng.failed;
    call.stats.seconds = seconds_since(t0c);
    char b[200];
    std::snprintf(b, sizeof b, "G:%1d->G:%1d%7d%7d %ss (%ss/pt) tot:%ss", gg, g, nseed, nex,
                  es(call.stats.seconds, 8, 2).c_str(), es(nex > 0 ? call.stats.seconds / nex : 0.0, 8, 2).c_str(),
                  es(elapsed_time() - rch001.s_tim_0, 8, 2).c_str());
    console_free(b);
    return call;
}
