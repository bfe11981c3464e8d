/*
 * Clears the back buffer to white and then paints by the run state: the splash before
 * initialization, the panels once a result is computed, and otherwise nothing but the white
 * ground. Each panel draws into the viewport set just before its call. The progress overlay comes
 * last so that it lies over the rest.
 */
#include "mapwindow/frame.hpp"

#include <algorithm>

#include <GL/gl.h>

#include "mapwindow/barogram.hpp"
#include "mapwindow/map_layers.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/progress_overlay.hpp"

namespace mw {

void drawWindowOne(const MapWindow& w) {
    const Layout& L = w.layout;
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!w.run.Initialized) {
        glViewport(0, 0, std::max(1, L.windowInfo.width), std::max(1, L.windowInfo.height));
        draw_splash(w);
    } else if (w.run.Computed) {
        const int ww = std::max(1, L.windowInfo.width);
        if (L.DisplayMap == 3) {
            glPushMatrix();
            // With both panels shown, the barogram sits on top of the map, so its viewport starts
            // at MapTop, where the map's ends.
            glViewport(0, L.MapTop, ww, L.baroheight);
            draw_baro(w);
            glPopMatrix();
            glPushMatrix();
            glViewport(0, 0, L.MapWid, L.MapTop);
            draw_map(w);
            glPopMatrix();
        } else if (L.DisplayMap == 1) {
            glViewport(0, 0, ww, L.WinTop);
            draw_baro(w);
        } else {
            glViewport(0, 0, L.MapWid, L.WinTop);
            draw_map(w);
        }
        if (L.DisplayMap != 1 && profile_shown(w)) draw_deg(w);
    }
    if (w.run.Computing) write_computing(w);
}

void show_frame(const MapWindow& w, int id) {
    drawWindowOne(w);
    if (kit::has_current() && id) kit::current().swap_buffers(id);
}

}  // namespace mw
