// open_flight of flight_support.hpp: the application's open_file, kept apart so that the rest of the
// flight support links without the application.
#include "support/flight_support.hpp"

#include "app/open_file.hpp"
#include "foundation/utm.hpp"

namespace rg_test {

LoadResult open_flight(const std::string& file, FlightDisplay& out, LoadMemory& kept, const SettingsWind& wind) {
    LoadResult r = open_file(file, out, kept, wind);
    if (r.frame) utm_set(*r.frame);  // the frame records take the load's frame, as the map window's do
    if (r.window_records) window_records_take(*r.window_records);  // and its working window, grid and ratio
    flight() = r.flight;
    return r;
}

}  // namespace rg_test
