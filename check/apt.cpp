#include "check/apt.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "check/store_ppp.hpp"
#include "check/trace.hpp"
#include "foundation/coord_text.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "foundation/utm.hpp"
#include "reach/ligne_crb_talweg.hpp"
#include "shared/check_records.hpp"

using rg_check::trace;

const char* AptWork::allocate(int32_t nb_lnd, int32_t capacity) {
    const int32_t n = nb_lnd >= 1 ? nb_lnd : 1;
    if (!za_crb.allocate({1, n})) return "za_crb";
    if (!za_dhg.allocate({1, n})) return "za_dhg";
    if (!za_dis.allocate({1, n})) return "za_dis";
    if (!za_sta.allocate({1, n})) return "za_sta";
    if (!nstore_d.allocate({1, n}) || !noffset_d.allocate({1, n}) || !nstore_c.allocate({1, n}) ||
        !noffset_c.allocate({1, n}))
        return "nb_lnd";
    const int32_t cap = capacity >= 1 ? capacity : 1;
    if (!pppst_c.allocate({1, 3}, {1, cap})) return "pppst_c";
    if (!pppst_d.allocate({1, 3}, {1, cap})) return "pppst_d";
    missing_changes.clear();
    missing_changes.reserve(size_t(n));  // at most one change per field
    return nullptr;
}

namespace {

float dist(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

// The four groups of the choice: airfields before outlanding fields (style 3), straight routes
// before detours.
bool in_group(const airport& a, bool crb, int g) {
    const bool out_field = a.stl == 3;
    switch (g) {
        case 0: return !out_field && !crb;
        case 1: return !out_field && crb;
        case 2: return out_field && !crb;
        default: return out_field && crb;
    }
}

// One line of the debug text file about field i: the label, the position as latitude and longitude,
// the terrain height and the clearance there, the field.
std::string field_line(const Projection& proj, const char* label, float x, float y, float zg, float dhg, int32_t i,
                       const airport& a) {
    float lat = 0.0f, lon = 0.0f;
    xytolatlon(proj, x, y, lat, lon);
    std::string clat, clon;
    dms(lat, 1, clat);
    dms(lon, 2, clon);
    return std::string(label) + " " + trimmed(clat) + " " + trimmed(clon) + " " + left_adjust(fmt_f(zg, 12, 1)) + " " +
           left_adjust(fmt_f(dhg, 12, 1)) + " " + std::to_string(i) + " " + a.nam.substr(0, 10) + "\n";
}

}  // namespace

RoutePoints route_points(const AptResult& r) {
    RoutePoints route{};
    std::copy_n(r.route.begin(), std::min(r.route.size(), route.v.size()), route.v.begin());
    return route;
}

namespace {

// The evaluation of the fields of one check step, field by field in table order: the glide to each,
// its status, and the missing height while no field is reached with margin.
class FieldSearch {
public:
    FieldSearch(const GlideParams& glide, const AptInput& in, AptWork& w, const Landscape& land, AptResult& r)
        : glide_(glide), in_(in), w_(w), land_(land), zp_(land.grid()), r_(r), dbg_(in.debug || in.debug_file),
          changes_(w.missing_changes) {
        changes_.clear();
    }

    // Every field back to unselected, with no distance, height or stored path.
    void clear_fields() {
        for (int32_t i = 1; i <= in_.nb_lnd; ++i) {
            w_.za_sta(i) = za_unsel;
            w_.za_dis(i) = -999999.0f;
            w_.za_dhg(i) = -999999.0f;
            w_.za_crb(i) = false;
            w_.nstore_c(i) = 0;
            w_.noffset_c(i) = 0;
        }
    }

    // Field i: out of a straight glide (ko), left untested behind a nearer field reached, or glided to.
    void try_field(int32_t i) {
        const airport& a = field(i);
        store_ppp(i, 0, w_.ppp, w_.nstore_d, w_.noffset_d, w_.pppst_d);
        store_ppp(i, 0, w_.ppp, w_.nstore_c, w_.noffset_c, w_.pppst_c);
        if (!a.sel) return;
        const float d = dist(in_.xx01, in_.yy01, a.x, a.y);
        const float dh = in_.zz01 - a.z - d / glide_.fcalc;
        w_.za_dis(i) = d;
        w_.za_dhg(i) = dh;
        if (dbg_) trace("", in_.t, i, a.nam.substr(0, 10), d, dh, in_.nslope);
        if (dh < 0.0f) {
            ++r_.nb_ko;
            w_.za_sta(i) = za_ko;
            w_.za_crb(i) = false;
            if (dh > -1000.0f) change(i, 0.0f);
            return;
        }
        if (nb_ae_ >= 1 && d > distmin_) {
            w_.za_sta(i) = za_untested;
            w_.za_crb(i) = false;
            return;
        }
        glide_to(i, a, d, dh);
    }

