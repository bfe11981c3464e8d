#include "airspace/topogr_as.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "airspace/wn_poly.hpp"
#include "foundation/map_hooks.hpp"
#include "foundation/text.hpp"
#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"
#include "shared/constants.hpp"
#include "shared/terrain_records.hpp"
#include "terrain/topogr.hpp"

namespace {

// Zones that hold one fix, in increasing order: 256 in place, more on the heap.
class HitList {
public:
    void add(int32_t k) {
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
bool outline_holds(int32_t k, const float* p) {
    const airspace_mod_t& m = airspace_mod;
    const int32_t first = m.as_nb(1, k), np = m.as_nb(2, k);
    if (np < 2) return false;
    return wn_poly(p, &m.as_pp(0, first), np) != 0;
}

// The limits of the zones: as_lim(1..13, k) is the column of zone k, contiguous (l[0] is as_lim(1, k)).
struct Limits {
    const float* first = as0001.as_lim.data();
    std::size_t per_zone = std::size_t(as0001.as_lim.extent(1));
    const float* operator()(int32_t k) const { return first + std::size_t(k) * per_zone; }
};

bool in_box(const float* l, float x, float y) { return x >= l[0] && x <= l[1] && y >= l[2] && y <= l[3]; }

// The computing store holds nb_zon zones.
int32_t store_zones() {
    const airspace_mod_t& m = airspace_mod;
    if (!m.as_nb.allocated() || !m.as_pp.allocated() || !m.as_act.allocated() || !m.as_dt.allocated() ||
        !as0001.as_lim.allocated())
        return 0;
    int32_t n = as0001.nb_zon;
    n = std::min(n, m.as_nb.ubound(2) + 1);
    n = std::min(n, m.as_act.ubound() + 1);
    n = std::min(n, m.as_dt.ubound() + 1);
    n = std::min(n, as0001.as_lim.ubound(2) + 1);
    return std::max(0, n);
}

}  // namespace

bool check_as_wn(const TerrainGrid& zp, float xx, float yy, float zz, bool /*qfast*/, bool qnav, int32_t& k_typ,
                 float dt) {
    int32_t ii = 0, jj = 0;
    float tx = 0.0f, ty = 0.0f;
    if (!zp.allocated() || !rechxy_i(zp, xx, yy, ii, jj, tx, ty)) return true;
    const float zg = z_ground_i(ii, jj, tx, ty, zp);

    bool result = true;
    k_typ = kAsNoZone;
    HitList hits;
    airspace_mod_t& m = airspace_mod;
    const float p[2] = {xx, yy};
    const int32_t nz = store_zones();
    const Limits limits;
    for (int32_t k = 0; k < nz; ++k) {
        const int32_t cls = m.as_nb(0, k);
        if (cls < 0 || cls >= mxtyp || !as0001.qseltyp(cls) || !m.as_act(k)) continue;
        const float* lim = limits(k);
        if (!in_box(lim, xx, yy)) continue;
        float floor = lim[4];
        if (floor < 0.0f) floor = zg - floor;
        if (zz < floor) continue;
        float ceiling = lim[5];
        if (ceiling < 0.0f) ceiling = zg - ceiling;
        if (zz > ceiling) continue;
        if (!outline_holds(k, p)) continue;
        result = false;
        hits.add(k);
    }

    std::string line = std::string(result ? "T" : "F") + " " + std::to_string(hits.size());
    for (int32_t i = 0; i < hits.size(); ++i) line += " " + std::to_string(hits[i]);
    console_free(line);

    for (int32_t i = 0; i < hits.size(); ++i) {
        const int32_t cls = m.as_nb(0, hits[i]);
        if (cls == typ_g || cls == typ_gsec) return true;
    }
    if (hits.size() == 0) return true;

    for (int32_t i = 0; i < hits.size(); ++i) {
        const int32_t k = hits[i];
        if (k_typ == kAsNoZone) k_typ = k;
        else if (k_typ >= 0) k_typ = -2;
        else --k_typ;
        if (verdbg00.qdbg_l_0)
            console_free("trig_as " + std::to_string(k) + " " + std::to_string(m.as_nb(0, k)) + " " +
                         std::to_string(k_typ));
        if (!qnav) trig_as(k, 1);
        m.as_dt(k) += dt;
    }
    return false;
}

void in_as_2d(float xx, float yy) {
    const float p[2] = {trn001.x_scn_mx - xx, yy};
    const int32_t nz = store_zones();
    const Limits limits;
    for (int32_t k = 0; k < nz; ++k)
        if (in_box(limits(k), p[0], p[1]) && outline_holds(k, p)) trig_as(k, 100);
}
