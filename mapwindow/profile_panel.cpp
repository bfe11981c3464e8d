#include "mapwindow/profile_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/drawing.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/view.hpp"

namespace mw {

namespace {
// The room above the highest terrain, as a share of its height above the profile's bottom.
constexpr float kTerrainRoom = 0.4f;

int route_points(const Profile& p) { return std::clamp(p.np_deg, 0, kProfilePts); }
int ground_samples(const Profile& p) { return std::clamp(p.np_gnd, 0, kProfilePts); }

// Route altitude at a distance, linear between the route's points (held at its ends).
float route_altitude_at(const Profile& p, float d) {
    const int n = route_points(p);
    if (n == 0) return 0;
    if (d <= p.p2deg[0][0]) return p.p2deg[0][1];
    for (int i = 1; i < n; ++i) {
        const auto& a = p.p2deg[std::size_t(i - 1)];
        const auto& b = p.p2deg[std::size_t(i)];
        if (d <= b[0]) {
            const float span = b[0] - a[0];
            return span > 0 ? a[1] + (b[1] - a[1]) * (d - a[0]) / span : b[1];
        }
    }
    return p.p2deg[std::size_t(n - 1)][1];
}

// The highest altitude of a line of (distance, altitude) points between the distances da and db
// (its points there and where it crosses da and db); nothing when the line does not reach there.
std::optional<float> highest_between(const std::vector<std::array<float, 2>>& line, float da, float db) {
    std::optional<float> top;
    auto take = [&top](float z) { top = top ? std::max(*top, z) : z; };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto& q = line[i];
        if (q[0] >= da && q[0] <= db) take(q[1]);
        if (i == 0) continue;
        const auto& a = line[i - 1];
        for (const float d : {da, db})
            if (a[0] < d && q[0] > d) take(a[1] + (q[1] - a[1]) * (d - a[0]) / (q[0] - a[0]));
    }
    return top;
}

}  // namespace

void deg_minmax(Profile& p, const ProfileCaps& caps) {
    const int n = route_points(p), g = ground_samples(p);
    float zroute = -1e30f;
    for (int i = 0; i < n; ++i) zroute = std::max(zroute, p.p2deg[std::size_t(i)][1]);
    p.zdmax = zroute > 0 ? zroute + 250.0f : 250.0f;
    float gmin = 20000.0f, gmax = -1e30f;
    for (int i = 0; i < g; ++i) {
        gmin = std::min(gmin, p.p2gnd[std::size_t(i)][1]);
        gmax = std::max(gmax, p.p2gnd[std::size_t(i)][1]);
    }
    p.zdmin = gmin;
    if (g > 0 && gmax > p.zdmax) p.zdmax = gmax;
    const float top = g > 0 ? gmax : 0.0f;
    switch (caps.mode) {
        case 1: p.zdmax = caps.height; break;
        case 2: p.zdmax = std::min(p.zdmax, top + caps.height); break;
        case 3: p.zdmax = std::min(p.zdmax, caps.z0 + caps.height + top / 2); break;
        case 4: if (n > 0) p.zdmax = std::min(p.zdmax, caps.height + p.p2deg[0][1]); break;
        default: break;
    }
    if (p.zdmin < 500.0f) p.zdmin = 0;
    // The terrain's highest point stays inside the plot, with room above it for the text beside
    // the ground contact.
    if (g > 0) p.zdmax = std::max(p.zdmax, gmax + std::max(250.0f, kTerrainRoom * (gmax - p.zdmin)));
    p.ddmin = 0;
    p.ddmax = 0;
    if (n > 0) p.ddmax = p.p2deg[std::size_t(n - 1)][0];
    if (g > 0) p.ddmax = std::max(p.ddmax, p.p2gnd[std::size_t(g - 1)][0]);
}

