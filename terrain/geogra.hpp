// The terrain loader: working glide ratio, projection, working window, the elevation grid zp on
// 90 m cells, .trn generation, landing zones, and removal of a converted download.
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

// Refreshes the glider polar table "Polars_data.txt" in the current folder from the maker's server.
// Default: update_webfile(polars_url(), no folder, polar_table_comment(), "Polars_data.txt",
// qupdconf, qdis_wrn).
using polar_refresh_fn = void (*)();
polar_refresh_fn set_polar_refresh_hook(polar_refresh_fn f);

// Reads the glider's best glide ratio from the polar table: init_fconv, then
// read_pol(polfile, glider) -> 1 found (fmax_00 of gggpol set), 0 table unreadable, -1 glider absent.
// Default: init_fconv and read_pol of the polar table routines.
using polar_read_fn = int32_t (*)(std::string_view polfile, std::string_view glider);
polar_read_fn set_polar_read_hook(polar_read_fn f);

// The refresh comment of the polar table, by language ("Données des planeurs" / "Glider data").
std::string_view polar_table_comment();

// Largest terrain, in 90 m cells, that a .DEM or .asc grid is resampled onto (512 MB of elevations).
inline constexpr int64_t max_resampled_cells = int64_t(1) << 27;
