#include "settings/get_new_vers.hpp"
#include "foundation/platform/path_separators.hpp"

#include <cstdio>
#include <filesystem>

#include "foundation/messages.hpp"
#include "foundation/text.hpp"
#include "settings/settings_paths.hpp"
#include "shared/shared_state.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxNumber = 99999;

std::string numbered(const std::string& base, int n, const std::string& ext) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%05d", n);
    return base + buf + ext;
}

// The number of a listed name "<stem>_NNNNN<ext>", or -1 when it has none.
int number_of(const std::string& listed, const std::string& stem, const std::string& ext) {
    if (listed.size() != stem.size() + 6 + ext.size()) return -1;
    if (listed.compare(0, stem.size(), stem) != 0 || listed[stem.size()] != '_') return -1;
    if (listed.compare(listed.size() - ext.size(), ext.size(), ext) != 0) return -1;
    int n = 0;
    bool digit = false;
    for (std::size_t i = stem.size() + 1; i < stem.size() + 6; ++i) {
        const char c = listed[i];
        if (c == ' ') continue;  // blanks in the field count for nothing
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
        digit = true;
    }
    return digit ? n : -1;
}

}  // namespace

int32_t get_new_vers(std::string& fnam) {
    const std::string name = trimmed(fnam);
    // Only the file name part carries the extension: a "." in a folder name does not count.
    const std::size_t name_start = path_folder_length(name);
    const std::size_t dot = path_extension_dot(name);
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot).substr(0, 20);
    const std::string folder = name.substr(0, name_start);
    const std::string stem = base.substr(name_start);

    std::error_code ec;
    int largest = -1;
    bool listed = false;
    {
        fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
        if (!ec) {
            listed = true;
            for (; it != fs::directory_iterator(); it.increment(ec)) {
                if (ec) break;
                const int n = number_of(it->path().filename().string(), stem, ext);
                if (n > largest) largest = n;
            }
        } else if (ec == std::errc::no_such_file_or_directory) {
            listed = true;  // no folder yet: no numbered file either
        }
    }
    console_free("get_new_vers " + name + " " + std::to_string(listed) + " " + std::to_string(largest));
    if (listed && largest < kMaxNumber) {
        fnam = numbered(base, largest + 1, ext);
        return 1;
    }
    // No listing, or the last number taken: the first free number.
    for (int n = 0; n < kMaxNumber; ++n) {
        fnam = numbered(base, n, ext);
        if (!fs::exists(fnam, ec)) return 1;
    }
    std::string msg = "No new version could be determined for file: " + slash_safe(name);
    int32_t st = s_warning;
    error_message_rgd(st, loca_c.msg_tit, msg, cmndta001.qline);
    return 0;
}
