// The faces of the build for Windows: stb_truetype over the same font files as FreeType's on Linux
// (font_stb.cpp holds its measures to FreeType's). The files: RANGEGUARD_FONT_DIR first, then the
// "fonts" folder beside the program (the Liberation faces the program ships), then Windows' own
// fonts folder (Arial itself).
#include <cstdlib>
#include <filesystem>

#include <windows.h>

#include "foundation/platform/platform_helpers.hpp"
#include "foundation/platform/windows_text.hpp"
#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/font_stb.hpp"

namespace kit {

namespace fs = std::filesystem;

std::string fontconfig_font_file(std::string_view, const std::string&) { return {}; }

std::string find_font_file(std::string_view name) {
    std::vector<std::string> candidates{std::string(name)};
    if (name == "arial.ttf") candidates = {"arial.ttf", "LiberationSans-Regular.ttf", "DejaVuSans.ttf"};
    if (name == "arialbd.ttf") candidates = {"arialbd.ttf", "LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"};
    auto in_folder = [&](const fs::path& d) -> std::string {
        for (const auto& c : candidates) {
            if (c.find_first_of("/\\:") != std::string::npos || c.find("..") != std::string::npos) continue;
            std::error_code ec;
            const fs::path p = d / fs::path(wide(c));
            if (fs::is_regular_file(p, ec)) return narrow(p.wstring());
        }
        return {};
    };
    std::vector<fs::path> folders;
    if (const char* own = std::getenv("RANGEGUARD_FONT_DIR"); own && *own) folders.push_back(fs::path(wide(own)));
    std::string exe;
    if (GetExePath(exe, 4096) > 0) folders.push_back(fs::path(wide(exe)).parent_path() / "fonts");
    wchar_t win[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(win, MAX_PATH);
    if (n > 0 && n < MAX_PATH) folders.push_back(fs::path(std::wstring(win, n)) / "Fonts");
    for (const auto& d : folders)
        if (std::string f = in_folder(d); !f.empty()) return f;
    return {};
}

struct FontFace::Impl {
    StbFace face;
};

FontFace::FontFace() : impl_(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

bool FontFace::load(const std::string& path) {
    if (!impl_->face.load(path)) return false;
    path_ = path;
    return true;
}

bool FontFace::loaded() const { return impl_->face.loaded(); }

int FontFace::text_width(std::string_view text, int points) { return impl_->face.text_width(text, points); }

Pixmap FontFace::render(std::string_view text, int points, const float rgba[4]) {
    return impl_->face.render(text, points, rgba);
}

}  // namespace kit
