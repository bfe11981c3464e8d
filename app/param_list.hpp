// The option vector: 201 integers that carry the settings from the computing side to the map window
// (flags 0/1, reals times 100 or 1000, colours as 0xRRGGBB), filled in full at start-up and after a
// settings change (param_list), and for the flight's own values after each load (param_list_2). The
// slots' names are shared with the window (mapwindow/option_slots.hpp), which decodes the vector and
// takes it (mw::take_options, mw::take_flight_settings).
#pragma once

#include <cstdint>

#include "mapwindow/option_slots.hpp"

using OptionVector = mw::OptionVector;

// Sets every slot to 0, then fills the slots of the settings; last_c_opt = 81 (kLastListedSlot).
void param_list(OptionVector& c_opt, int32_t& last_c_opt);
// Writes only the flight's slots (airspace switches, wind and weather of the plan, start speed, keys of
// the next and previous turnpoint, profile top, generation flag, ...); last_c_opt = 81. Also sets the
// sun-shading date from the plan's day number.
void param_list_2(OptionVector& c_opt, int32_t& last_c_opt);
