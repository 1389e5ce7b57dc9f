/*
 * Reads the sandbox folder from OSTREL_SANDBOX on each call, always ending in "/"; folder creates
 * subfolders inside it, and settle turns a relative value into an absolute one against the current
 * folder.
 */
#include "TSandbox.h"

#include "TFileSystem.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace ostrel {

std::string TSandbox::root()
{
    const char* s = std::getenv("OSTREL_SANDBOX");
    if (!s || !*s) return {};
    return withTrailingSlash(s);
}

bool TSandbox::active() { return !root().empty(); }

std::string TSandbox::folder(const std::string& relative)
{
    std::string path = withTrailingSlash(root() + relative);
    makeFolders(path, 0700);
    return path;
}

} // namespace ostrel

namespace ostrel {

bool TSandbox::settle(std::string& error)
{
    const char* s = std::getenv("OSTREL_SANDBOX");
    // Unset, empty or already absolute values are left as they are and count as success.
    if (!s || !*s || *s == '/') return true;
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) {
        error = std::string("OSTREL_SANDBOX is a relative path (") + s + ") and the current folder is unknown";
        return false;
    }
    // E.g. "sb" read in /work becomes /work/sb.
    const std::string absolute = withTrailingSlash(here) + s;
    ::setenv("OSTREL_SANDBOX", absolute.c_str(), 1);
    return true;
}

} // namespace ostrel
