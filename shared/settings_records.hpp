// Program settings, run switches, file names and window geometry, and the few settings of the
// moving-map mode that the settings file still carries (kept only to be written back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/constants.hpp"
#include "shared/farray.hpp"

// Program settings and run switches. The settings key that fills a member is given in quotes.
struct rguard00_t {
    bool qlocal = false;          // local-flight check asked for (always true once started)
    bool qshodeg = false;         // escape paths shown and written to IGC ("Show_paths")
    bool qcalcdeg = false;        // the check computes escape paths
    bool qigc = false;            // the loaded flight is an IGC file
    bool qgeojson = false;        // -geojson
    bool qtez = false;            // total-energy mode ("Total_Energy")
    float gotfile = 0.0f;         // 1.0 while a flight file waits to be loaded
    bool qign_cndr = false;       // -IC: a simulator IGC is handled like any IGC
    int32_t displaymap = 0;       // 1 barogram, 2 map, 3 both ("Display_map")
    bool qcheck_cup = false;      // -chk run
    bool qautowg = false;         // working glide ratio from the glider's polar ("Auto L/D")
    bool qigc_condor = false;     // the IGC was written by the simulator and uses its landscape
    bool qdem = false;            // terrain in use is a .DEM grid
    bool qasc = false;            // terrain in use is an ESRI ASCII grid
    bool qopt_sort = false;       // re-sorting allowed ("Optimise", -noopt)
    bool qdir_fin = false;        // final glide left out ("Ignore_Final_Glide")
    bool qrecal = false;          // altitude recalibration offered ("Calibrate_Alt")
    int32_t max_gri = 0;          // coarsest reach-grid step, cells ("Max_Grid_size")
    int32_t min_gri = 0;          // finest reach-grid step, cells ("Grid_size")
    int32_t ndisreach = 0;        // reach display mode ("Display_Reachable")
    int32_t k_gri = 0;            // exponent of min_gri, written back
    int32_t k_mxgri = 0;          // exponent of max_gri, written back
    int32_t nrelsha = 0;          // map background: 0 image, 1 relief, 2 wind, 3 sun shading
    int32_t ngri_cur = 0;         // reach-grid step in use, cells
    int32_t max_pass = 0;         // neighbour passes of the reach computation ("Max_passes")
    bool qdecentr = false;        // reach window may be off-centre ("Automatic_Decentering")
    bool qforce_gps_a = false;    // IGC reader takes the GNSS altitude ("Use_GPS_Alt")
    bool qwind = false;           // the wind vector is not calm
    int32_t nrcdim0 = 0;          // cells per side of the reach grid, odd ("Max_Reachable_Area_Size")
    int32_t colrng = 0;           // reach-border colour 0xRRGGBB ("Border_color")
    int32_t colrnginv = 0;        // colour derived from colrng
    bool qautocalc = false;       // re-check after the settings program ("Auto_Recompute")
    bool qfc_chg = false;         // working glide ratio changed since the last check
    int32_t num_threads = 0;      // reach-engine threads, 1..32 ("Number_of_threads")
    // Key bindings: LONG 8, CTRL 1, SHFT 2, ALT 4 times 10000 plus the key (negative: scan code).
    int32_t keyzoompre = 0;       // "Key Zoom Preset"
    int32_t keyzoomin = 0;        // "Key Zoom In"
    int32_t keyzoomout = 0;       // "Key Zoom Out"
    int32_t keymap = 0;           // "Key Map"
    int32_t keynexttp = 0;        // "Key Show Next TP"
    int32_t keyprevtp = 0;        // "Key Show Prev TP"
    int32_t keyvalnexttp = 0;     // "Key GoTo Next TP"
    int32_t keyshorch = 0;        // "Key Show Reach"
    int32_t keyfplview = 0;       // "Key Show FPL"
    int32_t keyshoggr = 0;        // "Key Show GR"
    int32_t keyhelp = 0;          // "Key Help"
    int32_t keyshoprf = 0;        // "Key Show Elev. Profile"
    int32_t keyrsttsk = 0;        // "Key Reset Task"
    int32_t keythrcnt = 0;        // "Key Therm Center"
    int32_t keytogte = 0;         // "Key Togg TE"
    int32_t keyfcoeff_p = 0;      // "Key Perf Degr Coeff Incr"
    int32_t keyfcoeff_m = 0;      // "Key Perf Degr Coeff Decr"
    bool qgot_srtm = false;       // the flight's terrain was just downloaded
    int32_t degopa = 0;           // profile panel opacity, % ("Profile_Opacity")
    int32_t txtfontsize = 0;      // map text size ("Font Size")
    bool qmenu = false;           // window menus ("Use_Menus")
    int32_t nb_trn = 0;           // entries of the terrain catalogue
    bool qdrawgrid = false;       // latitude/longitude grid ("Lat_Lon_Grid")
    bool qwrsum = false;          // summary file written ("Write_Summary")
    float planescale = 0.0f;      // glider symbol scale ("Plane_scale")
    float windscale = 0.0f;       // wind arrow scale ("Wind_arrow_scale")
    int32_t prfpos = 0;           // profile panel position ("Profile_Position")
    bool qprfvis = false;         // profile panel shown ("Show_Profile")
    int32_t coltsk = 0;           // task line colour ("Task_line_color")
    float widtsk = 0.0f;          // task line width ("Task_line_width")
    int32_t presetview = 0;       // view at start ("Preset_View")
    float centered_view_size = 0.0f;  // centred view size, m ("Centered_View_Size")
    bool qdisreach_0 = false;     // reach area shown at load ("Show_Reachable_Init")
    bool qupdconf = false;        // web updates ask first ("Confirm_Update")
    int32_t nvers = 0;            // program version (4120)
    int32_t nvers_f = 0;          // version carried by the settings file ("Version_Number")
    int32_t colwnd1 = 0;          // wind arrow colour ("Wind_arrow_color")
    int32_t colwnd2 = 0;          // colour derived from colwnd1
    bool qshowwallclock = false;  // wall clock shown ("Show_Wall_Clock")
    int32_t eprf_max = 0;         // kind of profile upper limit, eprf_auto..eprf_cur ("Profile_max_alt")
    int32_t eprf_height = 0;      // height that goes with kinds 1 and 2, m ("Profile_max_alt")
    bool qwxz = false;            // weather zones shown ("Show_WX")
    int32_t colwxz = 0;           // weather-zone colour ("Weather_zone_color")
    // Members kept only to be read from and written back to the settings file, or never changed.
    int32_t icnv = 0;             // mode number handed to the IGC writer
    bool qasp = false;
    bool qset_f = false;
    bool q_nolz = false;          // no landing zone in the terrain window
    bool qlow = false;
    float int_thr = 0.0f;         // m ("Interpolation_threshold")
    int32_t mxeng = 0;
    bool qwait = false;           // "Wait"
    int32_t stopwait = 0;         // "StopWait"
    int32_t autotherm = 0;        // "Auto Thermal Mode"
    bool qautoth = false;
    bool qdocreg = false;         // user folder found automatically ("Condor user folder" AUTO)
    int32_t toolbar = 0;          // "Use_Toolbar"
    bool qrefgri = false;         // "Local_Grid_refining"
    bool qrefining = false;       // a reach refinement is running
    bool qarmstart = false;       // "Arm_Start"
    bool start_armed = false;
    bool qcnb = false;            // "Cunimb"
    int32_t keycunimb = 0;        // "Key Cunimb"
    float cvradkm = 0.0f;
    bool qcenterterm = false;     // "Center_Thermal"
    bool qrt_wind = false;        // "Real_Time_Wind"
    bool qcnbhidethrm = false;    // "Hide_Cunimb_in_Thermals"
    int32_t kbdautorst = 0;       // s ("KbdHook_Auto_Restart", written in minutes)
    bool qcnbtranslabel = false;  // "Cunimb_transparent_labels"
    bool qvalwnd = false;
    int32_t defmap = 0;
    int32_t maxtaskmargin = 0;    // km ("Airspace_Margin")
    int32_t cnbmaxpts = 0;        // "Cunimb_Max_Points"
    int32_t dotsduration = 0;     // "Thermal_Dots"
    bool qnav = false;            // moving-map mode (never on)
};
inline rguard00_t rguard00;

