/*
 * Flattens the shared settings records and the loaded plan into the integer slots of one vector.
 * param_list clears the whole vector and rebuilds it from the settings, while param_list_2
 * overwrites a subset with the plan's values and leaves the other slots standing. Both write the
 * wind and the next and previous turnpoint keys, so the routine called last decides what those
 * slots hold. Running param_list again therefore drops the plan's values until param_list_2
 * follows it. param_list_2 also writes the plan's date into the shared record relsh001.
 */
#include "app/param_list.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/numtext.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace {

using S = mw::Slot;

int32_t flag(bool b) { return b ? 1 : 0; }
// Rounds to the nearest integer, so 2.7 gives 3; the plain int32_t casts further down cut the
// fraction off instead.
int32_t near(float x) { return nint(x); }

// Cloud-base estimate over the plan's weather zones, plus half the first turnpoint's altitude.
int32_t cloud_base_slot() {
    float h = 0.0f;
    // The cap keeps i within 0..maxwz whatever count the plan gives. With a count of 0 the loop is
    // skipped and h stays 0.
    const int32_t n = std::min(rd_fpl_wz2.wzcount, maxwz + 1);
    for (int32_t i = 0; i < n; ++i) {
        // Temperature is taken in kelvin and dew point in degrees Celsius, with 125 of height per
        // degree of spread: 298.15 and 15 give (25 - 15) * 125 = 1250.
        float s = (rd_fpl_wz1.thermalstemp(i) - 273.15f - rd_fpl_wz1.thermalsdew(i)) * 125.0f;
        // The inversion height caps the estimate, so 1250 under an inversion at 1000 becomes 1000.
        // NaN needs its own test because the comparison alone would be false for it and let it
        // through.
        if (std::isnan(s) || s > rd_fpl_wz1.thermalsinversionheight(i)) s = rd_fpl_wz1.thermalsinversionheight(i);
        // The highest zone wins; as h starts at 0, a dew point above the temperature cannot pull
        // the result below zero.
        h = std::max(h, s);
    }
    return near(h + 0.5f * rd_fpl_1.tpz(0));
}

// The slots both fill routines write.
void common_flight_slots(OptionVector& c) {
    c[S::AS_Chk] = flag(as0003.qcheckas);
    c[S::ShoAS] = flag(as0003.qshowas);
    c[S::AS_ShoAct] = flag(as0003.qshowas_act);
    c[S::CondorV3] = flag(rd_fpl_0.nvcnd() == 3);
    c[S::start_max_speed] = rd_fpl_6.start_max_speed();
    c[S::cnbmaxpts] = rguard00.cnbmaxpts;
    c[S::Show_WX] = flag(rguard00.qwxz);
    c[S::dotsduration] = rguard00.dotsduration;
    c[S::ColWXZ] = rguard00.colwxz;
}

// A key of the settings, or when it is 0 the negated simulator scan code (never read in this program: 0).
int32_t key_or_sim(int32_t key, int32_t scan) { return key != 0 ? key : -scan; }

}  // namespace

