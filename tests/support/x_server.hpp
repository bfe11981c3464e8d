// The X server of the window tests (DISPLAY), reached so that it neither goes away under a test nor
// turns a test away.
//
// A server started without -noreset (xvfb-run starts it so) resets when its last client leaves: every
// key and button held is let go, every window goes, and a connection that arrives meanwhile is
// closed unanswered. A test drives the server through many short connections one after the other
// (its own checks, xdotool, the window programs it starts): with nobody else connected, each one
// ending resets the server, and the next one is refused or finds the keys it held let go, the
// more often the busier the machine. So each window test program keeps one connection open from its
// first test to its last (window_tests/x_server_kept.cpp), and its first connection waits while the
// server resets.
#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

#include <gtest/gtest.h>

struct _XDisplay;  // Xlib's Display

namespace rg_test {

// Closes a connection, in the process that opened it only: a child forked from a test shares the
// connection's socket, and a close there would talk to the server over the parent's connection.
struct CloseXConnection {
    pid_t opener = 0;
    void operator()(_XDisplay* display) const;
};

// A connection to the X server DISPLAY names, or why there is none.
struct XServerConnection {
    std::unique_ptr<_XDisplay, CloseXConnection> display;
    std::string why_not;  // empty when connected
};

// Connects to the X server DISPLAY names. While a server listens there but closes the connection
// unanswered (it is resetting), asks again, for at most timeout_s; when nothing listens on the
// display's local socket, or DISPLAY is not set, says so at once. The socket of the connection is
// not handed to the programs the test starts.
XServerConnection connect_x_server(double timeout_s = 60);

// Keeps a connection to the X server DISPLAY names from its set-up to its tear-down (Google Test
// sets up an environment before the first test and tears it down after the last). Without a server
// it keeps nothing.
class XServerKept : public ::testing::Environment {
public:
    void SetUp() override { kept_ = connect_x_server(); }
    void TearDown() override { kept_ = {}; }

private:
    XServerConnection kept_;
};

}  // namespace rg_test
