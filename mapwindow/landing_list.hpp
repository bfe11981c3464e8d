// Selection of the landing fields: the landing-area list file and the per-field and per-category
// flags the map window reads and writes.
#pragma once

namespace mw {

// Asks for a file name and writes the list of the selected fields.
void write_list();
// nfil not 0: the user picks a list; its selections go to apt_s1 (one per field) and uza (5 categories).
// nfil 0: the list named in the settings is applied while the landing zones are gathered.
void read_za_list(int nfil, int* apt_s1, int* uza);
void set_use(int i, int itmp);
void get_use(int* atmp, int* itmp);
void set_apt_sel(int i, int j);

}  // namespace mw
