// Values of other window units that the layers read, until those units provide them.
#pragma once

#include <array>

namespace mw {
inline int N_ArrHei = 0;
inline int DispReach = 1;
inline std::array<float, 3> ColRng{1, 0.2f, 1};
}  // namespace mw
