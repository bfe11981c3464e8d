// The flight plan: counts, task and zone geometry, texts, derived figures, disabled airspace,
// game options and weather zones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/glider_records.hpp"

// Flight-plan counts.
struct rd_fpl_0_t {
    // Version of the flight's plan: a track's full version (e.g. 3040), a plan's generation, or 0.
    int32_t fpl_vers = 0;
    int32_t nb_wp = 0;        // task points, take-off included ("Count")
    int32_t nb_pz = 0;        // penalty zones ("PZCount")
    int32_t npzmax = 0;       // highest penalty-zone index met
    int32_t nwpmax = 0;       // highest task-point index met
    int32_t nb_as_zones = 0;  // airspace zones of the landscape's airspace file
    int32_t nb_fpldesc = 0;   // description lines held in fpldesc
    int32_t last_dis_as = 0;  // highest index of a disabled airspace zone

    int32_t& nvcnd() { return fpl_vers; }
    const int32_t& nvcnd() const { return fpl_vers; }
};
inline rd_fpl_0_t rd_fpl_0;

// Task and zone geometry. Index 0 is the take-off point, 1..maxtp the turnpoints.
struct rd_fpl_1_t {
    OffsetArray3<float, 1, 2, 0, maxwzpt, 0, maxwz> wzp;  // weather-zone polygons: x, y of point i of zone k
    OffsetArray3<float, 1, 2, 0, 3, 0, maxpz> pzp;        // penalty-zone corners: x, y ("PZPos")
    OffsetArray2<float, 1, 3, 0, maxpz> pza;              // "PZBase", "PZTop", "PZPenaltyTimeFactor"
    OffsetArray<float, 0, maxtp> tpx;       // "TPPosX", landscape frame, m
    OffsetArray<float, 0, maxtp> tpy;       // "TPPosY", m
    OffsetArray<float, 0, maxtp> tpz;       // "TPPosZ": elevation, m
    OffsetArray<float, 0, maxtp> tplat;     // degrees
    OffsetArray<float, 0, maxtp> tplon;     // degrees
    OffsetArray<float, 0, maxtp> tpazi;     // "TPAzimuth"
    OffsetArray<float, 0, maxtp> tphei;     // "TPHeight"
    OffsetArray<float, 0, maxtp> tpalt;     // "TPAltitude"
    OffsetArray<float, 0, maxtp> tpwid;     // "TPWidth"
    OffsetArray<int32_t, 0, maxtp> tpsecdir;  // "TPSectorDirection"
    OffsetArray<float, 0, maxtp> tpdist;    // length of the leg ending at the point, m
    OffsetArray<int32_t, 0, maxtp> tpair;   // "TPAirport"
    OffsetArray<int32_t, 0, maxtp> tpsec;   // "TPSectorType"
    OffsetArray<int32_t, 0, maxtp> tprad;   // "TPRadius"
    OffsetArray<int32_t, 0, maxtp> tpang;   // "TPAngle"
    OffsetArray<int32_t, 0, maxtp> tpid;    // task point identifier
};
inline rd_fpl_1_t rd_fpl_1;

// Flight-plan texts.
struct rd_fpl_2_t {
    OffsetArray<std::string, 0, maxtp> tpnam;  // text(32): "TPName"
    OffsetArray<std::string, 0, maxwz> wznam;  // text(32): weather-zone "Name"
    OffsetArray<std::string, 1, 16> fpldesc;   // text(256): description lines ("Text")
    std::string landscape;                     // text(64): "Landscape"
    std::string fpl_000;                       // text(256): name of the plan text read
};
inline rd_fpl_2_t rd_fpl_2;

// Plan values and derived figures.
struct rd_fpl_4_t {
    int32_t cloudbase = 0;     // never set
    int32_t jdate = 0;         // day number of "TaskDate"
    float finishminalt = 0.0f; // lowest altitude at the finish, m ("Finish_Min_Alt")
    float fimialt_eff = 0.0f;  // finish minimum altitude in force, m
    float tp_septhr = 0.0f;    // m ("TP_separation")
    float pressure = 0.0f;     // "Pressure", Pa
    float dist_tot = 0.0f;     // task length, m
};
inline rd_fpl_4_t rd_fpl_4;

