// A small HTTP/1.1 server on 127.0.0.1 for the tests of web updates and terrain downloads: answers GET
// and HEAD from a table of paths (a path set without a query also answers that path with any query),
// one connection at a time, on a thread of its own. A GET with If-Modified-Since gets 304 and no body
// when the path's Last-Modified date is not after the one asked for.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/platform/loopback.hpp"

class LoopbackHttp {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string last_modified;  // "Last-Modified" header text; none when empty
        std::string header_name = "Last-Modified";
        bool head_ok_get_fails = false;  // HEAD answers normally, GET with 500 and an HTML page
        int get_status = 0;              // when set, GET answers with this status and an HTML page
        std::string head_last_modified;  // when set, the "Last-Modified" of HEAD answers (a header answer
                                         // ahead of the file that GET serves)
        std::string location;            // when set, every answer is a redirect (302) to this address
        std::size_t sent_bytes = std::string::npos;  // when set, a GET answer sends only this many bytes of
                                                     // the body it announces whole (a transfer broken off)
    };

    LoopbackHttp();
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    void set(const std::string& path, const Reply& reply);
    // Called on the server's thread with each request line ("GET /a.cup") before it is answered: the
    // client waits meanwhile, so a test does something at a known point of the client's run.
    void on_request(std::function<void(const std::string&)> hook);
    // Request lines received so far ("HEAD /a.cup").
    std::vector<std::string> requests() const;
    // The whole head (request line and header lines) of each request received so far.
    std::vector<std::string> heads() const;

private:
    void serve();
    void answer(LoopbackSocket fd);

    LoopbackSocket listen_fd_ = kNoSocket;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> requests_;
    std::vector<std::string> heads_;
    std::function<void(const std::string&)> on_request_;
    std::thread thread_;
};

// A port on 127.0.0.1 with nothing listening.
int closed_port();
