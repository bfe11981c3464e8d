// The landing-zone table.
#pragma once

#include <cstdint>
#include <string>

#include "shared/constants.hpp"
#include "shared/farray.hpp"

// One landing zone.
struct airport {
    float x = 0.0f;      // position in the landscape frame, m
    float y = 0.0f;
    float z = 0.0f;      // terrain elevation at the field, m (-999 outside the grid)
    int32_t stl = 0;     // CUP style of the field
    int32_t dif = 0;     // difficulty class 0..4, an index into quse
    bool sel = false;    // the field takes part in the check
    std::string nam;     // text(namlen)
};

struct lz0000_t {
    OffsetArray<airport, 1, maxlnd> apt;
    int32_t nb_lnd = 0;             // zones in use
    OffsetArray<bool, 0, 4> quse;   // difficulty classes in use ("LA_select")
};
inline lz0000_t lz0000;
