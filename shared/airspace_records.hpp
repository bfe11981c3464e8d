// The airspace store: limits, class selection, window, switches, names and display copies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/shortfall.hpp"

// Computing part of the store.
struct as0001_t {
    // as_lim(1:13, 0:n-1) per zone: 1..4 box clipped to the airspace window (xmin, xmax, ymin,
    // ymax, m), 5 floor, 6 ceiling, m (negative: height above ground); 7..13 unused. Grows with the
    // zones a read keeps (room for at least nb_zon zones); released when the store is emptied.
    FArray<float, 2> as_lim;
    OffsetArray<bool, 0, mxtyp - 1> qseltyp;  // class selected ("Active Airspace Classes")
    int32_t nb_zon = 0;                       // zones in the store
    int32_t as_gridsize = 0;                  // unused
};
inline as0001_t as0001;

// Airspace window and proximity distances.
struct as0002_t {
    float as_xmin = 0.0f;            // airspace window, m
    float as_xmax = 0.0f;
    float as_ymin = 0.0f;
    float as_ymax = 0.0f;
    float as_ver_near = 0.0f;        // vertical proximity distance
    float as_hor_near = 0.0f;        // horizontal proximity distance
    float as_near_fact = 0.0f;       // "Airspace_proximity_factor"
    float as_near_lis_dist = 0.0f;   // m ("Airspace_info_distance")
};
inline as0002_t as0002;

// Airspace switches.
struct as0003_t {
    bool qcheckas = false;          // airspace checking ("Check Airspace", -AS)
    bool qcheckas_trj = false;      // airspace test of glide routes (moving-map mode only)
    bool qwriteas = false;
    bool qshowas_act = false;       // display of the active zones ("Show Airspace" 2)
    bool qshowas = false;           // airspace display ("Show Airspace")
    bool qexpas = false;            // -list
    bool qshow_unreach_as = false;  // follows qshow_unreach
    bool qtresk = false;
    bool qdupdone = false;
    bool qchk_posas = false;
    int32_t as_maxmeg = 0;          // MB ("Airspace_mem_size"): the room of one airspace read (airspace_room)
    bool qdeldup = false;
    bool qcnvalt = false;
    bool qcropas = false;
    bool qlistas = false;
    bool qcoarsedist = false;       // "Simplify_Distant_Airspace"
    bool qfplinfobox = false;
};
inline as0003_t as0003;

// Class names and airspace file names.
struct as000c_t {
    // text(5): class names, fixed by the program (typ_g, typ_gsec, typ_unc name three of them).
    OffsetArray<std::string, 0, mxtyp - 1> typ0{{"A", "B", "C", "D", "E", "F", "G", "P", "Q", "R",
                                                 "GSEC", "GP", "CTR", "UNC", "", "", "", "", "", ""}};
    std::string aspfile;      // text(256): airspace file in use ("AirspaceFile")
    std::string new_aspfile;  // text(256): not filled
    std::string asp_d_file;   // text(256): not filled
};
inline as000c_t as000c;

// The airspace read of a flight, as one value: the file as the settings name it and, when the read
// got nothing from it (missing, not a regular file, too large, unreadable, no zone in it), why, in
// words. Such a read leaves airspace unchecked for that flight only: the pilot's own "Check Airspace"
// (qcheckas) stays as it was set, and the reports say which file could not be read and why. The
// reader returns it (airspace/airspace.hpp), the load road hands it to the check, and the map window
// keeps the one of its last read. Not a shared-state record: no instance of it lives here.
struct AirspaceRead {
    std::string file;    // the airspace file as the settings name it
    bool failed = false;
    std::string reason;  // why it could not be read, in words
    // What of a file that was read is not used (`file` each): the zones left out when the room filled
    // up; the problems told of the zones that concern the flight (records skipped, zones dropped for
    // their outline, values read otherwise than written) and of the records outside any zone. The load
    // road hands them on with the flight's other shortfalls.
    std::vector<Shortfall> shortfalls;
};

// The airspace of one flight as the check tests it: its zones (limits and boxes, outlines, classes,
// names for the reports), the classes selected and the zones active, and the read that gave them. The
// reader builds it as its result; once read it is not changed (it travels as a const value, shared
// by std::shared_ptr<const Airspace> between the run that read it and the checks it is handed to).
// The members mirror the map window's store (as0001, airspace_mod), which is filled from it by one
// assignment where the window loads. An empty value (no zone) is the airspace of a flight checked
// without zones.
struct Airspace {
    int32_t nb_zon = 0;  // zones
    // (1:13, 0:nb_zon-1) per zone: 1..4 box clipped to the airspace window of the read (xmin, xmax,
    // ymin, ymax, m), 5 floor, 6 ceiling, m (negative: height above ground); 7..13 unused.
    FArray<float, 2> as_lim;
    FArray<float, 2> as_pp;                     // (0:1, 0:npt-1): outline x, y, landscape metres
    FArray<int32_t, 2> as_nb;                   // (0:2, 0:nb_zon-1): class index, first point, number of points
    FArray<std::string, 1> as_nm;               // zone names
    FArray<bool, 1> as_act;                     // zone active
    OffsetArray<bool, 0, mxtyp - 1> qseltyp{};  // class selected
    AirspaceRead read;                          // the file named, and why it gave nothing when it failed
};

// Display copies of the zones (nz zones, npt outline points), filled after each airspace read.
struct airspace_mod_t {
    FArray<float, 2> as_pp;              // (0:1, 0:npt-1): outline x, y, m
    FArray<int32_t, 2> as_nb;            // (0:2, 0:nz-1): class index, first point, number of points
    FArray<std::string, 1> as_nm;        // zone names
    FArray<std::string, 1> as_nm_act;    // second table of zone names
    FArray<bool, 1> as_act;              // zone active
    FArray<bool, 1> as_near;             // proximity flag
    FArray<bool, 1> as_in;               // inside flag
    FArray<bool, 1> as_is_derog;         // class G or GSEC: inside counts as clear
};
inline airspace_mod_t airspace_mod;
