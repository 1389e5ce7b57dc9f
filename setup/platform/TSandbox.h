#pragma once

#include <string>

namespace ostrel {

// When OSTREL_SANDBOX names a folder, every platform layer keeps its state
// under it and touches nothing outside. Read once per call so tests can set it.
class TSandbox {
public:
    static bool active();
    // The sandbox folder with trailing "/", or empty.
    static std::string root();
    // A folder inside the sandbox, created on demand.
    static std::string folder(const std::string& relative);
    // Makes a relative OSTREL_SANDBOX absolute (from the current folder), once
    // at start: the setup changes its current folder while it runs. False
    // with the reason when it cannot be.
    static bool settle(std::string& error);
};

} // namespace ostrel
