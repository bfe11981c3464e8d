// Keys and mouse of the map window: the kit callbacks registered at start.
#pragma once

namespace mw {

void keyboard(int id, unsigned char key, int state, int x, int y);
void syskeyboard(int id, int key, int state, int x, int y);
void mouseclick(int id, int buttonstate, int button, int x, int y);
void mousemove(int windowid, int x, int y);
void mousedrag(int windowid, int button, int x, int y);

}  // namespace mw
