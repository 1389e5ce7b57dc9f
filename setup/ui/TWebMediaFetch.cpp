/*
 * Fetches a web media block in three steps: download the archive into the payload folder unless it
 * is already there, extract it through a staging folder into the payload folder, and copy the
 * result into the engine cache. Each step runs through runAside, which puts the work on a worker
 * thread and, on the calling thread, passes the newest progress from a Shared to onProgress. A
 * failed step calls one of the ask callbacks, whose answer, written into settings_, shapes the
 * next attempt; a cancel leaves a message in error_.
 */
#include "TWebMediaFetch.h"

#include "../engine/TArchiveLibrary.h"
#include "TCopyMedia.h"
#include "TRetryForms.h"
#include "TUiTexts.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace ostrel {

namespace {

// Progress handed from a worker to the calling thread.
struct Shared {
    std::mutex lock;
    std::string text, detail;
    int percent = 0;
    // Set by each set() and cleared by the poll, so the sink hears only of new values.
    bool fresh = false;
    void set(std::string t, std::string d, int p)
    {
        std::lock_guard<std::mutex> l(lock);
        text = std::move(t), detail = std::move(d), percent = p, fresh = true;
    }
};

// Runs `work` on its own thread; the caller keeps pumping its messages and
// passes progress on until the work is done.
template <typename Work>
bool runAside(Work work, Shared& shared, const std::function<void(const std::string&, const std::string&, int)>& sink)
{
    std::atomic<bool> done{false};
    bool ok = false;
    // ok is written only by the worker and read only after join, which orders the two.
    std::thread worker([&] {
        ok = work();
        done = true;
    });
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    while (!done) {
        // On the message thread the windows keep running; any other thread just sleeps.
        if (messages && messages->isThisTheMessageThread()) messages->runDispatchLoopUntil(20);
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> l(shared.lock);
        // Only the latest values reach the sink: if the worker sets 10 and then 20 within one 20
        // ms turn, the sink sees 20.
        if (shared.fresh && sink) sink(shared.text, shared.detail, shared.percent);
        shared.fresh = false;
    }
    worker.join();
    // Progress set between the last poll and the end of the work is passed on here.
    if (shared.fresh && sink) sink(shared.text, shared.detail, shared.percent);
    return ok;
}

} // namespace

TWebMediaFetch::TWebMediaFetch(Settings settings, const TMessageTable& texts) : settings_(std::move(settings)), texts_(texts)
{
    const int timeout = settings_.retryTimeoutMs;
    // The proxy changes only when the form is confirmed; a cancel returns false and keeps it.
    askProxy = [this](TProxySettings& proxy) {
        ToqaProxy form(texts_, proxy);
        if (!form.run()) return false;
        proxy = form.proxy();
        return true;
    };
    askResume = [this, timeout] {
        ToqaProxyEx form(texts_);
        // The retry forms stop waiting for an answer after retryTimeoutMs.
        form.setTimeoutMs(timeout);
        if (!form.run()) return ResumeChoice::Cancel;
        return form.resume() ? ResumeChoice::Resume : ResumeChoice::NewCopy;
    };
    askExtract = [this, timeout] {
        ToqaExtract form(texts_);
        form.setTimeoutMs(timeout);
        if (!form.run()) return ExtractChoice::Cancel;
        return form.downloadFresh() ? ExtractChoice::DownloadFresh : ExtractChoice::ExtractAgain;
    };
}

void TWebMediaFetch::report(const std::string& text, const std::string& detail, int percent)
{
    if (onProgress) onProgress(text, detail, percent);
}

bool TWebMediaFetch::fetch(const std::string& block, const std::vector<std::string>& urls)
{
    error_.clear();
    for (;;) {
        // An archive already on disk skips the download and goes straight to extraction.
        if (!fs::exists(archivePath(block)) && !download(block, urls)) return false;
        std::string why;
        while (!extract(block, why)) {
            switch (askExtract()) {
            // Extraction is retried until it succeeds or the user cancels.
            case ExtractChoice::Cancel: error_ = texts_.text(UnableToExtractText); return false;
            case ExtractChoice::DownloadFresh: {
                std::error_code ec;
                // Both the archive and its part file go, and resume is turned off, so the next
                // download starts from nothing.
                fs::remove(archivePath(block), ec);
                fs::remove(TDownloader::partFile(archivePath(block)), ec);
                settings_.download.resume = false;
                if (!download(block, urls)) return false;
                break;
            }
            case ExtractChoice::ExtractAgain: break;
            }
        }
        return copyToCache(block);
    }
}

