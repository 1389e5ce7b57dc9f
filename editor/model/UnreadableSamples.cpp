#include "UnreadableSamples.h"
#include "ReadableFile.h"

void UnreadableSamples::add (const juce::String& samplePath)
{
    paths.addIfNotAlreadyThere (samplePath);
}

juce::String UnreadableSamples::reasonFor (const juce::String& samplePath)
{
    if (! juce::File::isAbsolutePath (samplePath))
        return samplePath.isEmpty() ? "no sample file named" : "not a full path";
    const juce::File file (samplePath);
    if (! file.exists())
        return "missing";
    if (! ReadableFile::isRegular (file))
        return file.isDirectory() ? "a folder" : "not a regular file";
    if (file.getSize() == 0)
        return "empty file";
    if (! file.hasReadAccess())
        return "no permission to read it";
    return "not audio that can be read";
}

juce::StringArray UnreadableSamples::describe() const
{
    juce::StringArray lines;
    for (auto& p : paths)
        lines.add (p + " (" + reasonFor (p) + ")");
    return lines;
}

juce::String UnreadableSamples::createReport() const
{
    if (paths.isEmpty())
        return {};
    return juce::String (paths.size()) + (paths.size() == 1 ? " sample cannot be read; its zone stays silent" : " samples cannot be read; their zones stay silent")
        + " (drawn hatched):\n" + describe().joinIntoString ("\n");
}
