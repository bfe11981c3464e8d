// The working window of the flight loaded last, as the records hold it (the flight box, the window in
// metres and cells, the rectangles of interest and the airspace window): a value two loads can be
// compared by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/shared_state.hpp"

namespace rg_test {

struct WorkingWindow {
    std::vector<float> f;
    std::vector<int32_t> i;
    std::string rects;  // 'T' or 'F' for each of the 50 x 50 rectangles, row by row
    bool operator==(const WorkingWindow&) const = default;
};

inline WorkingWindow working_window_in_force() {
    const trn001_t& t = trn001;
    WorkingWindow w;
    w.f = {t.xmin, t.xmax, t.ymin, t.ymax, t.zmin, t.zmax, t.zmoy, t.xmin_r, t.xmax_r, t.ymin_r, t.ymax_r,
           trn002.dx_rect, trn002.dy_rect, as0002.as_xmin, as0002.as_xmax, as0002.as_ymin, as0002.as_ymax};
    w.i = {t.i_00, t.j_00, t.ni_00, t.nj_00, trn002.nx_rect, trn002.ny_rect};
    for (int32_t j = 1; j <= 50; ++j)
        for (int32_t i = 1; i <= 50; ++i) w.rects += trn002.qrect(i, j) ? 'T' : 'F';
    return w;
}

}  // namespace rg_test
