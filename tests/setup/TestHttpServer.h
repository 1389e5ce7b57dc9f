#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

// A small HTTP/1.0 server on 127.0.0.1 for download tests. It serves byte
// ranges, can cut a transfer half-way, leave out the length, or answer with
// an error; it also accepts proxy requests (absolute URLs) and notes them.
class TestHttpServer {
public:
    struct Resource {
        std::string body;
        int status = 200;
        bool ranges = true;   // honour "Range: bytes=N-"
        bool length = true;   // send Content-Length
        int cutTimes = 0;     // the first cutTimes answers stop half-way
        int chunkDelayMs = 0; // pause between 4 KiB chunks
    };
    struct Request {
        std::string line;  // "GET /a HTTP/1.1"
        std::string range; // the Range header, if any
        std::string proxyAuthorization;
        bool proxied = false; // the request named an absolute URL
    };

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    void serve(const std::string& path, Resource resource);
    std::vector<Request> requests() const;

private:
    void run();
    void answer(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex lock_;
    std::map<std::string, Resource> resources_;
    std::vector<Request> requests_;
};

} // namespace ostrel::test
