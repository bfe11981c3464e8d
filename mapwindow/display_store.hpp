// The map window's own copy of everything it draws, filled by the computing side through the map
// hooks and through the check's row arrays. Positions are in the map frame (metres from the
// terrain's west and south edges). Every store has a fixed room; nothing is written past it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "airspace/airspace_store.hpp"

namespace mw {

inline constexpr int kTrjRows = 20000;     // track rows
inline constexpr int kDegRows = 10000;     // escape rows
inline constexpr int kMaxApt = 2000;       // landing fields and markers
inline constexpr int kMaxMkr = 50;
inline constexpr int kMaxWp = 30;          // task points
inline constexpr int kWpSecPts = 75;       // outline points of a task point's sector
inline constexpr int kMaxZon = kAsMaxZon;  // airspace zones
inline constexpr int kMaxAsPts = kAsMaxPts;
inline constexpr int kMaxCz = 10;          // zones under the cursor
inline constexpr int kSilPts = 10;         // points of each silhouette part

using TrjRow = std::array<float, 7>;
using DegRow = std::array<float, 6>;

// Track rows: time, x, y, altitude, ground elevation, reach margin or status, airspace state.
inline std::vector<TrjRow> pptrj(kTrjRows);
inline int32_t ntrj = 0;
// Escape rows: route headers and route points.
inline std::vector<DegRow> ppdeg(kDegRows);
inline int32_t ndeg = 0;

// Landing fields, then markers.
inline int32_t nb_apt = 0;
inline std::vector<std::string> apt_nam(kMaxApt);
inline std::vector<std::array<float, 3>> apt_pp(kMaxApt);
inline std::vector<int32_t> apt_di(kMaxApt);
inline std::vector<int32_t> apt_sel(kMaxApt);
inline std::vector<float> apt_rch(kMaxApt);
inline std::array<int32_t, kMaxMkr> mkr_num{};
inline int32_t nb_mkr = 0;

// Task.
inline int32_t nb_wp = 0;
inline std::array<std::array<float, 3>, kMaxWp> wp_pp{};
inline std::array<float, kMaxWp> wp_min_alt{};
inline std::array<float, kMaxWp> wp_max_alt{};
inline std::array<int32_t, kMaxWp> AltLim{};
inline std::array<std::string, kMaxWp> WP_nam{};
inline std::array<int32_t, kMaxWp> wp_sec_num{};
inline std::array<std::array<std::array<float, 2>, kWpSecPts>, kMaxWp> wp_sec{};

// Airspace: pens, brushes, zone table, outline points and zone count live in the display arrays
// handed to the reader (AS_SP, AS_SB, AS_Zon, AS_Pt, AS_Nbzon).
AsDisplayArrays& as_arrays();
inline std::vector<std::string> AS_Nam(kMaxZon);
inline std::vector<std::string> AS_ShortNam(kMaxZon);
inline std::array<std::array<float, 3>, mxtyp> AS_Col{};
inline std::array<int32_t, mxtyp> AS_Sel = [] {
    std::array<int32_t, mxtyp> a{};
    a.fill(1);
    return a;
}();
inline std::vector<int32_t> AS_Act(kMaxZon);
inline std::vector<int32_t> AS_Trig(kMaxZon);
inline std::array<int32_t, kMaxCz> CZ{};
inline int32_t cur_zon = 0;
inline int32_t AS_IN = 0;
inline bool AS_Loaded = false;
inline bool ASColInit = false;
inline const std::array<const char*, mxtyp> AS_Typ{"A", "B", "C", "D", "E", "F", "G", "P", "Q", "R",
                                                  "GSEC", "GP", "CTR", "Cnd", " ", " ", " ", " ", " ", " "};

// Texts and values.
inline std::string summary;
inline std::string TrnPath;
inline std::string WindowName = "Rangeguard";
inline std::string MapFile, TrnFile, CurMapFile;
inline int32_t scn_wid = 0, scn_hei = 0;
inline float mapx = 0.0f, mapy = 0.0f;
inline float WindSpeed = 0.0f, WindDir = 0.0f;
inline std::string WX_nam;
inline std::string TmpMsg, TmpMsg_1, TmpMsg_2;
inline int32_t MsgLines = 0;

// Glider silhouette (one half of the glider, x >= 0).
inline std::array<float, kSilPts> xfu{}, yfu{}, xwi{}, ywi{}, xta{}, yta{};
inline int32_t nfu = 0, nwi = 0, nta = 0;
inline std::array<int32_t, 4> njo{};

// Grows whenever the store's drawn geometry changes; the drawing rebuilds its cached geometry only then.
inline int32_t store_version = 0;
inline void touch_store() { ++store_version; }

// Back to the empty store of the start (no rows, fields, task or zones; every class shown).
void reset_display_store();

// Display colour of every class from its pen: component / 255, except that a pen without blue of
// whose red and green exactly one is above 0 has its zero components raised to 127 / 255.
void set_airspace_col();
// Default pens and brushes, colours, empty zone table and names; sets ASColInit.
void init_airspace();
// Zone states (see WindowMapHooks::trig_as).
void set_zone_state(int32_t nz, int32_t value);

// Bounded copy of a text into a slot of n characters.
std::string cut(std::string_view s, std::size_t n);

}  // namespace mw
