// The terrain loader: working glide ratio, projection, working window, the elevation grid zp on
// 90 m cells, .trn generation, landing zones, and removal of a converted download.
//
// What a flight load reads is kept for the next flight on the same terrain file (the same path, size
// and modification time, the file not written in the two seconds before it was read): a .trn grid
// whole, a .DEM or .asc grid and the 90 m cells resampled from it, in tiles of 64 x 64 cells computed
// when a window first needs them. Resampling runs on the threads of the run's thread setting; the
// cells are the same whatever the thread count and whether they were kept or computed afresh.
#pragma once

#include <cstdint>
#include <string_view>

// Loads the terrain named in trnfile for the flight in ppsec. 1 the terrain is loaded; 0 failed
// (with its own messages) or the flight leaves the terrain and the user declined a terrain download;
// -1 the user asked for a download.
int32_t geogra();

// Hooks to neighbours: the application wires get_lz and read_pol at start; tests replace the others.

// Gathers the landing zones of the window just loaded (the landing-zone engine's get_lz, which the
// application installs; none by default).
using get_lz_fn = void (*)(bool& qrcmp);
// Installs f (nullptr removes it); returns the previous hook.
get_lz_fn set_get_lz_hook(get_lz_fn f);

// Refreshes the glider polar table "Polars_data.txt" from the maker's server, in the folder where
// polar_table_file() finds it when that folder may be written, else in the settings folder.
// Default: update_webfile(polars_url(), that folder, polar_table_comment(), "Polars_data.txt",
// qupdconf, qdis_wrn).
using polar_refresh_fn = void (*)();
polar_refresh_fn set_polar_refresh_hook(polar_refresh_fn f);

// Reads the glider's best glide ratio from the polar table: init_fconv, then
// read_pol(polfile, glider) -> 1 found (fmax_00 of gggpol set), 0 table unreadable, -1 glider absent.
// Default: init_fconv and read_pol of the polar table routines.
using polar_read_fn = int32_t (*)(std::string_view polfile, std::string_view glider);
polar_read_fn set_polar_read_hook(polar_read_fn f);

// The glider polar table Polars_data.txt: the first found in the settings folder (the program folder
// of a portable copy), beside the program (or in the installed data folder), then in the current
// folder; "" when there is none. Without it the configured Working_L/D serves every glider, which a
// warning says once per run (forget_polar_table_warning lets tests see it again).
std::string polar_table_file();
void forget_polar_table_warning();

// The working glide ratio given on the command line (-f:GR): while rguard00.qset_f is set, every
// terrain load takes it as the working glide ratio, over the glider's polar and over Working_L/D.
void set_command_line_glide_ratio(float gr);

// The refresh comment of the polar table, by language ("Données des planeurs" / "Glider data").
std::string_view polar_table_comment();

// Largest terrain, in 90 m cells, that a .DEM or .asc grid is resampled onto (512 MB of elevations).
inline constexpr int64_t max_resampled_cells = int64_t(1) << 27;
