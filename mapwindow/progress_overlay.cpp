#include "mapwindow/progress_overlay.hpp"

#include <algorithm>
#include <cstdio>

#include <GL/gl.h>
#include <GL/glu.h>

#include "foundation/text.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/kit/kit.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/menus.hpp"
#include "mapwindow/relief.hpp"
#include "mapwindow/setters.hpp"
#include "mapwindow/window_hooks.hpp"
#include "mapwindow/window_state.hpp"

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

SplashPlace splash_place(int win_w, int win_h, int img_w, int img_h) {
    SplashPlace p;
    p.x0 = win_w / 2 - img_w / 2;
    p.y0 = win_h / 2 - img_h / 2;
    p.x1 = p.x0 + img_w;
    p.y1 = p.y0 + img_h;
    return p;
}

void draw_splash() {
    int w = std::max(1, windowInfo.width), h = std::max(1, windowInfo.height);
    glViewport(0, 0, w, h);
    pixel_frame(w, h);
    load_splash_once();
    if (SplImg && splash_texture_ready()) {
        const SplashPlace p = splash_place(w, h, splash_image.width, splash_image.height);
        static SplashPlace last;
        if (p.x0 != last.x0 || p.y0 != last.y0 || p.x1 != last.x1 || p.y1 != last.y1) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "draw_splash X %d %d %d Y %d %d %d", splash_image.width, p.x0, p.x1,
                          splash_image.height, p.y0, p.y1);
            console_free(buf);
            last = p;
        }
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
    if (!Font || !kit::has_current()) return;
    kit::Kit& k = kit::current();
    k.set_font_size(24);
    std::string t = "Rangeguard " + Version;
    kit::TextBox b = k.text_box(Font_C ? Font_C : Font, t);
    glColor3f(0.1f, 0.1f, 0.4f);
    glRasterPos2i(std::max(0, (w - b.width) / 2), h / 2);
    k.draw_text(Font_C ? Font_C : Font, t);
}

namespace {

void redraw_window() {
    if (kit::has_current() && ThisWin) kit::current().post_redisplay(ThisWin);
}

void display_check(int entry, int value) {
    if (kit::has_current() && submenu2) kit::current().set_check(submenu2, entry, value != 0);
}

int flipped(int v) { return v == 0 ? 1 : 0; }

}  // namespace

void toggle_ShoCIR() {
    ShoCIR = flipped(ShoCIR);
    display_check(kTask, ShoCIR);
    redraw_window();
}

void toggle_ShoDeg() {
    ShoDeg = set_show_paths(flipped(ShoDeg));
    display_check(kShoDeg, ShoDeg);
    redraw_window();
}

void toggle_ShoAS() {
    int v = flipped(ShoAS);
    if (v == 1 && !AS_Loaded && Computed) {
        window_hooks().load_airspace();
        if (!AS_Loaded) v = 0;
    }
    ShoAS = v;
    set_as_show(ShoAS);
    display_check(kAirspace, ShoAS);
    redraw_window();
}

void toggle_ShoAct() {
    AS_ShoAct = flipped(AS_ShoAct);
    set_as_show_act(AS_ShoAct);
    display_check(kAirspaceAct, AS_ShoAct);
    redraw_window();
}

void toggle_DrawGrid() {
    DrawGrid = flipped(DrawGrid);
    display_check(kGrid, DrawGrid);
    redraw_window();
    set_drawgrid(DrawGrid);
}

void toggle_ShoGGR() {
    ShoGGR = flipped(ShoGGR);
    display_check(kGlideRatio, ShoGGR);
    redraw_window();
}

void get_window_pos(int& x, int& y) {
    console_free("handle " + std::to_string(ThisWin));
    console_line("");
    if (!kit::has_current() || !ThisWin) {
        console_free("GetWindowRect: " + std::to_string(-1L));
        return;
    }
    const kit::WindowInfo wi = kit::current().window_info(ThisWin);
    if (wi.id != ThisWin) {
        console_free("GetWindowRect: " + std::to_string(-1L));
        return;
    }
    x = wi.x;
    y = wi.y;
    console_free("get_window_pos " + std::to_string(x) + " " + std::to_string(y));
}

}  // namespace mw
