/*
 * Finds a font file for a face name and turns text into pixel widths and RGBA pixmaps through
 * FreeType. A face is loaded from the path the lookup gives, and later calls measure or draw with
 * it. Both the measuring and the drawing walk the decoded text with a pen in 26.6 fixed point (64
 * units to a pixel), adding kerning and advances in the same way, so a pixmap's width agrees with
 * the measured width. The FreeType size set on a face is shared state between them.
 */
#include "mapwindow/kit/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "foundation/file_read.hpp"

namespace kit {

namespace fs = std::filesystem;

std::string fontconfig_font_file(std::string_view pattern, const std::string& config_file) {
    if (!FcInit()) return {};
    // A null configuration stands for fontconfig's current one, so only a configuration created
    // here is destroyed at the end.
    FcConfig* cfg = nullptr;
    if (!config_file.empty()) {
        cfg = FcConfigCreate();
        if (!cfg || !FcConfigParseAndLoad(cfg, reinterpret_cast<const FcChar8*>(config_file.c_str()), FcTrue) ||
            !FcConfigBuildFonts(cfg)) {
            if (cfg) FcConfigDestroy(cfg);
            return {};
        }
    }
    std::string file;
    // The scalable property only steers the match: fontconfig answers with its closest font, which
    // may be of another family or not scalable, hence the second check on the result below.
    const std::string text = std::string(pattern) + ":scalable=true";
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()))) {
        FcConfigSubstitute(cfg, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(cfg, pat, &res)) {
            FcChar8* f = nullptr;
            FcBool scalable = FcFalse;
            // The string fetched here belongs to the match, so it must be copied into file before
            // the match is destroyed.
            if (res == FcResultMatch && FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch &&
                FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable)
                file = reinterpret_cast<const char*>(f);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    if (cfg) FcConfigDestroy(cfg);
    std::error_code ec;
    return !file.empty() && fs::is_regular_file(file, ec) ? file : std::string();
}

std::string find_font_file(std::string_view name) {
    std::vector<std::string> candidates{std::string(name)};
    if (name == "arial.ttf") candidates = {"arial.ttf", "LiberationSans-Regular.ttf", "DejaVuSans.ttf"};
    if (name == "arialbd.ttf") candidates = {"arialbd.ttf", "LiberationSans-Bold.ttf", "DejaVuSans-Bold.ttf"};
    const char* own = std::getenv("RANGEGUARD_FONT_DIR");
    auto in_folder = [&](const fs::path& d) -> std::string {
        for (const auto& c : candidates) {
            // A name with a slash or ".." is skipped, which keeps the lookup inside the folder:
            // "../arial.ttf" finds nothing.
            if (c.find('/') != std::string::npos || c.find("..") != std::string::npos) continue;
            std::error_code ec;
            fs::path p = d / c;
            if (fs::is_regular_file(p, ec)) return p.string();
        }
        return {};
    };
    if (own && *own) {
        if (std::string f = in_folder(own); !f.empty()) return f;
    }
    // The system's fonts through fontconfig: Arial's metric twin (Liberation Sans) where it is installed.
    if (name == "arial.ttf" || name == "arialbd.ttf") {
        // Since fontconfig returns its nearest match, the fixed folders below serve these two
        // names only when it yields no usable file.
        const std::string f = fontconfig_font_file(name == "arial.ttf" ? "Arial" : "Arial:bold");
        if (!f.empty()) return f;
    }
    for (const char* d : {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2",
                          "/usr/share/fonts/truetype/dejavu"})
        if (std::string f = in_folder(d); !f.empty()) return f;
    return {};
}

struct FontFace::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::string bytes;  // the font file, read through the program's file layer; the face reads from it
    int size = -1;
    // The size is in 1/64 point at 96 dpi: 12 points become 768 units, or 16 pixels per em.
    // Callers have already turned away sizes of zero or less and faces not loaded.
    void set_size(int points) {
        if (points == size) return;
        FT_Set_Char_Size(face, FT_F26Dot6(points) * 64, 0, 96, 96);
        size = points;
    }
};

FontFace::FontFace() : impl_(std::make_unique<Impl>()) {}

