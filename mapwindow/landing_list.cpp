/*
 * Forwards each call unchanged to the global function of the same name; the leading :: keeps a
 * wrapper from calling itself.
 */
#include "mapwindow/landing_list.hpp"

#include "reach/za_list.hpp"

namespace mw {

void write_list() { ::write_list(); }
bool read_za_list(int nfil, int* apt_s1, int* uza) { return ::read_za_list(nfil, apt_s1, uza); }
void set_use(int i, int itmp) { ::set_use(i, itmp); }
void get_use(int* atmp, int* itmp) { ::get_use(atmp, itmp); }
void set_apt_sel(int i, int j) { ::set_apt_sel(i, j); }

}  // namespace mw
