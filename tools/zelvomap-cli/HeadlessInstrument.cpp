/*
 * Reads an instrument document without the editor and makes one zone per region. Each zone keeps
 * its own copy of the region's XML, its key and velocity ranges, its sample path, its group and a
 * streaming sound, or none when the sample cannot be read. load must run first, because every
 * other method works on the zones it fills, and a second load replaces them. The readable sounds
 * go to a sampler engine. Saving writes each readable zone's sound parameters back into its region
 * before the document is built, so a save records what the sounds play.
 */
#include "HeadlessInstrument.h"
#include "model/UnreadableSamples.h"

#include <iostream>

namespace
{
    /** A zone's sound, as the map makes it; null when the sample cannot be read. */
    StreamingSamplerSound::Ptr createSound (const juce::XmlElement& region)
    {
        // As a zone does: only an absolute path names a sample file.
        const auto path = region.getStringAttribute ("sample");
        StreamingSamplerSound::Ptr sound = new StreamingSamplerSound (juce::File::isAbsolutePath (path) ? juce::File (path)
                                                                                                        : juce::File(),
                                                                      region);
        // An empty or unreadable file gives a length below 1, so an empty sample counts as
        // unreadable too.
        return sound->getLength() < 1 ? nullptr : sound;
    }
}

bool HeadlessInstrument::refreshRegion (juce::XmlElement& region)
{
    auto sound = createSound (region);
    if (sound == nullptr)
        return false;
    // The region's attributes are overwritten with the values the sound actually uses. When false
    // is returned, the region is left as it was.
    sound->getParameters().writeTo (region);
    return true;
}

juce::Result HeadlessInstrument::load (const juce::File& instrumentFile)
{
    auto result = file.readInstrument (instrumentFile);
    if (result.failed())
        return result;

    const auto& regions = file.getRegions();
    zones.clear();
    zones.reserve ((size_t) regions.size());
    for (int i = 0; i < regions.size(); ++i)
    {
        Zone z;
        // The region is copied, so later writes to it leave the file's regions untouched.
        z.region = std::make_unique<juce::XmlElement> (*regions.getUnchecked (i));
        z.ranges.readFrom (*z.region);
        z.samplePath = z.region->getStringAttribute ("sample");
        z.groupId = z.region->getStringAttribute ("GROUP_ID");

        z.sound = createSound (*z.region);
        if (z.sound != nullptr)
            file.noteSampleLimits (i + 1, z.sound->getParameters());
        zones.push_back (std::move (z));
    }

    // The notes are printed only after the loop, so they include the sample-limit notes added
    // above.
    for (auto& note : file.getNotes())
        std::cerr << "zelvomap-cli: " << instrumentFile.getFileName() << ": " << note << "\n";
    for (auto& path : getUnreadableSamples())
        std::cerr << "zelvomap-cli: " << instrumentFile.getFileName() << ": cannot read the sample " << path
                  << " (" << UnreadableSamples::reasonFor (path) << "); its zones stay silent\n";
    return juce::Result::ok();
}

juce::StringArray HeadlessInstrument::getUnreadableSamples() const
{
    juce::StringArray paths;
    for (auto& z : zones)
        if (z.sound == nullptr)
            paths.addIfNotAlreadyThere (z.samplePath);
    return paths;
}

void HeadlessInstrument::addSoundsTo (SamplerEngine& engine) const
{
    std::vector<StreamingSamplerSound::Ptr> sounds;
    for (auto& z : zones)
        if (z.sound != nullptr)
            sounds.push_back (z.sound);
    // Zones without a sound are left out, so the engine holds only readable samples.
    engine.setSounds (std::move (sounds));
}

std::unique_ptr<juce::XmlElement> HeadlessInstrument::createInstrumentXml() const
{
    std::vector<InstrumentFile::SavedRegion> regions;
    regions.reserve (zones.size());
    for (auto& z : zones)
    {
        // A zone with a sound saves what the sound plays, as the editor does.
        if (z.sound != nullptr)
            z.sound->getParameters().writeTo (*z.region);
        regions.push_back ({ z.region.get(), z.groupId });
    }
    return InstrumentFile::createDocument (file.getGroups(), regions);
}
