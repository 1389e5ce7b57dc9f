#pragma once

#include "../engine/TMessageTable.h"
#include "TDownloader.h"

#include <functional>
#include <string>
#include <vector>

namespace ostrel {

// Fetches one web media block: download its archive into the payload folder,
// check and extract it, and copy the result into the engine cache. Each step
// runs on a worker thread while the calling (main) thread keeps the windows
// alive; a failed step asks whether to try again.
class TWebMediaFetch {
public:
    struct Settings {
        std::string payloadFolder;   // the archive lands here as <block>.7zip, its files in <block>/
        std::string temporaryFolder; // extraction goes through <temporary>/qeln/<block>/
        std::string engineCache;     // receives <block>/
        std::string archiveLibrary;  // path of oqa.lib
        TDownloader::Options download;
        int retryTimeoutMs = 60000; // how long a retry form waits for an answer
    };
    enum class ResumeChoice { Cancel, Resume, NewCopy };
    enum class ExtractChoice { Cancel, DownloadFresh, ExtractAgain };

    TWebMediaFetch(Settings settings, const TMessageTable& texts);

    // Progress for the current progress page: the step's text, the detail
    // line and the bar's percent. Called on the calling thread.
    std::function<void(const std::string& text, const std::string& detail, int percent)> onProgress;
    // The retry questions; by default the forms ask them.
    std::function<bool(TProxySettings& proxy)> askProxy;
    std::function<ResumeChoice()> askResume;
    std::function<ExtractChoice()> askExtract;

    // False, with the engine's failure message in error(), when the user gave up.
    bool fetch(const std::string& block, const std::vector<std::string>& urls);
    const std::string& error() const { return error_; }
    std::string archivePath(const std::string& block) const { return settings_.payloadFolder + block + ".7zip"; }

private:
    bool download(const std::string& block, const std::vector<std::string>& urls);
    bool extract(const std::string& block, std::string& why);
    bool copyToCache(const std::string& block);
    bool askAfterFailedDownload(const std::string& block);
    void report(const std::string& text, const std::string& detail, int percent);

    Settings settings_;
    const TMessageTable& texts_;
    std::string error_;
};

} // namespace ostrel
