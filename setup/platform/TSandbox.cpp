#include "TSandbox.h"

#include "TFileSystem.h"

#include <cstdlib>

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
