// One call of the reach engine in a test, as the map window makes it, on a grid the test allocated.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "reach/reach_driver.hpp"
#include "reach/reachable.hpp"
#include "support/flight_support.hpp"

namespace rg_test {

struct ReachCallSeen {
    ReachCall call;
    int32_t nex = 0;  // cells the call reached
    float xd = 0.0f, yd = 0.0f;  // the window's decentring (a starting call's)
};

// `mode`: -100 the starting call, below 0 a direct-glide pass, else a neighbour pass; at lattice step
// ngri from the origin (x0 map frame, y0, z0) at time t0 of the test's flight. The engine's console
// lines are kept out of the test's output.
inline ReachCallSeen reach_call(ReachGrid& g, const GlideParams& glide, int32_t mode, int32_t ngri, float x0, float y0,
                                float z0, float t0 = 10.0f) {
    ReachCallSeen s;
    s.nex = mode;
    testing::internal::CaptureStdout();
    s.call = get_reach_p(g.engine, glide, flight(), g.n1, g.n2, g.ppp_rch, g.n_rch, s.nex, ngri, x0, y0, z0, t0, 2, s.xd,
                         s.yd);
    testing::internal::GetCapturedStdout();
    return s;
}

}  // namespace rg_test
