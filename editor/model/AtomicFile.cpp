/*
 * Writes new contents into a hidden temporary file beside the target, then renames it over the
 * target, so the target holds either the old contents or the whole new ones. createTemporary picks
 * the name and the permissions. The write loop, or the caller of a Replacement, fills the file,
 * and syncAndRename flushes, closes and renames it. Each failing step removes the temporary file
 * and returns a Result carrying the system's error text. Replacement spreads these steps over its
 * lifetime: the constructor creates the file, the caller writes to getTemporaryFile, commit
 * renames it, and the destructor deletes the file if it was never committed.
 */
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
        // Appends strerror's text for the errno value to the description of the step that failed.
        juce::Result failure (const juce::String& what, int error)
        {
            return juce::Result::fail (what + ": " + juce::String (std::strerror (error)));
        }

        /** Creates an empty temporary file beside destination with the permissions
            the destination has (new files: 0644 less the umask). */
        juce::Result createTemporary (const juce::File& destination, juce::File& temp, int& fd)
        {
            if (destination.isDirectory())
                return juce::Result::fail (destination.getFullPathName() + " is a folder");

            const auto folder = destination.getParentDirectory();
            if (! folder.isDirectory())
                return juce::Result::fail ("the folder " + folder.getFullPathName() + " does not exist");

            // When the destination exists, all twelve permission bits (the 07777 mask, including
            // setuid, setgid and sticky) are copied. A new file requests 0644, which the umask
            // then trims.
            bool keepMode = false;
            mode_t mode = 0644;
            struct stat existing;
            if (::stat (destination.getFullPathName().toRawUTF8(), &existing) == 0)
            {
                mode = existing.st_mode & 07777;
                keepMode = true;
            }

            fd = -1;
            // O_EXCL makes open fail with EEXIST when the random name is already taken, so up to
            // 100 names are tried. Any other error ends the attempt at once.
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
            {
                // The name is "." plus the file name, a random hex number and ".tmp". Keeping it
                // in the destination's folder puts it on the same file system, which the rename
                // needs.
                temp = folder.getChildFile ("." + destination.getFileName() + "."
                                            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp");
                // When the mode will be copied, the file is first created as 0600, so it is never
                // open to more users than the owner before fchmod sets the final bits.
                fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepMode ? 0600 : mode);
                if (fd < 0 && errno != EEXIST)
                    return failure ("cannot create a file in " + folder.getFullPathName(), errno);
            }
            if (fd < 0)
                return juce::Result::fail ("cannot create a temporary file in " + folder.getFullPathName());

            // The umask applies to open's mode; the replaced file's own bits must not.
            if (keepMode && ::fchmod (fd, mode) != 0)
            {
                // errno is saved before close and deleteFile, which may overwrite it.
                const int error = errno;
                ::close (fd);
                temp.deleteFile();
                return failure ("cannot set the permissions of " + destination.getFullPathName(), error);
            }
            return juce::Result::ok();
        }

        juce::Result syncAndRename (int fd, const juce::File& temp, const juce::File& destination, bool sync = true)
        {
            // fsync puts the data on disk before the rename makes it visible. A failing close also
            // counts, because close can report a deferred write error.
            if ((sync && ::fsync (fd) != 0) || ::close (fd) != 0)
            {
                const int error = errno;
                temp.deleteFile();
                return failure ("cannot write " + destination.getFullPathName(), error);
            }

            // On POSIX, rename replaces an existing destination in one step.
            if (::rename (temp.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
            {
                const int error = errno;
                temp.deleteFile();
                return failure ("cannot replace " + destination.getFullPathName(), error);
            }
            return juce::Result::ok();
        }
    }

    juce::File resolveLinks (const juce::File& target)
    {
        auto file = target;
        // The same bound on a chain of links as the system's own.
        for (int hop = 0; hop < 40; ++hop)
        {
            char buffer[4096];
            // readlink fails on anything that is not a link, which ends the walk. It does not add
            // a terminator, so one byte of the buffer is kept free for it.
            const auto n = ::readlink (file.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
            if (n < 0)
                break;
            buffer[n] = 0;
            const auto text = juce::String::fromUTF8 (buffer, (int) n);
            // Relative link text is resolved against the folder of the link itself. After 40 hops,
            // whatever file was reached is returned.
            file = juce::File::isAbsolutePath (text) ? juce::File (text) : file.getSiblingFile (text);
        }
        return file;
    }

    juce::Result replaceContents (const juce::File& target, const void* data, size_t numBytes)
    {
        const auto destination = resolveLinks (target);
        juce::File temp;
        int fd = -1;
        auto created = createTemporary (destination, temp, fd);
        if (created.failed())
            return created;

        auto bytes = static_cast<const char*> (data);
        size_t written = 0;
        // write may store fewer bytes than asked, so the loop continues from where it stopped.
        // EINTR is retried, and a return of zero is reported as ENOSPC so that the error message
        // has a cause.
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
                return failure ("cannot write " + destination.getFullPathName(), error);
            }
            written += (size_t) n;
        }
        return syncAndRename (fd, temp, destination);
    }

    juce::Result replaceContents (const juce::File& target, const juce::String& text)
    {
        // Writes the UTF-8 bytes without the terminating zero.
        return replaceContents (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    //==============================================================================
    Replacement::Replacement (const juce::File& target)
        : destination (resolveLinks (target))
    {
        // The descriptor is closed at once; commit reopens the file by name.
        int fd = -1;
        status = createTemporary (destination, temp, fd);
        if (status.wasOk())
            ::close (fd);
    }

    Replacement::~Replacement()
    {
        if (! committed && temp != juce::File())
            temp.deleteFile();
    }

    juce::Result Replacement::commit (Durability durability)
    {
        if (status.failed())
            return status;

        // The file is reopened without O_TRUNC, so whatever the caller wrote is kept. The
        // descriptor is needed for fsync and close.
        const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return failure ("cannot write " + destination.getFullPathName(), errno);
        auto result = syncAndRename (fd, temp, destination, durability == Durability::synced);
        // A failed syncAndRename has already deleted the temporary file. If open fails instead,
        // the destructor removes the file because committed stays false.
        committed = result.wasOk();
        return result;
    }
}
