/*
 * Turns pens into the display colours of the airspace classes and keeps the zone states the
 * display reads. A state in AS_Trig packs two things: its value in the remainder by 100, and the
 * cursor mark as an added 100. AS_IN sums the states up, and CZ with its count cur_zon lists the
 * marked zones.
 */
#include "mapwindow/display_store.hpp"

#include <algorithm>

#include "foundation/text.hpp"
#include "shared/app_records.hpp"
#include "shared/check_records.hpp"

namespace mw {

std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

void set_airspace_col(DisplayStore& s) {
    const AsPens& sp = s.as.sp;
    for (int i = 0; i < mxtyp; ++i) {
        int r = sp(2, i), g = sp(3, i), b = sp(4, i);
        float fr = float(r) / 255.0f, fg = float(g) / 255.0f, fb = float(b) / 255.0f;
        // A pen of 255, 0, 0 becomes 1, 127/255, 127/255, a lighter red, while 255, 255, 0 keeps
        // its colour because both components are above 0.
        if (b <= 0 && ((r > 0) != (g > 0))) {
            if (r <= 0) fr = 127.0f / 255.0f;
            if (g <= 0) fg = 127.0f / 255.0f;
            fb = 127.0f / 255.0f;
        }
        s.AS_Col[std::size_t(i)] = {fr, fg, fb};
    }
}

void init_airspace(DisplayStore& s) {
    init_airspace_col(s.as.sp, s.as.sb);
    set_airspace_col(s);
    if (s.as.zon.allocated()) s.as.zon.fill(0);
    s.AS_Nam.clear();
    s.AS_ShortNam.clear();
    s.ASColInit = true;
}

void set_zone_state(DisplayStore& s, int32_t nz, int32_t v) {
    if (nz == -1) {
        if (v >= -99) {
            std::fill(s.AS_Trig.begin(), s.AS_Trig.end(), v);
            s.AS_IN = v;
        } else {
            for (auto& t : s.AS_Trig) t %= 100;
        }
        return;
    }
    if (nz < 0 || std::size_t(nz) >= s.AS_Trig.size()) return;
    if (verdbg00.qdbg_l_0 && s.AS_Trig[std::size_t(nz)] == 0)
        console_free("trig_as " + std::to_string(nz) + " -> " + std::to_string(v) + " " + s.AS_Nam[std::size_t(nz)]);
    if (v == 100) {
        // The remainder drops an earlier mark before a new one is added: 1 becomes 101, and 101
        // stays 101 instead of growing.
        s.AS_Trig[std::size_t(nz)] = s.AS_Trig[std::size_t(nz)] % 100 + 100;
        // At most kMaxCz zones are listed; a later zone takes the last place.
        s.CZ[std::size_t(std::min(s.cur_zon, kMaxCz - 1))] = nz;
        s.cur_zon = std::min(s.cur_zon + 1, kMaxCz);
    } else {
        s.AS_Trig[std::size_t(nz)] = v;
    }
    for (int32_t t : s.AS_Trig)
        if (t % 100 == 1) {
            s.AS_IN = 1;
            break;
        }
}

}  // namespace mw