// Airspace zones of the landscape disabled by the plan ("DisabledAirspaces").
struct rd_fpl_5_t {
    OffsetArray<bool, 0, cmaxdisabledairspaceblockscount> qas_disa;
};
inline rd_fpl_5_t rd_fpl_5;

// Game options of the plan (the plan key in quotes).
struct rd_fpl_6_t {
    int32_t taskdate = 0;                  // "TaskDate"
    float starttime = 0.0f;                // "StartTime"
    float starttimewindow = 0.0f;          // "StartTimeWindow"
    float racestartdelay = 0.0f;           // "RaceStartDelay"
    float aattime = 0.0f;                  // "AATTime"
    int32_t iconsvisiblerange = 0;         // "IconsVisibleRange"
    int32_t thermalhelpersrange = 0;       // "ThermalHelpersRange"
    int32_t turnpointhelpersrange = 0;     // "TurnpointHelpersRange"
    bool qaat = false;                     // "AAT"
    bool allowbugwipers = false;           // "AllowBugwipers"
    bool allowpda = false;                 // "AllowPDA"
    bool allowrealtimescoring = false;     // "AllowRealtimeScoring"
    bool allowexternalview = false;        // "AllowExternalView"
    bool allowpadlockview = false;         // "AllowPadlockView"
    bool allowsmoke = false;               // "AllowSmoke"
    bool allowplanerecovery = false;       // "AllowPlaneRecovery"
    bool allowheightrecovery = false;      // "AllowHeightRecovery"
    bool allowmidaircollisionrecovery = false;  // "AllowMidairCollisionRecovery"
    int32_t penaltycloudflying = 0;        // "PenaltyCloudFlying"
    int32_t penaltyplanerecovery = 0;      // "PenaltyPlaneRecovery"
    int32_t penaltyheightrecovery = 0;     // "PenaltyHeightRecovery"
    int32_t penaltywrongwindowenterance = 0;  // "PenaltyWrongWindowEnterance"
    int32_t penaltywindowcollision = 0;    // "PenaltyWindowCollision"
    int32_t penaltyairspaceenterance = 0;  // "PenaltyAirspaceEnterance"
    int32_t penaltypenaltyzoneenterance = 0;  // "PenaltyPenaltyZoneEnterance"
    int32_t penaltythermalhelpers = 0;     // "PenaltyThermalHelpers"
    int32_t maxstartgroundspeed = 0;       // "MaxStartGroundSpeed"
    int32_t penaltystartspeed = 0;         // "PenaltyStartSpeed"
    int32_t penaltyhighstart = 0;          // "PenaltyHighStart"
    int32_t penaltylowfinish = 0;          // "PenaltyLowFinish"
    int32_t randseed = 0;                  // "RandSeed"
    int32_t starttype = 0;                 // "StartType"
    int32_t startheight = 0;               // "StartHeight"
    int32_t breakprob = 0;                 // "BreakProb"
    float ropelength = 0.0f;               // "RopeLength"
    int32_t maxteams = 0;                  // "MaxTeams"
    int32_t acroflight = 0;                // "AcroFlight"
    int32_t team = 0;                      // from a generation-3 track header only
    int32_t maxwingloading = 0;            // "MaxWingLoading"

    // Second names of the same values.
    float& t_aat() { return aattime; }
    const float& t_aat() const { return aattime; }
    bool& qpda() { return allowpda; }
    const bool& qpda() const { return allowpda; }
    bool& qmidair() { return allowmidaircollisionrecovery; }
    const bool& qmidair() const { return allowmidaircollisionrecovery; }
    int32_t& cloudpen() { return penaltycloudflying; }
    const int32_t& cloudpen() const { return penaltycloudflying; }
    int32_t& start_max_speed() { return maxstartgroundspeed; }
    const int32_t& start_max_speed() const { return maxstartgroundspeed; }
};
inline rd_fpl_6_t rd_fpl_6;

