// The glider polar table (Polars_data.txt): one line per glider, "name = mass, a, b, c, d, Vb, Vmin,
// Vzmin" with the sink rate w(V) = a V^2 + b V + c (+ d (V - Vb)^2 above Vb) in m/s for V in km/h.
// The reference polar is stored in metres and seconds, with the speed and ratio of best glide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/glider_records.hpp"

// Values a glider line must carry.
inline constexpr int32_t pol_nb_values = 8;
// Plausible best glide ratios; a ratio outside them (or not finite) is refused.
inline constexpr float fmax_plausible_min = 5.0f;
inline constexpr float fmax_plausible_max = 80.0f;

// Speed factors of misc00: km/h, knots, mph per m/s, and a fourth factor.
void init_fconv();

// Reads the line of glider glna from the table polfile: its reference polar and best glide (vfmax_00,
// fmax_00) as a value. It writes no record.
PolarRead read_pol(std::string_view polfile, std::string_view glna);
// The glider records (rmass of gggmas, the reference members of gggpol) take the polar's values.
void put_polar_in_records(const ReferencePolar& polar);

// Whether `polfile` is a polar table as read_pol reads one: "" when a line of it gives a glider (a name,
// "=" and 7 or 8 finite values), else why not, in the language of the messages.
std::string polar_table_problem(std::string_view polfile);

// cmass = rmass + fmass + wmass.
void update_wl();
// The working polar from the reference polar, scaled to the flying mass and the load factor.
void update_pol();
