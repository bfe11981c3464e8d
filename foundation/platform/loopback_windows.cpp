// Winsock: started once for the process (WSAStartup counts its callers; it is never ended, as the
// process ends with it). Programs that use these calls link ws2_32.
#include "foundation/platform/loopback.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET sock(LoopbackSocket s) { return static_cast<SOCKET>(s); }

}  // namespace

LoopbackSocket bind_loopback(int* port) {
    if (!winsock_started()) return kNoSocket;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return kNoSocket;
    // No port of another socket may be taken over (Windows' SO_REUSEADDR would allow it).
    BOOL one = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::closesocket(s);
        return kNoSocket;
    }
    *port = ntohs(a.sin_port);
    return static_cast<LoopbackSocket>(s);
}

bool listen_loopback(LoopbackSocket s, int backlog) { return ::listen(sock(s), backlog) == 0; }

bool loopback_readable(LoopbackSocket s, int timeout_ms) {
    WSAPOLLFD p{sock(s), POLLRDNORM, 0};
    return WSAPoll(&p, 1, timeout_ms) > 0;
}

LoopbackSocket accept_loopback(LoopbackSocket listening) {
    const SOCKET s = ::accept(sock(listening), nullptr, nullptr);
    return s == INVALID_SOCKET ? kNoSocket : static_cast<LoopbackSocket>(s);
}

long receive_loopback(LoopbackSocket s, char* buf, std::size_t n) {
    return long(::recv(sock(s), buf, int(n > 65536 ? 65536 : n), 0));
}

bool send_loopback(LoopbackSocket s, const std::string& bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        const std::size_t chunk = bytes.size() - off > 65536 ? 65536 : bytes.size() - off;
        const int n = ::send(sock(s), bytes.data() + off, int(chunk), 0);
        if (n <= 0) return false;
        off += std::size_t(n);
    }
    return true;
}

void close_loopback(LoopbackSocket s) {
    if (s == kNoSocket) return;
    // The answer is sent whole before the socket goes (closesocket alone may drop what is unsent when
    // the peer has sent more than was read).
    ::shutdown(sock(s), SD_SEND);
    ::closesocket(sock(s));
}
