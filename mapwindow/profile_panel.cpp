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

std::vector<float> spread_texts(std::vector<float> ys, float h) {
    std::vector<std::size_t> order(ys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return ys[a] < ys[b]; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const float below = ys[order[k - 1]];
        if (ys[order[k]] < below + h) ys[order[k]] = below + h;
    }
    return ys;
}

std::vector<SafetyMark> safety_marks(const MapWindow& w, int sfty_g, int sfty_h) {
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
    out.push_back({final_z, profile_route_color(profile_outcome(w)), text(final_z - target)});
    return out;
}

bool profile_shown(const MapWindow& w) { return w.profile.np_deg > 1 && (w.input.ndeg_sel > 0 || w.profile.na_deg >= 0 || w.input.ManDeg != 0); }

namespace {
void vertex(float x, float y) { glVertex2f(x, y); }
void color(const Rgba& c) { glColor4f(c.r, c.g, c.b, c.a); }
}  // namespace

void draw_deg(const MapWindow& w) {
    const int n = route_points(w.profile), g = ground_samples(w.profile);
    if (n < 2) return;
    if (!(w.view.xwDmax > w.view.xwDmin) || !(w.view.ywDmax > w.view.ywDmin)) return;
    const Viewport vp = profile_viewport(w.settings.PrfPos, w.layout.MapWid, w.layout.MapTop);
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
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
    glLineWidth(1.0f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (float z = 1000.0f * std::ceil(w.profile.zdmin / 1000.0f); z <= w.profile.zdmax; z += 1000.0f) {
        vertex(w.profile.ddmin, z);
        vertex(w.profile.ddmax, z);
    }
    glEnd();
    glBegin(GL_LINE_STRIP);
    vertex(w.profile.ddmin, w.profile.zdmax);
    vertex(w.profile.ddmin, w.profile.zdmin);
    vertex(w.profile.ddmax, w.profile.zdmin);
    vertex(w.profile.ddmax, w.profile.zdmax);
    glEnd();

    // Clearance line and route.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Rgba brown{0.5f, 0.2f, 0};
    glLineWidth(1.5f);
    color(brown);
    glBegin(GL_LINE_STRIP);
    for (const auto& p : clearance_line(w, w.settings.SftyG, w.settings.SftyH)) vertex(p[0], p[1]);
    glEnd();
    const Rgba rc = profile_route_color(profile_outcome(w));
    glLineWidth(2.0f);
    color(rc);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i) vertex(w.profile.p2deg[std::size_t(i)][0], w.profile.p2deg[std::size_t(i)][1]);
    glEnd();
    glLineWidth(1.5f);
    glBegin(GL_LINES);
    for (int i = 1; i + 1 < n; ++i) {
        vertex(w.profile.p2deg[std::size_t(i)][0], w.profile.p2deg[std::size_t(i)][1] - 100.0f);
        vertex(w.profile.p2deg[std::size_t(i)][0], w.profile.p2deg[std::size_t(i)][1] + 100.0f);
    }
    glEnd();

    // Distance ticks on the bottom axis.
    const float route_end = w.profile.p2deg[std::size_t(n - 1)][0];
    const float zr = w.profile.zdmax - w.profile.zdmin;
    glColor3f(0, 0, 0);
    for (int k = 0; 10000.0f * float(k) <= route_end && k < 10000; ++k) {
        const bool big = k % 5 == 0;
        const float d = 10000.0f * float(k), h = (big ? 0.08f : 0.04f) * zr;
        glLineWidth(big ? 2.5f : 1.5f);
        glBegin(GL_LINES);
        vertex(d, w.profile.zdmin - h);
        vertex(d, w.profile.zdmin + h);
        glEnd();
    }
    glLineWidth(1.0f);

    // Terrain, over the route where the route lies lower.
    glDisable(GL_LINE_SMOOTH);
    color(brown);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < g; ++i) {
        vertex(w.profile.p2gnd[std::size_t(i)][0], 0.0f);
        vertex(w.profile.p2gnd[std::size_t(i)][0], w.profile.p2gnd[std::size_t(i)][1]);
    }
    glEnd();
    pop_ortho();

    // Texts and safety marks in panel pixels.
    const float W = float(vp.width), H = float(vp.height);
    auto px = [&](float d) { return (d - w.view.xwDmin) / (w.view.xwDmax - w.view.xwDmin) * W; };
    auto py = [&](float z) { return (z - w.view.ywDmin) / (w.view.ywDmax - w.view.ywDmin) * H; };
    push_ortho(0, W, 0, H);
    const Rgba black{0, 0, 0};
    const int th = text_size(w.layout.Font, 12, "0").height;
    char buf[64];
    for (int k = 0; 50000.0f * float(k) <= route_end && k < 2000; ++k) {
        const float d = 50000.0f * float(k);
        std::snprintf(buf, sizeof buf, "%d", int(std::lround(d / 1000.0f * w.units.FCvDis)));
        const int tw = text_size(w.layout.Font, 12, buf).width;
        put_text(w.layout.Font, 12, std::max(0.0f, px(d) - float(tw) / 2), std::max(0.0f, py(w.profile.zdmin) - 0.08f * zr / (w.view.ywDmax - w.view.ywDmin) * H - float(th)), buf, black);
    }
    for (float z = 1000.0f * std::ceil(w.profile.zdmin / 1000.0f); z <= w.profile.zdmax; z += 1000.0f) {
        std::snprintf(buf, sizeof buf, "%d", int(std::lround(z * w.units.FCvAlt)));
        const int tw = text_size(w.layout.Font, 12, buf).width;
        put_text(w.layout.Font, 12, std::max(0.0f, px(w.profile.ddmin) - float(tw) - 4), py(z) - float(th) / 3, buf, black);
    }
    const std::vector<SafetyMark> marks = safety_marks(w, w.settings.SftyG, w.settings.SftyH);
    const float xr = px(w.profile.ddmax);
    std::vector<float> ys;
    glLineWidth(2.0f);
    for (const SafetyMark& m : marks) {
        const float y = py(m.z);
        color(m.color);
        glBegin(GL_LINES);
        vertex(xr, y);
        vertex(xr - 8, y);
        glEnd();
        glBegin(GL_TRIANGLES);
        vertex(xr, y);
        vertex(xr + 7, y + 4);
        vertex(xr + 7, y - 4);
        glEnd();
        ys.push_back(y - float(th) / 3);
    }
    glLineWidth(1.0f);
    ys = spread_texts(ys, float(th));
    for (std::size_t i = 0; i < marks.size(); ++i) put_text(w.layout.Font, 12, xr + 10, ys[i], marks[i].text, black);

    // Title, centred in the panel's 555 pixels.
    const std::string title = profile_title_now(w);
    if (!title.empty() && w.layout.Font > 0 && kit::has_current()) {
        const int size = fitting_font_size(kProfileWidth, [&](int sz) { return text_size(w.layout.Font, sz, title).width; });
        const kit::TextBox tb = text_size(w.layout.Font, size, title);
        put_text(w.layout.Font, size, std::max(0.0f, float(kProfileWidth - tb.width) / 2), 146.0f - float(tb.height), title, black);
    }
    pop_ortho();
    glPopAttrib();
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

}  // namespace mw
