// TrueType faces drawn with stb_truetype (header-only, Debian's libstb-dev): the face of the build for
// Windows, where FreeType has no build. Built on both systems, so that its measures are held to
// FreeType's on Linux: the advances rounded to whole pixels (FreeType's hinted advances), the pair
// kerning of the font's 'kern' table alone (FreeType's FT_Get_Kerning), rounded likewise, and the
// line's ascent and descent rounded up, from the em size at 96 dpi.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mapwindow/kit/font.hpp"

namespace kit {

class StbFace {
public:
    StbFace();
    ~StbFace();
    StbFace(const StbFace&) = delete;
    StbFace& operator=(const StbFace&) = delete;

    // The font file read whole; false for a missing or unreadable file or one that is no font.
    bool load(const std::string& path);
    bool loaded() const;
    int text_width(std::string_view text, int points) const;
    Pixmap render(std::string_view text, int points, const float rgba[4]) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit
