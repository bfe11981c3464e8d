// TCP sockets on the loopback interface (127.0.0.1), for a small server inside the program's own
// process: the tests' web server, which the program's downloads reach. Sockets are numbers of their
// own (kNoSocket: none); a call that fails says so by its result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using LoopbackSocket = std::intptr_t;
inline constexpr LoopbackSocket kNoSocket = -1;

// A socket bound to a free port of 127.0.0.1, written to *port; kNoSocket when none could be made.
LoopbackSocket bind_loopback(int* port);
// Starts listening on a bound socket, at most `backlog` connections waiting; whether it does.
bool listen_loopback(LoopbackSocket s, int backlog);
// Whether the socket has something to read (a connection to accept, bytes, or its end) within
// `timeout_ms` milliseconds.
bool loopback_readable(LoopbackSocket s, int timeout_ms);
// The next connection waiting on a listening socket; kNoSocket when none.
LoopbackSocket accept_loopback(LoopbackSocket listening);
// Reads at most n bytes: how many (0 at the connection's end, < 0 on an error).
long receive_loopback(LoopbackSocket s, char* buf, std::size_t n);
// Sends all of `bytes`; false when the connection failed before (a closed peer ends nothing but the
// sending).
bool send_loopback(LoopbackSocket s, const std::string& bytes);
void close_loopback(LoopbackSocket s);
