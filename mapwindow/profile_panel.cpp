#include "mapwindow/profile_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_labels.hpp"
#include "mapwindow/map_layers.hpp"

#include "mapwindow/map_window.hpp"
#include "mapwindow/view.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

namespace {
int route_points() { return std::clamp(np_deg, 0, kProfilePts); }
int ground_samples() { return std::clamp(np_gnd, 0, kProfilePts); }

// Route altitude at a distance, linear between the route's points (held at its ends).
float route_altitude_at(float d) {
    const int n = route_points();
    if (n == 0) return 0;
    if (d <= p2deg[0][0]) return p2deg[0][1];
    for (int i = 1; i < n; ++i) {
        const auto& a = p2deg[std::size_t(i - 1)];
        const auto& b = p2deg[std::size_t(i)];
        if (d <= b[0]) {
            const float span = b[0] - a[0];
            return span > 0 ? a[1] + (b[1] - a[1]) * (d - a[0]) / span : b[1];
        }
    }
    return p2deg[std::size_t(n - 1)][1];
}
}  // namespace

void deg_minmax(const ProfileCaps& caps) {
    const int n = route_points(), g = ground_samples();
    float zroute = -1e30f;
    for (int i = 0; i < n; ++i) zroute = std::max(zroute, p2deg[std::size_t(i)][1]);
    zdmax = zroute > 0 ? zroute + 250.0f : 250.0f;
    float gmin = 20000.0f, gmax = -1e30f;
    for (int i = 0; i < g; ++i) {
        gmin = std::min(gmin, p2gnd[std::size_t(i)][1]);
        gmax = std::max(gmax, p2gnd[std::size_t(i)][1]);
    }
    zdmin = gmin;
    if (g > 0 && gmax > zdmax) zdmax = gmax;
    const float top = g > 0 ? gmax : 0.0f;
    switch (caps.mode) {
        case 1: zdmax = caps.height; break;
        case 2: zdmax = std::min(zdmax, top + caps.height); break;
        case 3: zdmax = std::min(zdmax, caps.z0 + caps.height + top / 2); break;
        case 4: if (n > 0) zdmax = std::min(zdmax, caps.height + p2deg[0][1]); break;
        default: break;
    }
    if (zdmin < 500.0f) zdmin = 0;
    ddmin = 0;
    ddmax = 0;
    if (n > 0) ddmax = p2deg[std::size_t(n - 1)][0];
    if (g > 0) ddmax = std::max(ddmax, p2gnd[std::size_t(g - 1)][0]);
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

std::string profile_title(const ProfileTitleInput& in) {
    const int n = route_points(), g = ground_samples();
    if (n == 0 || g == 0) return {};
    const float first_d = p2deg[0][0], first_z = p2deg[0][1];
    const float last_ground_d = p2gnd[std::size_t(g - 1)][0];
    const float target_ground = p2gnd[std::size_t(g - 1)][1];
    const float length = last_ground_d - first_d;
    const float dh = first_z - target_ground;
    const float gr = dh > 0 ? length / dh : 1000.0f;
    const double dist_disp = double(length) / 1000.0 * double(FCvDis);
    const int dh_disp = int(dh * FCvAlt);
    char buf[400];
    if (in.manual) {
        std::snprintf(buf, sizeof buf, in.french ? "%.1f %s (DH=%d %s, F=%.1f) " : "%.1f %s (DH=%d %s, GR=%.1f) ",
                      dist_disp, CUnitDis.c_str(), dh_disp, CUnitAlt.c_str(), double(gr));
    } else {
        std::snprintf(buf, sizeof buf,
                      in.french ? "%s - %.1f %s (DH=%d %s, F=%.1f) vers " : "%s - %.1f %s (DH=%d %s, GR=%.1f) towards ",
                      s2hms(in.time).c_str(), dist_disp, CUnitDis.c_str(), dh_disp, CUnitAlt.c_str(), double(gr));
    }
    std::string t = buf;
    if (!in.manual) t += in.target;
    if ((in.outcome >= 0 ? in.outcome : ty_deg) != 0) {
        const float final_z = p2deg[std::size_t(n - 1)][1];
        std::snprintf(buf, sizeof buf, " - dh=%d %s", int((final_z - target_ground) / 2 * FCvAlt), CUnitAlt.c_str());
        t += buf;
    }
    return t;
}

int manual_route_outcome(int sfty_g, int sfty_h) {
    const int n = route_points(), g = ground_samples();
    if (n < 2 || g == 0) return 0;
    const float end_d = p2deg[std::size_t(n - 1)][0];
    for (int i = 0; i < g; ++i) {
        const auto& s = p2gnd[std::size_t(i)];
        if (s[0] < end_d - 1000.0f && route_altitude_at(s[0]) < s[1] + float(sfty_g)) return 0;
    }
    const float final_height = p2deg[std::size_t(n - 1)][1] - p2gnd[std::size_t(g - 1)][1];
    if (final_height <= 0) return 0;
    if (final_height < float(sfty_h)) return 2;
    return 1;
}

ProfileCaps profile_caps_now() { return {EPrf_Max, float(EPrf_Height), float(EPrf_Z0)}; }

bool profile_is_manual() { return ManDeg != 0 && ndeg_sel <= 0 && na_deg < 0; }

int profile_outcome() { return profile_is_manual() ? manual_route_outcome(SftyG, SftyH) : ty_deg; }

std::vector<std::array<float, 2>> clearance_line(int sfty_g, int sfty_h) {
    std::vector<std::array<float, 2>> out;
    const int g = ground_samples();
    if (g == 0) return out;
    const float end_d = p2gnd[std::size_t(g - 1)][0], target = p2gnd[std::size_t(g - 1)][1];
    for (int i = 0; i < g; ++i) {
        const auto& s = p2gnd[std::size_t(i)];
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

std::string profile_title_now() {
    ProfileTitleInput in;
    in.manual = profile_is_manual();
    in.french = LangFR != 0;
    in.outcome = profile_outcome();
    const int n = route_points();
    if (!in.manual) {
        if (n < kProfilePts) in.time = p2deg[std::size_t(n)][0];
        if (na_deg >= 0 && na_deg < kMaxApt) in.target = apt_nam[std::size_t(na_deg)];
    }
    return profile_title(in);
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

std::vector<SafetyMark> safety_marks(int sfty_g, int sfty_h) {
    std::vector<SafetyMark> out;
    const int n = route_points(), g = ground_samples();
    if (n == 0 || g == 0) return out;
    const float target = p2gnd[std::size_t(g - 1)][1];
    const float final_z = p2deg[std::size_t(n - 1)][1];
    auto text = [](float height) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d %s AGL", int(std::lround(height * FCvAlt)), CUnitAlt.c_str());
        return std::string(buf);
    };
    const Rgba mark{0.7f, 0.3f, 0};
    out.push_back({target + float(sfty_g), mark, text(float(sfty_g))});
    out.push_back({target + float(sfty_h), mark, text(float(sfty_h))});
    out.push_back({final_z, profile_route_color(profile_outcome()), text(final_z - target)});
    return out;
}

bool profile_shown() { return np_deg > 1 && (ndeg_sel > 0 || na_deg >= 0 || ManDeg != 0); }

namespace {
void vertex(float x, float y) { glVertex2f(x, y); }
void color(const Rgba& c) { glColor4f(c.r, c.g, c.b, c.a); }
}  // namespace

void draw_deg() {
    const int n = route_points(), g = ground_samples();
    if (n < 2) return;
    if (!(xwDmax > xwDmin) || !(ywDmax > ywDmin)) return;
    const Viewport vp = profile_viewport(PrfPos, MapWid, MapTop);
    glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glViewport(vp.x, vp.y, vp.width, vp.height);
    push_ortho(xwDmin, xwDmax, ywDmin, ywDmax);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);

    // Background and frame.
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    vertex(xwDmin, ywDmin);
    vertex(xwDmax, ywDmin);
    vertex(xwDmax, ywDmax);
    vertex(xwDmin, ywDmax);
    glEnd();
    glLineWidth(1.0f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glBegin(GL_LINES);
    for (float z = 1000.0f * std::ceil(zdmin / 1000.0f); z <= zdmax; z += 1000.0f) {
        vertex(ddmin, z);
        vertex(ddmax, z);
    }
    glEnd();
    glBegin(GL_LINE_STRIP);
    vertex(ddmin, zdmax);
    vertex(ddmin, zdmin);
    vertex(ddmax, zdmin);
    vertex(ddmax, zdmax);
    glEnd();

    // Clearance line and route.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Rgba brown{0.5f, 0.2f, 0};
    glLineWidth(1.5f);
    color(brown);
    glBegin(GL_LINE_STRIP);
    for (const auto& p : clearance_line(SftyG, SftyH)) vertex(p[0], p[1]);
    glEnd();
    const Rgba rc = profile_route_color(profile_outcome());
    glLineWidth(2.0f);
    color(rc);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i) vertex(p2deg[std::size_t(i)][0], p2deg[std::size_t(i)][1]);
    glEnd();
    glLineWidth(1.5f);
    glBegin(GL_LINES);
    for (int i = 1; i + 1 < n; ++i) {
        vertex(p2deg[std::size_t(i)][0], p2deg[std::size_t(i)][1] - 100.0f);
        vertex(p2deg[std::size_t(i)][0], p2deg[std::size_t(i)][1] + 100.0f);
    }
    glEnd();

    // Distance ticks on the bottom axis.
    const float route_end = p2deg[std::size_t(n - 1)][0];
    const float zr = zdmax - zdmin;
    glColor3f(0, 0, 0);
    for (int k = 0; 10000.0f * float(k) <= route_end && k < 10000; ++k) {
        const bool big = k % 5 == 0;
        const float d = 10000.0f * float(k), h = (big ? 0.08f : 0.04f) * zr;
        glLineWidth(big ? 2.5f : 1.5f);
        glBegin(GL_LINES);
        vertex(d, zdmin - h);
        vertex(d, zdmin + h);
        glEnd();
    }
    glLineWidth(1.0f);

    // Terrain, over the route where the route lies lower.
    glDisable(GL_LINE_SMOOTH);
    color(brown);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < g; ++i) {
        vertex(p2gnd[std::size_t(i)][0], 0.0f);
        vertex(p2gnd[std::size_t(i)][0], p2gnd[std::size_t(i)][1]);
    }
    glEnd();
    pop_ortho();

    // Texts and safety marks in panel pixels.
    const float W = float(vp.width), H = float(vp.height);
    auto px = [&](float d) { return (d - xwDmin) / (xwDmax - xwDmin) * W; };
    auto py = [&](float z) { return (z - ywDmin) / (ywDmax - ywDmin) * H; };
    push_ortho(0, W, 0, H);
    const Rgba black{0, 0, 0};
    const int th = text_size(Font, 12, "0").height;
    char buf[64];
    for (int k = 0; 50000.0f * float(k) <= route_end && k < 2000; ++k) {
        const float d = 50000.0f * float(k);
        std::snprintf(buf, sizeof buf, "%d", int(std::lround(d / 1000.0f * FCvDis)));
        const int w = text_size(Font, 12, buf).width;
        put_text(Font, 12, std::max(0.0f, px(d) - float(w) / 2), std::max(0.0f, py(zdmin) - 0.08f * zr / (ywDmax - ywDmin) * H - float(th)), buf, black);
    }
    for (float z = 1000.0f * std::ceil(zdmin / 1000.0f); z <= zdmax; z += 1000.0f) {
        std::snprintf(buf, sizeof buf, "%d", int(std::lround(z * FCvAlt)));
        const int w = text_size(Font, 12, buf).width;
        put_text(Font, 12, std::max(0.0f, px(ddmin) - float(w) - 4), py(z) - float(th) / 3, buf, black);
    }
    const std::vector<SafetyMark> marks = safety_marks(SftyG, SftyH);
    const float xr = px(ddmax);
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
    for (std::size_t i = 0; i < marks.size(); ++i) put_text(Font, 12, xr + 10, ys[i], marks[i].text, black);

    // Title, centred in the panel's 555 pixels.
    const std::string title = profile_title_now();
    if (!title.empty() && Font > 0 && kit::has_current()) {
        const int size = fitting_font_size(kProfileWidth, [&](int sz) { return text_size(Font, sz, title).width; });
        const kit::TextBox tb = text_size(Font, size, title);
        put_text(Font, size, std::max(0.0f, float(kProfileWidth - tb.width) / 2), 146.0f - float(tb.height), title, black);
    }
    pop_ortho();
    glPopAttrib();
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

}  // namespace mw
