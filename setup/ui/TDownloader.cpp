/*
 * Downloads one URL into a part file with libcurl's easy interface. It resumes from the part
 * file's size by asking for a byte range, and renames the file to the target only after the
 * transfer ends without error and the size matches what the server announced. A Transfer object on
 * download's stack carries the file, offset and counters to libcurl's write and progress
 * callbacks, which run inside curl_easy_perform on the calling thread. downloadFirst tries the
 * addresses in turn and collects their errors. The free functions at the end format progress and
 * status texts.
 */
#include "TDownloader.h"

#include "TPageTexts.h"

#include <curl/curl.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Returns the size in bytes, or -1 when the file does not exist or cannot be examined.
long long sizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// The host is the text after "://" up to the first ':', '/' or '?', so any port, path and query
// are dropped. Without "://" the scan starts at the first character; without any of ":/?" the rest
// of the string is taken.
std::string hostOf(const std::string& url)
{
    size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = url.find_first_of(":/?", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// download holds a function-local static of this type, so libcurl's global initialisation runs
// once, on the first download.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

struct TDownloader::Transfer {
    explicit Transfer(TDownloader& o) : owner(o) { }
    TDownloader& owner;
    std::FILE* file = nullptr;
    std::string part;
    long long offset = 0;   // bytes already on disk when the transfer began
    long long received = 0; // bytes of this transfer
    bool checkedStatus = false;
    bool failedWrite = false;
    CURL* curl = nullptr;

    // The first body bytes tell whether the server honoured the range.
    bool ready()
    {
        // Runs once per transfer, on the first body bytes, when the response code is known.
        if (checkedStatus) return true;
        checkedStatus = true;
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        // For example, with a 4,000-byte part file the request asks for "4000-". A 206 answer is
        // appended to the file. A 200 answer carries the whole file, so the offset must go back to
        // 0 to match.
        if (offset > 0 && code != 206) {
            // The whole file comes again: start the part file afresh.
            if (std::fflush(file) != 0 || ftruncate(fileno(file), 0) != 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
            offset = 0;
        }
        // Resuming or Beginning is reported exactly once, after the offset has its final value.
        if (owner.onStatus) owner.onStatus(offset > 0 ? Resuming : Beginning, "");
        return true;
    }

    static size_t write(char* data, size_t size, size_t count, void* self)
    {
        auto& t = *static_cast<Transfer*>(self);
        const size_t n = size * count;
        // Returning fewer bytes than were given makes libcurl end the transfer with a write error.
        // failedWrite lets download report the part file instead of libcurl's message.
        if (!t.ready() || std::fwrite(data, 1, n, t.file) != n) {
            t.failedWrite = true;
            return 0;
        }
        t.received += (long long)n;
        return n;
    }

    static int progress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto& t = *static_cast<Transfer*>(self);
        // Calls made before any bytes have arrived are skipped.
        if (!t.owner.onProgress || now == 0) return 0;
        // libcurl's figures cover only this transfer, so the offset is added. For example, an
        // offset of 4,000 and a total of 6,000 report 10,000. An unknown total is passed on as 0.
        const long long whole = total > 0 ? t.offset + (long long)total : 0;
        // A false from the callback sets cancelled_ and returns nonzero, which makes libcurl abort
        // the transfer.
        if (!t.owner.onProgress(t.offset + (long long)now, whole)) {
            t.owner.cancelled_ = true;
            return 1;
        }
        return 0;
    }
};

bool TDownloader::download(const std::string& url, const std::string& target, const Options& options)
{
    static CurlGlobal global;
    error_.clear();
    cancelled_ = false;
    Transfer t(*this);
    t.part = partFile(target);
    const long long existing = sizeOf(t.part);
    // The download resumes only when a non-empty part file exists; otherwise "wb" truncates any
    // stale part file.
    t.offset = options.resume && existing > 0 ? existing : 0;
    t.file = std::fopen(t.part.c_str(), t.offset > 0 ? "ab" : "wb");
    if (!t.file) {
        error_ = "Cannot write " + t.part;
        return false;
    }
    if (onStatus) onStatus(Locating, hostOf(url));
    CURL* curl = t.curl = curl_easy_init();
    // libcurl writes a detailed message here on failure; it stays empty when libcurl gives none.
    char curlError[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // HTTP error statuses of 400 and above fail the transfer instead of writing the server's error
    // page into the part file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Stops libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caBundle.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    // With a limit of 1 byte per second held for stallSeconds, a transfer that receives nothing
    // for that long is ended.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZelvoMapSetup");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Progress callbacks are off by default in libcurl; 0 turns them on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A range rather than a resume offset: a server that ignores it answers
    // 200 with the whole file, which then replaces the part file.
    const std::string range = std::to_string(t.offset) + "-";
    if (t.offset > 0) curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    if (!options.proxy.server.empty()) {
        // An empty port falls back to 80, so a server with no port set becomes server + ":80".
        const std::string proxy = options.proxy.server + ":" + (options.proxy.port.empty() ? "80" : options.proxy.port);
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        if (!options.proxy.user.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, options.proxy.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, options.proxy.password.c_str());
        }
    } else curl_easy_setopt(curl, CURLOPT_PROXY, ""); // no proxy from the environment behind the user's back

    const CURLcode result = curl_easy_perform(curl);
    curl_off_t announced = -1;
    // The length is read before cleanup frees the handle. It stays -1 when the server announced no
    // length.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    curl_easy_cleanup(curl);
    // The part file is closed in every case, and a failed close counts as a write failure.
    const bool closed = std::fclose(t.file) == 0;
    if (onStatus) onStatus(Finishing, "");

    if (result != CURLE_OK || t.failedWrite || !closed) {
        // A cancel is reported first, then a write failure, then libcurl's own text.
        error_ = cancelled_                 ? "Cancelled"
                 : t.failedWrite || !closed ? "Cannot write " + t.part
                                            : std::string(curlError[0] ? curlError : curl_easy_strerror(result));
        return false;
    }
    // A server may close early without an error: the size must match.
    const long long expected = announced >= 0 ? t.offset + (long long)announced : -1;
    const long long have = sizeOf(t.part);
    if (expected >= 0 && have != expected) {
        error_ = "Incomplete download: " + groupedDigits(have) + " of " + groupedDigits(expected) + " bytes";
        return false;
    }
    // After any earlier failure the part file is left in place, so a later call with resume can
    // continue it.
    if (std::rename(t.part.c_str(), target.c_str()) != 0) {
        error_ = "Cannot rename " + t.part + " to " + target;
        return false;
    }
    return true;
}

bool TDownloader::downloadFirst(const std::vector<std::string>& urls, const std::string& target, const Options& options)
{
    std::string errors;
    for (const std::string& url : urls) {
        if (download(url, target, options)) return true;
        // A cancel ends the whole attempt instead of moving on to the next address.
        if (cancelled_) return false;
        // The errors are joined as "url: reason; url: reason".
        errors += (errors.empty() ? "" : "; ") + url + ": " + error_;
    }
    error_ = urls.empty() ? "No download address" : errors;
    return false;
}

std::string downloadDetail(long long received, long long total, int percent, const std::string& bytesReceived,
                           const std::string& percentComplete)
{
    std::string text = groupedDigits(received) + " " + bytesReceived;
    if (total > 0) text += ", " + std::to_string(percent) + percentComplete;
    return text;
}

int TPercentCounter::next(long long received, long long total)
{
    // For example, 300 of 1,000 gives 30; if more arrives than was announced, the result is held
    // at 100.
    if (total > 0) return int(std::min<long long>(100, received * 100 / total));
    // With an unknown total, each call advances by one and wraps from 100 back to 0.
    cycling_ = (cycling_ + 1) % 101;
    return cycling_;
}

std::string statusText(int status, const std::string& extra, const std::vector<std::string>& texts)
{
    // Status codes are 1-based indices into texts. A code outside the list, or one with an empty
    // text, yields extra alone.
    const std::string text = status >= 1 && size_t(status) <= texts.size() ? texts[size_t(status - 1)] : std::string();
    if (text.empty()) return extra;
    return extra.empty() ? text : text + " " + extra;
}

} // namespace ostrel
