// What an input gave less of than was asked: a value, not a shared record. A reader returns one for
// each thing it could not use as given (zones or points past its room, lines refused, a file with no
// landable field, list names matched to nothing, a settings value read otherwise than written, a key
// that is no setting, a web file that could not be got and the copy used instead); the run that made
// the reading tells each one, and a run that was given less than asked ends with a trailer line per
// shortfall and the status of a partial answer.
#pragma once

#include <string>

// Whom a shortfall concerns: the input as a whole (every flight that reads it meets the same one: a
// run tells it once), or the flight in hand alone (what of the input lies near that flight: a run tells
// it with the flight).
enum class ShortfallOf { input, flight };

struct Shortfall {
    std::string file;  // the input as the reading named it: a file, or a web address
    std::string what;  // what of it was not used as given, in words ("511 of 662 zones left out: ...",
                       // "line 4: Safety_height=30,5: used as 30 m (...)")
    ShortfallOf of = ShortfallOf::input;
    bool operator==(const Shortfall&) const = default;
};
