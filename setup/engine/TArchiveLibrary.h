#pragma once

#include "../archive/oqa.h"

#include <string>
#include <vector>

namespace ostrel {

// The archive library loaded at run time from beside the setup program.
class TArchiveLibrary {
public:
    TArchiveLibrary() = default;
    ~TArchiveLibrary();
    TArchiveLibrary(const TArchiveLibrary&) = delete;
    TArchiveLibrary& operator=(const TArchiveLibrary&) = delete;

    // False (with the reason in error()) when the file is missing or lacks
    // one of the four functions.
    bool load(const std::string& path);
    const std::string& error() const { return error_; }

    // Everything into `target`, no password, replacing existing files.
    bool extractAll(const std::string& archive, const std::string& target);
    int lastError() const;
    std::string lastErrorText() const;

    struct Entry {
        std::string name;
        int64_t size = 0;
        int64_t time = 0;
        uint32_t attributes = 0;
    };
    bool list(const std::string& archive, std::vector<Entry>& entries, const std::string& password = {});

    // The engine's texts for the list failures.
    static std::string listErrorText(int code);

private:
    void* handle_ = nullptr;
    std::string error_;
    decltype(&ExtractArchive) extract_ = nullptr;
    decltype(&GetLastArchiveError) lastError_ = nullptr;
    decltype(&GetLastArchiveErrorText) lastErrorText_ = nullptr;
    decltype(&OpenListArchive) openList_ = nullptr;
    decltype(&CloseListArchive) closeList_ = nullptr;
};

} // namespace ostrel
