#include "SampleMapGridFile.h"
#include "InstrumentMap.h"
#include "InstrumentTreeModel.h"
#include "AtomicFile.h"
#include "InstrumentXml.h"
#include "InstrumentFile.h"

const char* const SampleMapGridFile::saveErrorText = "Error saving file!";
const char* const SampleMapGridFile::noGridErrorText = "Error loading file, MapGrid not found!";

SampleMapGridFile::SampleMapGridFile (InstrumentMap* g)
    : FileBasedDocument (".sml", "*sml", "Open Instrument", "Save Instrument"), grid (g)
{
}

SampleMapGridFile::~SampleMapGridFile() = default;

juce::String SampleMapGridFile::getDocumentTitle()
{
    // Once saved under a name, the prompts speak of that file, not of "Untitled".
    if (title == "Untitled" && getFile() != juce::File())
        return getFile().getFileName();
    return title;
}

juce::File SampleMapGridFile::getLastDocumentOpened()
{
    return {};
}

void SampleMapGridFile::setLastDocumentOpened (const juce::File&)
{
}

void SampleMapGridFile::startNew()
{
    if (grid != nullptr)
    {
        grid->clearRegions();
        if (auto* tree = grid->getInstrumentTree())
            tree->clearGroups();
    }
    title = "Untitled";
    loadNotes.clear();
    loadedRootTag.clear();
    setFile ({});
    setChangedFlag (false);
}

std::unique_ptr<juce::XmlElement> SampleMapGridFile::createInstrumentXml()
{
    if (grid == nullptr)
        return std::make_unique<juce::XmlElement> ("Instrument");

    juce::Array<InstrumentFile::Group> groups;
    if (auto* tree = grid->getInstrumentTree())
        for (int i = 0; i < tree->getNumGroups(); ++i)
            groups.add ({ tree->getGroup (i).id, tree->getGroup (i).name });

    // Copies, so that saving never changes what the zones hold.
    std::vector<std::unique_ptr<juce::XmlElement>> copies;
    std::vector<InstrumentFile::SavedRegion> regions;
    copies.reserve ((size_t) grid->getNumRegions());
    regions.reserve ((size_t) grid->getNumRegions());
    for (int i = 0; i < grid->getNumRegions(); ++i)
        if (auto region = grid->createRegionCopy (i))
        {
            regions.push_back ({ region.get(), region->getStringAttribute ("GROUP_ID") });
            copies.push_back (std::move (region));
        }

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

    struct Batch
    {
        InstrumentMap& map;
        explicit Batch (InstrumentMap& m) : map (m)  { map.beginRegionBatch(); }
        ~Batch()  { map.endRegionBatch(); }
    } batch (*grid);
    grid->clearRegions();

    // Only the loaded file's groups: groups of an earlier document would be
    // written into this one by the next save.
    if (auto* tree = grid->getInstrumentTree())
    {
        tree->clearGroups();
        for (auto& g : instrument.getGroups())
            tree->addGroup (g.id, g.name);
    }

    grid->regionsLoading();
    const auto& regions = instrument.getRegions();
    for (int i = 0; i < regions.size(); ++i)
        if (auto* played = grid->addRegion (*regions.getUnchecked (i)))
            instrument.noteSampleLimits (i + 1, *played);

    grid->regionsLoaded();
    loadNotes = instrument.getNotes();
    showLoadNotes();
    // Another file is open now: the window's title and the recent files follow,
    // even when the changed flag had nothing to clear.
    sendChangeMessage();
    return juce::Result::ok();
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
