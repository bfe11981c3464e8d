// The glide-path profile of one escape route or of the manual route: the store filled by the reach
// engine's profile routines, the panel's extents and place, its title and its route colour.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_colors.hpp"
#include "mapwindow/window_state.hpp"

namespace mw {

struct ProfileCaps {
    int mode = 0;           // EPrf_Max: 1..4 caps the top, anything else leaves it
    float height = 0;       // EPrf_Height
    float z0 = 0;           // EPrf_Z0
};
// The profile's extents (ddmin, ddmax, zdmin, zdmax) from the route and the terrain samples. The
// top leaves 250 m above the route; the caps may lower it, but never below the highest terrain
// plus the room the panel needs above it for a line of text (two fifths of its height above zdmin,
// 250 m at least), so that the terrain's highest point is drawn whole.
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
// Text positions (bottom y) moved apart so that two are never closer than h, keeping their order,
// each as near its own place as the others let it be: texts that would overlap are set one above
// the other as a group, placed where the weighted sum of the squared moves is least. Every weight is
// 1 unless `weights` gives one (a heavy text all but keeps its place and the others make way).
std::vector<float> spread_texts(std::vector<float> ys, float h, const std::vector<float>& weights = {});
// Where the route shown meets the ground: the first point where its line comes down to the
// terrain, or else the end of an escape route that was cut where it met the ground. `lack` is the
// height it lacks: how much higher the route would have to run to stay above the clearance line all
// the way to its field and arrive there at least sfty_h above it. Nothing for a route that stays
// above the ground.
struct GroundContact {
    float d = 0, z = 0;  // distance and altitude of the point (m)
    float lack = 0;      // m, never below 0
};
std::optional<GroundContact> ground_contact(const MapWindow& w, int sfty_g, int sfty_h);
// The text beside that point: "%d %s missing" ("il manque %d %s"), the lack in display units,
// rounded up.
std::string ground_contact_text(const MapWindow& w, const GroundContact& c);

// Where the profile of the route shown puts its cross, as a distance along the route (m): where it
// meets the ground, or its last point when it stays clear of it. Nothing without a route.
std::optional<float> profile_mark_distance(const MapWindow& w);
// The map point `d` metres along the drawn line of escape route `track` (numbered from 1, as a right
// click picks it) from its first point; its last point for a d beyond its end. Nothing when the
// store holds no points of that route.
std::optional<std::array<float, 2>> escape_route_point(const MapWindow& w, int track, float d);

// The safety marks at the right edge: altitude, colour and text ("%d %s AGL"): the target's terrain
// plus sfty_g, plus sfty_h, and the route's arrival height, which a route that meets the ground does
// not have (it gets its ground contact instead).
struct SafetyMark {
    float z = 0;
    Rgba color;
    std::string text;
};
std::vector<SafetyMark> safety_marks(const MapWindow& w, int sfty_g, int sfty_h);

// The labels of the distance axis over 0 .. dmax metres: every step of 1, 2 or 5 times a power of
// ten display units, the smallest step that leaves at most 6 of them; the last label carries the
// unit ("20 km").
struct AxisLabel {
    float d = 0;  // m
    std::string text;
    friend bool operator==(const AxisLabel&, const AxisLabel&) = default;
};
std::vector<AxisLabel> distance_labels(float dmax, float fcv_dis, const std::string& unit);

// What the panel draws where, in panel pixels (origin bottom left): the plot (the frame of the
// profile, below the title), every text with its box, the distance axis' labels, the safety marks'
// heights and the ground contact's cross. `measure` gives a text's box at a font size.
struct PanelText {
    float x = 0, y = 0;  // raster position: the box's bottom left corner
    int width = 0, height = 0;
    int size = 12;
    std::string text;
    Rgba color;
    bool boxed = false;  // on a white box (the ground-contact text, over the terrain)
};
struct ProfileLayout {
    float W = 0, H = 0;                    // the panel
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the plot
    std::vector<PanelText> texts;          // the title first
    std::vector<AxisLabel> axis;           // the distance labels (their ticks are drawn with the plot)
    std::vector<SafetyMark> marks;
    std::vector<float> mark_y;  // each mark's height in the plot
    std::optional<GroundContact> contact;
    float cross_x = 0, cross_y = 0;  // where the contact's cross is drawn
};
ProfileLayout profile_layout(const MapWindow& w,
                             const std::function<kit::TextBox(int size, std::string_view text)>& measure);

// Whether the frame shows the profile panel after the map, and the panel itself.
bool profile_shown(const MapWindow& w);
void draw_deg(const MapWindow& w);

}  // namespace mw
