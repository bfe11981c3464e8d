#include "shared/shared_state.hpp"

#include <new>

#include "shared/text_field.hpp"

namespace {
// Large records are cleared in place rather than through a temporary on the stack.
template <class R>
void clear(R& r) {
    r.~R();
    new (&r) R{};
}
}  // namespace

void reset_shared_state() {
    clear(cmndta000);
    clear(cmndta001);
    clear(verdbg00);

    clear(rguard00);
    clear(rguard01);
    clear(rguard02);
    clear(keydef_cndr);

    clear(loca00);
    clear(loca02);
    clear(loca_c);

    clear(relsh001);
    clear(mapmap01);
    clear(mapmap02);

    clear(rangeguard_mod);
    clear(rd_ftr_c);
    clear(rd_ftr_h);
    clear(rd_ftr_2);
    clear(rdigc000);
    clear(rdigc001);

    clear(rd_fpl_0);
    clear(rd_fpl_1);
    clear(rd_fpl_2);
    clear(rd_fpl_4);
    clear(rd_fpl_5);
    clear(rd_fpl_6);
    clear(rd_fpl_wz1);
    clear(rd_fpl_wz2);
    clear(rd_cup_0);
    clear(rd_cup_1);
    clear(rd_cup_2);

    clear(ggg001);
    clear(ggg002);
    clear(gggmas);
    clear(gggpol);
    clear(misc00);

    clear(inst00);

    clear(trn001);
    clear(trn002);
    clear(trn00c);
    clear(altitude);
    clear(bmp_mod);

    clear(as0001);
    clear(as0002);
    clear(as0003);
    clear(as000c);
    clear(airspace_mod);

    clear(rch001);
    clear(posi00);
    clear(reachable_mod);

    clear(lz0000);

    clear(utm000);
    clear(utm001);

    clear(units);
    clear(unitc);
}

GlideParams glide_params(float fcalc) { return glide_params(fcalc, loca00.wnd_x, loca00.wnd_y, rguard00.qwind); }

GlideParams glide_params(float fcalc, float wnd_x, float wnd_y, bool qwind) {
    GlideParams g;
    g.fcalc = fcalc;
    g.fcalc_inv = 1.0f / fcalc;
    g.sfty_g = loca00.sfty_g;
    g.sfty_h = loca00.sfty_h;
    g.vtrans = loca00.vtrans;
    g.wnd_x = wnd_x;
    g.wnd_y = wnd_y;
    g.qwind = qwind;
    return g;
}

GlideParams glide_params_in_force() { return glide_params(loca00.fcalc); }

CheckSettings check_settings_in_force() {
    CheckSettings c;
    c.dt_chk = loca00.dt_chk;
    c.ngra = loca00.ngra;
    c.sfty_f = loca00.sfty_f;
    c.summary = rguard00.qwrsum;
    c.geojson = rguard00.qgeojson;
    c.total_energy = rguard00.qtez;
    c.calc_escapes = rguard00.qcalcdeg;
    c.nav = rguard00.qnav;
    c.sort_fields = rguard00.qopt_sort;
    c.dir_fin = rguard00.qdir_fin;
    c.check_airspace = as0003.qcheckas;
    c.airspace_file = std::string(trim_trailing_blanks(as000c.aspfile));
    c.num_threads = rguard00.num_threads;
    c.batch = rguard02.qbatch;
    c.french = cmndta001.qfr;
    c.debug = verdbg00.qdbg_l_0;
    c.debug_file = verdbg00.qdbg_l_1;
    c.alt_factor = units.fcvalt;
    c.alt_unit = std::string(trim_trailing_blanks(unitc.cunitalt));
    c.speed_factor = units.fcvv;
    c.speed_unit = std::string(trim_trailing_blanks(unitc.cunitv));
    c.recal = rguard00.qrecal;
    c.msg_title = loca_c.msg_tit;
    return c;
}
