// The glide-path profile of one escape route or of the manual route: the store filled by the reach
// engine's profile routines, the panel's extents and place, its title and its route colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapwindow/map_colors.hpp"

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
    int outcome = -1;       // the route's outcome for the " - dh=" part; -1: ty_deg
};
std::string profile_title(const ProfileTitleInput& in);

// Colour of a manual route: 1 green, 2 orange or 0 red (profile_route_color's outcome codes), from
// the route, the clearance line (terrain + sfty_g) and the target's terrain (last sample).
int manual_route_outcome(int sfty_g, int sfty_h);

// Profile settings from the option vector: the panel's place (0..6) and how its top is capped.
inline int PrfPos = 0;
inline int EPrf_Max = 0, EPrf_Height = 0, EPrf_Z0 = 0;
// The cap of the profile's top as the settings give it.
ProfileCaps profile_caps_now();

// The profile shows the manual route (no escape route is picked).
bool profile_is_manual();
// Outcome that colours the route: the escape route's own, or the manual route's from the
// clearance line (1 green, 2 orange, 0 red).
int profile_outcome();
// The clearance line: every terrain sample raised by sfty_g; over the last 1000 m before the target
// it comes down linearly to the target's terrain plus sfty_h when sfty_h is the smaller.
std::vector<std::array<float, 2>> clearance_line(int sfty_g, int sfty_h);
// The title of the route shown, in the window's language: the escape route's time is the one the
// profile routine stored after the route's points, its target the field na_deg.
std::string profile_title_now();
// Text positions (bottom y) moved apart so that two are never closer than h, keeping their order
// and moving the upper ones up.
std::vector<float> spread_texts(std::vector<float> ys, float h);
// The three safety marks at the right edge: altitude, colour and text ("%d %s AGL").
struct SafetyMark {
    float z = 0;
    Rgba color;
    std::string text;
};
std::vector<SafetyMark> safety_marks(int sfty_g, int sfty_h);

// Whether the frame shows the profile panel after the map, and the panel itself.
bool profile_shown();
void draw_deg();

}  // namespace mw
