// Every shared-state record, and the reset that puts them all back to their zero state.
#pragma once

#include "shared/airspace_records.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"
#include "shared/constants.hpp"
#include "shared/flight_records.hpp"
#include "shared/glider_records.hpp"
#include "shared/install_records.hpp"
#include "shared/landing_records.hpp"
#include "shared/map_records.hpp"
#include "shared/plan_records.hpp"
#include "shared/projection_records.hpp"
#include "shared/reach_records.hpp"
#include "shared/settings_records.hpp"
#include "shared/terrain_records.hpp"
#include "shared/units_records.hpp"

// Every record back to zero, false and empty text, every allocatable array deallocated. The
// airspace class names, which are part of the program, stay. Start-up values are not given here.
void reset_shared_state();
