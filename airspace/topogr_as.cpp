/*
 * Finds which zones hold a point, running the cheap tests of class, activity, box and height ahead
 * of the winding number of the outline. The check of a fix works in two passes: the first only
 * collects the zones, the second writes highlights, times and the zone code, because one zone of
 * class G or GSEC in the list cancels all of these. The map query shares the box and outline tests
 * but mirrors x first.
 */
#include "airspace/topogr_as.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "airspace/wn_poly.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/text.hpp"
#include "shared/airspace_records.hpp"
#include "shared/constants.hpp"
#include "terrain/topogr.hpp"

namespace {

// Zones that hold one fix, in increasing order: 256 in place, more on the heap.
class HitList {
public:
    void add(int32_t k) {
        // n_ counts both parts together, so the hit with index 256 is more_[0] and operator[] can
        // choose the part from the index alone.
        if (n_ < kRoom) small_[n_] = k;
        else more_.push_back(k);
        ++n_;
    }
    int32_t size() const { return n_; }
    int32_t operator[](int32_t i) const { return i < kRoom ? small_[i] : more_[std::size_t(i - kRoom)]; }

private:
    static constexpr int32_t kRoom = 256;
    int32_t small_[kRoom];
    std::vector<int32_t> more_;
    int32_t n_ = 0;
};

// The zone's outline holds the point (landscape metres).
bool outline_holds(const Airspace& as, int32_t k, const float* p) {
    const int32_t first = as.as_nb(1, k), np = as.as_nb(2, k);
    // Leaves before as_pp is indexed: a zone without points may have no valid first point to take
    // the address of.
    if (np < 2) return false;
    return wn_poly(p, &as.as_pp(0, first), np) != 0;
}

// The limits of the zones: as_lim(1..13, k) is the column of zone k, contiguous (l[0] is as_lim(1, k)).
struct Limits {
    explicit Limits(const Airspace& as) : first(as.as_lim.data()), per_zone(std::size_t(as.as_lim.extent(1))) {}
    const float* first;
    std::size_t per_zone;
    const float* operator()(int32_t k) const { return first + std::size_t(k) * per_zone; }
};

bool in_box(const float* l, float x, float y) { return x >= l[0] && x <= l[1] && y >= l[2] && y <= l[3]; }

// The zones `as` holds: nb_zon, within what its arrays hold.
int32_t store_zones(const Airspace& as) {
    if (!as.as_nb.allocated() || !as.as_pp.allocated() || !as.as_act.allocated() || !as.as_lim.allocated()) return 0;
    int32_t n = as.nb_zon;
    // Zones are indexed from 0, so an upper bound of 99 means room for 100.
    n = std::min(n, as.as_nb.ubound(2) + 1);
    n = std::min(n, as.as_act.ubound() + 1);
    n = std::min(n, as.as_lim.ubound(2) + 1);
    return std::max(0, n);
}

}  // namespace

bool check_as_wn(const Airspace& as, const TerrainGrid& zp, float xx, float yy, float zz, bool /*qfast*/, bool qnav,
                 bool debug, int32_t& k_typ, float dt, std::vector<float>& as_dt) {
    int32_t ii = 0, jj = 0;
    float tx = 0.0f, ty = 0.0f;
    if (!zp.allocated() || !rechxy_i(zp, xx, yy, ii, jj, tx, ty)) return true;
    const float zg = z_ground_i(ii, jj, tx, ty, zp);

    bool result = true;
    k_typ = kAsNoZone;
    HitList hits;
    const float p[2] = {xx, yy};
    const int32_t nz = store_zones(as);
    const Limits limits(as);
    for (int32_t k = 0; k < nz; ++k) {
        const int32_t cls = as.as_nb(0, k);
        if (cls < 0 || cls >= mxtyp || !as.qseltyp(cls) || !as.as_act(k)) continue;
        const float* lim = limits(k);
        if (!in_box(lim, xx, yy)) continue;
        float floor = lim[4];
        // Subtracting the negative limit adds its height to the ground: -300 over ground at 450 m
        // gives a floor of 750 m.
        if (floor < 0.0f) floor = zg - floor;
        if (zz < floor) continue;
        float ceiling = lim[5];
        if (ceiling < 0.0f) ceiling = zg - ceiling;
        if (zz > ceiling) continue;
        if (!outline_holds(as, k, p)) continue;
        result = false;
        hits.add(k);
    }

    std::string line = std::string(result ? "T" : "F") + " " + std::to_string(hits.size());
    for (int32_t i = 0; i < hits.size(); ++i) line += " " + std::to_string(hits[i]);
    console_free(line);

    for (int32_t i = 0; i < hits.size(); ++i) {
        const int32_t cls = as.as_nb(0, hits[i]);
        // Returns before the second pass, so k_typ stays kAsNoZone and no zone gets a highlight or
        // time.
        if (cls == typ_g || cls == typ_gsec) return true;
    }
    if (hits.size() == 0) return true;

    for (int32_t i = 0; i < hits.size(); ++i) {
        const int32_t k = hits[i];
        // Zones 4, 17 and 20 take k_typ from kAsNoZone to 4, then -2, then -3. A zone index is
        // never negative, so the sign tells one zone from several.
        if (k_typ == kAsNoZone) k_typ = k;
        else if (k_typ >= 0) k_typ = -2;
        else --k_typ;
        if (debug)
            console_free("trig_as " + std::to_string(k) + " " + std::to_string(as.as_nb(0, k)) + " " +
                         std::to_string(k_typ));
        if (!qnav) trig_as(k, 1);
        if (std::size_t(k) < as_dt.size()) as_dt[std::size_t(k)] += dt;
    }
    return false;
}

std::vector<int32_t> in_as_2d(const Airspace& as, float x_scn_mx, float xx, float yy) {
    // The zones' x runs opposite to the map's: with a width of 100000, map x 30000 is tested at
    // 70000.
    const float p[2] = {x_scn_mx - xx, yy};
    const int32_t nz = store_zones(as);
    const Limits limits(as);
    std::vector<int32_t> zones;
    for (int32_t k = 0; k < nz; ++k)
        if (in_box(limits(k), p[0], p[1]) && outline_holds(as, k, p)) zones.push_back(k);
    return zones;
}
