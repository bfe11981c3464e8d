// What an input gave less of than was asked: a value, not a shared record. A reader returns one for
// each thing it could not use as given (a settings value read otherwise than written, a key that is
// no setting, a line cut at a bound, ...); the run that made the reading tells each one, and a run
// that was given less than asked ends with a trailer line per shortfall and the status of a partial
// answer.
#pragma once

#include <string>

struct Shortfall {
    std::string file;  // the input, as the reading named it
    std::string what;  // what was not used as given, in words ("line 4: Safety_height=30,5: used as 30 m (...)")
};
