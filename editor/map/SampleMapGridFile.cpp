#include "SampleMapGridFile.h"
#include "../model/InstrumentModel.h"
#include "InstrumentMap.h"
#include "../model/AtomicFile.h"
#include "../model/InstrumentXml.h"
#include "../model/InstrumentFile.h"

const char* const SampleMapGridFile::saveErrorText = InstrumentModel::saveErrorText;
const char* const SampleMapGridFile::noGridErrorText = "Error loading file, MapGrid not found!";

SampleMapGridFile::SampleMapGridFile (InstrumentMap* g)
    : FileBasedDocument (".sml", "*sml", "Open Instrument", "Save Instrument"), grid (g)
{
}

SampleMapGridFile::~SampleMapGridFile()
{
    cancelLoading();
}

juce::String SampleMapGridFile::getDocumentTitle()
{
    // Once saved under a name, the prompts speak of that file, not of "Untitled".
    if (title == "Untitled" && getFile() != juce::File())
        return getFile().getFileName();
    return title;
}

juce::File SampleMapGridFile::getLastDocumentOpened()
{
    // The open and save dialogs start where the user worked last: beside the
    // document or the file opened last, else in the documents folder (the folder
    // itself, so that Open offers no name that is not there), or the home folder
    // where there is no documents folder.
    if (getFile() != juce::File())
        return getFile();
    if (lastOpened != juce::File())
        return lastOpened;
    return defaultFolder();
}

juce::File SampleMapGridFile::defaultFolder()
{
    // A fresh account may have no documents folder yet: a dialog started there
    // would list nothing and a save there would fail, so the home folder serves.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File SampleMapGridFile::getSuggestedSaveAsFile (const juce::File& defaultFile)
{
    // The framework proposes a name beside what getLastDocumentOpened gave: for a
    // document never saved nor opened that would be beside the documents folder.
    auto proposed = defaultFile;
    if (getFile() == juce::File() && lastOpened == juce::File())
        proposed = defaultFolder().getChildFile (defaultFile.getFileName());
    return proposed.withFileExtension (".sml").getNonexistentSibling (true);
}

void SampleMapGridFile::setLastDocumentOpened (const juce::File& file)
{
    lastOpened = file;
}

void SampleMapGridFile::startNew()
{
    if (grid != nullptr)
    {
        grid->clearRegions();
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

    const auto groups = grid->getGroups();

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

    struct Batch
    {
        InstrumentMap& map;
        explicit Batch (InstrumentMap& m) : map (m) { map.beginRegionBatch(); }
        ~Batch() { map.endRegionBatch(); }
    } batch (*grid);
    beginRegions (instrument);
    const auto& regions = instrument.getRegions();
    for (int i = 0; i < regions.size(); ++i)
        if (auto* played = grid->addRegion (*regions.getUnchecked (i)))
            instrument.noteSampleLimits (i + 1, *played);
    finishRegions (instrument);
    return juce::Result::ok();
}

void SampleMapGridFile::beginRegions (InstrumentFile& instrument)
{
    loadedRootTag = instrument.getRootTag();
    // Only the loaded file's groups: groups of an earlier document would be
    // written into this one by the next save.
    grid->clearRegions (instrument.getGroups());
    grid->regionsLoading();
}

void SampleMapGridFile::finishRegions (InstrumentFile& instrument)
{
    grid->regionsLoaded();
    loadNotes = instrument.getNotes();
    showLoadNotes();
    // Another file is open now: the window's title and the recent files follow,
    // even when the changed flag had nothing to clear.
    sendChangeMessage();
}

//==============================================================================
/** Reads the file on a thread of its own, then adds the regions from a timer on
    the message thread, a slice at a time. */
class SampleMapGridFile::SlicedLoad : private juce::Thread,
                                      private juce::Timer
{
public:
    SlicedLoad (SampleMapGridFile& d, const juce::File& f, std::function<void (juce::Result)> done)
        : juce::Thread ("InstrumentReader"), callback (std::move (done)), document (d), file (f)
    {
        startThread();
        startTimer (5);
    }

    ~SlicedLoad() override
    {
        stopTimer();
        stopThread (-1);
        if (batchOpen)
            document.grid->endRegionBatch();
    }

    std::function<void (juce::Result)> callback;

private:
    SampleMapGridFile& document;
    const juce::File file;
    InstrumentFile instrument;
    juce::Result readResult { juce::Result::ok() };
    std::atomic<bool> read { false };
    bool batchOpen = false, started = false;
    int next = 0;
    double lastSliceEnd = 0.0;
    static constexpr double pauseMilliseconds = 4.0;

    void run() override
    {
        readResult = instrument.read (file);
        read = true;
    }

    void timerCallback() override
    {
        if (! read)
            return;
        if (! started)
        {
            started = true;
            if (readResult.failed())
                return document.finishSlicedLoad (readResult);
            document.grid->beginRegionBatch();
            batchOpen = true;
            document.beginRegions (instrument);
            return; // clearing the previous document was this slice's work
        }

        // A timer that fell behind is called again at once to catch up; the
        // window gets its turn between two slices all the same.
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        if (t0 - lastSliceEnd < pauseMilliseconds)
            return;

        const auto& regions = instrument.getRegions();
        while (next < regions.size() && juce::Time::getMillisecondCounterHiRes() - t0 < sliceMilliseconds)
        {
            if (auto* played = document.grid->addRegion (*regions.getUnchecked (next)))
                instrument.noteSampleLimits (next + 1, *played);
            ++next;
        }
        lastSliceEnd = juce::Time::getMillisecondCounterHiRes();
        if (next < regions.size())
            return;

        stopTimer();
        document.finishRegions (instrument);
        batchOpen = false;
        document.grid->endRegionBatch();
        document.finishSlicedLoad (juce::Result::ok());
    }
};

void SampleMapGridFile::loadDocumentAsync (const juce::File& file, std::function<void (juce::Result)> callback)
{
    cancelLoading();
    title = file.getFileName();
    loadNotes.clear();
    loadedRootTag.clear();
    if (grid == nullptr)
    {
        if (callback != nullptr)
            callback (juce::Result::fail (noGridErrorText));
        return;
    }

    slicedLoad = std::make_unique<SlicedLoad> (*this, file, std::move (callback));
    if (onLoadingChanged != nullptr)
        onLoadingChanged (true);
}

void SampleMapGridFile::finishSlicedLoad (juce::Result result)
{
    // The load goes before its callback runs: the callback may start another.
    // (This runs in the load's own timer callback, where deleting it is allowed.)
    auto callback = std::move (slicedLoad->callback);
    slicedLoad = nullptr;
    if (onLoadingChanged != nullptr)
        onLoadingChanged (false);
    if (callback != nullptr)
        callback (result);
}

void SampleMapGridFile::cancelLoading()
{
    if (slicedLoad == nullptr)
        return;
    slicedLoad = nullptr;
    if (onLoadingChanged != nullptr)
        onLoadingChanged (false);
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