// Weather zones 0..maxwz, real values.
struct rd_fpl_wz1_t {
    OffsetArray<float, 0, maxwz> movedir;                  // "MoveDir"
    OffsetArray<float, 0, maxwz> movespeed;                // "MoveSpeed"
    OffsetArray<float, 0, maxwz> borderwidth;              // "BorderWidth"
    OffsetArray<float, 0, maxwz> winddir;                  // "WindDir", degrees
    OffsetArray<float, 0, maxwz> windspeed;                // "WindSpeed", m/s
    OffsetArray<float, 0, maxwz> windupperspeed;           // "WindUpperSpeed"
    OffsetArray<float, 0, maxwz> thermalstemp;             // "ThermalsTemp", K
    OffsetArray<float, 0, maxwz> thermalsdew;              // "ThermalsDew"
    OffsetArray<float, 0, maxwz> thermalsinversionheight;  // "ThermalsInversionheight", m
};
inline rd_fpl_wz1_t rd_fpl_wz1;

// Weather zones 0..maxwz, integer values (one real), then the zone count.
struct rd_fpl_wz2_t {
    OffsetArray<int32_t, 0, maxwz> pointcount;                 // "PointCount"
    OffsetArray<int32_t, 0, maxwz> winddirvariation;           // "WindDirVariation"
    OffsetArray<int32_t, 0, maxwz> windspeedvariation;         // "WindSpeedVariation"
    OffsetArray<int32_t, 0, maxwz> windturbulence;             // "WindTurbulence"
    OffsetArray<int32_t, 0, maxwz> thermalstempvariation;      // "ThermalsTempVariation"
    OffsetArray<int32_t, 0, maxwz> thermalsstrength;           // "ThermalsStrength"
    OffsetArray<int32_t, 0, maxwz> thermalsstrengthvariation;  // "ThermalsStrengthVariation"
    OffsetArray<float, 0, maxwz> thermalsoverdevelopment;      // "ThermalsOverdevelopment"
    OffsetArray<int32_t, 0, maxwz> thermalswidth;              // "ThermalsWidth"
    OffsetArray<int32_t, 0, maxwz> thermalswidthvariation;     // "ThermalsWidthVariation"
    OffsetArray<int32_t, 0, maxwz> thermalsactivity;           // "ThermalsActivity"
    OffsetArray<int32_t, 0, maxwz> thermalsactivityvariation;  // "ThermalsActivityVariation"
    OffsetArray<int32_t, 0, maxwz> thermalsturbulence;         // "ThermalsTurbulence"
    OffsetArray<int32_t, 0, maxwz> thermalsflatsactivity;      // "ThermalsFlatsActivity"
    OffsetArray<int32_t, 0, maxwz> thermalsstreeting;          // "ThermalsStreeting"
    OffsetArray<int32_t, 0, maxwz> thermalsbugs;               // "ThermalsBugs"
    OffsetArray<int32_t, 0, maxwz> wavesstability;             // "WavesStability"
    OffsetArray<int32_t, 0, maxwz> wavesmoisture;              // "WavesMoisture"
    OffsetArray<int32_t, 0, maxwz> highcloudscoverage;         // "HighCloudsCoverage"
    bool randomizeweatheroneachflight = false;                 // "RandomizeWeatherOnEachFlight"
    int32_t wzcount = 0;                                       // "WZCount"
};
inline rd_fpl_wz2_t rd_fpl_wz2;

// The flight plan as one value: what a plan reader read (a .fpl file, a track's header, the plan an
// IGC file embeds), with the records' members and the glider's (ggg001, ggg002, gggmas). The load keeps it with the flight; the map window puts
// it in the records above (put_plan_in_records) for its own displays. Of rd_fpl_4 the plan's value
// holds cloudbase, jdate, pressure and dist_tot; finishminalt, tp_septhr and fimialt_eff are the
// settings' and the map's, never a reader's.
struct FlightPlanParts {
    rd_fpl_0_t f0;
    rd_fpl_1_t f1;
    rd_fpl_2_t f2;
    rd_fpl_4_t f4;
    rd_fpl_5_t f5;
    rd_fpl_6_t f6;
    rd_fpl_wz1_t w1;
    rd_fpl_wz2_t w2;
    // The glider the plan or the track names ("[Plane]"): its texts, seat and bug wipers, masses.
    ggg001_t g1;
    ggg002_t g2;
    gggmas_t gm;
};
// The parts (some 17 kB) are held in the heap, so that a plan in a routine's frame or in a flight costs
// the stack a few words (a run held to little memory must not fail to grow its stack); copies copy the
// parts, a plan moved from keeps parts of its own (their texts emptied).
class FlightPlan {
    std::unique_ptr<FlightPlanParts> parts_ = std::make_unique<FlightPlanParts>();

public:
    rd_fpl_0_t& f0 = parts_->f0;
    rd_fpl_1_t& f1 = parts_->f1;
    rd_fpl_2_t& f2 = parts_->f2;
    rd_fpl_4_t& f4 = parts_->f4;
    rd_fpl_5_t& f5 = parts_->f5;
    rd_fpl_6_t& f6 = parts_->f6;
    rd_fpl_wz1_t& w1 = parts_->w1;
    rd_fpl_wz2_t& w2 = parts_->w2;
    ggg001_t& g1 = parts_->g1;
    ggg002_t& g2 = parts_->g2;
    gggmas_t& gm = parts_->gm;

