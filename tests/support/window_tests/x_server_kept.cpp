// Linked into each test program whose tests show windows or drive the X server: the program keeps one
// connection to the server from its first test to its last, so that a server that resets when its
// last client leaves (support/x_server.hpp) never resets under a test. Without a server (DISPLAY not
// set, or nothing listening) nothing is kept, and the tests that need one say why they skip.
#include <gtest/gtest.h>

#include "support/x_server.hpp"

namespace {

// Google Test owns the environment, sets it up before the first test and tears it down after the last.
[[maybe_unused]] ::testing::Environment* const kept = ::testing::AddGlobalTestEnvironment(new rg_test::XServerKept);

}  // namespace
