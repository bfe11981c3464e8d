#include "app/as_display.hpp"

#include <string>

#include "airspace/airspace.hpp"
#include "check/airspace_read.hpp"
#include "foundation/text.hpp"
#include "shared/airspace_records.hpp"

namespace {
AsDisplayArrays g_display;
bool g_loaded = false;
}  // namespace

AsDisplayArrays& as_display() { return g_display; }
bool as_display_loaded() { return g_loaded; }
void as_display_unload() { g_loaded = false; }

void load_airspace_display() {
    if (g_loaded) {
        console_free("load_airspace T");
        return;
    }
    AsDisplayArrays& d = g_display;
    init_airspace_col(d.sp, d.sb);
    if (!d.zon.allocated() || !d.pp.allocated()) d.allocate(kAsMaxZon, kAsMaxPts);
    d.zon.fill(0);
    d.nbzon = 0;
    if (read_airspace_noted(d.sp, d.sb, d.nbzon, d.zon, d.pp, kAsMaxZon, kAsMaxPts) == 1) {
        g_loaded = true;
        console_free("NB Zones " + std::to_string(d.nbzon));
    }
}
