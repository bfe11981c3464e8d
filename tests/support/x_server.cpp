#include "support/x_server.hpp"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/test_support.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define RG_LEAK_CHECKED 1
#endif

// Last: its macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>

namespace rg_test {

void CloseXConnection::operator()(_XDisplay* display) const {
    if (!display) return;
    if (::getpid() == opener) {
        XCloseDisplay(display);
        return;
    }
    // A child forked from a test (a death test) that ends with exit() lets go of the connection it
    // shares: its memory goes with the child, which is no leak of the child's own.
#ifdef RG_LEAK_CHECKED
    __lsan_ignore_object(display);
#endif
}

namespace {

enum class Listener { found, absent, elsewhere };

// Whether a connection to `address` (a Unix socket; a leading '\0' names an abstract one) is accepted.
bool accepts(const std::string& address) {
    sockaddr_un a{};
    if (address.size() >= sizeof a.sun_path) return false;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, address.data(), address.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0;
    ::close(fd);
    return ok;
}

// Whether an X server listens for the display `name` (":N", ":N.S", "unix:N") on this machine, on
// its abstract socket or its socket file; `elsewhere` for a display of another host.
Listener listener_of(const std::string& name) {
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) return Listener::elsewhere;
    const std::string host = name.substr(0, colon);
    if (!host.empty() && host != "unix") return Listener::elsewhere;
    const std::string number = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return Listener::elsewhere;
    const std::string path = "/tmp/.X11-unix/X" + number;
    return accepts(std::string(1, '\0') + path) || accepts(path) ? Listener::found : Listener::absent;
}

}  // namespace

XServerConnection connect_x_server(double timeout_s) {
    XServerConnection c;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        c.why_not = "DISPLAY is not set (the test run starts Xvfb)";
        return c;
    }
    const bool settled = wait_until(
        [&] {
            c.display = {XOpenDisplay(nullptr), CloseXConnection{::getpid()}};
            return c.display != nullptr || listener_of(name) == Listener::absent;
        },
        timeout_s);
    if (!c.display) {
        c.why_not = std::string("the X server on DISPLAY=") + name +
                    (settled ? " does not answer" : " took no connection in " + std::to_string(int(timeout_s)) + " s");
        return c;
    }
    const int fd = ConnectionNumber(c.display.get());
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    return c;
}

}  // namespace rg_test
