// Terrain download from the public elevation service (SRTM grids of 3 arc-seconds, delivered as ESRI
// ASCII grids) into the program's Maps folder.
//
// The service's access key is built from a key file that the maker's web server publishes; the two
// web addresses and the three constants of the key building are settings of this installation, read
// from the environment or from Rangeguard_web.cfg in the program folder (see srtm_service_settings).
// The key never appears on the console, in the log or in a message: the query is made in process
// (foundation/platform/web.hpp) and its text is wiped once the request is made. The key file is kept
// in the settings folder, readable by the user alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/farray.hpp"

// Downloads the box (degrees; south, north, west, east, south and west negative) into
// Maps/OpenTopography-<box>.asc of the downloads folder (the program folder of a portable copy,
// $XDG_DATA_HOME/rangeguard/ for an installed one: downloads_folder() of foundation/paths.hpp). Returns 1
// with the file's full name in trnf_00 when a complete elevation grid arrived; otherwise 0 with an
// error message, no file left behind and trnf_00 unchanged. kkk receives the reduced key-file
// integers while the query is built and is zero again on return.
int32_t dwnld_srtm(OffsetArray<int32_t, 1, 32>& kkk, float min_lat, float max_lat, float min_lon, float max_lon,
                   std::string& trnf_00);

// True when this installation names the elevation service, its key file's server and the key
// constants (srtm_service_settings): only then is a terrain download offered.
bool terrain_download_configured();
// The folder terrain downloads go to, which the terrain catalogue also lists: downloads_folder() +
// "Maps/".
std::string terrain_download_folder();
// The folder of the service's key file OTK.dat: the settings folder (settings_folder() of
// settings/settings_paths.hpp: beside a portable program, $XDG_CONFIG_HOME/rangeguard/ for an installed
// one), never the current folder. The file and its backup have mode 0600.
std::string srtm_key_folder();
// The key file's full name in that folder.
std::string srtm_key_file();
// What a pilot can do when no terrain covers a flight and no download is configured, in the language
// of the messages, lines separated by "/": put a terrain file that covers the flight in
// terrain_download_folder() or the folder named by LK8000_Map_Path, or choose one with
// Setup > Terrain (IGC).
std::string terrain_instead_text();

// ---- Parts of the download, for the probe and the tests -------------------------------------------------

// Settings of the installation:
//   RANGEGUARD_MAKER_SERVER       the maker's web server ("https://host"), which serves /Rangeguard/OTK.txt
//   RANGEGUARD_ELEVATION_SERVICE  the elevation service's portal ("https://host"), which serves /API/globaldem
//   RANGEGUARD_KEY_CONSTANTS      "M1,K,M2": the two moduli and the multiplier of the key building
// Each variable that is set and not empty wins over the same setting in Rangeguard_web.cfg of the program
// folder (lines "Maker_Server = ...", "Elevation_Service = ...", "Key_Constants = ..."; "#" starts a
// comment line). Addresses are http or https addresses without blanks, quotes or control characters;
// a trailing '/' is dropped. The elevation service receives the key: it must be an https address, but
// for a loopback host (127.0.0.1, localhost, [::1]), which the tests serve.
struct srtm_service_t {
    std::string maker_server;
    std::string elevation_service;
    int32_t key_mod = 0;       // M1: each key-file integer is reduced modulo M1
    int32_t key_mult = 0;      // K: the offset of position i is i * K modulo M2
    int32_t key_offmod = 0;    // M2
};
// True when all settings are present and valid; otherwise false and what is missing or wrong in why.
bool srtm_service_settings(srtm_service_t& s, std::string& why);

// The grid's file name without folder: "OpenTopography-45N-46.5N-5E-7.5E.asc" (a value of 0 counts as
// south or west).
std::string srtm_file_name(float min_lat, float max_lat, float min_lon, float max_lon);

// Reads the 32 integers of a key file (one record: length 128, 32 little-endian 32-bit integers, length
// 128). 0 when read; otherwise an error number, or -1 for a file of another layout.
int32_t read_key_file(std::string_view fname, OffsetArray<int32_t, 1, 32>& raw);

// Builds the 32-digit lower-case hexadecimal key: kkk(i) = raw(i) mod M1, digit i = kkk(i) - (i K mod M2).
// False (key blank) when a digit falls outside 0..15, which a key file made for other constants gives.
bool build_srtm_key(const OffsetArray<int32_t, 1, 32>& raw, const srtm_service_t& s,
                    OffsetArray<int32_t, 1, 32>& kkk, std::string& key);

// Checks that a file is a complete ESRI ASCII grid by reading it with the terrain loader's own readers
// (read_asc_header and read_asc_grid of read_trn.hpp), so that exactly what loads passes.
// 0 good; -66 empty; -88 the service's invalid-key answer; -55 anything else (why says what).
int32_t check_srtm_grid(std::string_view fname, std::string& why);
