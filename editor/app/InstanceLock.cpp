/*
 * Keeps one editor per user and display with an flock on a lock file whose name comes from the
 * DISPLAY value. The constructor creates the runtime folder, checks that the user owns it, and
 * tries a non-blocking exclusive lock: the winner writes its process id into the file, a loser
 * reads that id. A loser can then send SIGUSR1 to the owner; the owner's handler only sets an
 * atomic flag, which the owner polls with takeForwardRequest. The lock lasts while the descriptor
 * is open.
 */
#include "InstanceLock.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    std::atomic<bool> forwardRequested { false };

    // Only stores to a lock-free atomic flag.
    extern "C" void noteForwardRequest (int)
    {
        forwardRequested.store (true);
    }

    juce::File runtimeFolder()
    {
        const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
        if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
            return juce::File (runtime).getChildFile ("ZelvoMap");
        // Fallback folder is /tmp/ZelvoMap-<uid>.
        return juce::File ("/tmp").getChildFile ("ZelvoMap-" + juce::String ((int) getuid()));
    }

    /** ":0", ":0.0" and "unix:0" are one display; the screen number is not part of it. */
    juce::String displayKey (const juce::String& display)
    {
        // "unix:0.0" loses "unix" to become ":0.0", the part after the last dot following the
        // colon is cut to give ":0", and ":" becomes "_" for the key "_0"; "host:10.1" gives
        // "host_10", and an empty value gives "none".
        auto d = display.trim();
        if (d.startsWith ("unix:"))
            d = d.substring (4);
        const int colon = d.lastIndexOfChar (':');
        if (colon >= 0 && d.indexOfChar (colon, '.') > colon)
            d = d.substring (0, d.indexOfChar (colon, '.'));
        juce::String key;
        for (auto c : d)
            key += juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_");
        return key.isEmpty() ? juce::String ("none") : key;
    }
}

juce::File InstanceLock::lockFileFor (const juce::String& d)
{
    return runtimeFolder().getChildFile ("instance-" + displayKey (d) + ".lock");
}

InstanceLock::InstanceLock()
    : display (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {})), file (lockFileFor (display))
{
    const auto folder = file.getParentDirectory();
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);

    // A folder that is not the user's own (another user made it first under /tmp)
    // is not trusted: the editor starts without a lock rather than not at all.
    struct stat info = {};
    // lstat does not follow a symbolic link, so a link at the folder's path is not a directory and
    // is refused.
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != getuid())
        return;

    // O_NOFOLLOW refuses a symbolic link at the file's path; O_CLOEXEC keeps the descriptor, and
    // with it the lock, out of programs the editor starts.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;

    // LOCK_NB makes a held lock fail at once instead of waiting.
    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
    {
        owner = true;
        const auto pid = juce::String ((int) getpid()) + "\n";
        // Empties the file first so a shorter id leaves no digits of an earlier one behind.
        if (::ftruncate (fd, 0) == 0)
            juce::ignoreUnused (::pwrite (fd, pid.toRawUTF8(), pid.getNumBytesAsUTF8(), 0));
        return;
    }

    // At most 31 bytes are read, leaving the array null-terminated; text that is not a number
    // yields 0, meaning unknown.
    char text[32] = {};
    if (::pread (fd, text, sizeof (text) - 1, 0) > 0)
        ownerProcess = juce::String (text).trim().getIntValue();
}

InstanceLock::~InstanceLock()
{
    if (fd >= 0)
        ::close (fd); // closing the descriptor releases the lock
}

bool InstanceLock::askOwnerToComeForward() const
{
    // False for the owner itself, for an unknown owner, and when kill fails.
    return ! owner && ownerProcess > 0 && ::kill ((pid_t) ownerProcess, SIGUSR1) == 0;
}

void InstanceLock::listenForForwardRequests()
{
    struct sigaction action = {};
    // SA_RESTART makes system calls interrupted by the signal restart instead of failing.
    action.sa_handler = noteForwardRequest;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction (SIGUSR1, &action, nullptr);
}

bool InstanceLock::takeForwardRequest() noexcept
{
    // Reads and clears the flag in one step; several signals before a call count as one request.
    return forwardRequested.exchange (false);
}
