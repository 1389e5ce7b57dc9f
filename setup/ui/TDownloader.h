#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

// Proxy settings of a download; an empty server means a direct connection.
struct TProxySettings {
    std::string server, port = "80", user, password;
};

// One HTTP(S) download into a file with libcurl. Data arrives in
// target + ".part" and is renamed to the target only when the size the
// server announced has arrived, so a cut or short transfer never looks like
// a finished archive; the part file stays for a later resume. TLS peers and
// host names are always verified.
class TDownloader {
public:
    struct Options {
        bool resume = true; // continue target + ".part" when it exists
        TProxySettings proxy;
        std::string caBundle; // empty: the system's certificates
        long connectTimeoutSeconds = 30;
        long stallSeconds = 60; // no data for this long ends the transfer
    };
    // Downloader status codes (the order of the status texts).
    enum Status { Locating = 1, Connecting = 2, Redirecting = 3, Beginning = 4, Transferring = 5, Finishing = 6, Resuming = 10 };

    // (received, total; total 0 when unknown) -> false cancels.
    std::function<bool(long long received, long long total)> onProgress;
    std::function<void(int status, const std::string& extra)> onStatus;

    // Downloads `url` to `target`; false with the reason in error().
    bool download(const std::string& url, const std::string& target, const Options& options);
    // Tries each URL in order until one succeeds.
    bool downloadFirst(const std::vector<std::string>& urls, const std::string& target, const Options& options);

    const std::string& error() const { return error_; }
    bool cancelled() const { return cancelled_; }
    static std::string partFile(const std::string& target) { return target + ".part"; }

private:
    struct Transfer;
    std::string error_;
    bool cancelled_ = false;
};

// "1,234,567 bytes received, 45% complete" (no percent when the total is unknown).
std::string downloadDetail(long long received, long long total, int percent, const std::string& bytesReceived,
                           const std::string& percentComplete);

// The bar's percent: received of total, at most 100; with an unknown total
// it counts 1, 2, ... 100, 0, 1 ... with each packet so the bar keeps moving.
class TPercentCounter {
public:
    int next(long long received, long long total);

private:
    int cycling_ = 0;
};

// The status text for a downloader status code, followed by a blank and
// `extra`, or `extra` alone for codes without a text. `texts` are the 33
// status texts in order.
std::string statusText(int status, const std::string& extra, const std::vector<std::string>& texts);

} // namespace ostrel