Viewport profile_viewport(int prf_pos, int map_wid, int map_top) {
    const int w = kProfileWidth, h = 150;
    switch (prf_pos) {
        case 2: return {0, 0, map_wid, h};
        case 3: return {map_wid - w, 0, w, h};
        case 4: return {map_wid - w, map_top - h, w, h};
        case 5: return {0, map_top - h, map_wid, h};
        case 6: return {0, map_top - h, w, h};
        default: return {0, 0, w, h};
    }
}

std::string profile_title(const MapWindow& w, const ProfileTitleInput& in) {
    const int n = route_points(w.profile), g = ground_samples(w.profile);
    if (n == 0 || g == 0) return {};
    const float first_d = w.profile.p2deg[0][0], first_z = w.profile.p2deg[0][1];
    const float last_ground_d = w.profile.p2gnd[std::size_t(g - 1)][0];
    const float target_ground = w.profile.p2gnd[std::size_t(g - 1)][1];
    const float length = last_ground_d - first_d;
    const float dh = first_z - target_ground;
    const float gr = dh > 0 ? length / dh : 1000.0f;
    const double dist_disp = double(length) / 1000.0 * double(w.units.FCvDis);
    const int dh_disp = int(dh * w.units.FCvAlt);
    char buf[400];
    if (in.manual) {
        std::snprintf(buf, sizeof buf, in.french ? "%.1f %s (DH=%d %s, F=%.1f) " : "%.1f %s (DH=%d %s, GR=%.1f) ",
                      dist_disp, w.units.CUnitDis.c_str(), dh_disp, w.units.CUnitAlt.c_str(), double(gr));
    } else {
        std::snprintf(buf, sizeof buf,
                      in.french ? "%s - %.1f %s (DH=%d %s, F=%.1f) vers " : "%s - %.1f %s (DH=%d %s, GR=%.1f) towards ",
                      s2hms(in.time).c_str(), dist_disp, w.units.CUnitDis.c_str(), dh_disp, w.units.CUnitAlt.c_str(), double(gr));
    }
    std::string t = buf;
    if (!in.manual) t += in.target;
    if ((in.outcome >= 0 ? in.outcome : w.profile.ty_deg) != 0) {
        const float final_z = w.profile.p2deg[std::size_t(n - 1)][1];
        std::snprintf(buf, sizeof buf, " - dh=%d %s", int((final_z - target_ground) / 2 * w.units.FCvAlt), w.units.CUnitAlt.c_str());
        t += buf;
    }
    return t;
}

int manual_route_outcome(const MapWindow& w, int sfty_g, int sfty_h) {
    const int n = route_points(w.profile), g = ground_samples(w.profile);
    if (n < 2 || g == 0) return 0;
    const float end_d = w.profile.p2deg[std::size_t(n - 1)][0];
    for (int i = 0; i < g; ++i) {
        const auto& s = w.profile.p2gnd[std::size_t(i)];
        if (s[0] < end_d - 1000.0f && route_altitude_at(w.profile, s[0]) < s[1] + float(sfty_g)) return 0;
    }
    const float final_height = w.profile.p2deg[std::size_t(n - 1)][1] - w.profile.p2gnd[std::size_t(g - 1)][1];
    if (final_height <= 0) return 0;
    if (final_height < float(sfty_h)) return 2;
    return 1;
}

ProfileCaps profile_caps_now(const MapWindow& w) { return {w.settings.EPrf_Max, float(w.settings.EPrf_Height), float(w.settings.EPrf_Z0)}; }

bool profile_is_manual(const MapWindow& w) { return w.input.ManDeg != 0 && w.input.ndeg_sel <= 0 && w.profile.na_deg < 0; }

int profile_outcome(const MapWindow& w) { return profile_is_manual(w) ? manual_route_outcome(w, w.settings.SftyG, w.settings.SftyH) : w.profile.ty_deg; }

