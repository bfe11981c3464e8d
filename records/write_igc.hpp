// The checked flight written back as an IGC file: the flight's own header (with the program's marks)
// or, for a flight read from a simulator track, a header generated from the track's identity with
// the task as C records; one 41-character B record per fix whose ENL field carries the check's
// per-fix value; for a track flight its flight plan and flight result as L records. Lines end with
// CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/constants.hpp"
#include "shared/farray.hpp"
#include "shared/flight_records.hpp"
#include "shared/projection_records.hpp"

// The menu's "Save modified IGC file..." for the loaded flight: proposes the flight's name followed by "_PATHS.igc" (escape
// paths shown) or "_LOCAL.igc" in a save dialog and writes the flight (with the escape paths of its
// check, `escapes`, spliced in when they are shown), its positions in the landscape frame `frame`. A
// cancelled dialog writes nothing.
void write_mod_igc(const LoadedFlight& flight, const EscapeTrack& escapes, const Projection& frame);

// Writes the fixes 1..ntot of ppsec (rows 0 time of day s, 1 x, 2 y in landscape metres, 3 altitude m,
// 4 per-fix value; nvar, the highest row, is 4) with the header store (nhdr lines of igc_hdr; 0:
// generated from the track's values and the plan's task) to fich, created or replaced; a track
// flight's plan and result follow as L records. Only the columns and rows the array holds are read (a row
// it lacks reads as 0). The file is written whole under a temporary name and then put in place,
// so a failed write leaves an existing file of that name as it was. The positions (and the task points
// of a generated header) are taken from the landscape frame `frame`. Returns 1 when written; 0 when
// not (`frame` is no frame, or the file cannot be written), after an error message naming the file.
int32_t write_igc(std::string_view fich, const FArray<float, 2>& ppsec, int32_t nvar, int32_t ntot, int32_t nhdr,
                  const OffsetArray<std::string, 1, maxhdr>& igc_hdr, const FlightPlan& plan,
                  const FtrTrackValues& track, const Projection& frame);

// The name write_mod_igc proposes: infile without its extension cext and the dot before it (a path
// whose name does not end with "." and cext stays whole), followed by "_PATHS.igc" or "_LOCAL.igc".
std::string mod_igc_name(std::string_view infile, std::string_view cext, bool qshodeg);

// The I record of every written file: FXA in columns 36-38, ENL in columns 39-41.
inline constexpr const char* igc_i_record = "I023638FXA3941ENL";

// One B record: time (s from the start of the flight's day, written modulo 24 hours), latitude and longitude (degrees), altitude (m) and per-fix value.
// Numeric fields carry leading zeros and are asterisks when the value does not fit; an altitude below
// sea level is written as loggers write it, a minus sign and four digits ("-0012").
std::string igc_b_record(float t, float lat, float lon, float alt, float value);
// Latitude and longitude as the IGC writes them: degrees (2 or 3 digits), thousandths of minutes
// (5 digits) and the hemisphere letter, "4730000N" and "00030000W" for 47.5 N and 0.5 W. The minutes
// are rounded with b_round in B records (bround true) and to the nearest in C records; minutes that
// round up to 60 carry into the degrees.
std::string igc_lat(float lat, bool bround);
std::string igc_lon(float lon, bool bround);
