/*
 * Thins, closes and judges zone outlines. Points go one by one through add_point_at, which extends
 * pp and advances npt; check_close then joins the end to the start, and only after that do the map
 * test and the count of distinct points make sense. The same steps serve two uses: with the window
 * of a flight, passed in or taken from the shared records as0002 and as0003, and in outline_zones
 * with a window at infinity, which yields counts valid for any distant flight.
 */
#include "airspace/zone_outline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/numtext.hpp"
#include "shared/airspace_records.hpp"
#include "shared/terrain_records.hpp"

bool three_distinct(const AsPoints& pp, int32_t from, int32_t to) {
    float px[2] = {0, 0}, py[2] = {0, 0};
    int nd = 0;
    for (int32_t i = from; i < to; ++i) {
        const float x = pp(0, i), y = pp(1, i);
        bool seen = false;
        // Equality is exact, so points that differ by the smallest step count as distinct.
        for (int d = 0; d < nd; ++d) seen = seen || (px[d] == x && py[d] == y);
        if (seen) continue;
        // Two distinct points are stored and this one matches neither, so it is the third and
        // needs no storing.
        if (nd == 2) return true;
        px[nd] = x;
        py[nd] = y;
        ++nd;
    }
    return false;
}

namespace {

// The thinning distance for a point, the airspace window `w` and the switch `coarse` given.
float min_dist_at(const as0002_t& w, bool coarse, float x, float y) {
    if (!coarse) return 16.0f;
    static constexpr struct {
        float margin, dist;
    } steps[] = {{0.0f, 16.0f},       {20000.0f, 100.0f},  {40000.0f, 316.23f},
                 {60000.0f, 1000.0f}, {80000.0f, 3162.3f}, {kCoarsestMargin, 10000.0f}};
    // The steps go outwards and the first box that holds the point wins: a point 30 km east of the
    // window fails margins 0 and 20000, passes 40000 and gets 316.23 m.
    for (const auto& s : steps)
        if (x >= w.as_xmin - s.margin && x <= w.as_xmax + s.margin && y >= w.as_ymin - s.margin &&
            y <= w.as_ymax + s.margin)
            return s.dist;
    return 31623.0f;
}

}  // namespace

int32_t add_point_at(const as0002_t& w, bool coarse, float xx, float yy, int32_t& npt, AsPoints& pp, bool qnew,
                     int32_t maxpts) {
    // The smaller of the caller's limit and pp's own size, so a large maxpts cannot lead to a
    // write past the array.
    const int32_t room = pp.allocated() ? std::min(maxpts, pp.ubound(2) + 1) : 0;
    if (npt < 0 || npt >= room) return -1;
    if (npt > 0 && !qnew) {
        const float xl = pp(0, npt - 1), yl = pp(1, npt - 1);
        // The distance is the larger of the two axis differences: a point 12 m east and 15 m north
        // of the last one counts as 15 m away and is dropped at 16 m.
        const float d = std::max(std::fabs(xx - xl), std::fabs(yy - yl));
        const float dmin = min_dist_at(w, coarse, xx, yy);
        if (!(d > dmin)) return 0;
    }
    pp(0, npt) = xx;
    pp(1, npt) = yy;
    ++npt;
    return 1;
}

namespace {

// in_map at the place of a flight: its airspace window `w`, working window `t` and rectangles `r`.
bool in_map_in(const as0002_t& w, const trn001_t& t, const trn002_t& r, bool show_unreach, int32_t nz,
               const AsZones& zon, const AsPoints& pp, bool qglob) {
    // nz counts zones from 1 here, whereas check_close takes the column index itself.
    const int32_t k = nz - 1;
    const int32_t i1 = zon(1, k), i2 = zon(2, k);
    if (i2 - i1 + 1 < 2) return false;
    auto in_window = [&](float x, float y) {
        return x >= w.as_xmin && x <= w.as_xmax && y >= w.as_ymin && y <= w.as_ymax;
    };
    auto in_rect = [&](int32_t i, int32_t j) { return i >= 1 && i <= 50 && j >= 1 && j <= 50 && r.qrect(i, j); };
    float xmin = 1e10f, xmax = -1e10f, ymin = 1e10f, ymax = -1e10f;
    for (int32_t i = i1; i <= i2; ++i) {
        const float x = pp(0, i), y = pp(1, i);
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        if (!in_window(x, y)) continue;
        if (qglob || show_unreach) return true;
        if (r.nx_rect >= 1 && r.ny_rect >= 1 && r.dx_rect > 0.0f && r.dy_rect > 0.0f) {
            // Rectangles are numbered from 1: with dx_rect 5000, a point 12000 m past xmin_r falls
            // in column 3. Points off the grid are moved to its edge rectangle.
            int32_t ic = trunc_int((x - t.xmin_r) / r.dx_rect) + 1;
            int32_t jc = trunc_int((y - t.ymin_r) / r.dy_rect) + 1;
            ic = std::max(1, std::min(ic, r.nx_rect));
            jc = std::max(1, std::min(jc, r.ny_rect));
            if (in_rect(ic, jc)) return true;
        }
    }
    auto in_box = [&](float x, float y) { return x >= xmin && x <= xmax && y >= ymin && y <= ymax; };
    // Reached when no point settled it, as for a zone that surrounds the window. It compares boxes
    // only and does not consult the rectangles.
    return in_window(xmin, ymin) || in_window(xmin, ymax) || in_window(xmax, ymin) || in_window(xmax, ymax) ||
           in_box(w.as_xmin, w.as_ymin) || in_box(w.as_xmin, w.as_ymax) || in_box(w.as_xmax, w.as_ymin) ||
           in_box(w.as_xmax, w.as_ymax);
}

}  // namespace

