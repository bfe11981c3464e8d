// Latitudes and longitudes as text: the CUP forms ("4532.500N", "00612.000W") read into signed
// degrees (north and east positive), and signed degrees written as degrees, minutes and seconds.
// Written texts carry the degree sign as the single byte 0xB0 (Latin-1); show them through
// to_display_utf8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The value the readers give for a text that is not in the expected form.
inline constexpr float kBadCoord = -10000.0f;
// The degree sign as written into texts.
inline constexpr char kDegreeSign = '\xB0';

// CUP latitude: two digits of degrees, the minutes with a point as fifth character and three to five
// decimals, then N or S. -10000 when the text is not in that form, or when its degrees exceed 90,
// its minutes exceed 60 or a value is not finite.
float decode_lat_cu(std::string_view str);
// CUP longitude: three digits of degrees, the point as sixth character, three to five decimals of
// minutes, then E or W. -10000 when the text is not in that form (degrees up to 180, as above).
float decode_lon_cu(std::string_view str);

// Degrees, minutes and whole seconds with the hemisphere letter: nlon 1 (latitude) "45\xB030'00\"N"
// (10 characters), nlon 2 (longitude) "006\xB012'00\"W" (11). Zero is "S" or "W". Seconds that round
// to 60 carry into the minutes, and 60 minutes into the degrees. Here and in every writer below, a
// value that is not finite or beyond 360 degrees in magnitude gives asterisks of the text's length.
void dms(float lon, int32_t nlon, std::string& clon);
// The airspace-file form: "45:30:00 N", "006:12:00 W".
void dms_oa(float lon, int32_t nlon, std::string& clon);
// As dms with hundredths of seconds: "45\xB030'00.00\"N"; a fraction above 0.994 carries into the
// seconds. Writes its intermediate values to the console.
void dms_d(float lon, int32_t nlon, std::string& clon);

// The CUP forms with thousandths of minutes rounded ("4532.500N", "00612.000W"); 1000 thousandths
// become 0 and one more minute (not carried into the degrees). Negative is S or W, else N or E.
void lat_cu(float lat, std::string& str);
void lon_cu(float lon, std::string& str);
// The same values in the dotted form ("45.32.500N", "006.12.000W").
void lat_cndr(float lat, std::string& str);
void lon_cndr(float lon, std::string& str);

// A degrees-minutes-seconds text: degrees before the degree sign (the byte 0xB0, also as UTF-8),
// minutes up to the apostrophe, seconds up to the double quote or the end; a hemisphere letter
// anywhere is removed and sets the sign (N and E positive, S and W negative). -10000 when the
// degrees cannot be read or the value is not finite.
float decode_lat_lon(std::string_view in_str);

// Recognises and converts one coordinate text; c_ori is "NS" (a latitude) or "WE" (a longitude).
// 1 degrees-minutes-seconds with the degree sign and a final letter; 2 a CUP form (also the dotted
// form, or one without point); 3 a plain number; 0 unrecognised or beyond 90 (latitude) or 360
// (longitude) in magnitude. xlat receives the degrees when recognised.
int32_t what_format(std::string_view lat, float& xlat, std::string_view c_ori);
// what_format on both texts; type is the smaller of the two results.
void decode_coord(std::string_view lat, std::string_view lon, float& xlat, float& xlon, int32_t& type);

// Fills in the latitude and longitude of task points 1 .. nb_wp - 1 (at most 20) that have no
// waypoint number (wpnum <= 0) by scaling their landscape x and y offsets from point 0 against those of
// the numbered point farthest from point 0. Arrays are indexed by task point from 0. 1 when done;
// 0 ("Conversion impossible" on the console, nothing changed) when no numbered point lies off
// point 0 in both x and y.
int32_t cnv_coord(int32_t nb_wp, std::span<const int32_t> wpnum, std::span<const float> tpx,
                  std::span<const float> tpy, std::span<float> tplat, std::span<float> tplon);
