// Downloads with libcurl against a real HTTP server on 127.0.0.1 that the
// test starts: resume after a cut, mirrors in order, unknown lengths, proxy.
#include "SetupTestSupport.h"
#include "TestHttpServer.h"
#include "ui/TDownloader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The fixed seed gives the same body on every run, so failures repeat; each char keeps the low
// byte of one 32-bit draw.
std::string randomBytes(size_t n)
{
    std::mt19937 random(7);
    std::string s(n, '\0');
    for (char& c : s) c = char(random());
    return s;
}

TEST(DownloadTexts, DetailLinesStatusTextsAndPercents)
{
    // With a total of 0 the detail shows only the grouped byte count; with a total it adds the
    // percent that was passed in.
    EXPECT_EQ(downloadDetail(1234567, 0, 0, "bytes received", "% complete"), "1,234,567 bytes received");
    EXPECT_EQ(downloadDetail(1234567, 2469134, 50, "bytes received", "% complete"), "1,234,567 bytes received, 50% complete");
    // Status numbers index texts from 1, so 1 is "Locating resource" and 4 is "Beginning data
    // transfer"; an empty text or a number past the end gives the extra text alone.
    const std::vector<std::string> texts = {"Locating resource", "Connecting to", "", "Beginning data transfer"};
    EXPECT_EQ(statusText(1, "media.example", texts), "Locating resource media.example");
    EXPECT_EQ(statusText(4, "", texts), "Beginning data transfer");
    EXPECT_EQ(statusText(3, "http://mirror/", texts), "http://mirror/"); // no text: the extra alone
    EXPECT_EQ(statusText(40, "x", texts), "x");

    // With a known total the percent is received over total, so 50 of 200 gives 25, and it is held
    // at 100 when more arrives.
    TPercentCounter known;
    EXPECT_EQ(known.next(50, 200), 25);
    EXPECT_EQ(known.next(300, 200), 100); // a server that sends more than it said
    // With a total of 0, each call steps once through 1 to 100 and then wraps to 0, 1, 2 and on,
    // whatever the byte count.
    TPercentCounter unknown;
    std::vector<int> cycle;
    for (int i = 0; i < 103; ++i) cycle.push_back(unknown.next(i * 1000, 0));
    EXPECT_EQ(cycle[0], 1);
    EXPECT_EQ(cycle[99], 100);
    EXPECT_EQ(cycle[100], 0);
    EXPECT_EQ(cycle[102], 2);
}

class Downloads : public ::testing::Test {
protected:
    // Each test gets a fresh folder, server, downloader and default options, so request lists and
    // callbacks never carry over.
    TempFolder t;
    TestHttpServer server;
    TDownloader downloader;
    TDownloader::Options options;
};

TEST_F(Downloads, ATransferCutHalfWayResumesWhereItStopped)
{
    const std::string body = randomBytes(300000);
    // These serve settings make the first request end half way, leaving half the body in the part
    // file.
    server.serve("/ZelvoMap.7zip", {body, 200, true, true, 1});
    const std::string target = t / "ZelvoMap.7zip";
    EXPECT_FALSE(downloader.download(server.url("/ZelvoMap.7zip"), target, options));
    // Bytes go to the part file first; the target name appears only when a transfer completes.
    EXPECT_FALSE(std::filesystem::exists(target)) << "a cut transfer must not look finished";
    const auto kept = std::filesystem::file_size(TDownloader::partFile(target));
    EXPECT_EQ(kept, body.size() / 2);

    std::vector<std::pair<int, std::string>> statuses;
    downloader.onStatus = [&](int s, const std::string& extra) { statuses.emplace_back(s, extra); };
    // The second call must continue from the kept length and append to the part file, not restart.
    ASSERT_TRUE(downloader.download(server.url("/ZelvoMap.7zip"), target, options)) << downloader.error();
    EXPECT_EQ(readFile(target), body);
    EXPECT_FALSE(std::filesystem::exists(TDownloader::partFile(target)));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].range, "");
    // The first request asks for no range; the second starts exactly at the kept size.
    EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(kept) + "-");
    ASSERT_GE(statuses.size(), 3u);
    // The first status is Locating with the host name; the second reports the resume.
    EXPECT_EQ(statuses[0], std::make_pair(int(TDownloader::Locating), std::string("127.0.0.1")));
    EXPECT_EQ(statuses[1].first, TDownloader::Resuming);
}

TEST_F(Downloads, AServerWithoutRangesSendsTheWholeFileAgain)
{
    const std::string body = randomBytes(50000);
    server.serve("/block", {body, 200, false});
    // The part file holds stale bytes, and the server sends the whole body anyway, so the result
    // must be exactly that body with nothing from the part file left in it.
    writeFile(TDownloader::partFile(t / "block"), "stale bytes from an earlier try");
    ASSERT_TRUE(downloader.download(server.url("/block"), t / "block", options)) << downloader.error();
    EXPECT_EQ(readFile(t / "block"), body);
}

TEST_F(Downloads, MirrorsAreTriedInOrder)
{
    server.serve("/good", {"payload"});
    // /missing is not served at all, /broken answers 500, and only /good gives content.
    server.serve("/broken", {"", 500});
    ASSERT_TRUE(downloader.downloadFirst({server.url("/missing"), server.url("/broken"), server.url("/good")}, t / "f", options))
        << downloader.error();
    EXPECT_EQ(readFile(t / "f"), "payload");
    const auto requests = server.requests();
    // Exactly one request per mirror: each failure moves on once, and the good one ends the
    // search.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].line.substr(0, 12), "GET /missing");
    EXPECT_EQ(requests[1].line.substr(0, 11), "GET /broken");

    // When every mirror fails, the error names each URL tried and no target file is made.
    EXPECT_FALSE(downloader.downloadFirst({server.url("/missing"), server.url("/broken")}, t / "g", options));
    EXPECT_NE(downloader.error().find("/missing"), std::string::npos) << downloader.error();
    EXPECT_NE(downloader.error().find("/broken"), std::string::npos) << downloader.error();
    EXPECT_FALSE(std::filesystem::exists(t / "g"));
}

