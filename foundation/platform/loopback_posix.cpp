/*
 * Loopback sockets over the POSIX calls, the file descriptor itself serving as the LoopbackSocket.
 * A server binds, listens, waits with loopback_readable, accepts, and then receives and sends on
 * the accepted socket.
 */
#include "foundation/platform/loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackSocket bind_loopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return kNoSocket;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads the choice back into a. On
    // failure *port is left unwritten.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return kNoSocket;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

bool listen_loopback(LoopbackSocket s, int backlog) { return ::listen(int(s), backlog) == 0; }

bool loopback_readable(LoopbackSocket s, int timeout_ms) {
    pollfd p{int(s), POLLIN, 0};
    // A timeout (0) and an error (-1) both come out as false.
    return ::poll(&p, 1, timeout_ms) > 0;
}

LoopbackSocket accept_loopback(LoopbackSocket listening) {
    const int fd = ::accept(int(listening), nullptr, nullptr);
    return fd < 0 ? kNoSocket : fd;
}

long receive_loopback(LoopbackSocket s, char* buf, std::size_t n) { return long(::recv(int(s), buf, n, 0)); }

bool send_loopback(LoopbackSocket s, const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        // send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL a closed peer
        // would raise SIGPIPE, which ends the process by default.
        const ssize_t n = ::send(int(s), bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += std::size_t(n);
    }
    return true;
}

void close_loopback(LoopbackSocket s) {
    if (s != kNoSocket) ::close(int(s));
}