    // The changes of the missing height kept since the last field reached with margin, each made as it
    // would have been made in its turn (a search only while the height is above sfty_g).
    void make_changes() {
        for (const AptWork::MissingHeightChange& c : changes_) {
            if (c.field == 0) {
                r_.dhmismin = std::min(r_.dhmismin, c.value);
            } else if (r_.dhmismin > glide_.sfty_g) {
                const airport& a = field(c.field);
                r_.dhmismin = std::min(r_.dhmismin,
                                       get_miss_hei(glide_, in_.xx01, in_.yy01, in_.zz01, a.x, a.y, r_.dhmismin, zp_));
            }
        }
        changes_.clear();
    }

private:
    const airport& field(int32_t i) const { return in_.table[i - 1]; }

    // The missing height counts only while no field is reached with margin: such a field sets it to
    // 0, and most searches for it (a bisection of glides each) come before one in the table. Its
    // changes since the last such field are kept in order and made when the table is done. Debug
    // runs make each at once, their glides' lines in the fields' order.
    void change(int32_t i, float value) {
        changes_.push_back({i, value});
        if (dbg_) make_changes();
    }

    // The glide from the step's start to field i at distance d, dh_straight above it on a straight
    // glide over no terrain: straight, else (while no field is reached) curved along a ridge or a
    // valley; then the field's status.
    void glide_to(int32_t i, const airport& a, float d, float dh_straight) {
        RoutePoints& ppp = w_.ppp;
        int32_t nndd = 1;
        ppp(1, 1) = in_.x;
        ppp(2, 1) = in_.y;
        ppp(3, 1) = in_.z;
        if (in_.nslope >= 1) {
            nndd = 2;
            ppp(1, 2) = in_.xx01;
            ppp(2, 2) = in_.yy01;
            ppp(3, 2) = in_.zz01;
        }
        float dh = dh_straight;
        float xx = in_.xx01, yy = in_.yy01, zz = in_.zz01, zg = 0.0f, dhg = 0.0f;
        bool reached = ligne_droite(glide_, true, xx, yy, zz, a.x, a.y, zp_, zg, dhg);
        const float bx = xx, by = yy, bzg = zg, bdhg = dhg;  // where the straight glide stopped
        ++nndd;
        ppp(1, nndd) = xx;
        ppp(2, nndd) = yy;
        ppp(3, nndd) = zz;
        store_ppp(i, nndd, ppp, w_.nstore_d, w_.noffset_d, w_.pppst_d);
        if (dbg_) trace(" DROITE", reached, xx, yy, zz, zg, dhg);
        if (!reached && r_.nb_ok == 0) {
            bool qblock = false;
            reached = ligne_crb_crete(glide_, xx, yy, zz, ppp, nndd, a.x, a.y, a.z, zp_, zg, dhg, dh, qblock);
            w_.za_dhg(i) = dhg;
            w_.za_crb(i) = reached;
            if (dbg_) trace(" COURBE", reached, nndd, dhg, dh, qblock);
            if (reached) {
                store_ppp(i, nndd, ppp, w_.nstore_c, w_.noffset_c, w_.pppst_c);
            } else {
                reached = ligne_crb_talweg(glide_, xx, yy, zz, ppp, nndd, a.x, a.y, a.z, zp_, zg, dhg, dh, qblock);
                w_.za_dhg(i) = dhg;
                w_.za_crb(i) = reached;
                store_ppp(i, nndd, ppp, w_.nstore_c, w_.noffset_c, w_.pppst_c);
                if (dbg_) trace(" TALWEG", reached, nndd, dhg, dh, qblock);
            }
        } else {
            w_.za_crb(i) = false;
        }
        if (!reached) {
            ++r_.nb_gd;
            w_.za_sta(i) = za_gd;
            w_.za_dhg(i) = dh;
            w_.za_dis(i) = dist(xx, yy, a.x, a.y);
            if (dbg_) trace("HIT GND", xx, yy, zg, dhg);
            if (in_.debug_file) r_.field_lines += field_line(land_.projection, "HIT GND", bx, by, bzg, bdhg, i, a);
            change(i, 0.0f);
            return;
        }
        w_.za_dhg(i) = dhg;
        if (in_.debug_file) r_.field_lines += field_line(land_.projection, "GND OK", xx, yy, zg, dhg, i, a);
        if (dbg_) {
            trace("GND OK", xx, yy, zg, dhg);
            r_.reached += " " + a.nam.substr(0, 5) + fmt_i(nint(dh_straight), 4);
        }
        reached_field(i, a, d, dhg);
    }

