// The progress overlay drawn over the frame during long work, and the splash screen.
#pragma once

#include <string>

#include "mapwindow/window_state.hpp"

namespace mw {

// The stage text of a stage code (-1 .. -6) in the window's language (French in Latin-1); empty
// for any other code.
std::string stage_text(int code, bool french);

// Updates the texts from the progress value and returns the line shown ("%s %s") with the bar's
// length in percent (0..100) in bar.
std::string overlay_line(OverlayTexts& t, int progress, bool french, const std::string& rch_msg, int& bar);

// The bar in map-panel pixels: from (x1, 5) to (x2, 55) on a panel of width w.
struct OverlayBar {
    int x1 = 0, x2 = 0;
};
OverlayBar overlay_bar(int w, int percent);

// Draws the overlay over the map panel (viewport 0, 0, MapWid, MapTop) from the texts the progress
// left; needs the GL context.
void write_computing(const MapWindow& w);
// The splash screen over the whole window: the splash image centred, not scaled (a window smaller
// than the image shows its middle part); the program's name and version when there is no image.
void draw_splash(const MapWindow& w);
// Where the splash image of img_w x img_h lies in a window of win_w x win_h (GL pixels, origin at
// the bottom left): halves truncated.
struct SplashPlace {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
SplashPlace splash_place(int win_w, int win_h, int img_w, int img_h);

}  // namespace mw
