/*
 * Holds the text steps that do not depend on what renders the glyphs: bytes to code points,
 * coverage mask to coloured pixmap, and the shelf that hands out face numbers and forwards calls
 * to the face behind each.
 */
#include "mapwindow/kit/font.hpp"

#include <algorithm>
#include <cmath>

namespace kit {

std::vector<char32_t> decode_text(std::string_view s) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start one.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + std::size_t(len) <= s.size();
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms are refused: C0 80 would decode to 0, below 0x80, so its bytes are taken
        // singly.
        if (ok && len > 1 && (cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u) || cp > 0x10FFFF)) ok = false;
        if (ok) {
            out.push_back(cp);
            i += std::size_t(len);
        } else {
            // Only one byte is consumed, so the next is tried as a new start: E9 20 gives U+00E9,
            // then a space.
            out.push_back(c);  // Latin-1
            ++i;
        }
    }
    return out;
}

void colour_coverage(Pixmap& pm, const std::vector<uint8_t>& cov, const float rgba[4]) {
    pm.rgba.resize(cov.size() * 4);
    auto to8 = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < pm.height; ++y)
        for (int x = 0; x < pm.width; ++x) {
            const uint8_t c = cov[std::size_t(y) * std::size_t(pm.width) + std::size_t(x)];
            // Flips the rows: with height 10, mask row 0 lands in pixmap row 9.
            const std::size_t o = (std::size_t(pm.height - 1 - y) * std::size_t(pm.width) + std::size_t(x)) * 4;
            pm.rgba[o] = to8(rgba[0]);
            pm.rgba[o + 1] = to8(rgba[1]);
            pm.rgba[o + 2] = to8(rgba[2]);
            pm.rgba[o + 3] = uint8_t(std::lround(c * std::clamp(rgba[3], 0.0f, 1.0f)));
        }
}

int FontShelf::load(std::string_view name) {
    auto f = std::make_unique<FontFace>();
    if (!f->load(find_font_file(name))) return 0;
    // Faces are only ever appended, so numbers already given out stay valid; loading a name twice
    // gives two numbers.
    faces_.push_back(std::move(f));
    return int(faces_.size());
}

int FontShelf::text_width(int face, std::string_view text, int points) {
    return has(face) ? faces_[std::size_t(face - 1)]->text_width(text, points) : 0;
}

Pixmap FontShelf::render(int face, std::string_view text, int points, const float rgba[4]) {
    return has(face) ? faces_[std::size_t(face - 1)]->render(text, points, rgba) : Pixmap{};
}

}  // namespace kit
