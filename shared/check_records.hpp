// Settings, sizes, texts and results of the local-flight check.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "shared/constants.hpp"
#include "shared/farray.hpp"

// Settings of the check.
struct loca00_t {
    float sfty_g = 0.0f;       // clearance of a glide above the terrain, m ("Ground_clearance")
    float sfty_h = 0.0f;       // height to spare over a field on arrival, m ("Safety_height")
    float sfty_f = 0.0f;       // low-height threshold above ground, m ("Min_AGL_height")
    float fmax0 = 0.0f;        // best glide ratio assumed without a polar (debug line only)
    float fmax = 0.0f;         // best glide ratio of the glider (debug line only)
    float fcalc = 0.0f;        // working glide ratio of the flight (its inverse: GlideParams)
    float fcalc_igc = 0.0f;    // configured glide ratio, 2..100 ("Working_L/D")
    float vfmax = 0.0f;        // speed of best glide, m/s
    float fcoeff = 0.0f;       // factor on the polar's best glide ratio ("L/D_Sfty_Fact" / 100)
    float dt_chk = 0.0f;       // check interval, s ("Time_step")
    float dzmax_cup = 0.0f;    // tolerance of the outlanding-field altitude check, m
    float wnd_x = 0.0f;        // wind vector in the landscape frame, m/s
    float wnd_y = 0.0f;
    float vtrans = 0.0f;       // airspeed of the glide computations, m/s ("Transition_Speed")
    float thermtau = 0.0f;     // "Auto Thermal Time Constant" (written back only)
    float thermturnrate = 0.0f;  // "Auto Thermal Turn Rate" (written back only)
    int32_t ngra = 0;          // check intervals between escape records ("Paths_frequency")
    int32_t nbcup = 0;         // CUP files in use, 0..10
    float arralt = 0.0f;       // m ("Max_Arrival_Height_Shown")
    int32_t m_arralt = 0;      // "Show_Arrival_Height"
    bool qarralt = false;
};
inline loca00_t loca00;

// Wind factor of a glide in the unit direction (dxu, dyu) at airspeed vtrans against the wind
// (wnd_x, wnd_y), the vector pointing to where the wind comes from: still-air speed over ground
// speed (1000000 when the ground speed is 0). Callers multiply a height loss by it.
inline float wind_factor(float vtrans, float wnd_x, float wnd_y, float dxu, float dyu) {
    const float vx = vtrans * dxu - wnd_x;
    const float vy = vtrans * dyu - wnd_y;
    const float g = std::sqrt(vx * vx + vy * vy);
    return g > 0.0f ? vtrans / g : 1000000.0f;
}

// The glide parameters of one computation: the working glide ratio and its inverse, the two glide
// margins and the wind. The terrain loader builds them once per flight load (set_working_glide_ratio
// chooses the ratio); the load road hands them to the check, which hands them to the field evaluation
// and the glide routines; the map window's reach computation and a re-computation build them from
// the settings in force when they start. The glide routines read no glide setting of loca00 or
// rguard00: only this record. Single precision, like the settings.
struct GlideParams {
    float fcalc = 20.0f;      // working glide ratio
    float fcalc_inv = 0.05f;  // 1 / fcalc
    float sfty_g = 150.0f;    // clearance of a glide above the terrain, m
    float sfty_h = 300.0f;    // height to spare over a field on arrival, m
    float vtrans = 25.0f;     // airspeed of the glide computations, m/s
    float wnd_x = 0.0f;       // wind vector in the landscape frame, m/s
    float wnd_y = 0.0f;
    bool qwind = false;  // the wind is not calm

    // Wind factor of a glide in the unit direction (dxu, dyu); 1 without wind.
    float wind(float dxu, float dyu) const { return qwind ? wind_factor(vtrans, wnd_x, wnd_y, dxu, dyu) : 1.0f; }
};

// The glide parameters of the working glide ratio fcalc with the margins and the wind in force
// (loca00, rguard00.qwind).
GlideParams glide_params(float fcalc);
// The same with the wind given (m/s in the landscape frame; `qwind`: a wind is on), not the one in force.
GlideParams glide_params(float fcalc, float wnd_x, float wnd_y, bool qwind);
// The same with the working glide ratio the last terrain load chose (loca00.fcalc).
GlideParams glide_params_in_force();

// The settings the check and its reports read, as one value: built once from the settings in force by
// the run that checks (check_settings_in_force), and handed to the check in its CheckInputs and to the
// report functions; they read no settings record themselves.
struct CheckSettings {
    float dt_chk = 0.0f;       // check interval, s ("Time_step")
    int32_t ngra = 0;          // check intervals between escape records ("Paths_frequency")
    float sfty_f = 0.0f;       // low-height threshold above ground, m ("Min_AGL_height"; 0: not counted)
    bool summary = false;      // write the summary file ("Write_Summary")
    bool geojson = false;      // write the GeoJSON file (-geojson)
    bool total_energy = false; // total-energy mode ("Total_Energy")
    bool calc_escapes = false; // the check computes escape paths
    bool nav = false;          // moving-map mode (never on)
    bool sort_fields = false;  // re-sorting the landing fields allowed ("Optimise", -noopt)
    bool dir_fin = false;           // the final-glide setting (rguard00.qdir_fin, "Ignore_Final_Glide")
    bool check_airspace = false;  // airspace checking ("Check Airspace", -AS)
    std::string airspace_file;    // the airspace file the settings name, trimmed ("AirspaceFile")
    int32_t num_threads = 0;   // threads of the check's steps ("Number_of_threads")
    bool batch = false;        // a batch run: no question asked, no map-window labels
    bool french = false;       // the messages and reports in French
    bool debug = false;        // debug lines (-d)
    bool debug_file = false;   // verbose debug lines, with the debug text file
    float alt_factor = 1.0f;   // altitudes in the user's unit: metres times this (units.fcvalt)
    std::string alt_unit;      // the name of that unit, trimmed (unitc.cunitalt)
    float speed_factor = 1.0f;  // wind speeds in the user's unit: km/h times this (units.fcvv)
    std::string speed_unit;     // the name of that unit, trimmed (unitc.cunitv)
    bool recal = false;        // altitudes recalibrated without a question ("Calibrate_Alt")
    std::string msg_title;     // the title of the check's questions (loca_c.msg_tit)

    bool operator==(const CheckSettings&) const = default;
};
// The settings of the check from the records in force (loca00, rguard00, rguard02, as0003, as000c,
// cmndta001, verdbg00, units, unitc, loca_c).
CheckSettings check_settings_in_force();

// Sizes of the flight arrays and of the map window's stores.
struct loca02_t {
    int32_t nsch_int = 0;
    int32_t npt_mx = 0;    // track-row capacity of the map window
    int32_t ndeg_mx = 0;   // escape-row capacity of the map window
};
inline loca02_t loca02;

// Texts of the check.
struct loca_c_t {
    std::string msg_tit;   // text(40): message-box title
};
inline loca_c_t loca_c;
