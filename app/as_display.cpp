/*
 * Fills the display arrays and the shared airspace records from a single read.
 */
#include "app/as_display.hpp"

#include <string>

#include "foundation/text.hpp"
#include "shared/airspace_records.hpp"

const AsReadInfo& AirspaceDisplay::load() {
    if (loaded_) {
        console_free("load_airspace T");
        return info_;
    }
    init_airspace_col(d_.sp, d_.sb);
    if (d_.zon.allocated()) d_.zon.fill(0);
    d_.nbzon = 0;
    const AsRoom room = airspace_room();
    info_ = read_airspace(0, d_.sp, d_.sb, d_.nbzon, d_.zon, d_.pp, room.zones, room.points);
    fill_airspace_records(*info_.airspace);
    // Any other result leaves loaded_ false, so the next call reads the file again.
    if (info_.result == 1) {
        loaded_ = true;
        console_free("NB Zones " + std::to_string(d_.nbzon));
    }
    return info_;
}