std::vector<std::array<float, 2>> clearance_line(const MapWindow& w, int sfty_g, int sfty_h) {
    std::vector<std::array<float, 2>> out;
    const int g = ground_samples(w.profile);
    if (g == 0) return out;
    const float end_d = w.profile.p2gnd[std::size_t(g - 1)][0], target = w.profile.p2gnd[std::size_t(g - 1)][1];
    for (int i = 0; i < g; ++i) {
        const auto& s = w.profile.p2gnd[std::size_t(i)];
        float z = s[1] + float(sfty_g);
        const float left = end_d - s[0];
        if (sfty_h < sfty_g && left < 1000.0f) {
            const float f = std::clamp(left / 1000.0f, 0.0f, 1.0f);
            z = z * f + (target + float(sfty_h)) * (1 - f);
        }
        out.push_back({s[0], z});
    }
    return out;
}

std::string profile_title_now(const MapWindow& w) {
    ProfileTitleInput in;
    in.manual = profile_is_manual(w);
    in.french = w.settings.LangFR != 0;
    in.outcome = profile_outcome(w);
    const int n = route_points(w.profile);
    if (!in.manual) {
        if (n < kProfilePts) in.time = w.profile.p2deg[std::size_t(n)][0];
        if (w.profile.na_deg >= 0 && w.profile.na_deg < kMaxApt) in.target = w.store.apt_nam[std::size_t(w.profile.na_deg)];
    }
    return profile_title(w, in);
}

std::vector<float> spread_texts(std::vector<float> ys, float h, const std::vector<float>& weights) {
    std::vector<std::size_t> order(ys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ys[a] < ys[b]; });
    // Groups of texts set one above the other, bottom up: the first text's place `start`, its
    // members order[first .. first + count), and the sums that give the best start: sum of w and
    // of w x (y - k h) over its members, k counted from 0 in the group.
    struct Group {
        std::size_t first, count;
        double wsum, wpos, start;
    };
    std::vector<Group> groups;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const double wt = i < weights.size() && weights[i] > 0 ? double(weights[i]) : 1.0;
        groups.push_back({k, 1, wt, wt * double(ys[i]), double(ys[i])});
        // A group that reaches into the next one takes it in; the joined group may then reach the
        // one below it.
        while (groups.size() > 1) {
            Group& a = groups[groups.size() - 2];
            const Group& b = groups.back();
            if (a.start + double(a.count) * double(h) <= b.start + 1e-4) break;
            a.wpos += b.wpos - b.wsum * double(a.count) * double(h);
            a.wsum += b.wsum;
            a.count += b.count;
            a.start = a.wpos / a.wsum;
            groups.pop_back();
        }
    }
    for (const Group& gr : groups)
        for (std::size_t k = 0; k < gr.count; ++k) ys[order[gr.first + k]] = float(gr.start + double(k) * double(h));
    return ys;
}

namespace {

// The route shown, altitude at d, continued past its last point along its own mean slope (the
// way an escape route cut where it met the ground would have gone on towards its field).
float route_line_at(const Profile& p, float d) {
    const int n = route_points(p);
    if (n == 0) return 0;
    const auto& a = p.p2deg[0];
    const auto& b = p.p2deg[std::size_t(n - 1)];
    if (d <= b[0] || n < 2) return route_altitude_at(p, d);
    const float span = b[0] - a[0];
    const float slope = span > 0 ? std::max(0.0f, (a[1] - b[1]) / span) : 0.0f;
    return b[1] - (d - b[0]) * slope;
}

}  // namespace

