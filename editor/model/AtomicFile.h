#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's contents all at once: the data goes to a temporary file in
    the same folder, is checked written to the last byte and synced, and only then
    renamed over the target. A failure at any step leaves the target untouched.

    A target that is a symbolic link is written through to the file it points at
    (the link stays a link), and the new file keeps the permissions of the one it
    replaces.

    (The framework's own stream classes do not notice a short write, so a full disk
    or a size limit would otherwise leave a truncated file reported as saved.)
*/
namespace AtomicFile
{
    juce::Result replaceContents (const juce::File& target, const void* data, size_t numBytes);
    juce::Result replaceContents (const juce::File& target, const juce::String& text);

    /** The file a write to target lands in: target itself, or the end of the chain
        of symbolic links that starts there. */
    juce::File resolveLinks (const juce::File& target);

    /** A replacement written in pieces (a render): the temporary file is created
        at once, with the permissions the target will keep, and is removed again
        unless commit() succeeds. */
    class Replacement
    {
    public:
        explicit Replacement (const juce::File& target);
        ~Replacement();

        /** Ok when the temporary file could be created. */
        juce::Result getStatus() const { return status; }
        const juce::File& getTemporaryFile() const { return temp; }
        const juce::File& getDestination() const { return destination; }

        /** How far commit() goes to make the new contents survive a crash of the
            system itself (a process that dies never leaves a partial file either
            way: the rename is atomic). */
        enum class Durability
        {
            synced, // the data reaches the disk before the rename: a document
            unsynced // left to the system's own write-back: output that can be made again
        };

        /** Syncs the temporary file (unless told otherwise) and renames it over
            the destination. */
        juce::Result commit (Durability = Durability::synced);

    private:
        juce::File destination, temp;
        juce::Result status { juce::Result::ok() };
        bool committed = false;

        JUCE_DECLARE_NON_COPYABLE (Replacement)
    };
}
