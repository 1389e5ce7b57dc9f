#pragma once

#include "../engine/TPageWorker.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace ostrel {

// Copies a folder tree (installation data) into a target folder on its own
// thread: byte progress, "Copying: <file>" texts, cancel between blocks.
// Files arrive under a temporary name and are renamed when complete, so a
// cancelled or failed copy never leaves a truncated file under a real name.
class TCopyMedia : public TPageWorker {
public:
    enum Code { Success = 0, UserExit = 1602, Failure = 1603 };

    TCopyMedia(std::string source, std::string target, std::string copyingText = "Copying: ");
    ~TCopyMedia() override;

    void start() override;
    Progress progress() const override;
    void cancel() override { cancelled_ = true; }
    bool finished() const override { return finished_; }
    void wait() override;
    int resultCode() const override { return code_; }
    std::string error() const;

    // Slows each block down, so that tests can act while a copy runs.
    void setBlockDelayMs(int ms) { blockDelayMs_ = ms; }

private:
    void run();
    bool copyFile(const std::string& from, const std::string& to);
    void fail(const std::string& why);

    std::string source_, target_, copyingText_;
    std::thread thread_;
    std::atomic<bool> cancelled_{false}, finished_{false};
    std::atomic<int> code_{Success};
    std::atomic<long long> total_{0}, done_{0};
    std::atomic<int> blockDelayMs_{0};
    mutable std::mutex textLock_;
    std::string text_, error_;
};

} // namespace ostrel
