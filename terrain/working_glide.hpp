// The working glide ratio of a terrain load (working_glide.cpp), and the number format of the terrain
// loader's console lines; the terrain loader's own.
#pragma once

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/read_local.hpp"
#include "shared/check_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/shortfall.hpp"

// Working glide ratio: the one given with -f:GR; else from the glider's polar when the settings ask
// for it and the flight comes from the simulator (or its own IGC); else the configured ratio. Chosen
// once per load: the ratio goes, with the margins and the flight's wind (none given: the wind in force), into
// the glide parameters of the load (written in no record: the map window puts it in loca00.fcalc). What of the polar
// table it could not take comes back with them: the table's refresh that failed, and a table found that gives no polar
// for the glider (Working_L/D is then used).
struct WorkingGlide {
    GlideParams glide;
    std::vector<Shortfall> shortfalls;
    // The glider's polar the ratio was made from (none: the table was not read for it or gave none).
    std::optional<ReferencePolar> polar;
};
// The polar table is refreshed and read by what `with` hands in (neither: Working_L/D serves every
// glider), for the flight's glider `glider` (the name its plan or track gives). A missing table is told
// when `missing_told`, the run's, is not yet set, which sets it.
struct TerrainNeighbours;
WorkingGlide set_working_glide_ratio(std::string_view glider, const std::optional<SettingsWind>& wind,
                                     const TerrainNeighbours& with, std::atomic<bool>& missing_told);
// The glide parameters of the working glide ratio fcalc with the margins in force and the wind
// (none: the wind in force).
GlideParams glide_params_with(float fcalc, const std::optional<SettingsWind>& wind);
