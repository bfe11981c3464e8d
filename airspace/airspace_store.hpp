// The airspace store: the display arrays (owned by the map window, passed in), the airspace value a
// read builds (Airspace), the map window's copy of it (airspace_mod, as0001's zones and limits), the
// default class pens, class selection and zone activity.
//
// Zones are numbered from 0 in the order of the zone table; the same number indexes the value, the
// window's store, the zone names of the map window and its highlight codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/atomic_write.hpp"
#include "shared/airspace_records.hpp"
#include "shared/constants.hpp"
#include "shared/farray.hpp"

// The room of one airspace read: the most zones (the reader keeps one fewer) and outline points its
// arrays may grow to.
struct AsRoom {
    int32_t zones = 0;
    int32_t points = 0;
};

// The room that `megabytes` of memory give one read, the display arrays, the computing store and the
// zone limits together: 128 zones and 57344 points per MB. Below 64 MB counts as 64 (8192 zones and
// 3670016 points), above 32767 MB as 32767.
AsRoom airspace_room(int32_t megabytes);
// The same for the settings in use ("Airspace_mem_size", as0003.as_maxmeg).
AsRoom airspace_room();

// Pen of each class: sp(0..4, class) style (0 solid, else dashed), width (pixels), red, green, blue.
using AsPens = OffsetArray2<int32_t, 0, 4, 0, mxtyp - 1>;
// Brush of each class: sb(0..2, class) red, green, blue; -1 none.
using AsBrushes = OffsetArray2<int32_t, 0, 2, 0, mxtyp - 1>;
// Zone table: zon(0..2, zone) class index, first and last outline point (both included).
using AsZones = FArray<int32_t, 2>;
// Outline points: pp(0..1, point) x, y in metres (landscape frame during a read, map frame after).
using AsPoints = FArray<float, 2>;

// The display arrays of one airspace. The reader grows zon and pp to what it keeps, within the room
// it is given.
struct AsDisplayArrays {
    AsPens sp{};
    AsBrushes sb{};
    AsZones zon;
    AsPoints pp;
    int32_t nbzon = 0;
    // Allocates zon and pp with a first room of maxzon zones and maxpts points (contents zero) and
    // sets nbzon to 0; false when memory is short.
    bool allocate(int32_t maxzon = 64, int32_t maxpts = 4096);
};

// Default pens of the 20 classes; every brush value -1.
void init_airspace_col(AsPens& sp, AsBrushes& sb);

// Stores the box (limited to the airspace window `window`, null: as0002), floor and ceiling of zone nzon - 1 from
// its outline in zon/pp (landscape metres) and its floor and ceiling texts into `as`, the airspace
// being read, its as_lim growing to hold it. asn is its long name (trace and debug listing). With
// debug output on and a debug listing given, appends the zone to it. Throws std::bad_alloc when the
// memory runs out.
void copy_as1(Airspace& as, const AsPens& sp, const AsBrushes& sb, int32_t nbzon, const AsZones& zon,
              const AsPoints& pp, int32_t maxzon, int32_t maxpts, int32_t nzon, std::string_view asn,
              std::string_view asl, std::string_view ash, OutputStream* debug = nullptr,
              const as0002_t* window = nullptr);

// Finishes `as`, the airspace being read, from the display arrays: npt points, nzon zones (names
// `names`, null: fetched from the map window with get_as_name; lmax1 the longest name's length); sets nbzon and
// as.nb_zon; turns every x of pp into the map frame (x_scn_mx - x, x_scn_mx the terrain's width).
// Every zone active. Out of memory: the log says which array failed, the error "Memory allocation
// error - see logfile" is shown, `as` is emptied and std::bad_alloc is thrown (the run ends with the
// memory's status).
void copy_to_local(Airspace& as, const AsPens& sp, const AsBrushes& sb, int32_t& nbzon, const AsZones& zon,
                   AsPoints& pp, int32_t maxzon, int32_t maxpts, int32_t npt, int32_t nzon, int32_t lmax1,
                   float x_scn_mx, const std::vector<std::string>* names = nullptr);

// The map window's store (as0001's zones and limits, airspace_mod) made the zones of `as`, every
// zone as active as it is there; the classes selected (a setting) stay as they are. The one
// assignment where the window loads an airspace.
void fill_airspace_records(const Airspace& as);

// The airspace the map window's store holds, with the classes selected (as0001.qseltyp) and the
// zones active (airspace_mod.as_act) as its user left them, and `read` for its read: what a check
// again of the window's flight is given (and what tests and tools that fill the store by hand
// check against).
Airspace airspace_in_force(AirspaceRead read = {});

// Empties the map window's store and the zone limits (no zone, every array released).
void clear_airspace_store();

// Class i (0..19) selected when j is not 0; zone i (0..nb_zon - 1) active when j is not 0. Indices
// outside those ranges change nothing.
void set_class_sel(int32_t i, int32_t j);
void set_as_act(int32_t i, int32_t j);
