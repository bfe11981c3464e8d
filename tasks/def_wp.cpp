#include "tasks/def_wp.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/map_hooks.hpp"
#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"
#include "shared/text_field.hpp"
#include "tasks/read_cup.hpp"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

double bearing(double dx, double dy) { return std::atan2(dy, dx) / kDeg; }

std::string fx(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// Everything handed to the map in one call.
struct TaskDisplay {
    WpSecCount nns{};
    WpSecArray pps{};
    WpAltLimits ma{};
};

}  // namespace

float sector_axis(int32_t n, int32_t nwp, const TpReal& x, const TpReal& y) {
    if (n == 1) return static_cast<float>(bearing(x(1) - x(2), y(1) - y(2)));
    if (n == nwp - 1) return static_cast<float>(bearing(x(n) - x(n - 1), y(n) - y(n - 1)));
    const double bout = bearing(x(n + 1) - x(n), y(n + 1) - y(n));
    const double bin = bearing(x(n) - x(n - 1), y(n) - y(n - 1));
    const double d = bout - bin;
    return static_cast<float>(d > 0.0 ? bin - (180.0 - d) / 2.0 : bin + (180.0 + d) / 2.0);
}

IgcDeclaredTask def_wp_n(const FlightPlan& plan, const IgcDeclaredTask& task) {
    auto td = std::make_unique<TaskDisplay>();
    WpSecCount& nns = td->nns;
    WpSecArray& pps = td->pps;
    WpAltLimits& ma = td->ma;

    const rd_fpl_1_t& p = plan.f1;
    const float xmx = trn001.x_scn_mx;
    // A plan holds at most maxtp + 1 points; a count beyond that is not a plan's.
    const int32_t nb_wp = std::clamp(plan.f0.nb_wp, 0, maxtp + 1);
    console_free("def_wp_n : nb_wp " + std::to_string(plan.f0.nb_wp) + "  x_scn_mx " + fx(xmx));

    IgcDeclaredTask on_map = task;
    auto& wp_pp = on_map.wp_pp;
    for (int32_t n = 0; n < nb_wp; ++n) wp_pp(1, n) = xmx - p.tpx(n);

    if (nb_wp > 2) {
        // Map-frame positions for the axes.
        TpReal mx{}, my{};
        for (int32_t n = 0; n < nb_wp; ++n) {
            mx(n) = wp_pp(1, n);
            my(n) = wp_pp(2, n);
        }
        const int32_t last = std::min(nb_wp, map_wp_store) - 1;  // outlines the store can take
        for (int32_t n = 1; n <= last; ++n) {
            const double X = mx(n), Y = my(n);
            if (p.tpsec(n) != 0) {
                ma(0, n) = p.tpalt(n) - p.tphei(n) / 2.0f;
                ma(1, n) = p.tpalt(n) + p.tphei(n) / 2.0f;
                const double th = (p.tpazi(n) + 180.0) * kDeg;
                const double c = std::cos(th), s = std::sin(th);
                const double r = std::max(p.tpwid(n) / 2.0, 1000.0), q = r / 4.0;
                const double pts[4][2] = {{X + r * c + q * s, Y - r * s + q * c},
                                          {X + r * c, Y - r * s},
                                          {X - r * c, Y + r * s},
                                          {X - r * c + q * s, Y + r * s + q * c}};
                for (int k = 0; k < 4; ++k) {
                    pps(1, k, n) = static_cast<float>(pts[k][0]);
                    pps(2, k, n) = static_cast<float>(pts[k][1]);
                }
                nns(n) = window_outline_points;
                console_free("window " + std::to_string(n) + " azimuth " + fx(p.tpazi(n)) + " half width " + fx(r) +
                             " limits " + fx(ma(0, n)) + " " + fx(ma(1, n)));
                continue;
            }
            ma(0, n) = p.tpwid(n) > 0.0f ? p.tpwid(n) : p.tpz(n);
            ma(1, n) = std::min(p.tphei(n), 10000.0f);
            const double b = sector_axis(n, nb_wp, mx, my);
            const double R = p.tprad(n), A = p.tpang(n);
            int32_t k = 0;
            const bool sector = p.tpang(n) <= 359;
            if (sector) {
                pps(1, k, n) = static_cast<float>(X);
                pps(2, k, n) = static_cast<float>(Y);
                ++k;
            }
            for (int32_t j = 0; j <= 72; ++j, ++k) {
                const double a = (b - A / 2.0 + j * A / 72.0) * kDeg;
                pps(1, k, n) = static_cast<float>(X + R * std::cos(a));
                pps(2, k, n) = static_cast<float>(Y + R * std::sin(a));
            }
            if (sector) {
                pps(1, k, n) = static_cast<float>(X);
                pps(2, k, n) = static_cast<float>(Y);
                ++k;
            }
            nns(n) = k;
            console_free("sector " + std::to_string(n) + " axis " + fx(b) + " angle " + std::to_string(p.tpang(n)) +
                         " radius " + std::to_string(p.tprad(n)) + " limits " + fx(ma(0, n)) + " " + fx(ma(1, n)) +
                         " points " + std::to_string(k));
        }

        const int32_t nf = nb_wp - 1;
        const float fmin = rd_fpl_4.finishminalt, w = p.tpwid(nf);
        if (fmin > 0.0f && w == 0.0f && nf <= last) ma(0, nf) = fmin;
        rd_fpl_4.fimialt_eff = std::max(fmin, w);
        console_free("FiMiAlt_Eff " + fx(rd_fpl_4.fimialt_eff));
    }

    const int32_t nhand = std::min(nb_wp, map_wp_store);
    if (nb_wp > map_wp_store)
        log_message_f("def_wp_n: the task has " + std::to_string(nb_wp) + " points; the map shows the first " +
                      std::to_string(map_wp_store) + ", point " + std::to_string(nb_wp - 1) + " (" +
                      slash_safe(trimmed(plan.f2.tpnam(nb_wp - 1))) + ") is left out");
    update_wp_n(nhand, wp_pp, nns, pps, ma);
    for (int32_t n = 0; n < nhand; ++n) {
        std::string name = plan.f2.tpnam(n);
        if (name.size() > 15) name.resize(15);
        update_wp_nam(n, trim_trailing_blanks(name));
    }
    return on_map;
}