void param_list(OptionVector& c, int32_t& last_c_opt) {
    // Clearing first keeps slots that only param_list_2 writes, such as cloudbase or FplYear, from
    // carrying over an earlier flight's values.
    c.fill(0);
    const rguard00_t& r = rguard00;
    c[S::ShoDeg] = flag(r.qshodeg);
    c[S::TEZ] = flag(r.qtez);
    c[S::DisplayMap] = r.displaymap;
    c[S::LangFR] = flag(cmndta001.qfr);
    c[S::SftyG] = near(loca00.sfty_g);
    c[S::SftyH] = near(loca00.sfty_h);
    c[S::GotFile] = int32_t(r.gotfile);
    c[S::ngra] = loca00.ngra;
    c[S::qautowg] = flag(r.qautowg);
    c[S::ReliefShading] = r.nrelsha;
    c[S::SftyF] = near(loca00.sfty_f);
    c[S::GenMap] = flag(rguard02.qgenmap);
    // One component above zero is enough to set the flag; it is 0 only when none of the three is.
    c[S::Water] = flag(rguard02.iw_r > 0 || rguard02.iw_g > 0 || rguard02.iw_b > 0);
    common_flight_slots(c);
    for (int i = 0; i < mw::kClassSlots; ++i) c[OptionVector::class_slot(i)] = flag(as0001.qseltyp(i));
    c[S::WSizeX] = rguard02.wsize_x;
    c[S::WSizeY] = rguard02.wsize_y;
    c[S::WGR] = int32_t(loca00.fcalc);
    c[S::qdir_fin] = flag(r.qdir_fin);
    c[S::qrecal] = flag(r.qrecal);
    c[S::NUnit] = units.nunit;
    c[S::DBG] = flag(verdbg00.qdbg_l_0);
    c[S::RchGriMin] = r.min_gri;
    c[S::DispReach] = r.ndisreach;
    c[S::RchGriMax] = r.max_gri;
    c[S::ArrHei] = near(loca00.arralt);
    c[S::N_ArrHei] = loca00.m_arralt;
    c[S::max_pass] = r.max_pass;
    c[S::qgentrn] = flag(rguard02.qgentrn);
    float speed = 0.0f, dir = 0.0f;
    // get_wind returns both values through its reference arguments; they are stored in hundredths,
    // so 12.34 becomes 1234.
    get_wind(speed, dir);
    c[S::WindSpeed] = near(speed * 100.0f);
    c[S::WindDir] = near(dir * 100.0f);
    c[S::NavAid] = flag(r.qnav);
    c[S::RcDim1] = r.nrcdim0;
    c[S::RcDim2] = r.nrcdim0;
    c[S::ColRng] = r.colrng;
    c[S::AutoCalc] = flag(r.qautocalc);
    c[S::SimKeyScan] = 0;
    c[S::WPosX] = rguard02.wpos_x;
    c[S::WPosY] = rguard02.wpos_y;
    c[S::KeyPresetView] = r.keyzoompre;
    c[S::KeyZoomIn] = r.keyzoomin;
    c[S::KeyZoomOut] = r.keyzoomout;
    c[S::KeyMap] = r.keymap;
    c[S::KeyNextTP] = r.keynexttp;
    c[S::VFmax] = near(loca00.vfmax * 1000.0f);
    c[S::TxtFontSize] = r.txtfontsize;
    c[S::StopWait] = r.stopwait;
    c[S::AutoThermMode] = r.autotherm;
    c[S::ColRngInv] = r.colrnginv;
    c[S::KeyGoToNxTP] = r.keyvalnexttp;
    c[S::KeyShoRch] = r.keyshorch;
    c[S::KeyFPLView] = r.keyfplview;
    c[S::KeyShoGGR] = r.keyshoggr;
    c[S::KeyHelp] = r.keyhelp;
    c[S::KeyShoPrf] = r.keyshoprf;
    c[S::WaitForFPL] = flag(r.qwait);
    c[S::IsFwdPort] = 0;  // the moving-map mode's links: never set in this program
    c[S::UseMenu] = flag(r.qmenu);
    c[S::ToolBar] = r.toolbar;
    c[S::IsUDP] = 0;
    c[S::DrawGrid] = flag(r.qdrawgrid);
    c[S::KeyRstTsk] = r.keyrsttsk;
    c[S::ArmStart] = flag(r.qarmstart);
    c[S::Cunimb] = flag(r.qcnb);
    c[S::KeyCunimb] = r.keycunimb;
    c[S::CunimbFav] = 0;  // the moving-map mode's cloud-marker favourites: never set in this program
    c[S::PlaneScale] = near(r.planescale * 100.0f);
    c[S::WindScale] = near(r.windscale * 100.0f);
    c[S::PrfPos] = r.prfpos;
    c[S::ColTsk] = r.coltsk;
    c[S::WidTsk] = near(r.widtsk * 100.0f);
    c[S::ShoPRF] = flag(r.qprfvis);
    c[S::PresetView] = r.presetview;
    c[S::PresetViewRadius] = int32_t(r.centered_view_size);
    c[S::CenterTherm] = flag(r.qcenterterm);
    c[S::qrt_wind] = flag(r.qrt_wind);
    c[S::KeyThrCnt] = r.keythrcnt;
    c[S::ShoRch_0] = flag(r.qdisreach_0);
    c[S::qcnbhidethrm] = flag(r.qcnbhidethrm);
    c[S::kbdautorst] = r.kbdautorst;
    c[S::ColWnd1] = r.colwnd1;
    c[S::ColWnd2] = r.colwnd2;
    c[S::qcnbtranslabel] = flag(r.qcnbtranslabel);
    c[S::DelDup] = flag(as0003.qdeldup);
    c[S::qshowwallclock] = flag(r.qshowwallclock);
    // The factor is applied before rounding, so its fraction counts: 0.5 * 1.5 * 1000 gives 750.
    c[S::AsHorNear] = near(as0002.as_hor_near * as0002.as_near_fact * 1000.0f);
    c[S::AsVerNear] = near(as0002.as_ver_near * as0002.as_near_fact * 1000.0f);
    c[S::fcoeff] = near(loca00.fcoeff * 100.0f);
    c[S::autoupdatewindshading] = flag(relsh001.autoupdatewindshading);
    c[S::SimScanNeg] = 0;
    c[S::KeyPrevTP] = r.keyprevtp;
    c[S::KeyTogTE] = r.keytogte;
    c[S::KeyFCoeff_P] = r.keyfcoeff_p;
    c[S::KeyFCoeff_M] = r.keyfcoeff_m;
    last_c_opt = int32_t(mw::kLastListedSlot);
}