std::optional<GroundContact> ground_contact(const MapWindow& w, int sfty_g, int sfty_h) {
    const Profile& p = w.profile;
    const int n = route_points(p), g = ground_samples(p);
    if (n < 2 || g == 0) return std::nullopt;
    const float end_d = p.p2deg[std::size_t(n - 1)][0];
    std::optional<GroundContact> c;
    // The first sample under the route's line (the point interpolated between it and the sample
    // before, still above).
    float before_d = 0, before_h = 0;
    bool have_before = false;
    for (int i = 0; i < g; ++i) {
        const auto& s = p.p2gnd[std::size_t(i)];
        if (s[0] > end_d + 1.0f) break;
        const float h = route_altitude_at(p, s[0]) - s[1];
        if (h <= 0) {
            float d = s[0];
            if (have_before && before_h > h) d = before_d + (s[0] - before_d) * before_h / (before_h - h);
            c = GroundContact{d, route_altitude_at(p, d), 0};
            break;
        }
        before_d = s[0];
        before_h = h;
        have_before = true;
    }
    // An escape route the check cut where it met the ground ends there.
    if (!c && !profile_is_manual(w) && p.ty_deg == 0) c = GroundContact{end_d, p.p2deg[std::size_t(n - 1)][1], 0};
    if (!c) return std::nullopt;
    float lack = 0;
    for (const auto& q : clearance_line(w, sfty_g, sfty_h)) lack = std::max(lack, q[1] - route_line_at(p, q[0]));
    const auto& last = p.p2gnd[std::size_t(g - 1)];
    lack = std::max(lack, last[1] + float(sfty_h) - route_line_at(p, last[0]));
    c->lack = lack;
    return c;
}

std::string ground_contact_text(const MapWindow& w, const GroundContact& c) {
    const int v = int(std::ceil(c.lack * w.units.FCvAlt - 1e-3f));
    char buf[64];
    std::snprintf(buf, sizeof buf, w.settings.LangFR ? "il manque %d %s" : "%d %s missing", std::max(v, 0),
                  w.units.CUnitAlt.c_str());
    return buf;
}

std::optional<float> profile_mark_distance(const MapWindow& w) {
    const int n = route_points(w.profile);
    if (n < 2) return std::nullopt;
    if (const auto c = ground_contact(w, w.settings.SftyG, w.settings.SftyH)) return c->d;
    return w.profile.p2deg[std::size_t(n - 1)][0];
}

std::optional<std::array<float, 2>> escape_route_point(const MapWindow& w, int track, float d) {
    const std::vector<DegRow>& deg = w.store.ppdeg;
    const int n = std::clamp(w.store.ndeg, 0, kDegRows);
    // The route's rows: its first point carries the code 10000 + 100 x track + 1, the next ones
    // follow it up to the next header.
    const float first = float(10000 + 100 * track + 1);
    for (int i = 0; i < n; ++i) {
        if (deg[std::size_t(i)][5] != first) continue;
        std::array<float, 2> at{deg[std::size_t(i)][1], deg[std::size_t(i)][2]};
        float walked = 0;
        for (int j = i + 1; j < n && deg[std::size_t(j)][5] > 9999.0f; ++j) {
            const DegRow& b = deg[std::size_t(j)];
            const float len = std::hypot(b[1] - at[0], b[2] - at[1]);
            if (walked + len >= d && len > 0) {
                const float f = std::clamp((d - walked) / len, 0.0f, 1.0f);
                return std::array<float, 2>{at[0] + (b[1] - at[0]) * f, at[1] + (b[2] - at[1]) * f};
            }
            walked += len;
            at = {b[1], b[2]};
        }
        return at;
    }
    return std::nullopt;
}

namespace {

// The safety marks, the route's arrival height only for a route that does not meet the ground.
std::vector<SafetyMark> marks_of(const MapWindow& w, int sfty_g, int sfty_h, bool meets_ground) {
    std::vector<SafetyMark> out;
    const int n = route_points(w.profile), g = ground_samples(w.profile);
    if (n == 0 || g == 0) return out;
    const float target = w.profile.p2gnd[std::size_t(g - 1)][1];
    const float final_z = w.profile.p2deg[std::size_t(n - 1)][1];
    auto text = [&w](float height) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d %s AGL", int(std::lround(height * w.units.FCvAlt)), w.units.CUnitAlt.c_str());
        return std::string(buf);
    };
    const Rgba mark{0.7f, 0.3f, 0};
    out.push_back({target + float(sfty_g), mark, text(float(sfty_g))});
    out.push_back({target + float(sfty_h), mark, text(float(sfty_h))});
    if (!meets_ground) out.push_back({final_z, profile_route_color(profile_outcome(w)), text(final_z - target)});
    return out;
}

}  // namespace

