#include "support/loopback_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>

namespace {

int bind_loopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

void send_all(int fd, const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
        ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<std::size_t>(n);
    }
}

// An HTTP date ("Tue, 04 Jun 2024 16:05:09 GMT") in seconds since 1970; -1 when it is none.
long long http_date(const std::string& text) {
    std::tm tm{};
    const char* end = ::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S", &tm);
    return end ? static_cast<long long>(::timegm(&tm)) : -1;
}

// The value of a header line of a request head, its name matched without regard to case; "" when absent.
std::string header_value(const std::string& head, const std::string& name) {
    std::size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        start += 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.size() > name.size() && line[name.size()] == ':') {
            bool same = true;
            for (std::size_t i = 0; i < name.size(); ++i)
                same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                                   std::tolower(static_cast<unsigned char>(name[i]));
            const std::size_t v = line.find_first_not_of(' ', name.size() + 1);
            if (same) return v == std::string::npos ? std::string() : line.substr(v);
        }
        start = end;
    }
    return {};
}

}  // namespace

LoopbackHttp::LoopbackHttp() {
    listen_fd_ = bind_loopback(port_);
    if (listen_fd_ >= 0 && ::listen(listen_fd_, 8) == 0) thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::string LoopbackHttp::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttp::set(const std::string& path, const Reply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = reply;
}

std::vector<std::string> LoopbackHttp::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> LoopbackHttp::heads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

void LoopbackHttp::serve() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        answer(fd);
        ::close(fd);
    }
}

void LoopbackHttp::on_request(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_request_ = std::move(hook);
}

void LoopbackHttp::answer(int fd) {
    std::string req;
    char buf[2048];
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        req.append(buf, static_cast<std::size_t>(n));
    }
    const std::string line = req.substr(0, req.find("\r\n"));
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    const std::string method = line.substr(0, sp1);
    const std::string path = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = on_request_;
    }
    if (hook) hook(method + " " + path);
    Reply r;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(method + " " + path);
        heads_.push_back(req.substr(0, req.find("\r\n\r\n")));
        auto it = replies_.find(path);
        if (it == replies_.end()) it = replies_.find(path.substr(0, path.find('?')));  // query ignored
        if (it != replies_.end()) {
            r = it->second;
            found = true;
        }
    }
    if (!found) {
        r.status = 404;
        r.body = "<html><body>Not found</body></html>";
    } else if ((r.head_ok_get_fails || r.get_status != 0) && method == "GET") {
        r.status = r.get_status != 0 ? r.get_status : 500;
        r.body = "<html><body>Error " + std::to_string(r.status) + "</body></html>";
    }
    if (found && !r.location.empty()) {
        r.status = 302;
        r.body = "<html><body>Moved</body></html>";
    }
    if (method == "HEAD" && !r.head_last_modified.empty()) r.last_modified = r.head_last_modified;
    const std::string since = header_value(req, "If-Modified-Since");
    if (method == "GET" && r.status == 200 && !since.empty() && http_date(r.last_modified) >= 0 &&
        http_date(r.last_modified) <= http_date(since)) {
        r.status = 304;
        r.body.clear();
    }
    const char* reason = r.status == 200   ? " OK"
                         : r.status == 302 ? " Found"
                         : r.status == 304 ? " Not Modified"
                                           : " Error";
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + reason + "\r\n";
    if (r.status == 302) head += "Location: " + r.location + "\r\n";
    if (!r.last_modified.empty()) head += r.header_name + ": " + r.last_modified + "\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    send_all(fd, method == "HEAD" ? head : head + r.body);
}

int closed_port() {
    int port = 0;
    int fd = bind_loopback(port);
    if (fd >= 0) ::close(fd);  // bound, never listened, closed: nothing answers there
    return port;
}
