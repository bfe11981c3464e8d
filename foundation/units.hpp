// Display units: the unit system the user sees (records `units` and `unitc`), and values typed with
// an optional unit suffix (settings altitudes, distances and speeds; CUP lengths).
//
// Inside the program lengths are metres and speeds metres per second (settings speeds km/h).
// Unit systems: 0 metric (m, km, km/h, m/s), 1 imperial (ft, NM, kt, kt), 2 "Aus" (ft, km, kt, kt).
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/units_records.hpp"

// Metric units: system and codes 0, factors 1, labels "m", "km", "km/h" (French) or "kph", "m/s".
void init_units();

// Settings reader's call for every key: when key is "Units" (trailing blanks ignored) the first three
// characters of val ("Met", "Imp", "Aus", case as shown) choose the system; any other value keeps it.
// Factors and labels are computed again from the codes in every call.
void set_units(std::string_view key, std::string_view val);

// The map window's call: system nu becomes current; the four codes come back in nua (altitude), nud
// (distance), nuv (speed) and nuz (vertical speed).
void set_units_c(int32_t& nu, int32_t& nua, int32_t& nud, int32_t& nuv, int32_t& nuz);

// The four codes from the system `units.nunit` (an unknown system leaves them as they are).
void set_units_cat();
// Factors and labels from the codes: a code of exactly 1 is the non-metric unit, anything else metric.
void set_conv_fact();

// Settings values with an optional unit suffix, read without regard to case ("NM", "nm", "Ft").
// Each returns 0 when a number was read and stores it in xx; a non-zero status when the text holds no
// readable number or a word that is no unit ("80 miles"; xx then unchanged), or 1 with xx = -9999
// when a suffix stands first with no number before it. A bare number is taken in the display unit
// whose code is passed.
int32_t decode_alt(std::string_view val, int32_t nunitalt, float& xx);    // "m", "ft" -> metres
int32_t decode_dist(std::string_view val, int32_t nunitdis, float& xx);   // "km", "nm", "m" -> metres
int32_t decode_speed(std::string_view val, int32_t nunitv, float& xx);    // "kph", "kmh", "km/h", "kt" -> km/h

// A CUP length ("1.5nm", "2ml", "500m", "1640ft", bare metres) to metres in xxx; the read status
// (0 read). The unit factor is applied to xxx whatever the status.
int32_t convert_length(std::string_view bb, float& xxx);

// rv = rv * fact, rounded to a whole number when |rv| was below 10000 before the multiplication.
void convert_and_round(float& rv, float fact);
