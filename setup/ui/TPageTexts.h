#pragma once

#include <functional>
#include <string>

namespace ostrel {

// Texts and folder arithmetic that wizard pages share. Kept free of any
// window system so that they are checked on their own.

// "999 bytes", "1,205 KB", "1,024 MB": bytes below 1 MiB, KB below 1 GiB,
// MB above; digits grouped by ","; the sign goes in front. `units` are the
// translated "bytes", "KB", "MB".
struct TSizeUnits {
    std::string bytes = "bytes", kilobytes = "KB", megabytes = "MB";
};
std::string sizeText(long long bytes, const TSizeUnits& units = {});
// 1234567 -> "1,234,567".
std::string groupedDigits(long long value);

// The part of `target` below its deepest existing folder ("Vendor/App" when
// only /opt of /opt/Vendor/App exists). `exists` is asked for each ancestor.
std::string missingRemainder(const std::string& target, const std::function<bool(const std::string&)>& exists);

// The target folder after the user picked `chosen` in a folder browser: the
// target stays when it lies inside the chosen folder; otherwise the chosen
// folder gets the missing remainder appended.
std::string targetAfterBrowse(const std::string& target, const std::string& chosen, const std::string& remainder);

// Backslashes as "/", doubled separators single, no trailing "/" (except "/").
std::string normalisedFolder(const std::string& path);

} // namespace ostrel
