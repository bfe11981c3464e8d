// Selection of the landing fields: the landing-area list file and the per-field and per-category
// flags the map window reads and writes. The routines are those of the load road
// (reach/za_list.hpp), so that a list applies alike in the window and in batch runs.
#pragma once

namespace mw {

// Asks for a file name and writes the list of the selected fields.
void write_list();
// nfil not 0: the user picks a list; its selections go to apt_s1 (one per field) and uza (5 categories).
// nfil 0: the list named in the settings is applied while the landing zones are gathered. True when
// a list file was read.
bool read_za_list(int nfil, int* apt_s1, int* uza);
// Category i (0..4) on or off (itmp not 0), with every field of that category.
void set_use(int i, int itmp);
// The field selections (field 1 first) and the five category flags, as 0/1.
void get_use(int* atmp, int* itmp);
// Field i of the window (0 for the table's first) selected or not (j not 0).
void set_apt_sel(int i, int j);

}  // namespace mw
