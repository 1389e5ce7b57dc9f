#include "TSetupLog.h"

#include "../platform/TFileSystem.h"

#include <cstdio>

namespace ostrel {

void TSetupLog::setPath(const std::string& path)
{
    std::string native = nativePath(path);
    if (native != path_) started_ = false;
    path_ = native;
}

void TSetupLog::trace(const char* tag)
{
    if (path_.empty()) return;
    // A log named to be a FIFO or device is not written: it would block.
    FILE* f = openRegularStream(path_, started_ ? "ab" : "wb");
    if (!f) return; // a log that cannot be written never stops the setup
    started_ = true;
    std::fputs(tag, f);
    std::fputs("\r\n", f);
    std::fclose(f);
}

} // namespace ostrel