TEST_F(Downloads, WithoutALengthTheBarCyclesAndTheBytesAreCounted)
{
    const std::string body = randomBytes(400000);
    // These settings send the body without a length, so progress always reports a total of 0.
    server.serve("/stream", {body, 200, true, false, 0, 1});
    TPercentCounter counter;
    std::vector<int> percents;
    std::string lastDetail;
    downloader.onProgress = [&](long long received, long long total) {
        EXPECT_EQ(total, 0);
        percents.push_back(counter.next(received, total));
        lastDetail = downloadDetail(received, total, percents.back(), "bytes received", "% complete");
        return true;
    };
    ASSERT_TRUE(downloader.download(server.url("/stream"), t / "s", options)) << downloader.error();
    EXPECT_EQ(readFile(t / "s"), body);
    ASSERT_GE(percents.size(), 3u);
    // Each callback moves the counter on by one, wrapping from 100 back to 0.
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_EQ(percents[i], (percents[i - 1] + 1) % 101);
    // With no total, the last detail has only the byte count, 400000 grouped as 400,000.
    EXPECT_EQ(lastDetail, "400,000 bytes received");
}

TEST_F(Downloads, AProxyIsUsedWithItsUserAndPassword)
{
    server.serve("/media/ZelvoMap.7zip", {"through the proxy"});
    // The proxy is the test server itself, and options.proxy also carries a user name and
    // password.
    options.proxy = {"127.0.0.1", std::to_string(server.port()), "ann", "s3cret"};
    // The host does not exist: only the proxy can answer.
    ASSERT_TRUE(downloader.download("http://media.invalid/media/ZelvoMap.7zip", t / "p", options)) << downloader.error();
    EXPECT_EQ(readFile(t / "p"), "through the proxy");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].proxied);
    // The credentials must arrive in a Basic Proxy-Authorization header.
    EXPECT_EQ(requests[0].proxyAuthorization, "Basic YW5uOnMzY3JldA==");
}

TEST_F(Downloads, ACancelStopsTheTransferAndKeepsThePartForLater)
{
    server.serve("/slow", {randomBytes(200000), 200, true, true, 0, 2});
    // Returning false once 20000 bytes have arrived cancels the transfer.
    downloader.onProgress = [](long long received, long long) { return received < 20000; };
    EXPECT_FALSE(downloader.download(server.url("/slow"), t / "c", options));
    EXPECT_TRUE(downloader.cancelled());
    EXPECT_FALSE(std::filesystem::exists(t / "c"));
    // The cancelled transfer keeps its bytes in the part file for a later resume.
    EXPECT_GT(std::filesystem::file_size(TDownloader::partFile(t / "c")), 0u);
}

// An HTTPS server of openssl's own, serving files from a folder with a
// certificate made for 127.0.0.1 that no system authority signed.
class TlsServer {
public:
    explicit TlsServer(const std::string& folder)
    {
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + folder + "key.pem' -out '" + folder +
                                 "cert.pem' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1";
        if (runProcess("/bin/sh", {"-c", make}).exitCode != 0) throw std::runtime_error("openssl req failed");
        port_ = freePort();
        // With -WWW, s_server serves files from its working folder, hence the cd; exec makes the
        // shell become openssl, so the stored pid is the server's own and the destructor's signal
        // reaches it.
        pid_ = startProcess("/bin/sh", {"-c", "cd '" + folder + "' && exec openssl s_server -quiet -WWW -accept 127.0.0.1:" +
                                                  std::to_string(port_) + " -cert cert.pem -key key.pem"});
        // Polls up to 500 times, 10 ms apart, until a connection succeeds; if none ever does, the
        // tests fail at their downloads instead.
        for (int i = 0; i < 500 && !accepting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stops the server and waits for it, so that no process outlives the test.
    ~TlsServer()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    std::string url(const std::string& file) const { return "https://127.0.0.1:" + std::to_string(port_) + "/" + file; }

private:
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back before the
    // socket is closed.
    static int freePort()
    {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
        ::close(s);
        return ntohs(a.sin_port);
    }
    // A plain TCP connect shows whether s_server is listening yet.
    bool accepting() const
    {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return ok;
    }
    int port_ = 0, pid_ = -1;
};

TEST_F(Downloads, TlsPeersAreVerifiedAgainstTrustedCertificates)
{
    makeFolders(t / "www");
    writeFile(t / "www/ZelvoMap.7zip", "archive bytes");
    TlsServer tls(t / "www/");
    // No system authority signed the certificate, so verification must fail with an error
    // mentioning the certificate, and no file is written.
    EXPECT_FALSE(downloader.download(tls.url("ZelvoMap.7zip"), t / "untrusted", options));
    EXPECT_NE(downloader.error().find("certificate"), std::string::npos) << downloader.error();
    EXPECT_FALSE(std::filesystem::exists(t / "untrusted"));

    // Trusting the server's own certificate as the CA bundle makes the same download pass.
    options.caBundle = t / "www/cert.pem"; // now the signer is trusted
    ASSERT_TRUE(downloader.download(tls.url("ZelvoMap.7zip"), t / "trusted", options)) << downloader.error();
    EXPECT_EQ(readFile(t / "trusted"), "archive bytes");
}

} // namespace
