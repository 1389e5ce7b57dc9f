/*
 * Finds the roots the file browser offers: the filesystem root plus each mount lying strictly
 * below one of the volume parent folders, each with a display text. readMounts parses the text of
 * sources.mountTable into device, mount point and type. findRootPaths filters the mounts through
 * isOfferedVolume, and describeRoots labels each path as an optical drive, by a name found through
 * labelOfDevice in sources.labelFolder, or as a hard drive. All locations are read from the
 * Sources value.
 */
#include "FileSystemRoots.h"

FileSystemRoots::Sources FileSystemRoots::Sources::forThisSystem()
{
    // Only the volume parents depend on the user here; the other sources keep their defaults.
    Sources s;
    const auto user = juce::SystemStats::getLogonName();
    s.volumeParents = { "/media/" + user, "/run/media/" + user, "/media", "/mnt" };
    return s;
}

juce::String FileSystemRoots::unescape (const juce::String& text)
{
    // The escapes stand for bytes of UTF-8 text: decode all bytes at once.
    const std::string in (text.toStdString());
    std::string out;
    auto isOctal = [] (char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < in.size(); ++i)
    {
        // Three octal digits form one byte: "a\040b" gives 0*64 + 4*8 + 0 = 32, a space, so "a b".
        // A backslash without three digits after it is copied unchanged.
        if (in[i] == '\\' && i + 3 < in.size()
            && isOctal (in[i + 1]) && isOctal (in[i + 2]) && isOctal (in[i + 3]))
        {
            out += (char) ((in[i + 1] - '0') * 64 + (in[i + 2] - '0') * 8 + (in[i + 3] - '0'));
            i += 3;
        }
        else if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x'
                 && std::isxdigit ((unsigned char) in[i + 2]) && std::isxdigit ((unsigned char) in[i + 3]))
        {
            out += (char) std::stoi (in.substr (i + 2, 2), nullptr, 16);
            i += 3;
        }
        else
            out += in[i];
    }
    // Bytes from consecutive escapes join here, so a multi-byte UTF-8 character written as several
    // escapes becomes one character.
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::Array<FileSystemRoots::Mount> FileSystemRoots::readMounts() const
{
    juce::Array<Mount> mounts;
    juce::StringArray lines;
    lines.addLines (sources.mountTable.loadFileAsString());
    for (auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, " \t", {});
        fields.removeEmptyStrings();
        // Lines with fewer than three fields are skipped, and fields after the third are ignored.
        // The type field is kept as written, not unescaped.
        if (fields.size() >= 3)
            mounts.add ({ unescape (fields[0]), unescape (fields[1]), fields[2] });
    }
    return mounts;
}

bool FileSystemRoots::isOfferedVolume (const juce::String& mountPoint) const
{
    for (auto& parent : sources.volumeParents)
        if (mountPoint.startsWith (parent + "/") && mountPoint.length() > parent.length() + 1)
            return true;
    return false;
}

juce::StringArray FileSystemRoots::findRootPaths() const
{
    // "/" is always first, even when the mount table is empty or unreadable. A path mounted more
    // than once appears only once.
    juce::StringArray paths { "/" };
    for (auto& m : readMounts())
        if (isOfferedVolume (m.path))
            paths.addIfNotAlreadyThere (m.path);
    return paths;
}

juce::String FileSystemRoots::labelOfDevice (const juce::String& device) const
{
    const auto target = juce::File::createFileWithoutCheckingPath (device);
    for (const auto& entry : juce::RangedDirectoryIterator (sources.labelFolder, false, "*",
                                                            juce::File::findFilesAndDirectories))
    {
        // The links are relative ("../../sdb1"): resolve them against their folder.
        const auto link = entry.getFile();
        const auto raw = link.getNativeLinkedTarget();
        // The device is compared with each entry's resolved target. The entry's own name,
        // unescaped, is the label. With no match, the result is empty.
        if (raw.isNotEmpty() && link.getParentDirectory().getChildFile (raw) == target)
            return unescape (link.getFileName());
    }
    return {};
}

juce::Array<FileSystemRoots::Root> FileSystemRoots::describeRoots() const
{
    const auto mounts = readMounts();
    juce::Array<Root> roots;
    for (auto& path : findRootPaths())
    {
        juce::String device, type;
        // The loop does not stop at a match, so when a path is mounted more than once, the last
        // line in the table decides its device and type.
        for (auto& m : mounts)
            if (m.path == path)
            {
                device = m.device;
                type = m.type;
            }

        const bool optical = type == "iso9660" || type == "udf";
        if (optical)
        {
            roots.add ({ path, path + "[CD/DVD drive]" });
            continue;
        }
        // Only a device given as an absolute path is looked up for a label. With no label, for
        // example "/mnt/data" mounted from a device without one, the text becomes "/mnt/data [Hard
        // Drive]".
        const auto label = juce::File::isAbsolutePath (device) ? labelOfDevice (device) : juce::String();
        roots.add ({ path, path + " [" + (label.isNotEmpty() ? label : juce::String ("Hard Drive")) + "]" });
    }
    return roots;
}

juce::File FileSystemRoots::documentsFolder()
{
    auto f = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Falls back to the home folder when the documents location is not an existing directory.
    return f.isDirectory() ? f : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File FileSystemRoots::desktopFolder()
{
    auto f = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Falls back to the home folder in the same way when the desktop location is not an existing
    // directory.
    return f.isDirectory() ? f : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