std::vector<SafetyMark> safety_marks(const MapWindow& w, int sfty_g, int sfty_h) {
    return marks_of(w, sfty_g, sfty_h, ground_contact(w, sfty_g, sfty_h).has_value());
}

std::vector<AxisLabel> distance_labels(float dmax, float fcv_dis, const std::string& unit) {
    std::vector<AxisLabel> out;
    if (!(fcv_dis > 0) || !(dmax >= 0) || dmax > 1e8f) return out;
    const double len = double(dmax) / 1000.0 * double(fcv_dis);  // display units
    double step = 0.1;
    for (double p = 0.1; p < 1e6; p *= 10) {
        bool found = false;
        for (double k : {1.0, 2.0, 5.0})
            if (len / (k * p) <= 6.0 + 1e-9) {
                step = k * p;
                found = true;
                break;
            }
        if (found) break;
    }
    const int count = int(std::floor(len / step + 1e-6));
    for (int i = 0; i <= count; ++i) {
        const double v = step * i;
        char buf[48];
        if (step < 1.0) std::snprintf(buf, sizeof buf, "%.1f", v);
        else std::snprintf(buf, sizeof buf, "%d", int(std::lround(v)));
        out.push_back({float(v * 1000.0 / double(fcv_dis)), buf});
    }
    if (!out.empty()) out.back().text += " " + unit;
    return out;
}

bool profile_shown(const MapWindow& w) { return w.profile.np_deg > 1 && (w.input.ndeg_sel > 0 || w.profile.na_deg >= 0 || w.input.ManDeg != 0); }