bool in_map_at(const AirspacePlace& p, int32_t nz, const AsZones& zon, const AsPoints& pp, bool qglob) {
    return in_map_in(p.window, p.terrain, p.rects, p.show_unreach, nz, zon, pp, qglob);
}

float get_min_dist(float x, float y) { return min_dist_at(as0002, as0003.qcoarsedist, x, y); }

int32_t add_point(float xx, float yy, int32_t& npt, AsPoints& pp, bool qnew, int32_t maxpts) {
    return add_point_at(as0002, as0003.qcoarsedist, xx, yy, npt, pp, qnew, maxpts);
}

void check_close(int32_t nz, const AsZones& zon, AsPoints& pp, int32_t& npt, int32_t maxpts) {
    const int32_t first = zon(1, nz);
    if (npt - first <= 2) return;
    const float xf = pp(0, first), yf = pp(1, first);
    const float d = std::max(std::fabs(pp(0, npt - 1) - xf), std::fabs(pp(1, npt - 1) - yf));
    const int32_t room = std::min(maxpts, pp.ubound(2) + 1);
    // A last point over 50 m from the first gets a copy of the first after it; a nearer one is
    // replaced by it. With no room left the last point is given up too, since the winding count
    // needs a closed outline.
    if (d > 50.0f && npt < room) {
        pp(0, npt) = xf;
        pp(1, npt) = yf;
        ++npt;
    } else {
        pp(0, npt - 1) = xf;
        pp(1, npt - 1) = yf;
    }
}

bool in_map(int32_t nz, const AsZones& zon, const AsPoints& pp, bool qglob) {
    return in_map_in(as0002, trn001, trn002, as0003.qshow_unreach_as, nz, zon, pp, qglob);
}

namespace {

// What thinning the points `given` with the window `w` (and `coarse`) and closing them make of them.
AsOutline::Thinned thinned(const std::vector<std::pair<float, float>>& given, const as0002_t& w, bool coarse,
                           AsZones& zon, AsPoints& pp) {
    AsOutline::Thinned t;
    int32_t npt = 0;
    for (const auto& [x, y] : given)
        if (add_point_at(w, coarse, x, y, npt, pp, npt == 0, std::numeric_limits<int32_t>::max()) == 0) ++t.repeated;
    t.kept = npt;
    zon(1, 0) = 0;
    check_close(0, zon, pp, npt, std::numeric_limits<int32_t>::max());
    t.closed = npt;
    t.enough = three_distinct(pp, 0, npt);
    GivenPoints g;
    for (const auto& [x, y] : given) g.add(x, y);
    // Judged on the points before thinning: a triangle with 5 km sides is whole, yet coarse
    // thinning keeps one point of it and enough is false.
    t.whole = g.whole();
    return t;
}

}  // namespace

// The outline of every zone of `d` as it comes wherever the zone lies far from a flight.
void outline_zones(AsDecodedLines& d) {
    // A window no point comes near: every point has the coarsest thinning distance.
    as0002_t nowhere;
    // Infinity less a margin is still infinity, so every finite point fails each step of
    // min_dist_at.
    nowhere.as_xmin = nowhere.as_xmax = nowhere.as_ymin = nowhere.as_ymax = std::numeric_limits<float>::infinity();
    AsZones zon;
    AsPoints pp;
    if (!zon.allocate({0, 2}, {0, 0})) throw std::bad_alloc();
    std::vector<std::pair<float, float>> given;
    auto end_zone = [&] {
        if (d.zones.empty()) return;
        AsOutline& z = d.zones.back();
        z.given = int64_t(given.size());
        if (given.empty()) return;
        const int32_t room = pp.allocated() ? pp.ubound(2) + 1 : 0;
        // One place more than the points given, for the point check_close may add.
        if (given.size() + 1 > std::size_t(room)) {
            const int32_t want = int32_t(std::min<std::size_t>(
                std::max<std::size_t>(given.size() + 1, 2 * std::size_t(room)), std::numeric_limits<int32_t>::max()));
            if (!(pp.allocated() ? pp.resize_last(want - 1) : pp.allocate({0, 1}, {0, want - 1})))
                throw std::bad_alloc();
        }
        z.fine = thinned(given, nowhere, false, zon, pp);
        z.coarse = thinned(given, nowhere, true, zon, pp);
        given.clear();
    };
    for (const AsLineOp& o : d.ops) {
        if (o.kind == AsLineOp::Kind::open_zone) {
            // Finishes the zone before this one; at the first "AC" there is none and the call does
            // nothing.
            end_zone();
            d.zones.emplace_back();
            continue;
        }
        if (d.zones.empty()) continue;
        AsOutline& z = d.zones.back();
        if (o.kind == AsLineOp::Kind::width) z.plain = false;
        if (o.kind != AsLineOp::Kind::points) continue;
        if (o.airway) z.plain = false;
        for (int32_t k = 0; k < o.count; ++k) {
            const auto [x, y] = d.point(o, k);
            // The first point sets the box, otherwise the zeros it starts with would stay inside
            // it.
            if (given.empty()) z.xmin = z.xmax = x, z.ymin = z.ymax = y;
            z.xmin = std::min(z.xmin, x);
            z.xmax = std::max(z.xmax, x);
            z.ymin = std::min(z.ymin, y);
            z.ymax = std::max(z.ymax, y);
            given.emplace_back(x, y);
        }
    }
    // No further "AC" follows the last zone, so it is finished here.
    end_zone();
}
