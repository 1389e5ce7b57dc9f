/*
 * Runs a small HTTP responder on a loopback port that the kernel picks, driven by a background
 * thread that the constructor starts and the destructor stops. The thread polls the listener every
 * 50 ms so that it can see the stop flag. It serves each accepted client to the end before
 * accepting the next: it reads the head, logs it as a Request, matches its path against the served
 * Resources, answers and closes. serve and requests share the resource map and request log with
 * that thread under one mutex, so a test may add resources and inspect requests while the server
 * runs.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ostrel::test {

namespace {

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL turns a peer that has closed
// into a false return instead of a SIGPIPE, so a client that drops the connection mid-body does
// not end the test process.
bool sendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Matches the name case-insensitively only right after a CRLF, so the request line is never taken
// for a header, and requires ':' straight after it, so "Range" does not match "Ranges:". Leading
// spaces of the value are skipped: "\r\nrange: bytes=10-\r\n" gives "bytes=10-". A missing header
// gives the empty string.
std::string header(const std::string& head, const char* name)
{
    size_t from = 0;
    const size_t length = std::string(name).size();
    while ((from = head.find("\r\n", from)) != std::string::npos) {
        from += 2;
        if (strncasecmp(head.c_str() + from, name, length) == 0 && head[from + length] == ':') {
            size_t start = head.find_first_not_of(' ', from + length + 1), end = head.find("\r\n", from);
            return head.substr(start, end - start);
        }
    }
    return {};
}

} // namespace

TestHttpServer::TestHttpServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // sin_port stays zero, so bind takes any free port; getsockname then reads back which one it
    // was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0)
        throw std::runtime_error("test server cannot listen");
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    // Started last, so listener_ and port_ are already set when run first reads them.
    thread_ = std::thread([this] { run(); });
}

TestHttpServer::~TestHttpServer()
{
    // run sees the flag within one 50 ms poll, but join also waits for an answer in progress,
    // including its 2 s reads and chunk delays.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::string TestHttpServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void TestHttpServer::serve(const std::string& path, Resource resource)
{
    std::lock_guard<std::mutex> l(lock_);
    resources_[path] = std::move(resource);
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard<std::mutex> l(lock_);
    return requests_;
}

void TestHttpServer::run()
{
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // A timeout is used rather than blocking in accept, so that stop_ is checked at least
        // every 50 ms.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        answer(client);
        ::close(client);
    }
}

void TestHttpServer::answer(int client)
{
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head; any body bytes after it are ignored. If
    // nothing arrives for 2 s or the peer closes, the client gets no reply at all and no Request
    // is logged.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return;
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, size_t(n));
    }
    Request request;
    request.line = head.substr(0, head.find("\r\n"));
    request.range = header(head, "Range");
    request.proxyAuthorization = header(head, "Proxy-Authorization");
    // The target is the second space-separated word of the request line.
    std::string target = request.line.substr(request.line.find(' ') + 1);
    target = target.substr(0, target.find(' '));
    if (target.rfind("http://", 0) == 0) {
        request.proxied = true;
        target = target.substr(target.find('/', 7));
    }
    Resource resource;
    bool found;
    {
        // Logging and the cutTimes countdown happen under the lock. The resource is copied out so
        // that the slow sending below runs unlocked.
        std::lock_guard<std::mutex> l(lock_);
        requests_.push_back(request);
        auto it = resources_.find(target);
        found = it != resources_.end();
        if (found) {
            resource = it->second;
            // The copy keeps the count from before the decrement, so this very answer is one of
            // the cut ones. Every found request counts, ranged retries included.
            if (it->second.cutTimes > 0) --it->second.cutTimes;
        }
    }
    // An unknown path gets 404; any other status is sent with an empty body and the reason phrase
    // "Failed".
    if (!found || resource.status != 200) {
        const std::string status = found ? std::to_string(resource.status) : "404";
        const std::string reply = "HTTP/1.0 " + status + " Failed\r\nContent-Length: 0\r\n\r\n";
        sendAll(client, reply.data(), reply.size());
        return;
    }
    size_t from = 0;
    // Only the start of "bytes=N-" is read; any end is ignored and the rest of the body is sent.
    // For a 10-byte body, "bytes=4-" gives 206, "Content-Range: bytes 4-9/10" and a length of 6.
    if (resource.ranges && request.range.rfind("bytes=", 0) == 0) from = std::stoul(request.range.substr(6));
    from = std::min(from, resource.body.size());
    const size_t length = resource.body.size() - from;
    std::string reply = from > 0 ? "HTTP/1.0 206 Partial Content\r\n" : "HTTP/1.0 200 OK\r\n";
    if (from > 0)
        reply += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(resource.body.size() - 1) + "/" +
                 std::to_string(resource.body.size()) + "\r\n";
    if (resource.length) reply += "Content-Length: " + std::to_string(length) + "\r\n";
    reply += "Content-Type: application/octet-stream\r\n\r\n";
    if (!sendAll(client, reply.data(), reply.size())) return;
    // A cut answer stops after half of what it announced: from 4 with a length of 6 it stops at
    // byte 7, while Content-Length still says 6, so the client sees a short body when the socket
    // closes.
    const size_t stopAt = resource.cutTimes > 0 ? from + length / 2 : resource.body.size();
    for (size_t at = from; at < stopAt; at += 4096) {
        if (!sendAll(client, resource.body.data() + at, std::min<size_t>(4096, stopAt - at))) return;
        // The delay also follows the last chunk.
        if (resource.chunkDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(resource.chunkDelayMs));
    }
}

} // namespace ostrel::test