    FlightPlan() = default;
    FlightPlan(const FlightPlan& o) : parts_(std::make_unique<FlightPlanParts>(*o.parts_)) {}
    FlightPlan(FlightPlan&& o) : FlightPlan() { *parts_ = std::move(*o.parts_); }
    FlightPlan& operator=(const FlightPlan& o) {
        if (this != &o) *parts_ = *o.parts_;
        return *this;
    }
    FlightPlan& operator=(FlightPlan&& o) noexcept {
        if (this != &o) *parts_ = std::move(*o.parts_);
        return *this;
    }
    const FlightPlanParts& parts() const { return *parts_; }
};

// The plan and glider records as a value.
inline FlightPlan plan_in_records() {
    FlightPlan p;
    p.f0 = rd_fpl_0;
    p.f1 = rd_fpl_1;
    p.f2 = rd_fpl_2;
    p.f4 = rd_fpl_4;
    p.f5 = rd_fpl_5;
    p.f6 = rd_fpl_6;
    p.w1 = rd_fpl_wz1;
    p.w2 = rd_fpl_wz2;
    p.g1 = ggg001;
    p.g2 = ggg002;
    p.gm = gggmas;
    return p;
}

// The plan and glider records take the plan's values (rd_fpl_4's settings and map values stay as they are).
inline void put_plan_in_records(const FlightPlan& p) {
    rd_fpl_0 = p.f0;
    rd_fpl_1 = p.f1;
    rd_fpl_2 = p.f2;
    rd_fpl_4.cloudbase = p.f4.cloudbase;
    rd_fpl_4.jdate = p.f4.jdate;
    rd_fpl_4.pressure = p.f4.pressure;
    rd_fpl_4.dist_tot = p.f4.dist_tot;
    rd_fpl_5 = p.f5;
    rd_fpl_6 = p.f6;
    rd_fpl_wz1 = p.w1;
    rd_fpl_wz2 = p.w2;
    ggg001 = p.g1;
    ggg002 = p.g2;
    gggmas = p.gm;
}

// Task section of a CUP file (related task), points 0..maxtp. Filled only by the CUP task reader.
struct rd_cup_0_t {
    int32_t nb_cup = 0;  // index of the last task point
};
inline rd_cup_0_t rd_cup_0;

struct rd_cup_1_t {
    OffsetArray<float, 0, maxtp> cuplat;             // degrees
    OffsetArray<float, 0, maxtp> cuplon;             // degrees
    OffsetArray<float, 0, maxtp> cupalt;             // m
    OffsetArray2<float, 1, 2, 0, maxtp> cuprad;      // "R1", "R2", m
    OffsetArray2<float, 1, 2, 0, maxtp> cupang;      // "A1", "A2", degrees
    OffsetArray<float, 0, maxtp> cupmxa;             // "MaxAlt", m
    OffsetArray<int32_t, 0, maxtp> cupsty;           // CUP style
    OffsetArray<bool, 0, maxtp> cupline;             // "Line"
};
inline rd_cup_1_t rd_cup_1;

struct rd_cup_2_t {
    OffsetArray<std::string, 0, maxtp> cupnam;  // text(64): point names
    std::string cupdesc;                        // text(256): task description
};
inline rd_cup_2_t rd_cup_2;
