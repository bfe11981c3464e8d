// Draws the images that lie beside the program: the splash screens Splash_EN.bmp and Splash_FR.bmp
// (shown in the map window until a flight is loaded) and the window icon Rangeguard_icon.png.
//   rgsplash OUTPUT_FOLDER VERSION
// Text is set with the program's own faces (Liberation Sans / DejaVu Sans); without them the images
// are drawn without text. The splash has a dark blue band along its top edge and a green band along
// its bottom edge, so that an image shown upside down can be told at a glance (and by the tests).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "mapwindow/kit/font.hpp"
#include "mapwindow/kit/image.hpp"

namespace {

struct Rgb {
    float r, g, b;
};

// A picture held top row first, drawn on with simple fills.
struct Canvas {
    int w, h;
    std::vector<float> px;  // r, g, b per pixel
    Canvas(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * std::size_t(h_) * 3, 1.0f) {}
    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0.0f) return;
        a = std::min(a, 1.0f);
        float* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
        p[0] = p[0] * (1 - a) + c.r * a;
        p[1] = p[1] * (1 - a) + c.g * a;
        p[2] = p[2] * (1 - a) + c.b * a;
    }
    void rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) blend(x, y, c, 1.0f);
    }
    // A filled polygon (even-odd), 4 x 4 samples per pixel for smooth edges.
    void polygon(const std::vector<std::pair<float, float>>& pts, Rgb c, float alpha = 1.0f) {
        float ymin = h, ymax = 0;
        for (auto& p : pts) {
            ymin = std::min(ymin, p.second);
            ymax = std::max(ymax, p.second);
        }
        for (int y = std::max(0, int(ymin)); y <= std::min(h - 1, int(ymax) + 1); ++y) {
            std::vector<float> cover(std::size_t(w), 0.0f);
            for (int sy = 0; sy < 4; ++sy) {
                const float yy = float(y) + (float(sy) + 0.5f) / 4.0f;
                std::vector<float> xs;
                for (std::size_t i = 0; i < pts.size(); ++i) {
                    auto a = pts[i], b = pts[(i + 1) % pts.size()];
                    if ((a.second <= yy) != (b.second <= yy))
                        xs.push_back(a.first + (yy - a.second) * (b.first - a.first) / (b.second - a.second));
                }
                std::sort(xs.begin(), xs.end());
                for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
                    for (int sx = 0; sx < w * 4; ++sx) {
                        const float xx = (float(sx) + 0.5f) / 4.0f;
                        if (xx >= xs[k] && xx < xs[k + 1]) cover[std::size_t(sx / 4)] += 1.0f / 16.0f;
                    }
            }
            for (int x = 0; x < w; ++x) blend(x, y, c, cover[std::size_t(x)] * alpha);
        }
    }
    // A line of the given width (a thin quad).
    void line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha = 1.0f) {
        const float dx = x1 - x0, dy = y1 - y0, l = std::sqrt(dx * dx + dy * dy);
        if (l <= 0) return;
        const float nx = -dy / l * width / 2, ny = dx / l * width / 2;
        polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c, alpha);
    }
    // Text with its left end at x and its baseline at y.
    void text(kit::FontFace& face, const std::string& s, int points, float x, float y, Rgb c) {
        if (!face.loaded()) return;
        const float col[4] = {c.r, c.g, c.b, 1.0f};
        kit::Pixmap pm = face.render(s, points, col);
        const int top = int(y) + pm.descent - pm.height;  // pixmap rows are bottom first
        for (int r = 0; r < pm.height; ++r)
            for (int q = 0; q < pm.width; ++q) {
                const uint8_t* p = &pm.rgba[(std::size_t(pm.height - 1 - r) * std::size_t(pm.width) + std::size_t(q)) * 4];
                blend(int(x) + q, top + r, c, float(p[3]) / 255.0f);
            }
    }
    void centred(kit::FontFace& face, const std::string& s, int points, float y, Rgb c) {
        if (!face.loaded()) return;
        text(face, s, points, float(w - face.text_width(s, points)) / 2.0f, y, c);
    }
    std::vector<uint8_t> bytes(bool with_alpha, const std::vector<float>* alpha = nullptr) const {
        const int n = with_alpha ? 4 : 3;
        std::vector<uint8_t> out(std::size_t(w) * std::size_t(h) * std::size_t(n));
        for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) {
            for (int k = 0; k < 3; ++k)
                out[i * std::size_t(n) + std::size_t(k)] = uint8_t(std::lround(std::clamp(px[i * 3 + std::size_t(k)], 0.0f, 1.0f) * 255.0f));
            if (with_alpha) out[i * 4 + 3] = uint8_t(std::lround(std::clamp((*alpha)[i], 0.0f, 1.0f) * 255.0f));
        }
        return out;
    }
};

