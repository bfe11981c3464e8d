// Saving and loading a setup from the map window, and opening the user manual.
#pragma once

// mode 1 asks for the file; any other mode writes Rangeguard.ini in the program folder.
void write_conf(int mode);
void read_conf();
void display_manual();
