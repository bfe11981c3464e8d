/*
 * Turns a progress number into a line of text and a bar length, draws both over the map panel, and
 * draws the splash screen over the whole window. overlay_line keeps the stage and the percentage
 * in OverlayTexts between calls; write_computing later joins the same texts again and takes the
 * bar's length from their bar field. Both drawing functions load their own pixel projection and
 * leave it in place, so whatever is drawn next must set its own matrices.
 */
#include "mapwindow/progress_overlay.hpp"

#include <algorithm>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>  // GL_CLAMP_TO_EDGE (OpenGL 1.2) where gl.h stops at 1.1 (Windows)

#include "foundation/text.hpp"
#include "mapwindow/background.hpp"

namespace mw {

std::string stage_text(int code, bool french) {
    switch (code) {
        case -1: return french ? "Calcul en cours :" : "Computing: ";
        case -2: return french ? "Calcul de la topographie" : "Topography computing";
        case -3: return french ? "Lecture des fichiers" : "Reading files";
        case -4: return french ? "Ombrage" : "Relief shading";
        // The literal is in two pieces because a hex escape takes in every hex digit that follows:
        // the c of "chargement" would join \xE9.
        case -5: return french ? "T\xE9l\xE9" "chargement en cours, veuillez patienter" : "Downloading, please wait";
        case -6: return french ? "Pr\xE9-calcul de l'Espace A\xE9rien" : "Pre-computing Airspace";
        default: return {};
    }
}

// A percentage keeps the stage already set: after -3 in English, 42 gives "Reading files" followed
// by 42% and a bar of 42. A stage code clears the percentage and leaves the bar at 0. Values from
// -7 to -99 and below -100 change neither text. Above 100 the number is printed as it is, while
// the bar stops at 100.
std::string overlay_line(OverlayTexts& t, int progress, bool french, const std::string& rch_msg, int& bar) {
    bar = 0;
    if (progress >= 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %3d%%", progress);
        t.percent = buf;
        bar = std::min(progress, 100);
    } else if (progress >= -6) {
        t.stage = stage_text(progress, french);
        t.percent.clear();
    } else if (progress == -100) {
        t.stage = rch_msg;
        t.percent.clear();
        bar = 100;
    }
    return t.stage + " " + t.percent;
}

// The bar starts at a quarter of the panel and grows to half its width: for w 800, 50 percent
// gives 200 to 400 and 100 percent gives 200 to 600.
OverlayBar overlay_bar(int w, int percent) {
    const int x1 = w / 4;
    return {x1, x1 + w * std::clamp(percent, 0, 100) / 200};
}

void write_computing(const MapWindow& w) {
    const OverlayTexts& t = w.run.overlay;
    const std::string line = t.stage + " " + t.percent;
    // glOrtho rejects a range of zero width, so an empty panel counts as one pixel.
    const int pw = std::max(1, w.layout.MapWid), ph = std::max(1, w.layout.MapTop);
    glViewport(0, 0, pw, ph);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, pw, 0, ph, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const OverlayBar bar = overlay_bar(pw, t.bar);
    glColor4f(0.7f, 0.7f, 0.7f, 0.66666f);
    glRecti(bar.x1, 5, bar.x2, 55);
    if (kit::has_current()) {
        kit::Kit& k = kit::current();
        k.set_font_size(32);
        const kit::TextBox tb = k.text_box(w.layout.Font, line);
        glColor4f(0, 0, 0, 1);
        // 30 is the middle of the bar's 5 to 55. The colour is set before this call because
        // glRasterPos latches it.
        glRasterPos2i(pw / 2 - tb.width / 2, 30 - tb.height / 2);
        k.draw_text(w.layout.Font, line);
    }
    glDisable(GL_BLEND);
}

namespace {
void pixel_frame(int w, int h) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, w, 0, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
}  // namespace

SplashPlace splash_place(int win_w, int win_h, int img_w, int img_h) {
    SplashPlace p;
    p.x0 = win_w / 2 - img_w / 2;
    p.y0 = win_h / 2 - img_h / 2;
    p.x1 = p.x0 + img_w;
    p.y1 = p.y0 + img_h;
    return p;
}

void draw_splash(const MapWindow& w) {
    const Background& bg = w.background;
    const int ww = std::max(1, w.layout.windowInfo.width), wh = std::max(1, w.layout.windowInfo.height);
    glViewport(0, 0, ww, wh);
    pixel_frame(ww, wh);
    if (bg.SplImg && splash_texture_ready(w)) {
        const SplashPlace p = splash_place(ww, wh, bg.splash_image.width, bg.splash_image.height);
        // Holds the corners last logged, so that repeated frames write a line only when the
        // image's place changes.
        std::array<int, 4>& logged = w.cache.splash_logged;
        if (logged != std::array<int, 4>{p.x0, p.y0, p.x1, p.y1}) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "draw_splash X %d %d %d Y %d %d %d", bg.splash_image.width, p.x0, p.x1,
                          bg.splash_image.height, p.y0, p.y1);
            console_free(buf);
            logged = {p.x0, p.y0, p.x1, p.y1};
        }
        // GL_MODULATE multiplies the texture by the current colour; white leaves the image
        // unchanged.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 2);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glDisable(GL_BLEND);
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2i(p.x0, p.y0);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2i(p.x1, p.y0);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2i(p.x1, p.y1);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2i(p.x0, p.y1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glEnable(GL_BLEND);
        return;
    }
    // No splash image: the program's name and version in its place.
    const int face = w.layout.Font_C ? w.layout.Font_C : w.layout.Font;
    if (!w.layout.Font || !kit::has_current()) return;
    kit::Kit& k = kit::current();
    k.set_font_size(24);
    const std::string t = "Rangeguard " + w.layout.Version;
    const kit::TextBox b = k.text_box(face, t);
    glColor3f(0.1f, 0.1f, 0.4f);
    // The left edge stops at 0 for a text wider than the window: a raster position outside the
    // view is invalid and its bitmaps are dropped.
    glRasterPos2i(std::max(0, (ww - b.width) / 2), wh / 2);
    k.draw_text(face, t);
}

}  // namespace mw
