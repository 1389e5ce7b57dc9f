#include "SfzWriter.h"
#include "AtomicFile.h"

namespace
{
    /** Line breaks would end an opcode early; a value never needs one. */
    juce::String oneLine (const juce::String& value)
    {
        return value.replaceCharacters ("\r\n", "  ");
    }

    void writeRegion (juce::String& out, const juce::XmlElement& region, const juce::File& folder)
    {
        out << "<region>";
        const auto sample = region.getStringAttribute ("sample");
        out << " sample=" << oneLine (SfzWriter::samplePath (juce::File::isAbsolutePath (sample) ? juce::File (sample)
                                                                                                 : folder.getChildFile (sample),
                                                             folder));
        for (int i = 0; i < region.getNumAttributes(); ++i)
        {
            const auto name = region.getAttributeName (i);
            if (name == "sample" || name == "GROUP_ID")
                continue;
            out << " " << name << "=" << oneLine (region.getAttributeValue (i));
        }

        // Players loop only when told to; here the loop points alone decide.
        if (! region.hasAttribute ("loop_mode")
            && region.getIntAttribute ("loop_end") > region.getIntAttribute ("loop_start"))
            out << " loop_mode=loop_continuous";
        out << "\n";
    }
}

juce::String SfzWriter::samplePath (const juce::File& sample, const juce::File& sfzFolder)
{
    const auto relative = sample.getRelativePathFrom (sfzFolder);
    // Files that share nothing but the root are named absolutely: such a path
    // survives moving the SFZ file, a relative one would not.
    const auto sampleTop = sample.getFullPathName().fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("/", false, false);
    const auto folderTop = sfzFolder.getFullPathName().fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("/", false, false);
    const auto path = juce::File::isAbsolutePath (relative) || sampleTop != folderTop ? sample.getFullPathName() : relative;
    // "/*" would open a comment: the backslash, a separator to every reader, does not.
    return path.replace ("/*", "\\*");
}

juce::String SfzWriter::createText (const juce::XmlElement& instrument, const juce::File& sfzFile)
{
    const auto folder = sfzFile.getParentDirectory();
    juce::String out;
    out << "// " << sfzFile.getFileName() << ": written by ZelvoMap\n\n";

    juce::StringArray groupIds;
    for (auto* group : instrument.getChildWithTagNameIterator ("Group"))
        groupIds.add (group->getStringAttribute ("GROUP_ID"));

    // Regions of no group (or of a group the document does not list) stand before
    // the first <group>, where no group opcode reaches them.
    for (auto* region : instrument.getChildWithTagNameIterator ("Region"))
        if (! groupIds.contains (region->getStringAttribute ("GROUP_ID")) || region->getStringAttribute ("GROUP_ID").isEmpty())
            writeRegion (out, *region, folder);

    for (auto* group : instrument.getChildWithTagNameIterator ("Group"))
    {
        const auto id = group->getStringAttribute ("GROUP_ID");
        if (id.isEmpty())
            continue;
        out << "\n<group> group_label=" << oneLine (group->getStringAttribute ("GROUP_NAME")) << "\n";
        for (auto* region : instrument.getChildWithTagNameIterator ("Region"))
            if (region->getStringAttribute ("GROUP_ID") == id)
                writeRegion (out, *region, folder);
    }
    return out;
}

juce::Result SfzWriter::write (const juce::XmlElement& instrument, const juce::File& sfzFile)
{
    auto result = AtomicFile::replaceContents (sfzFile, createText (instrument, sfzFile));
    if (result.failed())
        return juce::Result::fail ("cannot write " + sfzFile.getFullPathName() + ": " + result.getErrorMessage());
    return result;
}
