/*
 * Turns the setup's arguments into a TCommandLine in one pass. Each argument is lower-cased once
 * and tried as a flag, as a value switch and as a name=value override. For a value switch only the
 * first occurrence counts. tailOf and join convert between a raw command line and its parts.
 */
#include "TCommandLine.h"

#include "TVariableManager.h"

namespace ostrel {

namespace {

bool isSwitch(const std::string& lower, const char* name)
{
    // The whole rest must match, so "-QN" becomes "-qn" and counts, while "/silent" doesn't count
    // as "s".
    return lower.size() >= 2 && (lower[0] == '/' || lower[0] == '-') && lower.compare(1, std::string::npos, name) == 0;
}

// Value switches match at the start of an argument; a value elsewhere in an
// argument (say inside a name=value override) is not a switch.
bool valueSwitch(const std::string& argument, const std::string& lower, const char* prefixes[], std::string& out)
{
    for (const char** p = prefixes; *p; ++p) {
        std::string prefix = *p;
        // Matching uses the lower-cased text, but the value comes from the original, so
        // "/L=C:\Log.txt" keeps "C:\Log.txt".
        if (lower.compare(0, prefix.size(), prefix) == 0) {
            out = argument.substr(prefix.size());
            return true;
        }
    }
    return false;
}

} // namespace

TCommandLine TCommandLine::parse(const std::vector<std::string>& arguments)
{
    TCommandLine c;
    bool haveLog = false, haveGpo = false, haveOuter = false, haveCache = false;
    static const char* logSwitch[] = {"/l=", "-l=", nullptr};
    static const char* gpoSwitch[] = {"/g=", nullptr};
    static const char* outerSwitch[] = {"/m=", nullptr};
    static const char* cacheSwitch[] = {"/p=", "-p=", nullptr};
    for (const std::string& a : arguments) {
        std::string lower = lowerCased(a);
        if (isSwitch(lower, "s") || isSwitch(lower, "qn")) c.silent = true;
        if (isSwitch(lower, "update") || isSwitch(lower, "updatesetup")) c.update = true;
        std::string value;
        if (!haveLog && valueSwitch(a, lower, logSwitch, value)) {
            c.logPath = value;
            haveLog = true;
        }
        if (!haveGpo && valueSwitch(a, lower, gpoSwitch, value)) {
            c.gpoPath = value;
            haveGpo = true;
        }
        if (!haveOuter && valueSwitch(a, lower, outerSwitch, value)) {
            c.outerPackage = value;
            haveOuter = true;
        }
        if (!haveCache && valueSwitch(a, lower, cacheSwitch, value)) {
            c.cacheOverride = value;
            haveCache = true;
        }
        // Only arguments with no switch sign can be overrides, and a name must come before "=":
        // "=x" is ignored. Duplicates are all kept.
        if (!a.empty() && a[0] != '/' && a[0] != '-') {
            size_t eq = a.find('=');
            if (eq != std::string::npos && eq > 0) {
                c.overrides.push_back(upperCased(a.substr(0, eq)));
                c.overrides.push_back(a.substr(eq + 1));
            }
        }
    }
    return c;
}

std::string TCommandLine::tailOf(const std::string& raw)
{
    if (!raw.empty() && raw[0] == '"') {
        size_t close = raw.find('"', 1);
        if (close == std::string::npos) return {};
        // Skips the closing quote and the one blank after it: for "a b" x the close is at 4,
        // giving "x". An unclosed quote gives an empty tail.
        return close + 2 <= raw.size() ? raw.substr(close + 2) : std::string();
    }
    size_t blank = raw.find(' ');
    return blank == std::string::npos ? std::string() : raw.substr(blank + 1);
}

std::string TCommandLine::join(const std::vector<std::string>& argv)
{
    std::string out;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) out += ' ';
        const std::string& a = argv[i];
        // An empty argument becomes "" so that it keeps its place.
        if (a.empty() || a.find_first_of(" \t") != std::string::npos) out += '"' + a + '"';
        else out += a;
    }
    return out;
}

bool TCommandLine::hasOverride(const std::string& upperName) const
{
    // Steps over names only and stops at the first match.
    for (size_t i = 0; i < overrides.size(); i += 2)
        if (overrides[i] == upperName) return true;
    return false;
}

} // namespace ostrel
