#include "mapwindow/input.hpp"

namespace mw {

// Input is taken by the window once its key and mouse rules are in place.
void keyboard(int, unsigned char, int, int, int) {}
void syskeyboard(int, int, int, int, int) {}
void mouseclick(int, int, int, int, int) {}
void mousemove(int, int, int) {}
void mousedrag(int, int, int, int) {}

}  // namespace mw
