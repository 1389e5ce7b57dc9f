// File > Open loads in slices: the file is read on a thread and its zones added
// from the message loop a slice at a time. What it builds must be what the load
// at once builds, byte for byte on saving, with undo working afterwards; a file
// that cannot be read keeps the open instrument; a map closed mid-load is safe.
#include <gtest/gtest.h>
#include "MapHost.h"

using namespace zelvotest;

namespace
{
    /** Zones over the map in two groups and none, some with edited parameters. */
    juce::File writeGroupedInstrument (const juce::File& folder, const juce::File& sample, int count)
    {
        juce::XmlElement root ("Instrument");
        const juce::String ids[] = { "0000000000000000000000000000000a", "0000000000000000000000000000000b" };
        for (int i = count; --i >= 0;)
        {
            const int key = i % 128, layer = (i / 128) % 127;
            auto r = createDefaultRegion (sample.getFullPathName(), key, key, layer + 1, layer + 1, key);
            if (i % 3 != 2)
                r->setAttribute ("GROUP_ID", ids[i % 3]);
            if (i % 7 == 0)
                r->setAttribute ("ampeg_release", 1.25);
            root.prependChildElement (r.release());
        }
        for (int g = 1; g >= 0; --g)
        {
            auto* e = new juce::XmlElement ("Group");
            e->setAttribute ("GROUP_NAME", g == 0 ? "Soft" : "Loud");
            e->setAttribute ("GROUP_ID", ids[g]);
            root.prependChildElement (e);
        }
        auto file = folder.getChildFile ("grouped.sml");
        root.writeTo (file);
        return file;
    }

    juce::String savedText (SampleMapGrid& grid, const juce::File& file)
    {
        EXPECT_EQ (grid.getDocument().saveAs (file, false, false, false, false), juce::FileBasedDocument::savedOk);
        return file.loadFileAsString();
    }

    /** Pumps the message loop until the load's callback ran. */
    juce::Result loadInSlices (SampleMapGrid& grid, const juce::File& file)
    {
        std::optional<juce::Result> result;
        grid.getDocument().loadFromAsync (file, false, [&] (juce::Result r) { result = r; });
        for (int i = 0; i < 2000 && ! result; ++i)
            pumpMessages (5);
        return result.value_or (juce::Result::fail ("the load never ended"));
    }
}

TEST (SlicedLoad, BuildsWhatTheLoadAtOnceBuildsAndUndoWorksAfter)
{
    MapHost atOnce { 1200, 600, true }, sliced { 1200, 600, true };
    const int count = 1500;
    const auto instrument = writeGroupedInstrument (atOnce.temp.get(), atOnce.wav, count);

    ASSERT_TRUE (atOnce.grid().getDocument().loadFrom (instrument, false, false).wasOk());
    const auto expected = savedText (atOnce.grid(), atOnce.temp.getFile ("at-once.sml"));

    auto& grid = sliced.grid();
    auto& document = grid.getDocument();
    std::optional<juce::Result> result;
    document.loadFromAsync (instrument, false, [&] (juce::Result r) { result = r; });
    // Nothing is built before the message loop runs, and nothing may change it meanwhile.
    EXPECT_TRUE (document.isLoading());
    EXPECT_EQ (grid.getNumZones(), 0);
    const juce::DragAndDropTarget::SourceDetails drop (atOnce.wav.getFullPathName(), nullptr, {});
    EXPECT_FALSE (grid.isInterestedInDragSource (drop));
    EXPECT_FALSE (grid.isInterestedInFileDrag ({ atOnce.wav.getFullPathName() }));
    for (int i = 0; i < 2000 && ! result; ++i)
        pumpMessages (5);
    ASSERT_TRUE (result.has_value());
    ASSERT_TRUE (result->wasOk()) << result->getErrorMessage();
    EXPECT_FALSE (document.isLoading());
    EXPECT_TRUE (grid.isInterestedInDragSource (drop));
    ASSERT_EQ (grid.getNumZones(), count);
    EXPECT_EQ (sliced.synth.getNumSounds(), count);
    EXPECT_EQ (document.getFile(), instrument);
    pumpMessages();
    EXPECT_FALSE (document.hasChangedSinceSaved());
    EXPECT_EQ (sliced.tree->getNumGroups(), 2);

    EXPECT_EQ (savedText (grid, sliced.temp.getFile ("sliced.sml")), expected);

    // Undo and redo after the load: a delete of grouped zones comes back whole.
    for (int i = 0; i < 256; ++i)
        grid.addToSelection (grid.getZone (i));
    grid.deleteSelected();
    EXPECT_EQ (grid.getNumZones(), count - 256);
    ASSERT_TRUE (grid.undo());
    ASSERT_EQ (grid.getNumZones(), count);
    EXPECT_EQ (sliced.synth.getNumSounds(), count);
}

TEST (SlicedLoad, AFileThatCannotBeReadKeepsTheOpenInstrument)
{
    MapHost host { 1200, 600, true };
    auto& grid = host.grid();
    const auto good = writeGroupedInstrument (host.temp.get(), host.wav, 10);
    const auto bad = host.temp.getFile ("bad.sml");
    ASSERT_TRUE (bad.replaceWithText ("<Instrument><Region sample=\"x\""));
    ASSERT_TRUE (loadInSlices (grid, good).wasOk());
    ASSERT_EQ (grid.getNumZones(), 10);

    EXPECT_TRUE (loadInSlices (grid, bad).failed());
    EXPECT_FALSE (grid.getDocument().isLoading());
    EXPECT_EQ (grid.getNumZones(), 10);
    EXPECT_EQ (grid.getDocument().getFile(), good) << "Save still writes the instrument that is open";
}

TEST (SlicedLoad, AMapClosedWhileItLoadsLeavesNothingBehind)
{
    TempFolder temp;
    const auto sample = temp.getFile ("s.wav");
    ASSERT_TRUE (writeRampWav (sample, 200));
    const auto instrument = writeGroupedInstrument (temp.get(), sample, 3000);
    // Closed while the file is read, and once zones have come (if the load has
    // not ended by then on a fast machine).
    for (const bool waitForZones : { false, true })
    {
        bool called = false, loadingWhenClosed = false;
        {
            MapHost host { 1200, 600, true };
            host.grid().getDocument().loadFromAsync (instrument, false, [&] (juce::Result) { called = true; });
            for (int i = 0; waitForZones && i < 400 && host.grid().getNumZones() == 0; ++i)
                pumpMessages (5);
            loadingWhenClosed = host.grid().getDocument().isLoading();
        }
        pumpMessages (100);
        if (! waitForZones)
        {
            EXPECT_TRUE (loadingWhenClosed);
        }
        if (loadingWhenClosed)
        {
            EXPECT_FALSE (called) << "a cancelled load reports nothing";
        }
    }
}
