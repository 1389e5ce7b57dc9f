/*
 * Wraps an archive library opened with dlopen: load() checks the file, then binds its exported
 * functions, and the other methods call through those pointers. Each caller method checks the
 * pointer it needs first, so a failed load makes them report false or error 0. The handle stays
 * open until destruction.
 */
#include "TArchiveLibrary.h"

#include "../platform/ElfImage.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace ostrel {

namespace {

int goOn(const char*, int64_t, int64_t) { return 1; }
int queryGoOn(const char*) { return 1; }
int replaceExisting(const char*) { return OQA_OVERWRITE_REPLACE; }

} // namespace

TArchiveLibrary::~TArchiveLibrary()
{
    if (handle_) dlclose(handle_);
}

bool TArchiveLibrary::load(const std::string& path)
{
    // A damaged library is refused before the loader maps it (a file cut
    // short ends the process with SIGBUS inside the loader otherwise), and
    // so is anything but a regular file (the loader would block on a FIFO).
    std::string damage;
    struct stat st;
    // If stat fails, the check is skipped and dlopen below reports the missing file instead.
    if (stat(path.c_str(), &st) == 0 && !elfFileComplete(path, &damage)) {
        error_ = "Library damaged: " + damage;
        return false;
    }
    handle_ = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = "Library not found: " + path + (e ? std::string(" (") + e + ")" : "");
        return false;
    }
    // Only the first missing name is kept in error_, and binding goes on so every pointer is set
    // or null.
    auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle_, name));
        if (!fn && error_.empty()) error_ = std::string("Function not found: ") + name;
    };
    bind(extract_, "ExtractArchive");
    bind(lastError_, "GetLastArchiveError");
    bind(openList_, "OpenListArchive");
    bind(closeList_, "CloseListArchive");
    // This export is optional: its absence leaves error_ empty and the load succeeds.
    lastErrorText_ = reinterpret_cast<decltype(lastErrorText_)>(dlsym(handle_, "GetLastArchiveErrorText"));
    if (!error_.empty()) {
        dlclose(handle_);
        handle_ = nullptr;
        return false;
    }
    return true;
}

bool TArchiveLibrary::extractAll(const std::string& archive, const std::string& target)
{
    if (!extract_) return false;
    // The callbacks always say go on and always replace an existing file, so the run never stops
    // to ask.
    return extract_(archive.c_str(), 1, target.c_str(), nullptr, 0, 0, "", nullptr, &goOn, &queryGoOn, &replaceExisting) != 0;
}

int TArchiveLibrary::lastError() const { return lastError_ ? lastError_(0) : 0; }

std::string TArchiveLibrary::lastErrorText() const
{
    // The code always comes first, so a failure with the number 3 and a detail reads "#3: detail",
    // and without a detail just "#3".
    std::string text = "#" + std::to_string(lastError());
    if (lastErrorText_) {
        const char* detail = lastErrorText_(0);
        if (detail && *detail) text += ": " + std::string(detail);
    }
    return text;
}

bool TArchiveLibrary::list(const std::string& archive, std::vector<Entry>& entries, const std::string& password)
{
    entries.clear();
    if (!openList_) return false;
    OqaEntry* rows = nullptr;
    int count = 0;
    void* h = openList_(archive.c_str(), 0, nullptr, 0, 0, 0, password.c_str(), &rows, &count);
    if (!h) return false;
    // Rows are copied before the list is closed, and a count of 0 gives an empty list with
    // success.
    for (int i = 0; i < count; ++i) entries.push_back({rows[i].name, rows[i].size, rows[i].time, rows[i].attributes});
    closeList_(h);
    return true;
}

std::string TArchiveLibrary::listErrorText(int code)
{
    switch (code) {
    case OQA_ERROR_NOT_FOUND: return "The archive file was not found";
    case OQA_ERROR_ILLEGAL_PATH: return "Illegal path used in a wildcard expression";
    case OQA_ERROR_CANNOT_OPEN: return "The archive cannot be opened: unsupported archive or incorrect password";
    // Every code but the three listed gets the general text.
    default: return "General failure opening archive";
    }
}

} // namespace ostrel
