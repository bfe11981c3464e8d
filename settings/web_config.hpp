// Web addresses of this installation. The program ships with none built in: the maker's web server
// (which serves the glider polar table and the elevation service's key file), the elevation service,
// the key-building constants and the default outlanding-field and airspace files are set by whoever
// installs it, either in the environment or in Rangeguard_web.cfg in the program folder:
//
//   Maker_Server         = https://host           RANGEGUARD_MAKER_SERVER
//   Elevation_Service    = https://host           RANGEGUARD_ELEVATION_SERVICE
//   Key_Constants        = M1,K,M2                RANGEGUARD_KEY_CONSTANTS
//   Default_Cup_Url      = https://host/file.cup  RANGEGUARD_DEFAULT_CUP_URL
//   Default_Airspace_Url = https://host/file.txt  RANGEGUARD_DEFAULT_AIRSPACE_URL
//
// A variable that is set and not blank wins over the file's line; "#" starts a comment line; keys are
// compared without regard to case. What is not configured is blank, and nothing is fetched for it.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kWebConfigFile = "Rangeguard_web.cfg";

// The value of one setting (file key as above), blank when neither the environment nor the file has it.
std::string web_config_value(std::string_view key);

// Keeps an http or https address that is taken as it is, one whole address: no blanks, quotes,
// backslashes or control characters; a trailing '/' is dropped. False when the address is not such.
bool clean_web_address(std::string& address);

// The maker's server (cleaned), blank when not configured or not a usable address.
std::string maker_server();
// The glider polar table and the elevation service's key file on the maker's server; blank when the
// server is not configured.
std::string polars_url();
std::string otk_url();
// The default outlanding-field file and airspace file; blank when not configured.
std::string default_cup_url();
std::string default_airspace_url();
