#pragma once

#include <juce_core/juce_core.h>

/** The places the sample browser offers on this system: the file-system root,
    then every mounted volume a user would browse (removable media and data disks
    under the usual mount folders), then the user's documents and desktop folders.

    Counting the volumes reads only the kernel's mount table, cheap enough for a
    timer on the message thread; naming them reads the volume labels and belongs
    on a worker thread. */
class FileSystemRoots
{
public:
    /** Where the facts come from; tests point these at files of their own. */
    struct Sources
    {
        juce::File mountTable { "/proc/self/mounts" };
        juce::File labelFolder { "/dev/disk/by-label" };
        /** Volumes mounted below one of these folders are offered. */
        juce::StringArray volumeParents;

        /** /media/$USER, /run/media/$USER, /media and /mnt. */
        static Sources forThisSystem();
    };

    struct Root
    {
        juce::String path, name;
    };

    explicit FileSystemRoots (Sources s = Sources::forThisSystem()) : sources (std::move (s)) { }

    /** "/" and the mounted volumes, in the order the browser shows them. */
    juce::StringArray findRootPaths() const;

    /** The roots with their button names: the path followed by " [label]",
        " [Hard Drive]" when the volume has no label, or "[CD/DVD drive]" for
        optical media. */
    juce::Array<Root> describeRoots() const;

    /** The user's documents and desktop folders; the home folder stands in for
        one that does not exist. */
    static juce::File documentsFolder();
    static juce::File desktopFolder();

    /** Undoes the escapes of mount tables (\040) and label links (\x20). */
    static juce::String unescape (const juce::String&);

private:
    Sources sources;

    struct Mount
    {
        juce::String device, path, type;
    };
    juce::Array<Mount> readMounts() const;
    juce::String labelOfDevice (const juce::String& device) const;
    bool isOfferedVolume (const juce::String& mountPoint) const;
};