// ---------------------------------------------------------------------------------------------
// Zone tests

bool in_sta_fin(float xx, float yy, float zz, float tpx1, float tpy1, float tpx2, float tpy2, int32_t tprad,
                int32_t tpang, float tpwid, float tphei) {
    const double dx = xx - tpx1, dy = yy - tpy1;
    if (std::hypot(dx, dy) > tprad || zz < tpwid || zz > tphei) return false;
    if (tpang == 360) return true;
    if (tpang == 180) return dx * (tpx2 - tpx1) + dy * (tpy2 - tpy1) <= 0.0;
    console_free("in_sta_fin: TPANG " + std::to_string(tpang) + " is neither 180 nor 360");
    return false;
}

bool in_sector(float xx, float yy, float zz, int32_t ns1, int32_t nwp, const TpReal& tpx, const TpReal& tpy,
               const TpInt& tprad, const TpInt& tpang, const TpReal& tpwid, const TpReal& tphei, float fimialt) {
    if (ns1 < 0 || ns1 > maxtp) return false;
    const double dx = xx - tpx(ns1), dy = yy - tpy(ns1);
    if (std::hypot(dx, dy) > tprad(ns1)) return false;
    const float low = ns1 == nwp - 1 ? std::max(fimialt, tpwid(ns1)) : tpwid(ns1);
    if (zz < low || zz > tphei(ns1)) return false;
    if (tpang(ns1) == 360) return true;
    // The axis needs the neighbours of the point in the task.
    if (ns1 < 1 || ns1 > nwp - 1 || nwp < 3 || nwp > maxtp + 1) return false;
    const double b = sector_axis(ns1, nwp, tpx, tpy);
    double lo = b - tpang(ns1) / 2.0, hi = b + tpang(ns1) / 2.0;
    if (lo < 0.0 || hi < 0.0) {
        lo += 360.0;
        hi += 360.0;
    }
    double dir = bearing(dx, dy);
    if (dir < 0.0) dir += 360.0;
    return (dir >= lo && dir <= hi) || (dir + 360.0 >= lo && dir + 360.0 <= hi);
}

int32_t in_window(float xx, float yy, float zz, int32_t ns1, int32_t nwp, const TpReal& tpx, const TpReal& tpy,
                  const TpReal& tpalt, const TpReal& tpwid, const TpReal& tphei, const TpReal& tp_dx,
                  const TpReal& tp_dy) {
    if (ns1 < 0 || ns1 > maxtp) return 0;
    const double dx = tpx(ns1) - xx, dy = tpy(ns1) - yy;
    const double d = std::hypot(dx, dy);
    console_free("in_window " + std::to_string(ns1) + " of " + std::to_string(nwp) + " distance " + fx(d) +
                 " altitude " + fx(zz));
    if (!(d < tpwid(ns1) / 2.0) || zz < tpalt(ns1) - tphei(ns1) / 2.0f || zz > tpalt(ns1) + tphei(ns1) / 2.0f)
        return 0;
    const int32_t side = dx * tp_dx(ns1) + dy * tp_dy(ns1) > 0.0 ? 1 : 2;
    console_free("in_window side " + std::to_string(side));
    return side;
}

