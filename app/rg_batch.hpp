// Batch mode: many flights through the check in one run, one report line per checked flight in one
// CSV report file, with a header and a trailer naming the terrain and outlanding-field files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Runs the batch over the file arguments (none: the flights picked in a multiple-selection dialog).
// Returns false when no report name was given (the program then ends), true when the report was
// written and closed.
bool rg_batch(const std::vector<std::string>& files);

// The report file while a batch runs (null otherwise): the check appends its data lines to it.
std::FILE* batch_report_file();

// The proposed report name for a run started at the given local date and time.
std::string report_name(int year, int month, int day, int hour, int minute, int second);
// The header line for the current settings (low-height threshold, airspace checking, language, units).
std::string report_header();
// The flight list returned by the multiple-selection dialog, cut at each '|' (the first blank piece
// ends the list).
std::vector<std::string> split_selection(const std::string& list);
