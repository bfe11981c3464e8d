// Dates, durations and stopwatches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Julian day number of a Gregorian date (1 January 2000 is 2451545).
int32_t jd(int32_t year, int32_t month, int32_t day);
// Gregorian date of a Julian day number.
void gdate(int32_t jd, int32_t& year, int32_t& month, int32_t& day);

// A duration as hours right-aligned in two places, ":", minutes and seconds in two digits each
// (" 1:02:05"), with "." and the hundredths when they are not 0 and the field is longer than 10
// characters (" 1:02:05.50"); hours above 99 in as many digits as they need ("123:41:25"). len is
// the field length of ccc, widened by the digits the hours take beyond two: the text is cut to it;
// ccc holds the text without trailing blanks. (to_hms_c's 8 characters stay 8.)
void to_hms(float secs, std::string& ccc, std::size_t len);
// The to_hms text of secs in a field of len characters, as a value (hundredths truncated, never rounded).
std::string hms_text(float secs, std::size_t len);
// The 8-character to_hms text and a NUL into ccc (at least 9 bytes), after a console trace of secs.
void to_hms_c(float secs, char* ccc);
// A time as the user reads it, in every output (summaries, reports, messages, the log): rounded once to
// whole seconds (nint), hours right-aligned in two places and in as many digits as they need, ":",
// minutes and seconds in two digits (" 1:02:06" for 3725.5 s, "123:41:25"); a negative time gets a
// minus sign before its hours.
std::string whole_hms(float secs);
// The same time in whole seconds, as a number: what whole_hms writes.
float whole_seconds(float secs);
// A time of the day as loggers write it, "HH:MM:SS" (secs taken within 0 .. 86399).
std::string clock_text(float secs);
// Seconds of an "h:m:s" text (its first 16 characters); -999 when a part does not read.
int32_t hms2sec(std::string_view cc1);

// Wall-clock seconds (millisecond resolution) since the first call, which returns 0; a day is
// added when midnight was crossed since.
float elapsed_time();
// The same in whole milliseconds.
int32_t elapsed_ms();
// The stopwatch arithmetic on times of the day: t - t0, plus one day when negative.
float elapsed_since(float t0, float t);
int32_t elapsed_ms_since(int32_t t0, int32_t t);
// Makes the next elapsed_time() and elapsed_ms() calls first calls again.
void reset_stopwatches();

// aa folded into [amin, amin + 360] by steps of 360 (both ends belong to it).
float modang(float aa, float amin);

// Suspends the calling thread for ms milliseconds (nothing for ms <= 0).
void My_Sleep(const int32_t& ms);