    // Field i reached, dhg above the terrain on the way: with margin (ok) or without (lo).
    void reached_field(int32_t i, const airport& a, float d, float dhg) {
        if (dhg > glide_.sfty_h) {
            ++r_.nb_ok;
            w_.za_sta(i) = za_ok;
            if (a.stl != 3) {
                ++nb_ae_;
                distmin_ = std::min(distmin_, d);
            }
            r_.dhmismin = 0.0f;
            changes_.clear();
        } else {
            ++r_.nb_lo;
            w_.za_sta(i) = za_lo;
            change(0, glide_.sfty_h - dhg);
        }
    }

    const GlideParams& glide_;
    const AptInput& in_;
    AptWork& w_;
    const Landscape& land_;
    const TerrainGrid zp_;
    AptResult& r_;
    const bool dbg_;
    std::vector<AptWork::MissingHeightChange>& changes_;
    int32_t nb_ae_ = 0;       // airfields (not outlanding fields) reached with margin
    float distmin_ = 1e10f;   // the nearest of them
};

// The escape field: of the fields reached with margin, else without, else of those the glide hit the
// ground short of, the first group holding a candidate decides (in_group; for the ground, straight
// before curved).
void choose_escape_field(const AptInput& in, const AptWork& w, AptResult& r) {
    const int32_t nb = in.nb_lnd;
    const auto field = [&](int32_t i) -> const airport& { return in.table[i - 1]; };
    if (r.nb_ok >= 1) {
        for (int g = 0; g < 4 && r.na_ok == 0; ++g) {
            float best = 0.0f, hmax = 0.0f;
            for (int32_t i = 1; i <= nb; ++i) {
                if (w.za_sta(i) != za_ok || !field(i).sel || !in_group(field(i), w.za_crb(i), g)) continue;
                if (r.na_ok == 0 || w.za_dis(i) < best) {
                    if (r.na_ok == 0) hmax = w.za_dhg(i);
                    r.na_ok = i;
                    best = w.za_dis(i);
                }
                hmax = std::max(hmax, w.za_dhg(i));
            }
            if (r.na_ok != 0) r.dhg_ok = hmax;
        }
    } else if (r.nb_lo >= 1) {
        for (int g = 0; g < 4 && r.na_lo == 0; ++g) {
            float best = 0.0f;
            for (int32_t i = 1; i <= nb; ++i) {
                if (w.za_sta(i) != za_lo || !field(i).sel || !in_group(field(i), w.za_crb(i), g)) continue;
                if (r.na_lo == 0 || w.za_dhg(i) > best) {
                    r.na_lo = i;
                    best = w.za_dhg(i);
                }
            }
        }
    } else if (r.nb_gd >= 1) {
        for (int g = 0; g < 2 && r.na_gd == 0; ++g) {
            float best = 0.0f;
            for (int32_t i = 1; i <= nb; ++i) {
                if (w.za_sta(i) != za_gd || !field(i).sel || w.za_crb(i) != (g == 1)) continue;
                if (r.na_gd == 0 || w.za_dis(i) < best) {
                    r.na_gd = i;
                    best = w.za_dis(i);
                }
            }
        }
    }
}

// The route to the escape field, as stored for it (curved or straight).
void take_route(const AptWork& w, AptResult& r) {
    r.target = r.nb_ok >= 1 ? r.na_ok : r.nb_lo >= 1 ? r.na_lo : r.nb_gd >= 1 ? r.na_gd : 0;
    if (r.target < 1) return;
    r.target_crb = w.za_crb(r.target);
    RoutePoints route{};
    if (r.target_crb)
        unload_ppp(r.target, r.nndd, route, w.nstore_c, w.noffset_c, w.pppst_c);
    else
        unload_ppp(r.target, r.nndd, route, w.nstore_d, w.noffset_d, w.pppst_d);
    r.route.assign(route.v.begin(), route.v.begin() + std::ptrdiff_t(RoutePoints::n1) * r.nndd);
}

}  // namespace

void apt(const GlideParams& glide, const AptInput& in, AptWork& w, const Landscape& land, AptResult& r) {
    r = AptResult{};
    FieldSearch search(glide, in, w, land, r);
    search.clear_fields();
    for (int32_t i = 1; i <= in.nb_lnd; ++i) search.try_field(i);
    search.make_changes();
    choose_escape_field(in, w, r);
    if (in.debug) trace("", in.t, r.nb_ok, r.nb_lo, r.nb_gd, r.nb_ko, in.nb_lnd, r.dhmismin);
    if (in.want_route) take_route(w, r);
}
