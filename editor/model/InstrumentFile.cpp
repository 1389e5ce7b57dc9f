/*
 * Loads an instrument XML document into a root element, lists of its Group and Region children,
 * and a capped list of notes about values changed on load. It also builds a new Instrument
 * document from groups and regions for saving. read parses the file and fills the lists.
 * readInstrument adds a readability check and requires the root tag to be Instrument. The entries
 * in regions are children of root.
 */
#include "InstrumentFile.h"
#include "ReadableFile.h"
#include <algorithm>

juce::Result InstrumentFile::read (const juce::File& file)
{
    auto parsed = InstrumentXml::readFile (file);
    // On a parse failure the earlier document and lists are left as they were, because they are
    // cleared only after a successful parse.
    if (parsed.root == nullptr)
        return juce::Result::fail (parsed.error.isNotEmpty() ? parsed.error : "no XML document found");

    root = std::move (parsed.root);
    groups.clear();
    regions.clear();
    notes.clear();
    // Notes from the parser come first, ahead of notes about the regions.
    for (auto& note : parsed.notes)
        addNote (note);

    // A root with another tag gives ok with empty lists; readInstrument is the method that rejects
    // it.
    if (! root->hasTagName ("Instrument"))
        return juce::Result::ok();

    for (auto* child : root->getChildIterator())
    {
        if (child->hasTagName ("Group"))
        {
            const Group g { child->getStringAttribute ("GROUP_ID"), child->getStringAttribute ("GROUP_NAME") };
            const bool known = std::any_of (groups.begin(), groups.end(), [&] (const Group& other) { return other.id == g.id; });
            // A group needs both an id and a name. For a duplicate id, only the first group is
            // kept.
            if (g.id.isNotEmpty() && g.name.isNotEmpty() && ! known)
                groups.add (g);
        }
        else if (child->hasTagName ("Region"))
        {
            regions.add (child);
            // The map, the sound and the next save all start from the same values.
            for (auto& note : normaliseRegion (*child))
                addNote (describeRegion (regions.size()) + note);
        }
    }
    return juce::Result::ok();
}

juce::Result InstrumentFile::readInstrument (const juce::File& file)
{
    auto readable = ReadableFile::check (file);
    if (readable.failed())
        return readable;

    auto result = read (file);
    if (result.failed())
        return juce::Result::fail (file.getFullPathName() + " is not an instrument (" + result.getErrorMessage() + ")");
    if (getRootTag() != "Instrument")
        return juce::Result::fail (file.getFullPathName() + " is not an instrument (its root element is \""
                                   + getRootTag() + "\", not \"Instrument\")");
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> InstrumentFile::createDocument (const juce::Array<Group>& groups,
                                                                  const std::vector<SavedRegion>& regions)
{
    auto root = std::make_unique<juce::XmlElement> ("Instrument");

    // Children are linked from the last to the first: appending walks the whole
    // list each time, which costs minutes for a hundred thousand regions.
    for (auto r = regions.rbegin(); r != regions.rend(); ++r)
    {
        // The region is copied deeply, so the caller's element is not changed. A non-empty group
        // id replaces any GROUP_ID the copy already has.
        auto* copy = new juce::XmlElement (*r->region);
        if (r->groupId.isNotEmpty())
            copy->setAttribute ("GROUP_ID", r->groupId);
        root->prependChildElement (copy);
    }

    // Groups are prepended last and in reverse, so they come before all regions, in their original
    // order.
    for (int i = groups.size(); --i >= 0;)
    {
        auto* e = new juce::XmlElement ("Group");
        e->setAttribute ("GROUP_NAME", groups.getReference (i).name);
        e->setAttribute ("GROUP_ID", groups.getReference (i).id);
        root->prependChildElement (e);
    }
    return root;
}

juce::String InstrumentFile::describeRegion (int regionIndex)
{
    return "region " + juce::String (regionIndex) + ": ";
}

void InstrumentFile::noteSampleLimits (int regionIndex, const ZoneParameters& played)
{
    ZoneParameters asWritten;
    // regionIndex is 1-based, as in describeRegion, hence the - 1.
    asWritten.readFrom (*regions[regionIndex - 1]);
    for (auto& note : describeSampleLimits (regionIndex, asWritten, played))
        addNote (note);
}

juce::StringArray InstrumentFile::describeSampleLimits (int regionIndex, const ZoneParameters& asWritten,
                                                        const ZoneParameters& played)
{
    const struct
    {
        const char* name;
        int written, plays;
    } values[] = {
        { "offset", asWritten.offset.get(), played.offset.get() },
        { "loop_start", asWritten.loopStart.get(), played.loopStart.get() },
        { "loop_end", asWritten.loopEnd.get(), played.loopEnd.get() }
    };
    juce::StringArray notes;
    // Only values that differ give a note. For example, offset 50000 written and 48000 played
    // gives "region 3: offset 50000 lies beyond the end of the sample: 48000 used".
    for (auto& v : values)
        if (v.written != v.plays)
            notes.add (describeRegion (regionIndex) + v.name + " " + juce::String (v.written)
                       + " lies beyond the end of the sample: " + juce::String (v.plays) + " used");
    return notes;
}

void InstrumentFile::addNote (const juce::String& note)
{
    appendNote (notes, note);
}

void InstrumentFile::appendNote (juce::StringArray& notes, const juce::String& note)
{
    // A hostile file can change every value of every region; the first ones say
    // enough.
    if (notes.size() < maxNotes)
        notes.add (note);
    else if (notes.size() == maxNotes)
        notes.add ("(further changed values left out)");
}
