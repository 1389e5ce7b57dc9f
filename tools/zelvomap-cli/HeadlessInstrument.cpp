#include "HeadlessInstrument.h"
#include "model/UnreadableSamples.h"
#include "model/ReadableFile.h"

#include <iostream>

juce::Result HeadlessInstrument::load (const juce::File& instrumentFile)
{
    auto readable = ReadableFile::check (instrumentFile);
    if (readable.failed())
        return readable;

    auto result = file.read (instrumentFile);
    if (result.failed())
        return juce::Result::fail (instrumentFile.getFullPathName() + " is not an instrument (" + result.getErrorMessage() + ")");
    if (file.getRootTag() != "Instrument")
        return juce::Result::fail (instrumentFile.getFullPathName() + " is not an instrument (its root element is \""
                                   + file.getRootTag() + "\", not \"Instrument\")");

    const auto& regions = file.getRegions();
    zones.clear();
    zones.reserve ((size_t) regions.size());
    for (int i = 0; i < regions.size(); ++i)
    {
        Zone z;
        z.region = std::make_unique<juce::XmlElement> (*regions.getUnchecked (i));
        z.ranges.readFrom (*z.region);
        z.samplePath = z.region->getStringAttribute ("sample");
        z.groupId = z.region->getStringAttribute ("GROUP_ID");

        // As a zone does: only an absolute path names a sample file.
        const auto sample = juce::File::isAbsolutePath (z.samplePath) ? juce::File (z.samplePath) : juce::File();
        z.sound = new StreamingSamplerSound (sample, *z.region);
        if (z.sound->getLength() < 1)
            z.sound = nullptr;
        else
            file.noteSampleLimits (i + 1, z.sound->getParameters());
        zones.push_back (std::move (z));
    }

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