void opt_branch(int32_t np, int32_t nb_wp, const TpReal& tpx, const TpReal& tpy, const TpInt& tpang,
                const TpInt& tprad, float& dxtgt, float& dytgt) {
    dxtgt = 0.0f;
    dytgt = 0.0f;
    if (np < 1 || np > maxtp || np > nb_wp - 1 || tpang(np) != 360) return;
    auto unit = [&](int32_t to, double& ux, double& uy) {
        ux = tpx(to) - tpx(np);
        uy = tpy(to) - tpy(np);
        const double l = std::hypot(ux, uy);
        if (l > 0.0) {
            ux /= l;
            uy /= l;
        }
    };
    double ux = 0.0, uy = 0.0;
    if (np == 1) {
        if (nb_wp < 3) return;
        unit(2, ux, uy);
    } else if (np == nb_wp - 1) {
        unit(np - 1, ux, uy);
    } else {
        double ax, ay, bx, by;
        unit(np - 1, ax, ay);
        unit(np + 1, bx, by);
        ux = ax + bx;
        uy = ay + by;
    }
    const double l = std::hypot(ux, uy);
    if (l <= 0.0) return;
    dxtgt = static_cast<float>(tprad(np) * ux / l);
    dytgt = static_cast<float>(tprad(np) * uy / l);
}

void task_minmax(int32_t nb_wp, const TpReal& tpx, const TpReal& tpy, const TpInt& tprad, float& xmi, float& xma,
                 float& ymi, float& yma) {
    const int32_t n = std::clamp(nb_wp, 0, maxtp + 1);
    for (int32_t i = 0; i < n; ++i) {
        const float r = static_cast<float>(tprad(i));
        xmi = std::min(xmi, tpx(i) - r);
        xma = std::max(xma, tpx(i) + r);
        ymi = std::min(ymi, tpy(i) - r);
        yma = std::max(yma, tpy(i) + r);
    }
    console_free("xmi, xma, ymi, yma - before " + fx(xmi) + " " + fx(xma) + " " + fx(ymi) + " " + fx(yma));
    static constexpr float margin = 2880.0f;
    auto keep = [](float v, float ext) { return std::min(std::max(v, margin), ext - margin); };
    xmi = keep(xmi, trn001.x_scn_mx);
    xma = keep(xma, trn001.x_scn_mx);
    ymi = keep(ymi, trn001.y_scn_mx);
    yma = keep(yma, trn001.y_scn_mx);
    console_free("xmi, xma, ymi, yma - after   " + fx(xmi) + " " + fx(xma) + " " + fx(ymi) + " " + fx(yma));
}

// ---------------------------------------------------------------------------------------------

int32_t read_controls_ini(std::string_view fich, bool qc3, bool qdebug, std::string_view msgkeymapp,
                          [[maybe_unused]] std::string_view msgkeynosu) {
    static constexpr std::string_view kKeyboard = "[{6F1D2B61-D5A0-11CF-BFC7-444553540000}]";
    TextLines src;
    int32_t ios = 0;
    if (!src.open(trimmed(fich), ios)) return ios;
    std::string line;
    bool in_section = false;
    while (src.next(line, 256, ios)) {
        const std::string t = trimmed(line);
        if (!t.empty() && t[0] == '[') {
            in_section = t == kKeyboard;
            continue;
        }
        if (!in_section) continue;
        std::string key, val;
        extract_key_val(t, key, val);
        int32_t cmd = 0, scan = 0;
        if (val.empty() || !read_int(key, cmd) || cmd <= 2999 || !read_int(val, scan)) continue;
        if (qdebug) console_free("controls.ini " + std::to_string(cmd) + " = " + std::to_string(scan));
        auto& k = keydef_cndr;
        if (qc3) {
            switch (cmd) {
                case 3074: k.scnchato = scan; break;
                case 3030: k.scngrst = scan; break;
                case 3042: k.scnnxtp = scan; break;
                case 3043: k.scnprtp = scan; break;
                case 3044: k.scnadvtp = scan; break;
                case 3023: k.scnbugw = scan; break;
                default: break;
            }
        } else {
            switch (cmd) {
                case 3040: k.scnchato = scan; break;
                case 3071: k.scngrst = scan; break;
                default: break;
            }
        }
    }
    if (ios < 0) ios = 0;
    log_message_f("ScnChatO: " + std::to_string(keydef_cndr.scnchato));
    log_message_f("ScnNxTP: " + std::to_string(keydef_cndr.scnnxtp));
    log_message_f("ScnPrTP: " + std::to_string(keydef_cndr.scnprtp));
    if (keydef_cndr.scnchato == 0 && keydef_cndr.keychato < 1) error_message_rgd(s_warning, msgkeymapp);
    return ios;
}