// File and folder names (text(256) each).
struct rguard01_t {
    OffsetArray<std::string, 1, maxcup> cupfile;  // "CupFile": local names, the first nbcup in use
    OffsetArray<std::string, 1, maxcup> cupurl;   // web address of each CUP entry given as one
    std::string lnd_path;          // simulator landscapes folder
    std::string trnf_00;           // "TrnFile" as configured
    std::string aptfile;           // the landscape's .apt file
    std::string mapf_00;           // "MapFile" as configured
    std::string mapfile;           // map image in use
    std::string condor_2_path;     // "Condor 2 path"
    std::string cnffile;
    std::string listfile;          // landing-area list file ("LA_select")
    std::string new_trnfile;       // .trn written by a terrain-generation run
    std::string new_mapfile;       // .bmp written by a map-image run
    std::string condor_user_path;  // "Condor user folder"
    std::string toolbar_list;      // "Commands" (written back only)
    std::string lk8000_map_path;   // "LK8000_Map_Path"
    std::string aspurl;            // web address of the airspace file
};
inline rguard01_t rguard01;

// Run modes and window geometry.
struct rguard02_t {
    bool qbatch = false;      // -B
    bool qgenmap = false;     // a map image is to be rendered
    int32_t iw_r = 0;         // water colour of -map:, 0..255 each
    int32_t iw_g = 0;
    int32_t iw_b = 0;
    int32_t wsize_x = 0;      // window size, pixels ("Window Size"; -1 full screen)
    int32_t wsize_y = 0;
    int32_t wpos_x = 0;       // window position, pixels ("Window Position"; -999999 not set)
    int32_t wpos_y = 0;
    bool qgentrn = false;     // terrain-generation run
    bool qdelasc = false;     // delete the downloaded grid once converted
};
inline rguard02_t rguard02;

// Scan codes of the simulator's own key commands, read from its controls file (moving-map mode).
struct keydef_cndr_t {
    int32_t scnchato = 0;
    int32_t scngrst = 0;
    int32_t scnnxtp = 0;
    int32_t scnprtp = 0;
    int32_t scnadvtp = 0;
    int32_t scnbugw = 0;
    int32_t keychato = 0;
};
inline keydef_cndr_t keydef_cndr;
