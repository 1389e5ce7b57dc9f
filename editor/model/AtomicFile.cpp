#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile
{
    namespace
    {
        juce::Result failure (const juce::String& what, int error)
        {
            return juce::Result::fail (what + ": " + juce::String (std::strerror (error)));
        }
    }

    juce::Result replaceContents (const juce::File& target, const void* data, size_t numBytes)
    {
        if (target.isDirectory())
            return juce::Result::fail (target.getFullPathName() + " is a folder");

        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory())
            return juce::Result::fail ("the folder " + folder.getFullPathName() + " does not exist");

        mode_t mode = 0644;
        struct stat existing;
        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
            mode = existing.st_mode & 07777;

        juce::File temp;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
        {
            temp = folder.getChildFile ("." + target.getFileName() + "."
                                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp");
            fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST)
                return failure ("cannot create a file in " + folder.getFullPathName(), errno);
        }
        if (fd < 0)
            return juce::Result::fail ("cannot create a temporary file in " + folder.getFullPathName());

        auto bytes = static_cast<const char*> (data);
        size_t written = 0;
        while (written < numBytes)
        {
            const auto n = ::write (fd, bytes + written, numBytes - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                const int error = n < 0 ? errno : ENOSPC;
                ::close (fd);
                temp.deleteFile();
                return failure ("cannot write " + target.getFullPathName(), error);
            }
            written += (size_t) n;
        }

        if (::fsync (fd) != 0 || ::close (fd) != 0)
        {
            const int error = errno;
            temp.deleteFile();
            return failure ("cannot write " + target.getFullPathName(), error);
        }

        if (::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            const int error = errno;
            temp.deleteFile();
            return failure ("cannot replace " + target.getFullPathName(), error);
        }
        return juce::Result::ok();
    }

    juce::Result replaceContents (const juce::File& target, const juce::String& text)
    {
        return replaceContents (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}