void param_list_2(OptionVector& c, int32_t& last_c_opt) {
    // There is no fill(0) here: a slot this routine doesn't write keeps what the caller's vector
    // already held.
    common_flight_slots(c);
    // The factor 3.6 turns m/s into km/h before the scaling to hundredths: 10 gives 3600. The wind
    // and weather slots here read zone 0 alone, whereas cloud_base_slot goes over the zones.
    c[S::WindSpeed] = near(rd_fpl_wz1.windspeed(0) * 3.6f * 100.0f);
    c[S::WindDir] = near(rd_fpl_wz1.winddir(0) * 100.0f);
    c[S::StartTimeWindow] = flag(rd_fpl_6.starttimewindow > 0.001f);
    c[S::mxeng] = rguard00.mxeng;
    c[S::qmidair] = flag(rd_fpl_6.qmidair());
    // 360 is the same 3.6 * 100 in one factor, so 5 gives 1800.
    c[S::WindUpperSpeed] = near(rd_fpl_wz1.windupperspeed(0) * 360.0f);
    c[S::cloudpen] = rd_fpl_6.cloudpen();
    c[S::WindDirVariation] = rd_fpl_wz2.winddirvariation(0);
    c[S::WindSpeedVariation] = rd_fpl_wz2.windspeedvariation(0);
    c[S::WindTurbulence] = rd_fpl_wz2.windturbulence(0);
    c[S::ThermalsTempVariation] = rd_fpl_wz2.thermalstempvariation(0);
    c[S::ThermalsStrength] = rd_fpl_wz2.thermalsstrength(0);
    c[S::ThermalsStrengthVariation] = rd_fpl_wz2.thermalsstrengthvariation(0);
    c[S::ThermalsInversionHeight] = int32_t(rd_fpl_wz1.thermalsinversionheight(0));
    c[S::ThermalsWidth] = rd_fpl_wz2.thermalswidth(0);
    c[S::ThermalsWidthVariation] = rd_fpl_wz2.thermalswidthvariation(0);
    c[S::cloudbase] = rd_fpl_4.cloudbase;
    c[S::KeyNextTP] = key_or_sim(rguard00.keynexttp, keydef_cndr.scnnxtp);
    c[S::DegOpa] = rguard00.degopa;
    // Without a positive day number the date slots and the date in relsh001 both keep their
    // previous values.
    if (rd_fpl_4.jdate > 0) {
        int32_t y = 0, m = 0, d = 0;
        gdate(rd_fpl_4.jdate, y, m, d);
        c[S::FplYear] = y;
        c[S::FplMonth] = m;
        c[S::FplDay] = d;
        relsh001.annee = y;
        relsh001.mois = m;
        relsh001.jour = d;
    }
    c[S::PDA] = flag(rd_fpl_6.qpda());
    c[S::EPrf_Max] = rguard00.eprf_max;
    c[S::EPrf_Height] = rguard00.eprf_height;
    // The estimate is computed only when eprf_max is 3; any other value stores 0.
    c[S::EPrf_Z0] = rguard00.eprf_max == 3 ? cloud_base_slot() : 0;
    c[S::KeyPrevTP] = key_or_sim(rguard00.keyprevtp, keydef_cndr.scnprtp);
    last_c_opt = int32_t(mw::kLastListedSlot);
}