ProfileLayout profile_layout(const MapWindow& w,
                             const std::function<kit::TextBox(int size, std::string_view text)>& measure) {
    ProfileLayout L;
    const Viewport vp = profile_viewport(w.settings.PrfPos, w.layout.MapWid, w.layout.MapTop);
    L.W = float(vp.width);
    L.H = float(vp.height);
    const View& v = w.view;
    const Profile& p = w.profile;
    if (!(v.xwDmax > v.xwDmin) || !(v.ywDmax > v.ywDmin)) return L;
    auto px = [&](float d) { return (d - v.xwDmin) / (v.xwDmax - v.xwDmin) * L.W; };
    auto py = [&](float z) { return (z - v.ywDmin) / (v.ywDmax - v.ywDmin) * L.H; };
    const Rgba black{0, 0, 0};
    auto text = [&](float x, float y, int size, const std::string& t, const Rgba& c, bool boxed = false) {
        const kit::TextBox b = measure(size, t);
        L.texts.push_back({x, y, b.width, b.height, size, t, c, boxed});
    };

    // The title in the top line, centred in the panel's 555 pixels, at the largest size that fits,
    // 146 pixels up less its height, but never lower than the plot's top.
    float title_y = L.H, title_x0 = 0, title_x1 = 0;  // the title's box
    const std::string title = profile_title_now(w);
    if (!title.empty()) {
        const int size = fitting_font_size(kProfileWidth, [&](int sz) { return measure(sz, title).width; });
        const kit::TextBox tb = measure(size, title);
        title_y = std::min(std::max(146.0f - float(tb.height), std::ceil(py(p.zdmax))), L.H - float(tb.height));
        title_x0 = std::max(0.0f, float(kProfileWidth - tb.width) / 2);
        title_x1 = title_x0 + float(tb.width);
        text(title_x0, title_y, size, title, black);
    }
    // A text beside the plot that would reach into the title comes down under it.
    auto under_title = [&](float x, float y, float width, float height) {
        if (y + height <= title_y || x + width <= title_x0 || x >= title_x1) return y;
        return title_y - height;
    };
    L.x0 = std::max(0.0f, px(p.ddmin));
    L.x1 = std::min(L.W, px(p.ddmax));
    L.y0 = std::max(0.0f, py(p.zdmin));
    L.y1 = std::min(title_y, py(p.zdmax));
    if (L.y1 < L.y0) L.y1 = L.y0;
    if (L.x1 < L.x0) L.x1 = L.x0;
    const int th = measure(12, "0").height;

    // Distance labels centred below the axis ticks, inside the panel.
    const float zr = p.zdmax - p.zdmin;
    const float below = py(p.zdmin) - 0.08f * zr / (v.ywDmax - v.ywDmin) * L.H;
    L.axis = distance_labels(p.ddmax, w.units.FCvDis, w.units.CUnitDis);
    for (const AxisLabel& a : L.axis) {
        const int tw = measure(12, a.text).width;
        const float x = std::clamp(px(a.d) - float(tw) / 2, 0.0f, std::max(0.0f, L.W - float(tw)));
        text(x, std::max(0.0f, below - float(th)), 12, a.text, black);
    }
    // Altitude labels every 1000 m, right-aligned left of the axis, where they clear the title.
    for (float z = 1000.0f * std::ceil(p.zdmin / 1000.0f); z <= p.zdmax; z += 1000.0f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d", int(std::lround(z * w.units.FCvAlt)));
        const int tw = measure(12, buf).width;
        const float x = std::max(0.0f, L.x0 - float(tw) - 4);
        text(x, under_title(x, std::min(py(z) - float(th) / 3, L.H - float(th)), float(tw), float(th)), 12, buf, black);
    }
    // The safety marks at the right edge (inside the plot's height), their texts spread apart.
    L.contact = ground_contact(w, w.settings.SftyG, w.settings.SftyH);
    L.marks = marks_of(w, w.settings.SftyG, w.settings.SftyH, L.contact.has_value());
    std::vector<float> ys;
    for (const SafetyMark& m : L.marks) {
        const float y = std::clamp(py(m.z), L.y0, L.y1);
        L.mark_y.push_back(y);
        ys.push_back(y - float(th) / 3);
    }
    // The route's own arrival mark (the third) keeps its text beside it; the safety marks' texts
    // make way.
    std::vector<float> weights(L.marks.size(), 1.0f);
    if (weights.size() > 2) weights[2] = 100.0f;
    ys = spread_texts(ys, float(th), weights);
    for (std::size_t i = 0; i < L.marks.size(); ++i) {
        const float tw = float(measure(12, L.marks[i].text).width);
        text(L.x1 + 10, under_title(L.x1 + 10, std::clamp(ys[i], 0.0f, L.H - float(th)), tw, float(th)), 12,
             L.marks[i].text, black);
    }
    // Where the route meets the ground: a cross there, and the height it lacks beside it, inside the
    // plot: right of the cross, else left of it, above what the plot draws there (the terrain, its
    // clearance line, the route coming down to the cross), so that its box hides none of them.
    if (L.contact) {
        L.cross_x = std::clamp(px(L.contact->d), L.x0, L.x1);
        L.cross_y = std::clamp(py(L.contact->z), L.y0, L.y1);
        const std::string t = ground_contact_text(w, *L.contact);
        const kit::TextBox b = measure(12, t);
        const float bw = float(b.width), bh = float(b.height);
        // What the plot draws under the text: the terrain, its clearance line, and the route as far
        // as the cross.
        std::vector<std::vector<std::array<float, 2>>> lines(3);
        for (int i = 0; i < ground_samples(p); ++i)
            lines[0].push_back({p.p2gnd[std::size_t(i)][0], p.p2gnd[std::size_t(i)][1]});
        lines[1] = clearance_line(w, w.settings.SftyG, w.settings.SftyH);
        for (int i = 0; i < route_points(p) && p.p2deg[std::size_t(i)][0] < L.contact->d; ++i)
            lines[2].push_back(p.p2deg[std::size_t(i)]);
        lines[2].push_back({L.contact->d, L.contact->z});
        // The highest pixel of those lines between panel x xa and xb.
        auto highest = [&](float xa, float xb) {
            const float da = v.xwDmin + xa / L.W * (v.xwDmax - v.xwDmin),
                        db = v.xwDmin + xb / L.W * (v.xwDmax - v.xwDmin);
            float top = -1e30f;
            for (const auto& line : lines)
                if (const std::optional<float> z = highest_between(line, da, db)) top = std::max(top, py(*z));
            return top;
        };
        std::optional<std::array<float, 2>> at;
        for (const float x : {L.cross_x + 10, L.cross_x - 10 - bw}) {
            if (x < L.x0 + 2 || x + bw + 2 > L.x1) continue;
            const float y = std::max(L.cross_y + 8, highest(x - 2, x + bw + 2) + 3);
            if (y + bh + 2 > L.y1) continue;
            at = std::array<float, 2>{x, y};
            break;
        }
        if (!at) {
            // No clear place: right of the cross (left of it at the right edge), just above it.
            float x = L.cross_x + 10;
            if (x + bw + 2 > L.x1) x = L.cross_x - 10 - bw;
            x = std::clamp(x, L.x0 + 2, std::max(L.x0 + 2, L.x1 - bw - 2));
            at = std::array<float, 2>{x, std::clamp(L.cross_y + 8, L.y0 + 2, std::max(L.y0 + 2, L.y1 - bh - 2))};
        }
        text((*at)[0], (*at)[1], 12, t, Rgba{0.8f, 0, 0}, true);
    }
    return L;
}

