#include "support/loopback_http.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/platform/loopback.hpp"

namespace {

// Days from 1970-01-01 to the date y-m-d of the Gregorian calendar.
long long days_from_civil(long long y, int m, int d) {
    // January and February count with the year before, so a leap day falls at the end of its year
    // and needs no special case.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of a year that starts on 1 March: for 4 June, (153 * 3 + 2) / 5 = 92 days of March to
    // May, plus 3, gives 95. For 2024 the function then returns 730485 + 8861 - 719468 = 19878.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// An HTTP date ("Tue, 04 Jun 2024 16:05:09 GMT") in seconds since 1970; -1 when it is none.
long long http_date(const std::string& text) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char weekday[4] = {}, month[4] = {};
    int day = 0, year = 0, h = 0, mi = 0, sec = 0;
    // The widths of 3 leave room for the terminating null in the 4-byte arrays. The weekday is
    // read only to step over it, and the text after the seconds is not looked at.
    if (std::sscanf(text.c_str(), "%3[A-Za-z], %d %3[A-Za-z] %d %d:%d:%d", weekday, &day, month, &year, &h, &mi,
                    &sec) != 7)
        return -1;
    int m = 0;
    while (m < 12 && std::strcmp(kMonths[m], month) != 0) ++m;
    if (m == 12 || day < 1 || day > 31 || h > 23 || mi > 59 || sec > 60 || h < 0 || mi < 0 || sec < 0) return -1;
    return days_from_civil(year, m + 1, day) * 86400 + h * 3600 + mi * 60 + sec;
}

// The value of a header line of a request head, its name matched without regard to case; "" when absent.
std::string header_value(const std::string& head, const std::string& name) {
    // Starting at the first line end skips the request line.
    std::size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        start += 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The size test keeps the index in range, and the colon right after the name stops a
        // longer header name from matching.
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
    listen_fd_ = bind_loopback(&port_);
    // Without a listening socket no thread starts, which is why the destructor asks joinable()
    // first.
    if (listen_fd_ != kNoSocket && listen_loopback(listen_fd_, 8)) thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp() {
    // The order matters: the flag ends the loop in serve(), the join waits for an answer in
    // progress, and only then is the socket that the thread used closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close_loopback(listen_fd_);
}

std::string LoopbackHttp::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttp::set(const std::string& path, const Reply& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = reply;
}

std::vector<std::string> LoopbackHttp::requests() const {
    // The caller gets a copy made under the lock, as the server thread may append at the same
    // time.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> LoopbackHttp::heads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

void LoopbackHttp::serve() {
    while (!stop_) {
        // The limited wait lets the loop look at stop_ again when no client comes.
        if (!loopback_readable(listen_fd_, 50)) continue;
        const LoopbackSocket fd = accept_loopback(listen_fd_);
        if (fd == kNoSocket) continue;
        answer(fd);
        close_loopback(fd);
    }
}

void LoopbackHttp::on_request(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_request_ = std::move(hook);
}

void LoopbackHttp::answer(LoopbackSocket fd) {
    std::string req;
    char buf[2048];
    // A head may arrive in several pieces. A client that stalls or closes before the blank line
    // gets no answer and is not recorded.
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
        if (!loopback_readable(fd, 2000)) return;
        const long n = receive_loopback(fd, buf, sizeof buf);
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
        // The hook is copied and then called without the lock, so it may itself call set() or
        // requests(). As it runs before the lookup, a reply it sets already serves this request.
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
            // A copy, so the changes below leave the stored reply as it was set.
            r = it->second;
            found = true;
        }
    }
    if (!found) {
        r.status = 404;
        r.body = "<html><body>Not found</body></html>";
    } else if ((r.head_ok_get_fails || r.get_status != 0) && method == "GET") {
        // Only GET fails here, a HEAD keeps the stored status; get_status goes before the general
        // 500.
        r.status = r.get_status != 0 ? r.get_status : 500;
        r.body = "<html><body>Error " + std::to_string(r.status) + "</body></html>";
    }
    // Coming after the GET failure, a location overrides it and redirects every method.
    if (found && !r.location.empty()) {
        r.status = 302;
        r.body = "<html><body>Moved</body></html>";
    }
    if (method == "HEAD" && !r.head_last_modified.empty()) r.last_modified = r.head_last_modified;
    const std::string since = header_value(req, "If-Modified-Since");
    // An If-Modified-Since that is absent or unreadable (-1) leads to the full reply; a date equal
    // to last_modified gives 304.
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
    // The length is that of the whole body even when sent_bytes cuts it: with a body of 1000 and
    // sent_bytes 400, the client is told 1000, receives 400 and sees the connection close.
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    send_loopback(fd, method == "HEAD" ? head : head + r.body.substr(0, r.sent_bytes));
}

int closed_port() {
    int port = 0;
    close_loopback(bind_loopback(&port));  // bound, never listened, closed: nothing answers there
    return port;
}
