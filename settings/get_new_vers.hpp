// Numbered file names: profile.csv becomes profile_00000.csv, then profile_00001.csv, ... so that a
// file written again does not replace the earlier one.
#pragma once

#include <cstdint>
#include <string>

// Replaces `fnam` by the name with the next number: its file name up to the last "." (the whole name
// when there is none), "_", five digits, then the extension; the number follows the largest one of
// the existing files of that pattern in the folder (gaps are not filled), 00000 when there is none.
// Returns 1 when fnam holds a new name, 0 (with a warning) when every number is taken.
int32_t get_new_vers(std::string& fnam);
