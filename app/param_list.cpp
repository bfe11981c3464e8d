#include "app/param_list.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/numtext.hpp"
#include "foundation/platform/key_names.hpp"
#include "foundation/text.hpp"
#include "foundation/timers.hpp"
#include "mapwindow/display_store.hpp"
#include "mapwindow/map_window.hpp"
#include "mapwindow/profile_panel.hpp"
#include "mapwindow/window_state.hpp"
#include "settings/read_local.hpp"
#include "shared/shared_state.hpp"

namespace {

int32_t flag(bool b) { return b ? 1 : 0; }
int32_t near(float x) { return nint(x); }

// Cloud-base estimate over the plan's weather zones, plus half the first turnpoint's altitude.
int32_t cloud_base_slot() {
    float h = 0.0f;
    const int32_t n = std::min(rd_fpl_wz2.wzcount, maxwz + 1);
    for (int32_t i = 0; i < n; ++i) {
        float s = (rd_fpl_wz1.thermalstemp(i) - 273.15f - rd_fpl_wz1.thermalsdew(i)) * 125.0f;
        if (std::isnan(s) || s > rd_fpl_wz1.thermalsinversionheight(i)) s = rd_fpl_wz1.thermalsinversionheight(i);
        h = std::max(h, s);
    }
    return near(h + 0.5f * rd_fpl_1.tpz(0));
}

// The slots both fill routines write.
void common_flight_slots(OptionVector& c) {
    c[13] = flag(as0003.qcheckas);
    c[14] = flag(as0003.qshowas);
    c[15] = flag(as0003.qshowas_act);
    c[130] = flag(rd_fpl_0.nvcnd() == 3);
    c[135] = rd_fpl_6.start_max_speed();
    c[150] = rguard00.cnbmaxpts;
    c[151] = flag(rguard00.qwxz);
    c[152] = rguard00.dotsduration;
    c[153] = rguard00.colwxz;
}

// A key of the settings, or when it is 0 the negated simulator scan code (never read in this program: 0).
int32_t key_or_sim(int32_t key, int32_t scan) { return key != 0 ? key : -scan; }

}  // namespace

std::array<float, 3> split_colour(int32_t c) {
    return {float(c / 65536) / 255.0f, float((c / 256) % 256) / 255.0f, float(c % 256) / 255.0f};
}

void param_list(OptionVector& c, int32_t& last_c_opt) {
    c.fill(0);
    const rguard00_t& r = rguard00;
    c[0] = flag(r.qshodeg);
    c[1] = flag(r.qtez);
    c[2] = r.displaymap;
    c[3] = flag(cmndta001.qfr);
    c[4] = near(loca00.sfty_g);
    c[5] = near(loca00.sfty_h);
    c[6] = int32_t(r.gotfile);
    c[7] = loca00.ngra;
    c[8] = flag(r.qautowg);
    c[9] = r.nrelsha;
    c[10] = near(loca00.sfty_f);
    c[11] = flag(rguard02.qgenmap);
    c[12] = flag(rguard02.iw_r > 0 || rguard02.iw_g > 0 || rguard02.iw_b > 0);
    common_flight_slots(c);
    for (int i = 0; i < 20; ++i) c[std::size_t(16 + i)] = flag(as0001.qseltyp(i));
    c[37] = rguard02.wsize_x;
    c[38] = rguard02.wsize_y;
    c[39] = int32_t(loca00.fcalc);
    c[40] = flag(r.qdir_fin);
    c[41] = flag(r.qrecal);
    c[42] = units.nunit;
    c[43] = flag(verdbg00.qdbg_l_0);
    c[44] = r.min_gri;
    c[45] = r.ndisreach;
    c[46] = r.max_gri;
    c[47] = near(loca00.arralt);
    c[48] = loca00.m_arralt;
    c[49] = r.max_pass;
    c[50] = flag(rguard02.qgentrn);
    float speed = 0.0f, dir = 0.0f;
    get_wind(speed, dir);
    c[51] = near(speed * 100.0f);
    c[52] = near(dir * 100.0f);
    c[53] = flag(r.qnav);
    c[54] = r.nrcdim0;
    c[55] = r.nrcdim0;
    c[56] = r.colrng;
    c[57] = flag(r.qautocalc);
    c[58] = 0;
    c[59] = rguard02.wpos_x;
    c[60] = rguard02.wpos_y;
    c[61] = r.keyzoompre;
    c[62] = r.keyzoomin;
    c[63] = r.keyzoomout;
    c[64] = r.keymap;
    c[80] = r.keynexttp;
    c[90] = near(loca00.vfmax * 1000.0f);
    c[94] = r.txtfontsize;
    c[95] = r.stopwait;
    c[96] = r.autotherm;
    c[97] = r.colrnginv;
    c[98] = r.keyvalnexttp;
    c[99] = r.keyshorch;
    c[100] = r.keyfplview;
    c[101] = r.keyshoggr;
    c[102] = r.keyhelp;
    c[103] = r.keyshoprf;
    c[104] = flag(r.qwait);
    c[105] = flag(communic_0.fwd_port > 0);
    c[106] = flag(r.qmenu);
    c[107] = r.toolbar;
    c[108] = flag(communic_0.udp_port > 0);
    c[109] = flag(r.qdrawgrid);
    c[110] = r.keyrsttsk;
    c[111] = flag(r.qarmstart);
    c[112] = flag(r.qcnb);
    c[113] = r.keycunimb;
    c[114] = flag(!cnb_c0.cnb_favourites.empty());
    c[115] = near(r.planescale * 100.0f);
    c[116] = near(r.windscale * 100.0f);
    c[117] = r.prfpos;
    c[118] = r.coltsk;
    c[119] = near(r.widtsk * 100.0f);
    c[120] = flag(r.qprfvis);
    c[121] = r.presetview;
    c[122] = int32_t(r.centered_view_size);
    c[123] = flag(r.qcenterterm);
    c[124] = flag(r.qrt_wind);
    c[125] = r.keythrcnt;
    c[126] = flag(r.qdisreach_0);
    c[128] = flag(r.qcnbhidethrm);
    c[129] = r.kbdautorst;
    c[131] = r.colwnd1;
    c[132] = r.colwnd2;
    c[133] = flag(r.qcnbtranslabel);
    c[134] = flag(as0003.qdeldup);
    c[136] = flag(r.qshowwallclock);
    c[137] = near(as0002.as_hor_near * as0002.as_near_fact * 1000.0f);
    c[138] = near(as0002.as_ver_near * as0002.as_near_fact * 1000.0f);
    c[142] = near(loca00.fcoeff * 100.0f);
    c[144] = flag(relsh001.autoupdatewindshading);
    c[145] = 0;
    c[146] = r.keyprevtp;
    c[147] = r.keytogte;
    c[148] = r.keyfcoeff_p;
    c[149] = r.keyfcoeff_m;
    last_c_opt = last_option_slot;
}

