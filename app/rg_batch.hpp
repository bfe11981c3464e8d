// Batch mode: many flights through the check in one run, one report line per checked flight in one
// CSV report file, with a header and a trailer naming the terrain and outlanding-field files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/read_local.hpp"

// The exit statuses of a batch run.
inline constexpr int kBatchDone = 0;               // every flight checked and its line written (also: no
                                                   // report asked for, or no flight chosen)
inline constexpr int kBatchFlightsNotChecked = 1;  // the report is whole; some flights were not checked, or
                                                   // a checked flight's answer is not whole (its airspace
                                                   // not checked, an output not written), or
                                                   // the log lost texts
inline constexpr int kBatchOutOfMemory = 3;        // the memory ran out: the run stopped, the flights left
                                                   // named in the trailer
inline constexpr int kBatchReportNotWritten = 4;   // the report could not be opened or written whole, or
                                                   // its name could not be asked (nobody to ask, or the
                                                   // dialog script has no answer for it)

// Runs the batch over the file arguments (none: the flights picked in a multiple-selection dialog,
// asked for once more after a cancel). Each flight that is not checked is named with its reason in a
// trailer line of the report ("Not checked :"), in the log and on standard error; a report that cannot
// be written is named with the reason in an error. What the answer lacks is told by one rule
// (AnswerGaps): each thing an input gave less of than asked (the settings in use: `settings_said`, their
// lines not taken as written, already said on standard error when they were read, and `run_lost`,
// their web copies; and what each flight's load met: its landing-field
// files, its landing-area list, its airspace file) and each thing a checked flight's answer lacks is
// one trailer line "Warning :" and one line on standard error, and the run's status is then 1. What
// concerns an input as a whole is told once in the run, named by its file, however many flights met
// it; what concerns a flight alone (what of an input lies near it, what its answer lacks) is told with
// the flight's name. A report name that is one of the files the run reads (the flights, the settings
// file `settings_file` and its backup, the landing-field, airspace and terrain files) or writes (the
// flights' summaries and GeoJSON files, the log) is refused and asked again; without any way to ask
// for the report's name nothing is checked. A flight without a wind of its own is checked with
// `settings_wind`, the wind of the settings read at start-up. Standard output gets one line per
// flight: its number of the total, its name and its verdict or why it was not checked (the trace goes
// to the log). `settings_whole`: what the run did to its settings file (said on standard error
// already): a trailer line "Warning :" each, the status unchanged. Returns the run's exit status.
int rg_batch(const std::vector<std::string>& files, const SettingsWind& settings_wind,
             const std::string& settings_file = {}, const std::vector<Shortfall>& run_lost = {},
             const std::vector<Shortfall>& settings_said = {}, const std::vector<Shortfall>& settings_whole = {});

// The proposed report name for a run started at the given local date and time.
std::string report_name(int year, int month, int day, int hour, int minute, int second);
// The header line for the current settings (low-height threshold, airspace checking, language, units).
std::string report_header();
// The flight list returned by the multiple-selection dialog, cut at each '|' (the first blank piece
// ends the list).
std::vector<std::string> split_selection(const std::string& list);
