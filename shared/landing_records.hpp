// The landing-zone table: the landing fields of one flight as a value (Fields), and the map window's
// record of the table in force (lz0000).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    bool operator==(const airport&) const = default;
};

// The landing fields of one flight: what the gathering gives back and what the check and its reports
// read. A value: the gathering makes it, the check is handed it, and the map window's record is
// filled from it by its own caller.
struct Fields {
    std::vector<airport> apts;      // the table, field i (1..nb_lnd()) at apts[i - 1]; at most maxlnd
    OffsetArray<bool, 0, 4> quse{};  // difficulty classes in use ("LA_select")

    int32_t nb_lnd() const { return int32_t(apts.size()); }
    const airport& apt(int32_t i) const {
        RG_CHECK_INDEX(i, 1, nb_lnd());
        return apts[std::size_t(i - 1)];
    }
    airport& apt(int32_t i) {
        RG_CHECK_INDEX(i, 1, nb_lnd());
        return apts[std::size_t(i - 1)];
    }
    // A field of the table has a difficulty class above 0: the class choice means something.
    bool qseldif() const {
        return std::any_of(apts.begin(), apts.end(), [](const airport& a) { return a.dif > 0; });
    }
    bool operator==(const Fields& o) const { return apts == o.apts && quse.v == o.quse.v; }
};

struct lz0000_t {
    OffsetArray<airport, 1, maxlnd> apt;
    int32_t nb_lnd = 0;             // zones in use
    OffsetArray<bool, 0, 4> quse;   // difficulty classes in use ("LA_select")

    // The table in force becomes `f` (its fields 1..nb_lnd and its class flags); the records past it
    // are left as they were.
    lz0000_t& operator=(const Fields& f) {
        nb_lnd = std::min(f.nb_lnd(), maxlnd);
        std::copy(f.apts.begin(), f.apts.begin() + nb_lnd, apt.data());
        quse = f.quse;
        return *this;
    }
};
inline lz0000_t lz0000;

// The table a record holds (its count taken within 0..maxlnd), as a value.
inline Fields fields_of(const lz0000_t& r) {
    Fields f;
    const int32_t n = std::clamp(r.nb_lnd, 0, maxlnd);
    f.apts.assign(r.apt.data(), r.apt.data() + n);
    f.quse = r.quse;
    return f;
}