void param_list_2(OptionVector& c, int32_t& last_c_opt) {
    common_flight_slots(c);
    c[51] = near(rd_fpl_wz1.windspeed(0) * 3.6f * 100.0f);
    c[52] = near(rd_fpl_wz1.winddir(0) * 100.0f);
    c[65] = flag(rd_fpl_6.starttimewindow > 0.001f);
    c[66] = rguard00.mxeng;
    c[67] = flag(rd_fpl_6.qmidair());
    c[68] = near(rd_fpl_wz1.windupperspeed(0) * 360.0f);
    c[69] = rd_fpl_6.cloudpen();
    c[70] = rd_fpl_wz2.winddirvariation(0);
    c[71] = rd_fpl_wz2.windspeedvariation(0);
    c[72] = rd_fpl_wz2.windturbulence(0);
    c[73] = rd_fpl_wz2.thermalstempvariation(0);
    c[74] = rd_fpl_wz2.thermalsstrength(0);
    c[75] = rd_fpl_wz2.thermalsstrengthvariation(0);
    c[76] = int32_t(rd_fpl_wz1.thermalsinversionheight(0));
    c[77] = rd_fpl_wz2.thermalswidth(0);
    c[78] = rd_fpl_wz2.thermalswidthvariation(0);
    c[79] = rd_fpl_4.cloudbase;
    c[80] = key_or_sim(rguard00.keynexttp, keydef_cndr.scnnxtp);
    c[81] = rguard00.degopa;
    if (rd_fpl_4.jdate > 0) {
        int32_t y = 0, m = 0, d = 0;
        gdate(rd_fpl_4.jdate, y, m, d);
        c[91] = y;
        c[92] = m;
        c[93] = d;
        relsh001.annee = y;
        relsh001.mois = m;
        relsh001.jour = d;
    }
    c[127] = flag(rd_fpl_6.qpda());
    c[139] = rguard00.eprf_max;
    c[140] = rguard00.eprf_height;
    c[141] = rguard00.eprf_max == 3 ? cloud_base_slot() : 0;
    c[146] = key_or_sim(rguard00.keyprevtp, keydef_cndr.scnprtp);
    last_c_opt = last_option_slot;
}

WindowOptions& window_options() {
    static WindowOptions w;
    return w;
}