FontFace::~FontFace() {
    // The face goes before its library, and the bytes it reads from outlive both, as impl_ is
    // freed after this body.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->lib) FT_Done_FreeType(impl_->lib);
}

bool FontFace::load(const std::string& path) {
    if (!impl_->lib && FT_Init_FreeType(&impl_->lib) != 0) return false;
    // The old face still points into bytes, so it has to be released before the file read refills
    // them.
    if (impl_->face) {
        FT_Done_Face(impl_->face);
        impl_->face = nullptr;
    }
    std::string why;
    if (path.empty() || read_regular_file(path, impl_->bytes, std::size_t(64) << 20, why, FileUse::program_data) != 0 ||
        FT_New_Memory_Face(impl_->lib, reinterpret_cast<const FT_Byte*>(impl_->bytes.data()), FT_Long(impl_->bytes.size()),
                           0, &impl_->face) != 0) {
        impl_->face = nullptr;
        impl_->bytes.clear();
        return false;
    }
    // A fresh face has no size yet; without this reset, set_size would skip a size equal to the
    // previous face's.
    impl_->size = -1;
    path_ = path;
    return true;
}

bool FontFace::loaded() const { return impl_->face != nullptr; }

int FontFace::text_width(std::string_view text, int points) {
    if (!loaded() || points <= 0) return 0;
    impl_->set_size(points);
    FT_Face f = impl_->face;
    long pen = 0;
    FT_UInt prev = 0;
    for (char32_t cp : decode_text(text)) {
        FT_UInt gi = FT_Get_Char_Index(f, cp);
        // Glyph 0 means both "no previous glyph" and "not in the font", so neither case is kerned.
        if (prev && gi && FT_HAS_KERNING(f)) {
            FT_Vector k;
            if (FT_Get_Kerning(f, prev, gi, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT) == 0) pen += f->glyph->advance.x;
        prev = gi;
    }
    // Rounded to the nearest pixel only once, at the end: 100 units give (100 + 32) >> 6 = 2.
    return int((pen + 32) >> 6);
}

Pixmap FontFace::render(std::string_view text, int points, const float rgba[4]) {
    Pixmap pm;
    if (!loaded() || points <= 0) return pm;
    impl_->set_size(points);
    FT_Face f = impl_->face;
    // Ascent and descent are rounded up to whole pixels so that no row is cut: a descender of -210
    // units gives (210 + 63) >> 6 = 4.
    int asc = int((f->size->metrics.ascender + 63) >> 6);
    int desc = int((-f->size->metrics.descender + 63) >> 6);
    pm.descent = desc;
    pm.height = asc + desc;
    pm.width = std::max(1, text_width(text, points) + 2);
    std::vector<uint8_t> cov(std::size_t(pm.width) * std::size_t(pm.height), 0);  // top row first
    long pen = 0;
    FT_UInt prev = 0;
    for (char32_t cp : decode_text(text)) {
        FT_UInt gi = FT_Get_Char_Index(f, cp);
        if (prev && gi && FT_HAS_KERNING(f)) {
            FT_Vector k;
            if (FT_Get_Kerning(f, prev, gi, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        prev = gi;
        // A glyph that fails to load adds no advance, as in text_width, so pen and width stay in
        // step.
        if (FT_Load_Glyph(f, gi, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = f->glyph;
        const FT_Bitmap& bm = g->bitmap;
        int x0 = int((pen + 32) >> 6) + g->bitmap_left;
        // bitmap_top counts up from the baseline while mask rows count down: with asc 15 and
        // bitmap_top 12, the glyph starts at row 3.
        int y0 = asc - g->bitmap_top;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                int x = x0 + int(c), y = y0 + int(r);
                if (x < 0 || y < 0 || x >= pm.width || y >= pm.height) continue;
                uint8_t v = bm.buffer[std::ptrdiff_t(r) * bm.pitch + std::ptrdiff_t(c)];
                uint8_t& d = cov[std::size_t(y) * std::size_t(pm.width) + std::size_t(x)];
                // Where neighbouring glyphs overlap, the stronger coverage stays; a sum could
                // overflow the byte.
                d = std::max(d, v);
            }
        pen += g->advance.x;
    }
    colour_coverage(pm, cov, rgba);
    return pm;
}

}  // namespace kit
