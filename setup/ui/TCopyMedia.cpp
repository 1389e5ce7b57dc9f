/*
 * Copies every regular file under the source tree to the same relative place under the target, on
 * a worker thread, and counts bytes against a total gathered by a first listing pass. The caller
 * starts the thread, polls progress() and finished() from its own thread, and may cancel(). The
 * byte counters and the result code are atomics, while the progress text and the error share
 * textLock_. Each file is written under a ".part" name and renamed only after a complete,
 * error-free copy.
 */
#include "TCopyMedia.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace ostrel {

TCopyMedia::TCopyMedia(std::string source, std::string target, std::string copyingText) :
    source_(std::move(source)), target_(std::move(target)), copyingText_(std::move(copyingText))
{ }

// The flag is set first, so run and copyFile stop at their next check; otherwise the join would
// wait for the whole copy to finish.
TCopyMedia::~TCopyMedia()
{
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

void TCopyMedia::start()
{
    // Calling start again while the thread is still joinable does nothing, so the copy runs only
    // once.
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { run(); });
}

void TCopyMedia::wait()
{
    if (thread_.joinable()) thread_.join();
}

TPageWorker::Progress TCopyMedia::progress() const
{
    Progress p;
    // The maximum is at least 1, so an empty source tree (total 0) still gives the bar a valid
    // maximum.
    p.maximum = std::max<long long>(1, total_);
    p.position = done_;
    std::lock_guard<std::mutex> lock(textLock_);
    p.text = text_;
    return p;
}

std::string TCopyMedia::error() const
{
    std::lock_guard<std::mutex> lock(textLock_);
    return error_;
}

void TCopyMedia::fail(const std::string& why)
{
    std::lock_guard<std::mutex> lock(textLock_);
    // Only the first reason is kept; later failures set the code but leave the text alone.
    if (error_.empty()) error_ = why;
    code_ = Failure;
}

void TCopyMedia::run()
{
    std::error_code ec;
    std::vector<fs::path> files;
    // Listing first gives the byte total before any copying starts. For example, files of 100 and
    // 300 bytes give 400, and done_ then advances toward it.
    for (auto it = fs::recursive_directory_iterator(source_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) {
            files.push_back(it->path());
            total_ += static_cast<long long>(it->file_size(ec));
        }
    if (ec) fail("Cannot list " + source_ + ": " + ec.message());
    for (const fs::path& file : files) {
        // A failure on one file ends the loop, so the files after it are not attempted.
        if (code_ != Success || cancelled_) break;
        const fs::path to = fs::path(target_) / fs::relative(file, source_);
        {
            std::lock_guard<std::mutex> lock(textLock_);
            text_ = copyingText_ + to.string();
        }
        fs::create_directories(to.parent_path(), ec);
        if (ec) fail("Cannot create " + to.parent_path().string() + ": " + ec.message());
        else copyFile(file.string(), to.string());
    }
    // A cancel that stops before any failure reports the user exit code. finished_ is set last, so
    // a reader who sees it also sees the final code.
    if (cancelled_ && code_ == Success) code_ = UserExit;
    finished_ = true;
}

bool TCopyMedia::copyFile(const std::string& from, const std::string& to)
{
    const std::string partial = to + ".part";
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = in ? std::fopen(partial.c_str(), "wb") : nullptr;
    bool ok = in && out;
    // Reads 64 KiB at a time, and cancel is checked before each block.
    char block[65536];
    while (ok && !cancelled_) {
        size_t n = std::fread(block, 1, sizeof block, in);
        if (n == 0) break;
        ok = std::fwrite(block, 1, n, out) == n;
        // The last, short block is counted too, so done_ reaches total_ when every file has been
        // copied whole.
        done_ += static_cast<long long>(n);
        if (blockDelayMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(blockDelayMs_));
    }
    ok = ok && !std::ferror(in);
    if (in) std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    if (ok && !cancelled_ && std::rename(partial.c_str(), to.c_str()) == 0) return true;
    std::remove(partial.c_str());
    // A cancelled copy removes its partial file silently; only other failures record a reason.
    if (!cancelled_) fail("Cannot copy " + from + " to " + to);
    return false;
}

} // namespace ostrel