void upd_prm(const OptionVector& f) {
    WindowOptions& w = window_options();
    w.ShoDeg = f[0];
    w.TEZ = f[1];
    w.DisplayMap = f[2];
    w.LangFR = f[3];
    w.SftyG = f[4];
    w.SftyH = f[5];
    w.GotFile = f[6];
    w.ReliefShading = f[9];
    w.SftyF = f[10];
    w.GenMap = f[11];
    w.Water = f[12];
    w.AS_Chk = f[13];
    w.ShoAS = f[14];
    w.AS_ShoAct = f[15];
    for (int i = 0; i < 20; ++i) w.AS_Sel[std::size_t(i)] = f[std::size_t(16 + i)];
    w.WGR = float(f[39]);
    w.NUnit = f[42];
    w.DBG = f[43];
    w.RchGriMin = f[44];
    w.DispReach = f[45];
    w.RchGriMax = f[46];
    w.ArrHei = f[47];
    w.N_ArrHei = f[48];
    w.max_pass = f[49];
    w.WindSpeed = float(f[51]) * 0.01f;
    w.WindDir = float(f[52]) * 0.01f;
    w.NavAid = f[53];
    w.RcDim1 = f[54];
    w.RcDim2 = f[55];
    w.ColRng = split_colour(f[56]);
    w.AutoCalc = f[57];
    w.KeyPresetView = f[61];
    w.KeyZoomIn = f[62];
    w.KeyZoomOut = f[63];
    w.KeyMap = f[64];
    w.KeyNextTP = f[80];
    if (f[80] == 0) w.UseCndrNxPrTP = 1;
    w.VFmax = float(f[90]) * 0.001f;
    w.TxtFontSize = f[94];
    w.StopWait = f[95];
    w.AutoThermMode = f[96];
    w.ColRngInv = split_colour(f[97]);
    w.KeyGoToNxTP = f[98];
    w.KeyShoRch = f[99];
    w.KeyFPLView = f[100];
    w.KeyShoGGR = f[101];
    w.KeyHelp = f[102];
    w.KeyShoPrf = f[103];
    w.WaitForFPL = f[104];
    w.IsUDP = f[108];
    w.IsFwdPort = f[105] == 1 ? w.IsUDP : 0;
    w.UseMenu = f[106];
    w.ToolBar = f[107];
    w.ToolBarFloat = flag(f[107] == 2);
    w.ToolBarAct = flag(f[107] != 2);
    w.DrawGrid = f[109];
    w.KeyRstTsk = f[110];
    w.ArmStart = f[111];
    w.StartArmed = flag(f[111] == 0);
    w.Cunimb = f[112];
    w.KeyCunimb = f[113];
    w.CunimbFav = f[114];
    w.PlaneScale = std::max(float(f[115]) * 0.01f, 0.5f);
    w.WindScale = std::max(float(f[116]) * 0.01f, 0.5f);
    w.PrfPos = f[117];
    w.ColTsk = split_colour(f[118]);
    w.WidTsk = float(f[119]) * 0.01f;
    w.ShoPRF = f[120];
    w.PresetView = f[121];
    w.PresetViewRadius = float(f[122]);
    w.CenterTherm = f[123];
    w.KeyThrCnt = f[125];
    w.ShoRch_0 = f[126];
    w.CondorV3 = f[130];
    w.ColWnd1 = split_colour(f[131]);
    w.ColWnd2 = split_colour(f[132]);
    w.DelDup = f[134];
    w.start_max_speed = f[135];
    w.KeyPrevTP = f[146];
    w.KeyTogTE = f[147];
    w.KeyFCoeff_P = f[148];
    w.KeyFCoeff_M = f[149];
    w.Show_WX = f[151];
    w.ColWXZ = split_colour(f[153]);
    const int32_t keys[18] = {w.KeyPresetView, w.KeyZoomIn, w.KeyZoomOut, w.KeyMap,     w.KeyNextTP, w.KeyGoToNxTP,
                              w.KeyShoRch,     w.KeyFPLView, w.KeyShoGGR, w.KeyHelp,    w.KeyShoPrf, w.KeyRstTsk,
                              w.KeyCunimb,     w.KeyThrCnt, w.KeyPrevTP,  w.KeyTogTE,   w.KeyFCoeff_P, w.KeyFCoeff_M};
    w.MaxNameWid = 0;
    for (int i = 0; i < 18; ++i) {
        std::string name;
        get_key_name(keys[i], name);
        w.KeyNames[std::size_t(i)] = trimmed(name);
        w.MaxNameWid = std::max<int32_t>(w.MaxNameWid, int32_t(w.KeyNames[std::size_t(i)].size()));
    }
}

void upd_prm_2(const OptionVector& f) {
    // The flight's own values reach the map window's switches too.
    mw::AS_Chk = f[13];
    mw::ShoAS = f[14];
    mw::AS_ShoAct = f[15];
    mw::WindSpeed = float(f[51]) * 0.01f;
    mw::WindDir = float(f[52]) * 0.01f;
    mw::take_profile_options(f);
    WindowOptions& w = window_options();
    w.AS_Chk = f[13];
    w.ShoAS = f[14];
    w.AS_ShoAct = f[15];
    w.WindSpeed = float(f[51]) * 0.01f;
    w.WindDir = float(f[52]) * 0.01f;
    console_free("upd_prm_2 " + std::to_string(f[51]) + " " + std::to_string(f[52]) + " " + std::to_string(f[66]) +
                 " " + std::to_string(f[79]));
    w.KeyNextTP = f[80];
    w.DegOpa = float(f[81]) * 0.01f;
    w.PDA = f[127];
    w.CondorV3 = f[130];
    w.start_max_speed = f[135];
    w.EPrf_Max = f[139];
    w.EPrf_Height = f[140];
    w.EPrf_Z0 = f[141];
    w.KeyPrevTP = f[146];
    w.Show_WX = f[151];
    w.ColWXZ = split_colour(f[153]);
    w.AirspaceMenuChecked = w.ShoAS;
    ++w.RedrawRequests;
}
