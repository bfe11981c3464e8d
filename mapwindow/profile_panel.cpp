#include "mapwindow/profile_panel.hpp"

#include <algorithm>
#include <cstdio>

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
    if (ty_deg != 0) {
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

bool profile_shown() { return np_deg > 1 && (na_deg >= 0 || (ManDeg && nman >= 1)); }

// The panel's drawing comes with the profile layers; until then the frame shows the map alone.
void draw_deg() {}

}  // namespace mw
