#include "SampleMapGridFile.h"
#include "../map/SampleMapGrid.h"
#include "AtomicFile.h"
#include "InstrumentXml.h"
#include "InstrumentFile.h"

const char* const SampleMapGridFile::saveErrorText = "Error saving file!";
const char* const SampleMapGridFile::noGridErrorText = "Error loading file, MapGrid not found!";

SampleMapGridFile::SampleMapGridFile (SampleMapGrid* g)
    : FileBasedDocument (".sml", "*sml", "Open Instrument", "Save Instrument"), grid (g)
{
}

SampleMapGridFile::~SampleMapGridFile() = default;

juce::String SampleMapGridFile::getDocumentTitle()
{
    return title;
}

juce::File SampleMapGridFile::getLastDocumentOpened()
{
    return {};
}

void SampleMapGridFile::setLastDocumentOpened (const juce::File&)
{
}

std::unique_ptr<juce::XmlElement> SampleMapGridFile::createInstrumentXml()
{
    if (grid == nullptr)
        return std::make_unique<juce::XmlElement> ("Instrument");

    juce::Array<InstrumentFile::Group> groups;
    if (auto* tree = grid->getInstrumentTree())
        for (int i = 0; i < tree->getNumGroups(); ++i)
            groups.add ({ tree->getGroup (i).id, tree->getGroup (i).name });

    std::vector<InstrumentFile::SavedRegion> regions;
    regions.reserve ((size_t) grid->getNumZones());
    for (auto* zone : grid->getZones())
        if (auto* region = zone->refreshRegion())
            regions.push_back ({ region, zone->getGroupId() });

    return InstrumentFile::createDocument (groups, regions);
}

juce::Result SampleMapGridFile::saveDocument (const juce::File& file)
{
    auto root = createInstrumentXml();
    // A failed save leaves the previous file as it was.
    if (AtomicFile::replaceContents (file, InstrumentXml::toText (*root)).wasOk())
        return juce::Result::ok();
    return juce::Result::fail (saveErrorText);
}

juce::Result SampleMapGridFile::loadDocument (const juce::File& file)
{
    title = file.getFileName();
    loadNotes.clear();
    loadedRootTag.clear();

    if (grid == nullptr)
        return juce::Result::fail (noGridErrorText);

    // Read before clearing the map: a file that is not XML must not cost the
    // user the instrument that is open.
    InstrumentFile instrument;
    auto result = instrument.read (file);
    if (result.failed())
        return result;
    loadedRootTag = instrument.getRootTag();

    grid->clearMap();

    if (auto* tree = grid->getInstrumentTree())
        for (auto& g : instrument.getGroups())
            tree->addGroup (g.id, g.name);

    const auto& regions = instrument.getRegions();
    for (int i = 0; i < regions.size(); ++i)
        if (auto* sound = loadRegion (*regions.getUnchecked (i)))
            instrument.noteSampleLimits (i + 1, sound->getParameters());

    grid->deselectAll();
    loadNotes = instrument.getNotes();
    showLoadNotes();
    return juce::Result::ok();
}

StreamingSamplerSound* SampleMapGridFile::loadRegion (const juce::XmlElement& region)
{
    ZoneParameters ranges;
    ranges.readFrom (region);
    auto zone = std::make_unique<SampleZone> (grid, region.getStringAttribute ("sample"), ranges.rootKey.get(),
                                              ranges.lowKey.get(), ranges.highKey.get(),
                                              ranges.lowVelocity.get(), ranges.highVelocity.get(), &region);
    zone->setGroup (region.getStringAttribute ("GROUP_ID"));
    auto* z = zone.release();
    grid->addZone (z);
    grid->updateZoneBounds (z);
    return z->getSound();
}

void SampleMapGridFile::showLoadNotes() const
{
    // One message for the whole load, and only in the editor itself: the
    // command-line tool prints the notes, tests read them.
    if (loadNotes.isEmpty() || juce::JUCEApplicationBase::getInstance() == nullptr
        || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Values changed while loading",
                                            "Some values of " + title + " could not be played as written:\n\n"
                                              + loadNotes.joinIntoString ("\n"));
}
