/*
 * Copies the window's display choices into the shared settings records; each function writes its
 * own fields and touches neither the window nor the menu.
 */
#include "mapwindow/setters.hpp"

#include "shared/airspace_records.hpp"
#include "shared/settings_records.hpp"

namespace mw {

int set_show_paths(int ishow) {
    if (ishow == 0) rguard00.qshodeg = false;
    else if (ishow == 1) rguard00.qshodeg = true;
    // The argument comes back even when it was not stored: 2 returns 2 and leaves qshodeg as it
    // was.
    return ishow;
}

void set_relsha(int irel) { rguard00.nrelsha = irel; }
void set_dismap(int nnn) { rguard00.displaymap = nnn; }

int set_drawgrid(int ishow) {
    rguard00.qdrawgrid = ishow != 0;
    return rguard00.qdrawgrid ? 1 : 0;
}

void set_window_size(int w, int h) {
    rguard02.wsize_x = w;
    rguard02.wsize_y = h;
}

void set_win_pos(int i, int j) {
    rguard02.wpos_x = i;
    rguard02.wpos_y = j;
}

int set_as_show(int i) {
    as0003.qshowas = i != 0;
    return as0003.qshowas ? 1 : 0;
}

int set_as_show_act(int i) {
    as0003.qshowas_act = i != 0;
    return as0003.qshowas_act ? 1 : 0;
}

void set_as_chk(int i) { as0003.qcheckas = i != 0; }

}  // namespace mw