namespace {
void vertex(float x, float y) { glVertex2f(x, y); }
void color(const Rgba& c) { glColor4f(c.r, c.g, c.b, c.a); }
}  // namespace

void draw_deg(const MapWindow& w) {
    const int n = route_points(w.profile), g = ground_samples(w.profile);
    if (n < 2) return;
    if (!(w.view.xwDmax > w.view.xwDmin) || !(w.view.ywDmax > w.view.ywDmin)) return;
    const Viewport vp = profile_viewport(w.settings.PrfPos, w.layout.MapWid, w.layout.MapTop);
    const bool fonts = w.layout.Font > 0 && kit::has_current();
    const ProfileLayout L = profile_layout(w, [&w, fonts](int size, std::string_view t) {
        return fonts ? text_size(w.layout.Font, size, t) : kit::TextBox{};
    });
    const Profile& p = w.profile;
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    push_ortho(w.view.xwDmin, w.view.xwDmax, w.view.ywDmin, w.view.ywDmax);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);

    // Background and frame.
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    vertex(w.view.xwDmin, w.view.ywDmin);
    vertex(w.view.xwDmax, w.view.ywDmin);
    vertex(w.view.xwDmax, w.view.ywDmax);
    vertex(w.view.xwDmin, w.view.ywDmax);
    glEnd();
    // Everything of the profile stays inside the plot (with its frame lines).
    const int sx0 = int(std::floor(L.x0)) - 1, sy0 = int(std::floor(L.y0)) - 1;
    glScissor(vp.x + sx0, vp.y + sy0, std::max(0, int(std::ceil(L.x1)) + 2 - sx0),
              std::max(0, int(std::floor(L.y1)) + 1 - sy0));
    glEnable(GL_SCISSOR_TEST);
    glLineWidth(1.0f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (float z = 1000.0f * std::ceil(p.zdmin / 1000.0f); z <= p.zdmax; z += 1000.0f) {
        vertex(p.ddmin, z);
        vertex(p.ddmax, z);
    }
    glEnd();
    glBegin(GL_LINE_STRIP);
    vertex(p.ddmin, p.zdmax);
    vertex(p.ddmin, p.zdmin);
    vertex(p.ddmax, p.zdmin);
    vertex(p.ddmax, p.zdmax);
    glEnd();

    // Clearance line and route (up to where it meets the ground).
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Rgba brown{0.5f, 0.2f, 0};
    glLineWidth(1.5f);
    color(brown);
    glBegin(GL_LINE_STRIP);
    for (const auto& q : clearance_line(w, w.settings.SftyG, w.settings.SftyH)) vertex(q[0], q[1]);
    glEnd();
    const float route_end = L.contact ? L.contact->d : p.p2deg[std::size_t(n - 1)][0];
    const Rgba rc = profile_route_color(profile_outcome(w));
    glLineWidth(2.0f);
    color(rc);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n && p.p2deg[std::size_t(i)][0] < route_end; ++i)
        vertex(p.p2deg[std::size_t(i)][0], p.p2deg[std::size_t(i)][1]);
    vertex(route_end, route_altitude_at(p, route_end));
    glEnd();
    glLineWidth(1.5f);
    glBegin(GL_LINES);
    for (int i = 1; i + 1 < n && p.p2deg[std::size_t(i)][0] < route_end; ++i) {
        vertex(p.p2deg[std::size_t(i)][0], p.p2deg[std::size_t(i)][1] - 100.0f);
        vertex(p.p2deg[std::size_t(i)][0], p.p2deg[std::size_t(i)][1] + 100.0f);
    }
    glEnd();

    // Terrain, over the route where the route lies lower.
    glDisable(GL_LINE_SMOOTH);
    color(brown);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < g; ++i) {
        vertex(p.p2gnd[std::size_t(i)][0], 0.0f);
        vertex(p.p2gnd[std::size_t(i)][0], p.p2gnd[std::size_t(i)][1]);
    }
    glEnd();
    glDisable(GL_SCISSOR_TEST);

    // Distance ticks across the bottom axis, at every label and between them.
    const std::vector<AxisLabel>& labels = L.axis;
    const float zr = p.zdmax - p.zdmin;
    glColor3f(0, 0, 0);
    const float step = labels.size() > 1 ? labels[1].d - labels[0].d : 0.0f;
    for (int k = 0; step > 0 && k <= 10 * int(labels.size()); ++k) {
        const float d = step / 2 * float(k);
        if (d > p.ddmax + 1.0f) break;
        const bool big = k % 2 == 0;
        const float h = (big ? 0.08f : 0.04f) * zr;
        glLineWidth(big ? 2.5f : 1.5f);
        glBegin(GL_LINES);
        vertex(d, p.zdmin - h);
        vertex(d, p.zdmin + h);
        glEnd();
    }
    glLineWidth(1.0f);
    pop_ortho();

    // Marks and texts in panel pixels.
    push_ortho(0, L.W, 0, L.H);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glLineWidth(2.0f);
    for (std::size_t i = 0; i < L.marks.size(); ++i) {
        const float y = L.mark_y[i];
        color(L.marks[i].color);
        glBegin(GL_LINES);
        vertex(L.x1, y);
        vertex(L.x1 - 8, y);
        glEnd();
        glBegin(GL_TRIANGLES);
        vertex(L.x1, y);
        vertex(L.x1 + 7, y + 4);
        vertex(L.x1 + 7, y - 4);
        glEnd();
    }
    if (L.contact) {
        const float h = 6.0f;
        glLineWidth(2.5f);
        color(rc);
        glBegin(GL_LINES);
        vertex(L.cross_x - h, L.cross_y - h);
        vertex(L.cross_x + h, L.cross_y + h);
        vertex(L.cross_x - h, L.cross_y + h);
        vertex(L.cross_x + h, L.cross_y - h);
        glEnd();
    }
    glLineWidth(1.0f);
    for (const PanelText& t : L.texts) {
        if (t.boxed) {
            glColor4f(1, 1, 1, 0.85f);
            glBegin(GL_QUADS);
            vertex(t.x - 2, t.y - 2);
            vertex(t.x + float(t.width) + 2, t.y - 2);
            vertex(t.x + float(t.width) + 2, t.y + float(t.height) + 1);
            vertex(t.x - 2, t.y + float(t.height) + 1);
            glEnd();
        }
        if (fonts) put_text(w.layout.Font, t.size, t.x, t.y, t.text, t.color);
    }
    pop_ortho();
    glPopAttrib();
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

}  // namespace mw
