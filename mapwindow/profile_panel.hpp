// The glide-path profile of one escape route or of the manual route: the store filled by the reach
// engine's profile routines, the panel's extents and place, its title and its route colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapwindow/map_colors.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

struct ProfileCaps {
    int mode = 0;           // EPrf_Max: 1..4 caps the top, anything else leaves it
    float height = 0;       // EPrf_Height
    float z0 = 0;           // EPrf_Z0
};
// The profile's extents (ddmin, ddmax, zdmin, zdmax) from the route and the terrain samples.
void deg_minmax(Profile& p, const ProfileCaps& caps);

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
std::string profile_title(const MapWindow& w, const ProfileTitleInput& in);

// Colour of a manual route: 1 green, 2 orange or 0 red (profile_route_color's outcome codes), from
// the route, the clearance line (terrain + sfty_g) and the target's terrain (last sample).
int manual_route_outcome(const MapWindow& w, int sfty_g, int sfty_h);

// The cap of the profile's top as the settings give it.
ProfileCaps profile_caps_now(const MapWindow& w);

// The profile shows the manual route (no escape route is picked).
bool profile_is_manual(const MapWindow& w);
// Outcome that colours the route: the escape route's own, or the manual route's from the
// clearance line (1 green, 2 orange, 0 red).
int profile_outcome(const MapWindow& w);
// The clearance line: every terrain sample raised by sfty_g; over the last 1000 m before the target
// it comes down linearly to the target's terrain plus sfty_h when sfty_h is the smaller.
std::vector<std::array<float, 2>> clearance_line(const MapWindow& w, int sfty_g, int sfty_h);
// The title of the route shown, in the window's language: the escape route's time is the one the
// profile routine stored after the route's points, its target the field na_deg.
std::string profile_title_now(const MapWindow& w);
// Text positions (bottom y) moved apart so that two are never closer than h, keeping their order
// and moving the upper ones up.
std::vector<float> spread_texts(std::vector<float> ys, float h);
// The three safety marks at the right edge: altitude, colour and text ("%d %s AGL").
struct SafetyMark {
    float z = 0;
    Rgba color;
    std::string text;
};
std::vector<SafetyMark> safety_marks(const MapWindow& w, int sfty_g, int sfty_h);

// Whether the frame shows the profile panel after the map, and the panel itself.
bool profile_shown(const MapWindow& w);
void draw_deg(const MapWindow& w);

}  // namespace mw
