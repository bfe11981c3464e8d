#include "app/load_services.hpp"

#include <string>

#include "foundation/logfile.hpp"
#include "foundation/messages.hpp"
#include "foundation/text.hpp"
#include "shared/shared_state.hpp"

int32_t run_flight_check(int32_t, int32_t& ntrj, FArray<float, 2>&, int32_t& ndeg, FArray<float, 2>&, float&, float&,
                         float&, float&) {
    ntrj = 0;
    ndeg = 0;
    error_message_rgd(s_warning, cmndta001.qfr
                                     ? "Le contrôle du vol local n'est pas encore disponible :/le vol est chargé mais pas contrôlé"
                                     : "The local-flight check is not available yet:/the flight was loaded but not checked");
    return 0;
}

bool flight_check_available() { return false; }

void flight_baselines() {}

void wire_load_neighbours() {}

bool read_flight_airspace() {
    log_message_f("\"Airspace for this flight: " + trimmed(as000c.aspfile) + "\"");
    log_message_f("The airspace reader is not available yet: no airspace read");
    return false;
}

int32_t map_area_editor() {
    log_message_f("The map-area editor is not available yet: no download area chosen");
    return -1;
}

void add_cup_file() { log_message_f("The add-CUP dialog is not available yet: no outlanding-field file added"); }
