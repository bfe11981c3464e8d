// The demo of tools/rgdemo for a test's set-up, written once per test program and copied from there:
// writing it (its terrain of 1536 x 1536 cells most) costs a test more than the rest of its set-up,
// four times more under the sanitizers, and CTest runs each test in a process of its own.
#pragma once

#include <filesystem>

#include "tools/rgdemo/demo_landscape.hpp"

namespace rg_test {

// The demo below `out`, byte for byte what rg_demo::write_demo(out) writes there, with the same paths
// returned: a copy of the demo this test program keeps in the build tree (tests/demo_kept/, one per
// build of the program, made by the first test that asks), its settings file naming the files under
// `out`. Throws std::runtime_error or std::filesystem::filesystem_error when a file cannot be written.
rg_demo::DemoFiles demo_copy(const std::filesystem::path& out);

}  // namespace rg_test