// A glider seen from above, nose up, centred at (cx, cy), wingspan `span` pixels.
void glider(Canvas& c, float cx, float cy, float span, Rgb col, float alpha = 1.0f) {
    const float s = span / 18.0f;  // the outline below is 18 units wide
    auto P = [&](float x, float y) { return std::make_pair(cx + x * s, cy + y * s); };
    c.polygon({P(-9, -0.2f), P(-0.4f, -0.9f), P(0.4f, -0.9f), P(9, -0.2f), P(9, 0.5f), P(0.4f, 0.3f), P(-0.4f, 0.3f),
               P(-9, 0.5f)},
              col, alpha);                                                                       // wing
    c.polygon({P(-0.45f, -3.2f), P(0.45f, -3.2f), P(0.35f, 6.0f), P(-0.35f, 6.0f)}, col, alpha);  // fuselage
    c.polygon({P(-2.6f, 5.4f), P(2.6f, 5.4f), P(2.6f, 6.2f), P(-2.6f, 6.2f)}, col, alpha);        // tailplane
}

void draw_splash(Canvas& c, kit::FontFace& bold, kit::FontFace& regular, bool french, const std::string& version) {
    const int w = c.w, h = c.h;
    // Sky: deep blue at the top to pale near the horizon.
    for (int y = 0; y < h; ++y) {
        const float t = float(y) / float(h);
        const Rgb sky{0.45f + 0.5f * t, 0.65f + 0.33f * t, 0.95f};
        for (int x = 0; x < w; ++x) c.blend(x, y, sky, 1.0f);
    }
    // Two mountain ridges and the valley floor.
    std::vector<std::pair<float, float>> far{{0, float(h)}}, near{{0, float(h)}};
    for (int x = 0; x <= w; x += 4) {
        const float fx = float(x);
        far.push_back({fx, float(h) * 0.62f - 40.0f * std::sin(fx * 0.013f) - 25.0f * std::sin(fx * 0.041f + 1.0f) -
                                std::max(0.0f, 70.0f - std::fabs(fx - float(w) * 0.72f) * 0.6f)});
        near.push_back({fx, float(h) * 0.76f - 22.0f * std::sin(fx * 0.021f + 2.0f) - 12.0f * std::sin(fx * 0.07f)});
    }
    far.push_back({float(w), float(h)});
    near.push_back({float(w), float(h)});
    c.polygon(far, {0.55f, 0.62f, 0.70f});
    c.polygon(near, {0.42f, 0.62f, 0.38f});
    // The landable field in the valley and the glide towards it.
    const float fx0 = float(w) * 0.70f, fy = float(h) * 0.86f;
    c.polygon({{fx0, fy - 6}, {fx0 + 90, fy - 6}, {fx0 + 100, fy + 6}, {fx0 + 8, fy + 6}}, {0.70f, 0.86f, 0.40f});
    const float gx = float(w) * 0.18f, gy = float(h) * 0.36f;
    for (int k = 0; k < 14; ++k) {
        const float a = float(k) / 14.0f, b = (float(k) + 0.5f) / 14.0f;
        c.line(gx + (fx0 + 45 - gx) * a, gy + (fy - gy) * a, gx + (fx0 + 45 - gx) * b, gy + (fy - gy) * b, 2.5f,
               {0.85f, 0.10f, 0.10f}, 0.9f);
    }
    glider(c, gx, gy, 70.0f, {0.98f, 0.98f, 1.0f});
    // The orientation bands: dark blue along the top, green along the bottom.
    c.rect(0, 0, w, 10, {0.05f, 0.10f, 0.40f});
    c.rect(0, h - 10, w, h, {0.10f, 0.55f, 0.15f});
    // Texts.
    const Rgb ink{0.05f, 0.10f, 0.30f};
    c.centred(bold, "Rangeguard", 40, 78, ink);
    c.centred(regular,
              french ? "Contrôle du rayon de plané des vols Condor" : "Gliding range check of Condor flights",
              15, 108, ink);
    c.centred(regular,
              french ? "Fichier > Ouvrir un fichier IGC ou Condor [CTRL-O]" : "File > Open IGC or Condor file [CTRL-O]",
              13, float(h) - 26, {1, 1, 1});
    if (!version.empty()) c.text(regular, "Version " + version, 11, float(w) - 120, 30, {1, 1, 1});
}

