// What a reader could not use of an input it was given, as one value. Not a shared-state record: a
// reader gives its shortfalls back in its result, and the run that asked for the input tells them.
#pragma once

#include <string>

struct Shortfall {
    std::string input;  // the input as the settings name it: a file
    std::string what;   // what of it was not used, in words ("511 of 662 zones left out: ...")
};
