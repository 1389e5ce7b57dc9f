#include "SfzWriter.h"
#include "AtomicFile.h"
#include "SfzOpcodes.h"
#include <optional>
#include <set>

namespace
{
    /** Line breaks would end an opcode early; a value never needs one. */
    juce::String oneLine (const juce::String& value)
    {
        return value.replaceCharacters ("\r\n", "  ");
    }

    /** An attribute's value as SFZ writes it; none when the opcode is not written. */
    std::optional<juce::String> opcodeValue (const juce::XmlElement& region, const juce::String& name, const juce::String& value)
    {
        // level_law is the editor's own mark of a zone that plays at an SFZ
        // player's level; every import sets it again, and no player knows it.
        if (name == "sample" || name == "GROUP_ID" || name == "keyless" || name == "level_law"
            || SfzOpcodes::isControlOpcode (name))
            return std::nullopt;
        // Points of no loop would override the loop a sample file brings.
        if ((name == "loop_start" || name == "loop_end")
            && region.getIntAttribute ("loop_end") <= region.getIntAttribute ("loop_start"))
            return std::nullopt;
        if (name == "hikey" && region.getBoolAttribute ("keyless"))
            return "-1";
        // The zone keeps how far down a bend goes; the format writes it negative.
        if (name == "bend_down")
            return juce::String (-value.getIntValue());
        return oneLine (value);
    }

    void writeRegion (juce::String& out, const juce::XmlElement& region, const juce::File& folder)
    {
        out << "<region>";
        const auto sample = region.getStringAttribute ("sample");
        out << " sample=" << oneLine (SfzWriter::samplePath (juce::File::isAbsolutePath (sample) ? juce::File (sample) : folder.getChildFile (sample), folder));
        for (int i = 0, count = region.getNumAttributes(); i < count; ++i)
        {
            const auto name = region.getAttributeName (i);
            const auto value = opcodeValue (region, name, region.getAttributeValue (i));
            if (value.has_value())
                out << " " << name << "=" << *value;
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

    // Controller defaults and labels hold for the whole instrument: every region
    // carries them, the file says them once. Where regions disagree (zones of
    // two imports), the first region's value stands.
    juce::StringArray controlLines;
    std::set<juce::String> controlNames;
    for (auto* region : instrument.getChildWithTagNameIterator ("Region"))
        for (int i = 0, count = region->getNumAttributes(); i < count; ++i)
            if (const auto name = region->getAttributeName (i); SfzOpcodes::isControlOpcode (name) && controlNames.insert (name).second)
                controlLines.add (name + "=" + oneLine (region->getAttributeValue (i)));
    if (! controlLines.isEmpty())
        out << "<control> " << controlLines.joinIntoString (" ") << "\n";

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
