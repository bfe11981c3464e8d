// Zone outlines: the thinning of their points about a flight's window, their closing, whether a zone
// shows on the map of a flight, and what an outline comes to far from any flight. Internal to
// airspace/ (the records' forms are in airspace.hpp).
#pragma once

#include <cstdint>

#include "airspace/airspace.hpp"
#include "airspace/openair_lines.hpp"

// With Simplify_Distant_Airspace, the margin around the airspace window past which a point has the
// coarsest thinning distance.
inline constexpr float kCoarsestMargin = 100000.0f;

// Point (xx, yy) added to pp at npt (qnew: whatever its distance to the point before), when it lies
// beyond the thinning distance at the window `w` (coarse: Simplify_Distant_Airspace) of the point
// before: 1 added, 0 too near, -1 no room (maxpts, or pp's own).
int32_t add_point_at(const as0002_t& w, bool coarse, float xx, float yy, int32_t& npt, AsPoints& pp, bool qnew,
                     int32_t maxpts);
// in_map at the place of a flight `p`.
bool in_map_at(const AirspacePlace& p, int32_t nz, const AsZones& zon, const AsPoints& pp, bool qglob);

// Whether the points from..to-1 of pp hold at least three distinct points.
bool three_distinct(const AsPoints& pp, int32_t from, int32_t to);

// The distinct points of an outline as its records give them, counted up to three: fewer, and the
// outline is cut (it does not say where its zone lies).
struct GivenPoints {
    float x[2] = {0, 0}, y[2] = {0, 0};
    int distinct = 0;
    void add(float px, float py) {
        if (distinct >= 3) return;
        for (int d = 0; d < distinct; ++d)
            if (x[d] == px && y[d] == py) return;
        if (distinct < 2) {
            x[distinct] = px;
            y[distinct] = py;
        }
        ++distinct;
    }
    bool whole() const { return distinct >= 3; }
};

// The outline of every zone of `d` as it comes wherever the zone lies far from a flight (d.zones).
void outline_zones(AsDecodedLines& d);