bool TWebMediaFetch::download(const std::string& block, const std::vector<std::string>& urls)
{
    std::error_code ec;
    fs::create_directories(settings_.payloadFolder, ec);
    for (;;) {
        // Each attempt gets a fresh downloader, counter and Shared.
        Shared shared;
        const std::string text = texts_.text(DownloadingText) + block;
        TDownloader downloader;
        TPercentCounter counter;
        downloader.onProgress = [&](long long received, long long total) {
            const int percent = counter.next(received, total);
            shared.set(text,
                       downloadDetail(received, total, percent, texts_.text(BytesReceivedText), texts_.text(PercentCompleteText)),
                       percent);
            return true;
        };
        // Copied on each attempt, so a resume or proxy change made after a failure applies to the
        // next try.
        const TDownloader::Options options = settings_.download;
        report(text, "", 0);
        if (runAside([&] { return downloader.downloadFirst(urls, archivePath(block), options); }, shared, onProgress))
            return true;
        // A failed download loops back unless the user cancels the retry question.
        if (!askAfterFailedDownload(block)) {
            error_ = texts_.text(UnableToDownloadText);
            return false;
        }
    }
}

// A partial download can be resumed: that form asks resume or new copy;
// otherwise the proxy form offers other connection settings.
bool TWebMediaFetch::askAfterFailedDownload(const std::string& block)
{
    const std::string part = TDownloader::partFile(archivePath(block));
    std::error_code ec;
    // An empty or missing part file has nothing to resume, so the proxy form is asked instead.
    if (fs::exists(part) && fs::file_size(part, ec) > 0) {
        switch (askResume()) {
        case ResumeChoice::Cancel: return false;
        // The next download continues the part file.
        case ResumeChoice::Resume: settings_.download.resume = true; return true;
        case ResumeChoice::NewCopy:
            fs::remove(part, ec);
            settings_.download.resume = false;
            return true;
        }
    }
    return askProxy(settings_.download.proxy);
}

bool TWebMediaFetch::extract(const std::string& block, std::string& why)
{
    const std::string archive = archivePath(block);
    // Each block stages in its own folder, under qeln/ in the temporary folder.
    const std::string staging = settings_.temporaryFolder + "qeln/" + block + "/";
    Shared shared;
    report(texts_.text(ExtractingText) + block, "", 0);
    const bool ok = runAside(
        [&] {
            TArchiveLibrary library;
            std::vector<TArchiveLibrary::Entry> entries;
            // Only an archive that reads as a whole is extracted.
            if (!library.load(settings_.archiveLibrary)) return why = library.error(), false;
            if (!library.list(archive, entries)) return why = TArchiveLibrary::listErrorText(library.lastError()), false;
            std::error_code ec;
            // The staging folder is emptied first, so files from an earlier try are never placed.
            fs::remove_all(staging, ec);
            fs::create_directories(staging, ec);
            if (!library.extractAll(archive, staging)) return why = library.lastErrorText(), false;
            const fs::path into = fs::path(settings_.payloadFolder) / block;
            // Files are copied with overwrite into <payload>/<block>, keeping their paths relative
            // to the staging folder.
            for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                const fs::path to = into / fs::relative(it->path(), staging);
                if (it->is_directory()) fs::create_directories(to, ec);
                else {
                    fs::create_directories(to.parent_path(), ec);
                    fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
                }
                // A failed copy or folder stops the extraction, with the path in why.
                if (ec) return why = "Cannot place " + to.string() + ": " + ec.message(), false;
            }
            // The whole qeln/ folder is removed, not only this block's staging folder.
            fs::remove_all(settings_.temporaryFolder + "qeln/", ec);
            return true;
        },
        shared, onProgress);
    // Extraction sets nothing in shared, so the bar shows only 0 and then 100.
    if (ok) report(texts_.text(ExtractingText) + block, "", 100);
    return ok;
}

bool TWebMediaFetch::copyToCache(const std::string& block)
{
    TCopyMedia copy(settings_.payloadFolder + block, settings_.engineCache + block, texts_.text(CopyingText));
    Shared shared;
    // The copy runs on its own; the worker only waits for it and reads its result.
    copy.start();
    const bool ok = runAside(
        [&] {
            copy.wait();
            return copy.resultCode() == TCopyMedia::Success;
        },
        shared, onProgress);
    if (!ok) error_ = texts_.text(UnableToCopyText);
    return ok;
}

} // namespace ostrel
