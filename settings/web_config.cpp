/*
 * Looks up web addresses by key, first in the environment and then in a settings file, and hands
 * out those that pass a check. Nothing is cached: each call looks again. The address getters run
 * the found text through clean_web_address, so a malformed address comes back blank, just like a
 * missing one.
 */
#include "settings/web_config.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "foundation/paths.hpp"
#include "foundation/text.hpp"
#include "shared/app_records.hpp"
#include "settings/read_local.hpp"
#include "settings/settings_file.hpp"

namespace {

std::string trim_blanks(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// "Default_Cup_Url" -> "RANGEGUARD_DEFAULT_CUP_URL".
std::string env_name(std::string_view key) {
    std::string n = "RANGEGUARD_";
    // The cast matters: toupper is undefined for a negative char.
    for (char c : key) n += char(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

std::string file_value(std::string_view key) {
    std::vector<std::string> lines;
    if (read_settings_lines(program_data_file(kWebConfigFile), settings_line_max, lines, FileUse::web_config) != 0)
        return {};
    std::string value;
    for (const std::string& line : lines) {
        std::string t = trim_blanks(line);
        if (t.empty() || t[0] == '#') continue;
        // Only the first '=' splits the line, so a value may itself contain '='.
        std::size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        // No early exit: the last line with the key wins, and a blank one clears an earlier value.
        if (case_blind_compare(trim_blanks(t.substr(0, eq)), key)) value = trim_blanks(t.substr(eq + 1));
    }
    return value;
}

std::string configured_address(std::string_view key) {
    std::string a = web_config_value(key);
    return clean_web_address(a) ? a : std::string();
}

}  // namespace

std::string web_config_value(std::string_view key) {
    if (const char* v = std::getenv(env_name(key).c_str())) {
        std::string t = trim_blanks(v);
        if (!t.empty()) return t;
    }
    return file_value(key);
}

bool clean_web_address(std::string& a) {
    while (!a.empty() && a.back() == '/') a.pop_back();
    const std::size_t scheme = a.rfind("https://", 0) == 0 ? 8 : a.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || a.size() <= scheme) return false;
    for (unsigned char c : a)
        if (c <= 32 || c == 127 || c == '"' || c == '\\' || c == '\'') return false;
    return true;
}

std::string maker_server() { return configured_address("Maker_Server"); }

std::string polars_url() {
    std::string s = maker_server();
    // A blank server stays blank rather than becoming a path without a host.
    return s.empty() ? s : s + "/Cartolux/Polars_data.txt";
}

std::string otk_url() {
    std::string s = maker_server();
    return s.empty() ? s : s + "/Rangeguard/OTK.txt";
}

std::string default_cup_url() { return configured_address("Default_Cup_Url"); }
std::string default_airspace_url() { return configured_address("Default_Airspace_Url"); }
