// Texts of the progress overlay drawn over the frame during long work.
#pragma once

#include <string>

namespace mw {

// What the overlay keeps between frames: the stage and the percentage shown after it.
struct OverlayTexts {
    std::string stage = "Computing...";
    std::string percent = "100%";
};
inline OverlayTexts overlay_texts;
inline std::string RchMsg;   // the reach computation's pass text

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

// Draws the overlay over the map panel (viewport 0, 0, MapWid, MapTop) from Progress, in the
// window's language; needs the GL context.
void write_computing();
// The splash screen over the whole window: the splash image centred, not scaled (a window smaller
// than the image shows its middle part); the program's name and version when there is no image.
void draw_splash();
// Where the splash image of img_w x img_h lies in a window of win_w x win_h (GL pixels, origin at
// the bottom left): halves truncated.
struct SplashPlace {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
SplashPlace splash_place(int win_w, int win_h, int img_w, int img_h);


// The display toggles of the Display menu and their keys: each flips its switch (0 becomes 1, any
// other value 0), sets the entry's check mark to the final value and asks for a redraw; the escape
// tracks, airspace, penetrated-zones and grid switches also go to their settings mirrors. Airspace
// switched on after a check reads the airspace first when it is not loaded; a failed read leaves it
// off.
void toggle_ShoCIR();
void toggle_ShoDeg();
void toggle_ShoAS();
void toggle_ShoAct();
void toggle_DrawGrid();
void toggle_ShoGGR();
// The screen position of the window's top left corner.
void get_window_pos(int& x, int& y);

}  // namespace mw
