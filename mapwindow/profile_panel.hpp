// The glide-path profile of one escape route or of the manual route: the store filled by the reach
// engine's profile routines, the panel's extents and place, its title and its route colour.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace mw {

inline constexpr int kProfilePts = 5555;
inline std::vector<std::array<float, 2>> p2deg(kProfilePts);   // distance m, altitude m
inline int np_deg = 0;
inline std::vector<std::array<float, 6>> p2gnd(kProfilePts);   // distance m, terrain m, airspace limits
inline int np_gnd = 0;
inline int ty_deg = 0;      // 1 reachable, 2 marginal, 0 not reachable
inline int na_deg = -1;     // target field, -1 for a manual route or none

struct ProfileCaps {
    int mode = 0;           // EPrf_Max: 1..4 caps the top, anything else leaves it
    float height = 0;       // EPrf_Height
    float z0 = 0;           // EPrf_Z0
};
// ddmin, ddmax, zdmin and zdmax (view values) from the route and the terrain samples.
void deg_minmax(const ProfileCaps& caps);

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};
// The panel's place in window pixels for the position setting 0..6 (other values as 0).
Viewport profile_viewport(int prf_pos, int map_wid, int map_top);

// Title line. An escape route: its time and target name; a manual route: target name empty and
// manual true. Units and factors are the display units.
struct ProfileTitleInput {
    bool manual = false;
    float time = 0;
    std::string target;
    bool french = false;
};
std::string profile_title(const ProfileTitleInput& in);

// Colour of a manual route: 1 green, 2 orange or 0 red (profile_route_color's outcome codes), from
// the route, the clearance line (terrain + sfty_g) and the target's terrain (last sample).
int manual_route_outcome(int sfty_g, int sfty_h);

// Whether the frame shows the profile panel after the map, and the panel itself.
bool profile_shown();
void draw_deg();

}  // namespace mw
