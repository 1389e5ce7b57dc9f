/*
 * Decides whether a path names a regular file by calling stat, which follows links, and turns any
 * failure or other kind of file into a message that names the path; isRegular is the same test,
 * answered as yes or no.
 */
#include "ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace ReadableFile
{
    namespace
    {
        const char* describeKind (mode_t mode)
        {
            if (S_ISDIR (mode)) return "a folder";
            if (S_ISFIFO (mode)) return "a FIFO";
            if (S_ISCHR (mode)) return "a character device";
            if (S_ISBLK (mode)) return "a block device";
            if (S_ISSOCK (mode)) return "a socket";
            return "not a regular file";
        }
    }

    juce::Result check (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        if (path.isEmpty())
            return juce::Result::fail ("no file given");

        struct stat info;
        if (::stat (path.toRawUTF8(), &info) != 0)
            return juce::Result::fail ("cannot read " + path + ": "
                                       + (errno == ENOENT ? juce::String ("no such file") : juce::String (std::strerror (errno))));

        if (! S_ISREG (info.st_mode))
            return juce::Result::fail ("cannot read " + path + ": it is " + describeKind (info.st_mode));
        return juce::Result::ok();
    }

    bool isRegular (const juce::File& file)
    {
        return check (file).wasOk();
    }
}
