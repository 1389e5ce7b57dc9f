#pragma once

#include "model/InstrumentFile.h"
#include "engine/SamplerEngine.h"

/** An instrument loaded without the map and without any window: the same file
    reading, value checks and zone sounds as the editor's load, for commands that
    show nothing. Nothing here initialises the GUI. */
class HeadlessInstrument
{
public:
    struct Zone
    {
        ZoneParameters ranges; // keys, velocities and root key as the map would hold them
        juce::String samplePath, groupId;
        std::unique_ptr<juce::XmlElement> region;
        StreamingSamplerSound::Ptr sound; // null when the sample cannot be read
    };

    /** Loads the file; a file that is not an instrument is an error here rather
        than an empty map. What the load changed is printed on standard error. */
    juce::Result load (const juce::File& file);

    const juce::Array<InstrumentFile::Group>& getGroups() const noexcept { return file.getGroups(); }
    const std::vector<Zone>& getZones() const noexcept { return zones; }

    /** The sample files of zones whose sound could not be made. */
    juce::StringArray getUnreadableSamples() const;

    /** Hands the engine every zone's sound, in document order, as the map does. */
    void addSoundsTo (SamplerEngine&) const;

    /** Writes into a region element what a zone's sound made from it plays, as
        the editor's save does; false when no sound can be made of it (the
        sample cannot be read). For the instrument model's saves. */
    static bool refreshRegion (juce::XmlElement& region);

    /** The document the editor would save after this load. */
    std::unique_ptr<juce::XmlElement> createInstrumentXml() const;

private:
    InstrumentFile file;
    std::vector<Zone> zones;
};
