// FreeType faces: lookup of the program's face names on Linux, measures and rendering to an RGBA
// pixmap. No display needed (the recording kit measures text the same way).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The file that stands for a face name: the folder RANGEGUARD_FONT_DIR first; then for "arial.ttf"
// and "arialbd.ttf" the font fontconfig matches to Arial (regular, bold: Liberation Sans where it is
// installed); then the fixed Debian folders of Liberation Sans and DejaVu Sans. Any other name is
// looked up in those folders as given. Empty when nothing is found.
std::string find_font_file(std::string_view name);
// The scalable font file fontconfig matches to a pattern ("Arial", "Arial:bold"), with the system's
// configuration or, when config_file is given, with that configuration file alone. Empty when none.
std::string fontconfig_font_file(std::string_view pattern, const std::string& config_file = "");

// Unicode code points of a text: valid UTF-8 is decoded, any other byte is taken as Latin-1.
std::vector<char32_t> decode_text(std::string_view text);

struct Pixmap {
    int width = 0, height = 0;   // pixels
    int descent = 0;             // pixels of the pixmap below the baseline
    std::vector<uint8_t> rgba;   // bottom row first (GL order)
};

// Colours `pm` (its width and height set) from a coverage mask of as many bytes, top row first: each
// pixel in `rgba`'s colour, its alpha the coverage times `rgba`'s alpha; the rows go bottom first.
void colour_coverage(Pixmap& pm, const std::vector<uint8_t>& cov, const float rgba[4]);

class FontFace {
public:
    FontFace();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool load(const std::string& path);
    bool loaded() const;
    const std::string& path() const { return path_; }
    // Width (advances with kerning) and height (points x 96 / 72, rounded) of the text.
    int text_width(std::string_view text, int points);
    static int text_height(int points) { return (points * 96 + 36) / 72; }
    // The text's coverage in the colour (r, g, b, a from 0 to 1).
    Pixmap render(std::string_view text, int points, const float rgba[4]);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

// The faces a kit has loaded, numbered from 1 (0: none): the one text shelf of every kit, whatever
// renders its glyphs.
class FontShelf {
public:
    // The face of a face name (find_font_file); 0 when no file of it loads.
    int load(std::string_view name);
    bool has(int face) const { return face >= 1 && face <= int(faces_.size()); }
    // The text's width in pixels at the size (0 for an unknown face).
    int text_width(int face, std::string_view text, int points);
    // The text's pixmap in the colour (an empty one for an unknown face).
    Pixmap render(int face, std::string_view text, int points, const float rgba[4]);

private:
    std::vector<std::unique_ptr<FontFace>> faces_;
};

}  // namespace kit
