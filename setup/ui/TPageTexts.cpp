/*
 * Pure helpers for wizard page texts and the target-folder browser. sizeText picks a unit from the
 * magnitude and groups its digits with groupedDigits. normalisedFolder canonicalises separators.
 * missingRemainder walks up from the target to the deepest folder that exists, and
 * targetAfterBrowse joins a browsed folder with that remainder. The only outside inputs are the
 * `exists` callback and a case-insensitive prefix test.
 */
#include "TPageTexts.h"

#include "../text/TText.h"

#include <cctype>

namespace ostrel {

std::string groupedDigits(long long value)
{
    // The magnitude is taken in unsigned arithmetic, so even the most negative long long has a
    // representable absolute value.
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose remaining count is a multiple of three: for
        // "1234567" that happens at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567".
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string sizeText(long long bytes, const TSizeUnits& units)
{
    constexpr long long mebibyte = 1048576, gibibyte = 1073741824;
    // The unit follows the magnitude, so a negative balance ("free minus
    // required") reads in the same unit as its positive counterpart.
    const long long magnitude = bytes < 0 ? -bytes : bytes;
    if (magnitude < mebibyte) return groupedDigits(bytes) + " " + units.bytes;
    // 5,000,000 bytes is at least 1 MiB but below 1 GiB, so it is divided by 1024 and truncated:
    // "4,882 KB".
    if (magnitude < gibibyte) return groupedDigits(bytes / 1024) + " " + units.kilobytes;
    return groupedDigits(bytes / mebibyte) + " " + units.megabytes;
}

std::string normalisedFolder(const std::string& path)
{
    std::string out;
    for (char c : path) {
        char s = c == '\\' ? '/' : c;
        // Runs of separators collapse to one: "C:\a\\b\" becomes "C:/a/b/" here, and the loop
        // below drops the trailing "/".
        if (s == '/' && !out.empty() && out.back() == '/') continue;
        out += s;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string missingRemainder(const std::string& target, const std::function<bool(const std::string&)>& exists)
{
    std::string folder = normalisedFolder(target);
    std::string remainder;
    // The loop stops at the first folder `exists` confirms, at the root, or when nothing is left.
    // For /opt/Vendor/App with only /opt present, the remainder grows to "App" and then
    // "Vendor/App".
    while (!folder.empty() && folder != "/" && !exists(folder)) {
        size_t slash = folder.rfind('/');
        std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
        remainder = remainder.empty() ? last : last + "/" + remainder;
        // A relative name without any "/" joins the remainder whole, and the walk ends there.
        if (slash == std::string::npos) break;
        // A slash at position 0 leaves "/", which ends the loop without asking `exists` about the
        // root.
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    return remainder;
}

std::string targetAfterBrowse(const std::string& target, const std::string& chosen, const std::string& remainder)
{
    const std::string t = normalisedFolder(target), f = normalisedFolder(chosen);
    // Inside means below at a folder boundary: /opt/Vendor does not contain
    // /opt/VendorTools.
    bool inside = startsWithIgnoringCase(t, f) && (t.size() == f.size() || f == "/" || t[f.size()] == '/');
    // Target /opt/Vendor/App with chosen /opt (compared case-insensitively) keeps the target. With
    // chosen /home and remainder "Vendor/App", the result is /home/Vendor/App.
    if (inside) return t;
    if (remainder.empty()) return f;
    return f == "/" ? "/" + remainder : f + "/" + remainder;
}

} // namespace ostrel
