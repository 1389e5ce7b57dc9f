#pragma once

#include "SetupTestSupport.h"
#include "platform/TInstaller.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

// Builds a setup database with wixl from a WiX source; `files` are written
// beside the source first (name -> bytes). Statements run on it afterwards
// (what wixl cannot write: conditions, RemoveFile rows, damage).
std::string buildMsi(const std::string& folder, const std::string& wxs,
                     const std::vector<std::pair<std::string, std::string>>& files,
                     const std::vector<std::string>& statements = {});

// A product of two features: Complete (level 1: the program "demo",
// "data.bin", two registry values) and Extra (level 3: a launcher in the
// programs menu and a created folder).
std::string demoProductWxs(const std::string& productCode, const std::string& version = "1.0.0");

// Every path under a folder with its kind and content (links as their target).
std::map<std::string, std::string> folderListing(const std::string& folder);

// Hears an installation; cancels at the given progress call (0: never).
class RecordingObserver : public TInstallerObserver {
public:
    explicit RecordingObserver(int cancelAtProgress = 0) : cancelAt_(cancelAtProgress) { }
    void progress(long long position, long long maximum, const std::string& text) override;
    bool cancelRequested() override { return cancelAt_ > 0 && progressCalls >= cancelAt_; }
    void log(const std::string& line) override { lines.push_back(line); }

    int progressCalls = 0;
    long long lastPosition = -1, lastMaximum = 0;
    bool positionsRise = true;
    std::vector<std::string> lines, texts;
    std::string allLines() const;

private:
    int cancelAt_;
};

// A sandbox that looks like a system in use: the registry stores and the
// temporary folder exist, so that listings before and after a setup show
// what the setup left.
class SandboxedSystem : public ::testing::Test {
protected:
    void SetUp() override;
    std::string sandbox() const { return t / "sandbox"; }

    TempFolder t;
    std::unique_ptr<ScopedEnvironment> sandbox_;
};

} // namespace ostrel::test
