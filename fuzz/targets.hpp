// The readers of outside input, each wrapped as one fuzz target: the bytes become a file of the
// reader's kind, the reader runs on clean shared state, and the target returns 0. The libFuzzer
// harnesses (fuzz_<name>) and the regression test that replays the kept inputs
// (tests/fuzz/cases/<name>/) call the same functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace rg_fuzz {

using TargetFn = int (*)(const uint8_t* data, std::size_t size);

struct Target {
    std::string_view name;
    TargetFn run;
};

int ftr(const uint8_t* data, std::size_t size);       // flight track: header, fixes, trailer
int igc(const uint8_t* data, std::size_t size);       // IGC file with its embedded plan
int fpl(const uint8_t* data, std::size_t size);       // flight plan; the airspace zone count
int cup(const uint8_t* data, std::size_t size);       // CUP waypoints and task section
int apt(const uint8_t* data, std::size_t size);       // airport file, both readers
int polar(const uint8_t* data, std::size_t size);     // polar table (first line: the glider's name)
int settings(const uint8_t* data, std::size_t size);  // settings file
int trn(const uint8_t* data, std::size_t size);       // .trn header, box and grid window
int dem(const uint8_t* data, std::size_t size);       // .DEM header and grid
int asc(const uint8_t* data, std::size_t size);       // .asc header, grid and download check
int bmp(const uint8_t* data, std::size_t size);       // BMP header and the 24/32-bit image readers
int otk(const uint8_t* data, std::size_t size);       // elevation-service key file
int airspace(const uint8_t* data, std::size_t size);  // OpenAir airspace file
int sil(const uint8_t* data, std::size_t size);       // glider silhouette of the map window
int lalist(const uint8_t* data, std::size_t size);    // landing-area list applied to the field table

// Every target, in a fixed order.
std::span<const Target> targets();

// Process set-up shared by the harnesses and the replay test: a private scratch folder as the current
// folder, message boxes and dialogs off, no program found on the search path (so no input can start
// a download), the log thrown away.
void init_environment();
// Writes the bytes to the scratch file "input<ext>" and returns its path.
const char* input_file(const uint8_t* data, std::size_t size, std::string_view ext);
// Clean shared state with the start-up values the readers rely on.
void fresh_state();

}  // namespace rg_fuzz
