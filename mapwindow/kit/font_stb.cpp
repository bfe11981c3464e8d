#include "mapwindow/kit/font_stb.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The implementation of stb_truetype in this file alone, its functions private to it (Linux's libstb
// carries another copy).
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include "foundation/file_read.hpp"

namespace kit {

namespace {

// FreeType's fixed-point arithmetic (16.16 and 26.6), rounding as it rounds.
long mul_fix(long a, long b) {
    long long c = static_cast<long long>(a) * b;
    c += 0x8000 + (c >> 63);
    return static_cast<long>(c >> 16);
}
long div_fix(long a, long b) {
    const bool neg = (a < 0) != (b < 0);
    const long long ua = a < 0 ? -static_cast<long long>(a) : a, ub = b < 0 ? -static_cast<long long>(b) : b;
    const long long q = ub == 0 ? 0x7FFFFFFF : ((ua << 16) + (ub >> 1)) / ub;
    return static_cast<long>(neg ? -q : q);
}
long mul_div(long a, long b, long c) {
    const bool neg = ((a < 0) != (b < 0)) != (c < 0);
    const long long ua = a < 0 ? -static_cast<long long>(a) : a, ub = b < 0 ? -static_cast<long long>(b) : b,
                    uc = c < 0 ? -static_cast<long long>(c) : c;
    const long long d = uc == 0 ? 0x7FFFFFFF : (ua * ub + (uc >> 1)) / uc;
    return static_cast<long>(neg ? -d : d);
}
long pix_round(long x) { return (x + 32) & ~63L; }
long pix_ceil(long x) { return (x + 63) & ~63L; }
long pix_floor(long x) { return x & ~63L; }

}  // namespace

struct StbFace::Impl {
    std::string bytes;
    stbtt_fontinfo info{};
    bool ok = false;
    long units_per_em = 2048;
    bool integer_ppem = false;   // the 'head' table's flag 3: the hinted glyphs use whole pixels per em

    // The scales of FreeType's FT_Set_Char_Size(points * 64, 96 dpi) on this face.
    struct Scale {
        long fractional = 0;   // 16.16, units to 26.6 pixels: the size's metrics and kerning
        long hinted = 0;       // 16.16: the hinted glyphs (advances, outlines)
        int ppem = 0;          // whole pixels per em
    };
    Scale scale(int points) const {
        Scale sc;
        const long em = (long(points) * 64 * 96 + 36) / 72;   // 26.6 pixels per em
        sc.fractional = div_fix(em, units_per_em);
        sc.ppem = int((em + 32) >> 6);
        sc.hinted = integer_ppem ? div_fix(long(sc.ppem) << 6, units_per_em) : sc.fractional;
        return sc;
    }
    // The glyph's advance in whole pixels (FreeType's hinted advances are whole pixels).
    int advance(int glyph, const Scale& sc) const {
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &adv, &lsb);
        return int(pix_round(mul_fix(adv, sc.hinted)) >> 6);
    }
    // Pair kerning from the 'kern' table only, as FreeType's FT_Get_Kerning gives it grid-fitted:
    // made smaller below 25 pixels per em, rounded to whole pixels.
    int kerning(int prev, int glyph, const Scale& sc) const {
        if (!info.kern || !prev || !glyph) return 0;
        long k = mul_fix(stbtt__GetGlyphKernInfoAdvance(&info, prev, glyph), sc.fractional);
        if (sc.ppem < 25) k = mul_div(k, sc.ppem, 25);
        return int(pix_round(k) >> 6);
    }
    float outline_scale(const Scale& sc) const { return float(sc.hinted) / 65536.0f / 64.0f; }
};

StbFace::StbFace() : impl_(std::make_unique<Impl>()) {}
StbFace::~StbFace() = default;

bool StbFace::load(const std::string& path) {
    impl_->ok = false;
    std::string why;
    if (path.empty() ||
        read_regular_file(path, impl_->bytes, std::size_t(64) << 20, why, FileUse::program_data) != 0) {
        impl_->bytes.clear();
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(impl_->bytes.data());
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, data, offset)) {
        impl_->bytes.clear();
        return false;
    }
    impl_->units_per_em = std::max(16, int(ttUSHORT(impl_->info.data + impl_->info.head + 18)));
    impl_->integer_ppem = (ttUSHORT(impl_->info.data + impl_->info.head + 16) & 8) != 0;
    impl_->ok = true;
    return true;
}

bool StbFace::loaded() const { return impl_->ok; }

int StbFace::text_width(std::string_view text, int points) const {
    if (!loaded() || points <= 0) return 0;
    const Impl::Scale sc = impl_->scale(points);
    int pen = 0, prev = 0;
    for (char32_t cp : decode_text(text)) {
        const int g = stbtt_FindGlyphIndex(&impl_->info, int(cp));
        pen += impl_->kerning(prev, g, sc) + impl_->advance(g, sc);
        prev = g;
    }
    return pen;
}

Pixmap StbFace::render(std::string_view text, int points, const float rgba[4]) const {
    Pixmap pm;
    if (!loaded() || points <= 0) return pm;
    const stbtt_fontinfo& info = impl_->info;
    const Impl::Scale sc = impl_->scale(points);
    const float s = impl_->outline_scale(sc);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // The line's ascent and descent of FreeType's size metrics: rounded outwards to whole pixels.
    const int asc = int(pix_ceil(mul_fix(ascent, sc.fractional)) >> 6);
    const int desc = int(-pix_floor(mul_fix(descent, sc.fractional)) >> 6);
    pm.descent = desc;
    pm.height = asc + desc;
    pm.width = std::max(1, text_width(text, points) + 2);
    std::vector<uint8_t> cov(std::size_t(pm.width) * std::size_t(pm.height), 0);  // top row first
    std::vector<uint8_t> glyph;
    int pen = 0, prev = 0;
    for (char32_t cp : decode_text(text)) {
        const int g = stbtt_FindGlyphIndex(&info, int(cp));
        pen += impl_->kerning(prev, g, sc);
        prev = g;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, g, s, s, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            glyph.assign(std::size_t(gw) * std::size_t(gh), 0);
            stbtt_MakeGlyphBitmap(&info, glyph.data(), gw, gh, gw, s, s, g);
            for (int r = 0; r < gh; ++r)
                for (int c = 0; c < gw; ++c) {
                    const int x = pen + x0 + c, y = asc + y0 + r;
                    if (x < 0 || y < 0 || x >= pm.width || y >= pm.height) continue;
                    uint8_t& d = cov[std::size_t(y) * std::size_t(pm.width) + std::size_t(x)];
                    d = std::max(d, glyph[std::size_t(r) * std::size_t(gw) + std::size_t(c)]);
                }
        }
        pen += impl_->advance(g, sc);
    }
    colour_coverage(pm, cov, rgba);
    return pm;
}

}  // namespace kit
