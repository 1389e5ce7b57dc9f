#pragma once

#include "InstrumentXml.h"
#include "ZoneParameters.h"

/** An instrument document as read from its file, before anything is built from
    it: the groups and the region elements in document order, every region's
    values already brought to what plays (normaliseRegion), and notes on what was
    read differently from the text. The map's document and the command-line tool
    both load through it. */
class InstrumentFile
{
public:
    struct Group
    {
        juce::String id, name;
    };

    /** Reads and checks the file; on failure the message says why. */
    juce::Result read (const juce::File& file);

    /** Reads the file as an instrument: a file that cannot be opened, is no XML
        or has another root element is an error, named with its path. */
    juce::Result readInstrument (const juce::File& file);

    /** The root element's name ("Instrument" for an instrument). */
    juce::String getRootTag() const { return root != nullptr ? root->getTagName() : juce::String(); }
    /** Named groups with an identifier, in document order, each identifier once. */
    const juce::Array<Group>& getGroups() const noexcept { return groups; }
    const juce::Array<juce::XmlElement*>& getRegions() const noexcept { return regions; }
    const juce::StringArray& getNotes() const noexcept { return notes; }

    /** Where a region's sound changed its loop or offset to fit its sample, a note
        for it (region counted from 1 in document order). */
    void noteSampleLimits (int regionIndex, const ZoneParameters& played);
    /** Those notes for a region read as written and played as played. */
    static juce::StringArray describeSampleLimits (int regionIndex, const ZoneParameters& written,
                                                   const ZoneParameters& played);
    /** Adds a note to a load's notes, the first maxNotes of them one by one. */
    static void appendNote (juce::StringArray& notes, const juce::String& note);

    /** A region as it is saved: its element and the group it belongs to. */
    struct SavedRegion
    {
        const juce::XmlElement* region;
        juce::String groupId;
    };

    /** The document a save writes: one "Group" element per group, then one
        "Region" element per region (with its "GROUP_ID" where it has a group). */
    static std::unique_ptr<juce::XmlElement> createDocument (const juce::Array<Group>& groups,
                                                             const std::vector<SavedRegion>& regions);

    /** "region N: " for notes about a region. */
    static juce::String describeRegion (int regionIndex);

    /** More notes than this are summed up in one line. */
    static constexpr int maxNotes = 50;

private:
    std::unique_ptr<juce::XmlElement> root;
    juce::Array<Group> groups;
    juce::Array<juce::XmlElement*> regions;
    juce::StringArray notes;

    void addNote (const juce::String&);
};
