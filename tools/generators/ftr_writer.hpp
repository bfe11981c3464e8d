// Generator of the simulator's flight tracks (.ftr) for tests: generation-2 and generation-3
// headers, 40-byte fixes (versions up to 3039) and 64-byte fixes with an events block (3040 on), and
// the trailer. Every field of both header layouts has a member here, so a test can set any value the
// reader takes and check where it lands; the counts the header announces can be set apart from what
// the lists hold, to make damaged or hostile files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rg_test {

struct FtrTurnpoint {
    std::string name = "TP";
    float x = 0, y = 0, z = 0;
    int32_t airport = 0;
    int32_t sector_type = 1;
    int32_t sector_direction = 0;  // generation 3 only
    int32_t radius = 3000;
    int32_t angle = 90;
    float altitude = 1500, width = 0, height = 5000, azimuth = 0;
};

struct FtrPenaltyZone {
    float corners[4][3] = {};  // x, y, z of each corner
    float base = 0, top = 10000, factor = 5;
};

struct FtrWeatherZone {
    std::string name = "Base";
    int32_t point_count = 0;
    float points[16][3] = {};  // x, y, z of each outline point
    float move_speed = 0, border_width = 0, move_dir = 0;
    float wind_dir = 0, wind_speed = 0, wind_upper_speed = 0;
    int32_t wind_dir_variation = 1, wind_speed_variation = 1, wind_turbulence = 2;
    float thermals_temp = 20;  // degrees Celsius
    int32_t thermals_temp_variation = 1;
    float thermals_dew = 10;
    int32_t thermals_strength = 2, thermals_strength_variation = 1;
    float thermals_inversion_height = 2200, thermals_overdevelopment = 0;
    int32_t thermals_width = 2, thermals_width_variation = 1, thermals_activity = 3,
            thermals_activity_variation = 1, thermals_turbulence = 2, thermals_flats_activity = 2,
            thermals_streeting = 0, thermals_bugs = 2, waves_stability = 5, waves_moisture = 8,
            high_clouds_coverage = 2;
};

struct FtrGameOptions {
    float start_time = 13.0f, stop_join = 0, race_start_delay = 0.05f, start_time_window = 0.5f;
    float aat_time = 0;
    int32_t icons_visible_range = 3, thermal_helpers_range = 0, turnpoint_helpers_range = 3;
    bool aat = false, allow_bugwipers = true, allow_pda = true, allow_realtime_scoring = false,
         allow_external_view = true, allow_padlock_view = true, allow_smoke = false, allow_plane_recovery = true,
         allow_height_recovery = false, allow_midair_collision_recovery = true;
    int32_t penalty_cloud_flying = 0, penalty_plane_recovery = 20, penalty_height_recovery = 0,
            penalty_wrong_window_enterance = 0, penalty_window_collision = 0, penalty_airspace_enterance = 0,
            penalty_penalty_zone_enterance = 0, penalty_thermal_helpers = 0, max_start_ground_speed = 0,
            penalty_start_speed = 0, penalty_high_start = 0, penalty_low_finish = 0, rand_seed = 1727343294,
            start_type = 0, start_height = 790, break_prob = 0;
    float rope_length = 40;
    int32_t max_wing_loading = 0, max_ping = 0, max_towplanes = 8, max_teams = 0, team = 0;
    int32_t acro_flight = 0;
    int32_t weather_preset = 0;
    bool randomize_weather = false;
};

struct FtrFix {
    double hours = 0;  // time of day
    float x = 0, y = 0, z = 0, fifth = 0;
};

struct FtrEvent {
    int32_t code = 0;
    float v1 = 0, v2 = 0;
};

struct FtrTrack {
    std::string magic = "FTR";
    int32_t version = 2050;  // 2000..2999 generation 2, 3000.. generation 3; from 3040 64-byte fixes
    double task_date = 44000.0;  // days since 1899-12-30
    FtrGameOptions options;
    std::string first_name = "Jean", second_name = "Dupont", country = "FR";
    std::string registration = "F-CABC", comp_id = "JD", landscape = "AA3";
    std::string glider_class = "Standard", glider_name = "ASW28", skin = "Default";
    int32_t water = 100, fixed_mass = 5, cg_bias = 0, seat = 1;
    bool bugwipers = false;
    std::vector<FtrTurnpoint> turnpoints;
    std::vector<FtrPenaltyZone> penalty_zones;       // at most 8
    std::vector<int16_t> disabled_airspaces;         // at most 8192
    std::vector<FtrWeatherZone> weather_zones;       // generation 3: at most 8; generation 2: the first gives
                                                     // the weather (none: a default zone)
    float pressure = 101325;                         // generation 2, Pa
    std::vector<FtrFix> fixes;
    std::vector<FtrEvent> events;                    // 3040 on
    std::string trailer;                             // bytes after the fixes (and events)

    // Counts as the header announces them; unset: the size of the list.
    std::optional<int32_t> turnpoint_count, penalty_zone_count, disabled_count, weather_zone_count, fix_count,
        event_count;
    // Raw length bytes of the first and second name (to test hostile lengths).
    std::optional<int> first_name_length, second_name_length;
    // Fixes actually written (unset: all); a smaller number makes a cut file.
    std::optional<std::size_t> fixes_written;
};

// The bytes of the track.
std::string ftr_bytes(const FtrTrack& t);
void write_ftr(const std::filesystem::path& path, const FtrTrack& t);

// A trailer of the first 40 bytes the reader interprets (and `extra` bytes more).
std::string ftr_trailer(int32_t race_id, float start_time, float flight_time, float task_start, float task_time,
                        int32_t player_status, float distance, float speed, float penalty, int32_t ghosts,
                        std::size_t extra = 0);

// Header sizes of the two generations (first fix offset).
inline constexpr std::size_t kFtrHeader2 = 1879;
inline constexpr std::size_t kFtrHeader3 = 21679;

}  // namespace rg_test
