#include "mapwindow/progress_overlay.hpp"

#include <algorithm>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_window.hpp"

namespace mw {

std::string stage_text(int code, bool french) {
    switch (code) {
        case -1: return french ? "Calcul en cours :" : "Computing: ";
        case -2: return french ? "Calcul de la topographie" : "Topography computing";
        case -3: return french ? "Lecture des fichiers" : "Reading files";
        case -4: return french ? "Ombrage" : "Relief shading";
        case -5: return french ? "T\xE9l\xE9" "chargement en cours, veuillez patienter" : "Downloading, please wait";
        case -6: return french ? "Pr\xE9-calcul de l'Espace A\xE9rien" : "Pre-computing Airspace";
        default: return {};
    }
}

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

OverlayBar overlay_bar(int w, int percent) {
    const int x1 = w / 4;
    return {x1, x1 + w * std::clamp(percent, 0, 100) / 200};
}

void write_computing() {
    int p = 0;
    const std::string line = overlay_line(overlay_texts, Progress, LangFR != 0, RchMsg, p);
    const int w = std::max(1, MapWid), h = std::max(1, MapTop);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const OverlayBar bar = overlay_bar(w, p);
    glColor4f(0.7f, 0.7f, 0.7f, 0.66666f);
    glRecti(bar.x1, 5, bar.x2, 55);
    if (kit::has_current()) {
        kit::Kit& k = kit::current();
        k.set_font_size(32);
        const kit::TextBox tb = k.text_box(Font, line);
        glColor4f(0, 0, 0, 1);
        glRasterPos2i(w / 2 - tb.width / 2, 30 - tb.height / 2);
        k.draw_text(Font, line);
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

void draw_splash() {
    int w = std::max(1, windowInfo.width), h = std::max(1, windowInfo.height);
    pixel_frame(w, h);
    if (!Font || !kit::has_current()) return;
    kit::Kit& k = kit::current();
    k.set_font_size(24);
    std::string t = "Rangeguard " + Version;
    kit::TextBox b = k.text_box(Font_C ? Font_C : Font, t);
    glColor3f(0.1f, 0.1f, 0.4f);
    glRasterPos2i(std::max(0, (w - b.width) / 2), h / 2);
    k.draw_text(Font_C ? Font_C : Font, t);
}

}  // namespace mw
