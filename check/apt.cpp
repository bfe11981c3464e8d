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

void apt(const GlideParams& glide, const AptInput& in, AptWork& w, const Landscape& land, AptResult& r) {
    const TerrainGrid zp = land.grid();
    const float sfty_g = glide.sfty_g, sfty_h = glide.sfty_h, fcalc = glide.fcalc;
    const bool dbg = in.debug || in.debug_file;
    const bool dbg_file = in.debug_file;
    const int32_t nb = in.nb_lnd;
    r = AptResult{};
    auto field = [&](int32_t i) -> const airport& { return in.table[i - 1]; };
    RoutePoints& ppp = w.ppp;

    for (int32_t i = 1; i <= nb; ++i) {
        w.za_sta(i) = za_unsel;
        w.za_dis(i) = -999999.0f;
        w.za_dhg(i) = -999999.0f;
        w.za_crb(i) = false;
        w.nstore_c(i) = 0;
        w.noffset_c(i) = 0;
    }
    int32_t nb_ae = 0;
    float distmin = 1e10f;

    // The missing height counts only while no field is reached with margin: such a field sets it to
    // 0, and most searches for it (a bisection of glides each) come before one in the table. Its
    // changes since the last such field are kept in order and made when the table is done, each as
    // it would have been made in its turn (a search only while the height is above sfty_g). Debug
    // runs make each at once, their glides' lines in the fields' order.
    std::vector<AptWork::MissingHeightChange>& changes = w.missing_changes;
    changes.clear();
    const auto make_changes = [&] {
        for (const AptWork::MissingHeightChange& c : changes) {
            if (c.field == 0) {
                r.dhmismin = std::min(r.dhmismin, c.value);
            } else if (r.dhmismin > sfty_g) {
                const airport& a = field(c.field);
                r.dhmismin =
                    std::min(r.dhmismin, get_miss_hei(glide, in.xx01, in.yy01, in.zz01, a.x, a.y, r.dhmismin, zp));
            }
        }
        changes.clear();
    };
    const auto change = [&](int32_t i, float value) {
        changes.push_back({i, value});
        if (dbg) make_changes();
    };

    for (int32_t i = 1; i <= nb; ++i) {
        const airport& a = field(i);
        store_ppp(i, 0, ppp, w.nstore_d, w.noffset_d, w.pppst_d);
        store_ppp(i, 0, ppp, w.nstore_c, w.noffset_c, w.pppst_c);
        if (!a.sel) continue;
        const float d = dist(in.xx01, in.yy01, a.x, a.y);
        float dh = in.zz01 - a.z - d / fcalc;
        const float dh_straight = dh;
        w.za_dis(i) = d;
        w.za_dhg(i) = dh;
        if (dbg) trace("", in.t, i, a.nam.substr(0, 10), d, dh, in.nslope);
        if (dh < 0.0f) {
            ++r.nb_ko;
            w.za_sta(i) = za_ko;
            w.za_crb(i) = false;
            if (dh > -1000.0f) change(i, 0.0f);
            continue;
        }
        if (nb_ae >= 1 && d > distmin) {
            w.za_sta(i) = za_untested;
            w.za_crb(i) = false;
            continue;
        }
        int32_t nndd = 1;
        ppp(1, 1) = in.x;
        ppp(2, 1) = in.y;
        ppp(3, 1) = in.z;
        if (in.nslope >= 1) {
            nndd = 2;
            ppp(1, 2) = in.xx01;
            ppp(2, 2) = in.yy01;
            ppp(3, 2) = in.zz01;
        }
        float xx = in.xx01, yy = in.yy01, zz = in.zz01, zg = 0.0f, dhg = 0.0f;
        bool reached = ligne_droite(glide, true, xx, yy, zz, a.x, a.y, zp, zg, dhg);
        const float bx = xx, by = yy, bzg = zg, bdhg = dhg;  // where the straight glide stopped
        ++nndd;
        ppp(1, nndd) = xx;
        ppp(2, nndd) = yy;
        ppp(3, nndd) = zz;
        store_ppp(i, nndd, ppp, w.nstore_d, w.noffset_d, w.pppst_d);
        if (dbg) trace(" DROITE", reached, xx, yy, zz, zg, dhg);
        if (!reached && r.nb_ok == 0) {
            bool qblock = false;
            reached = ligne_crb_crete(glide, xx, yy, zz, ppp, nndd, a.x, a.y, a.z, zp, zg, dhg, dh, qblock);
            w.za_dhg(i) = dhg;
            w.za_crb(i) = reached;
            if (dbg) trace(" COURBE", reached, nndd, dhg, dh, qblock);
            if (reached) {
                store_ppp(i, nndd, ppp, w.nstore_c, w.noffset_c, w.pppst_c);
            } else {
                reached = ligne_crb_talweg(glide, xx, yy, zz, ppp, nndd, a.x, a.y, a.z, zp, zg, dhg, dh, qblock);
                w.za_dhg(i) = dhg;
                w.za_crb(i) = reached;
                store_ppp(i, nndd, ppp, w.nstore_c, w.noffset_c, w.pppst_c);
                if (dbg) trace(" TALWEG", reached, nndd, dhg, dh, qblock);
            }
        } else {
            w.za_crb(i) = false;
        }
        if (!reached) {
            ++r.nb_gd;
            w.za_sta(i) = za_gd;
            w.za_dhg(i) = dh;
            w.za_dis(i) = dist(xx, yy, a.x, a.y);
            if (dbg) trace("HIT GND", xx, yy, zg, dhg);
            if (dbg_file) r.field_lines += field_line(land.projection, "HIT GND", bx, by, bzg, bdhg, i, a);
            change(i, 0.0f);
        } else {
            w.za_dhg(i) = dhg;
            if (dbg_file) r.field_lines += field_line(land.projection, "GND OK", xx, yy, zg, dhg, i, a);
            if (dbg) {
                trace("GND OK", xx, yy, zg, dhg);
                r.reached += " " + a.nam.substr(0, 5) + fmt_i(nint(dh_straight), 4);
            }
            if (dhg > sfty_h) {
                ++r.nb_ok;
                w.za_sta(i) = za_ok;
                if (a.stl != 3) {
                    ++nb_ae;
                    distmin = std::min(distmin, d);
                }
                r.dhmismin = 0.0f;
                changes.clear();
            } else {
                ++r.nb_lo;
                w.za_sta(i) = za_lo;
                change(0, sfty_h - dhg);
            }
        }
    }
    make_changes();

    // Choice of the escape field: the first group holding a candidate decides.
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
    if (in.debug) trace("", in.t, r.nb_ok, r.nb_lo, r.nb_gd, r.nb_ko, nb, r.dhmismin);

    if (in.want_route) {
        r.target = r.nb_ok >= 1 ? r.na_ok : r.nb_lo >= 1 ? r.na_lo : r.nb_gd >= 1 ? r.na_gd : 0;
        if (r.target >= 1) {
            r.target_crb = w.za_crb(r.target);
            RoutePoints route{};
            if (r.target_crb)
                unload_ppp(r.target, r.nndd, route, w.nstore_c, w.noffset_c, w.pppst_c);
            else
                unload_ppp(r.target, r.nndd, route, w.nstore_d, w.noffset_d, w.pppst_d);
            r.route.assign(route.v.begin(), route.v.begin() + std::ptrdiff_t(RoutePoints::n1) * r.nndd);
        }
    }
}
