// The display store's own operations: the airspace classes' colours and defaults, the zone states
// the computing side sets, and the bounded copy of the texts it hands over. The store itself is a
// record of the window (window_state.hpp); every store has a fixed room and nothing is written past it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mapwindow/window_state.hpp"

namespace mw {

// The class names of the airspace legend.
inline const std::array<const char*, mxtyp> AS_Typ{"A", "B", "C", "D", "E", "F", "G", "P", "Q", "R",
                                                  "GSEC", "GP", "CTR", "Cnd", " ", " ", " ", " ", " ", " "};

// Display colour of every class from its pen: component / 255, except that a pen without blue of
// whose red and green exactly one is above 0 has its zero components raised to 127 / 255.
void set_airspace_col(DisplayStore& s);
// Default pens and brushes, colours, empty zone table and names; sets ASColInit.
void init_airspace(DisplayStore& s);
// Zone states as the computing side sets them (see WindowMapHooks::trig_as): zone -1 with a value
// from -99 every zone, with -100 or less every zone's cursor mark cleared; value 100 marks a zone as
// under the cursor and lists it in CZ.
void set_zone_state(DisplayStore& s, int32_t nz, int32_t value);

// Bounded copy of a text into a slot of n characters.
std::string cut(std::string_view s, std::size_t n);

}  // namespace mw