bool write_bmp(const std::string& path, const Canvas& c) {
    const std::vector<uint8_t> b = c.bytes(false);
    return stbi_write_bmp(path.c_str(), c.w, c.h, 3, b.data()) != 0;
}

bool write_icon(const std::string& path) {
    constexpr int n = 48;
    Canvas c(n, n);
    // A white glider on a round blue badge; transparent outside.
    std::vector<float> alpha(std::size_t(n) * std::size_t(n), 0.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float cover = 0;
            for (int s = 0; s < 16; ++s) {
                const float dx = float(x) + (float(s % 4) + 0.5f) / 4 - n / 2.0f, dy = float(y) + (float(s / 4) + 0.5f) / 4 - n / 2.0f;
                if (dx * dx + dy * dy <= 23.0f * 23.0f) cover += 1.0f / 16;
            }
            alpha[std::size_t(y) * n + std::size_t(x)] = cover;
            c.blend(x, y, {0.10f, 0.30f, 0.70f}, 1.0f);
        }
    glider(c, n / 2.0f, n / 2.0f - 3.0f, 40.0f, {1, 1, 1});
    const std::vector<uint8_t> b = c.bytes(true, &alpha);
    return stbi_write_png(path.c_str(), n, n, 4, b.data(), n * 4) != 0;
}

}  // namespace

// fontconfig, which finds the faces, keeps its configuration for the life of the process; LeakSanitizer
// (sanitizer builds) reports it at exit. It is the library's cache, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rgsplash OUTPUT_FOLDER [VERSION]\n");
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    const std::string version = argc > 2 ? argv[2] : "";
    kit::FontFace bold, regular;
    std::string fb = kit::find_font_file("arialbd.ttf"), fr = kit::find_font_file("arial.ttf");
    if (fb.empty() || !bold.load(fb)) std::fprintf(stderr, "rgsplash: no bold face, titles left out\n");
    if (fr.empty() || !regular.load(fr)) std::fprintf(stderr, "rgsplash: no regular face, texts left out\n");
    bool ok = true;
    for (bool french : {false, true}) {
        Canvas c(600, 360);
        draw_splash(c, bold, regular, french, version);
        const std::string name = out + (french ? "Splash_FR.bmp" : "Splash_EN.bmp");
        if (!write_bmp(name, c)) {
            std::fprintf(stderr, "rgsplash: %s not written\n", name.c_str());
            ok = false;
        }
    }
    if (!write_icon(out + "Rangeguard_icon.png")) {
        std::fprintf(stderr, "rgsplash: the icon was not written\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
