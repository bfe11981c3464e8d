// The text-level routines of the airspace file: coordinates, floor and ceiling texts, class texts and
// zone names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A floor or ceiling text that cannot be read (its negation when the text holds "AGL" or "GND").
inline constexpr float kAsAltUnread = -999999.0f;
// The altitude of "UNLIMITED" and its short forms, m.
inline constexpr float kAsAltUnlimited = 20000.0f;

// Where extract_coord sends its messages: level (1 error, 2 warning, 0 a trace line for the console)
// and the finished text. The default sends errors and warnings to error_message_rgd, trace lines to
// console_free.
using AsReport = std::function<void(int32_t level, const std::string& msg)>;

// Reads a coordinate text ("45:30:15 N 005:10:00 E", also degrees and decimal minutes "45:30.5 N",
// decimal seconds, lower-case letters, dots written in place of colons, which are corrected with a
// warning) into signed decimal degrees, north and east positive. Minutes or seconds of 60 and more
// are carried into the degrees (45:60:00 is 46°) with a warning.
// 0 when read (rlat, rlon written); -1 when the text holds neither "N" nor "S"; -2 when a field
// cannot be read, the longitude letter is missing or a value lies outside the globe. On -1 and -2 an
// error is reported and rlat, rlon are left as they were.
int32_t extract_coord(std::string_view str, float& rlat, float& rlon);
int32_t extract_coord(std::string_view str, float& rlat, float& rlon, const AsReport& report);

// A floor or ceiling text in metres: 0 the surface ("SFC", "GND"), a positive value an altitude above
// sea level, a negative value a height above the ground of that magnitude; "UNLIMITED" (also "UNL",
// "UNLIM", "UNLTD") 20000; "FLnnn" nnn x 30.48; a number is feet unless followed by "M"; "AGL" or "GND"
// anywhere makes it a height above the ground; "AMSL", "MSL" and "STD" end the number. A text that
// cannot be read gives -999999 (+999999 when it holds "AGL" or "GND") and a log line (none when
// log_unread is false).
float decode_alt_as(std::string_view str, bool log_unread = true);
// True when decode_alt_as reads the text (its result is not one of the two "cannot be read" values).
bool alt_as_readable(std::string_view str);

// The class index of a class text (case-sensitive, trailing blanks ignored): "UNCLASSIFIED" 13,
// "W" 10, a class name of as000c.typ0 its index 0..13, blank 14, anything else 13.
int32_t get_typ(std::string_view str);

// Removes the accents e-grave, e-acute and a-grave (Latin-1 bytes, or their UTF-8 forms in a name
// that is valid UTF-8) in place.
void clean_text(std::string& str);

// Long and short names of a zone. asn: the zone name, replaced by the long name
// "name (class-type) : floor - ceiling" (cut at 256 characters); assn receives the first 16
// characters of the zone name. ast, asl, ash: type, floor and ceiling texts; ityp: class index.
void build_name(std::string& asn, std::string& assn, std::string_view ast, std::string_view asl,
                std::string_view ash, int32_t ityp);
