#include <gtest/gtest.h>
#include "map/SfzImport.h"
#include "TestInstrument.h"
#include "model/headless/ModelFixtures.h"

using namespace zelvotest;

namespace
{
    struct SfzImportTest : ::testing::Test
    {
        TempFolder temp;

        void SetUp() override
        {
            temp.getFile ("samples").createDirectory();
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE (writeRampWav (temp.getFile ("samples/s" + juce::String (i) + ".wav"), 400));
        }

        /** Two groups of 100 regions each over the four samples, every region with its own values. */
        juce::File writeTwoGroups() { return modeltest::writeTwoGroupLibrary (temp.getFile ("two.sfz")); }
    };
}

TEST_F (SfzImportTest, ImportIsOneUndoStepAndMarksTheDocumentChanged)
{
    TestInstrument inst;
    inst.addZone (temp.getFile ("samples/s0.wav"), 0, 2);
    inst.grid.getDocument().setChangedFlag (false);
    inst.grid.getUndoManager().clearUndoHistory();

    ASSERT_TRUE (SfzImport::importFile (inst.grid, writeTwoGroups()).wasOk());
    pumpMessages();
    EXPECT_EQ (inst.grid.getNumZones(), 201);
    EXPECT_TRUE (inst.grid.getDocument().hasChangedSinceSaved());
    EXPECT_EQ (inst.grid.getUndoManager().getUndoDescription(), SfzImport::undoDescription);

    ASSERT_TRUE (inst.grid.undo());
    EXPECT_EQ (inst.grid.getNumZones(), 1);
    EXPECT_FALSE (inst.grid.getUndoManager().canUndo());
    ASSERT_TRUE (inst.grid.redo());
    EXPECT_EQ (inst.grid.getNumZones(), 201);
    EXPECT_EQ (inst.synth.getNumSounds(), 201);
}

TEST_F (SfzImportTest, FailedImportTouchesNothingAndMissingSamplesGiveSilentZones)
{
    TestInstrument inst;
    inst.addZone (temp.getFile ("samples/s0.wav"), 0, 2);
    inst.grid.getUndoManager().clearUndoHistory();

    auto damaged = temp.getFile ("damaged.sfz");
    damaged.replaceWithText ("<group> group_label=G\n<region> sample=samples/s1.wav\n<region> sample=samples/s2.wav volume=x\n");
    ASSERT_TRUE (SfzImport::importFile (inst.grid, damaged).failed());
    EXPECT_EQ (inst.grid.getNumZones(), 1);
    EXPECT_EQ (inst.groups.getNumGroups(), 0);

    auto missing = temp.getFile ("missing.sfz");
    missing.replaceWithText ("<region> sample=gone.wav key=40\n<region> sample=samples/s1.wav key=41");
    ASSERT_TRUE (SfzImport::importFile (inst.grid, missing).wasOk());
    ASSERT_EQ (inst.grid.getNumZones(), 3);
    auto* silent = inst.grid.getZones()[1];
    EXPECT_EQ (silent->getSound(), nullptr);
    EXPECT_EQ (silent->getLowKey(), 40);
    EXPECT_NE (inst.grid.getZones()[2]->getSound(), nullptr);
}

TEST_F (SfzImportTest, ARegionThatNoKeyPlaysStaysSilentOnEveryKey)
{
    auto sfz = temp.getFile ("pedal.sfz");
    sfz.replaceWithText ("<region> sample=samples/s0.wav hikey=-1 on_locc64=64\n<region> sample=samples/s1.wav lokey=40 hikey=41\n");
    TestInstrument inst;
    ASSERT_TRUE (SfzImport::importFile (inst.grid, sfz).wasOk());
    pumpMessages();
    ASSERT_EQ (inst.grid.getNumZones(), 2);
    auto* keyless = inst.grid.getZones()[0]->getSound();
    auto* keyed = inst.grid.getZones()[1]->getSound();
    ASSERT_NE (keyless, nullptr);
    ASSERT_NE (keyed, nullptr);

    // The sounds a note-on looks at, key by key, as the engine finds them.
    int keyedNotes = 0;
    for (int key = 0; key < 128; ++key)
        inst.synth.getSoundSet().forEachSoundOnKey (key, [&] (StreamingSamplerSound& sound, int) {
            EXPECT_NE (&sound, keyless) << "key " << key;
            keyedNotes += &sound == keyed ? 1 : 0;
        });
    EXPECT_EQ (keyedNotes, 2);

    // Saved and opened again, it still plays on no key.
    auto sml = temp.getFile ("pedal.sml");
    ASSERT_EQ (inst.saveAs (sml), juce::FileBasedDocument::savedOk);
    TestInstrument reopened;
    ASSERT_TRUE (reopened.load (sml).wasOk());
    ASSERT_NE (reopened.grid.getZones()[0]->getSound(), nullptr);
    EXPECT_TRUE (reopened.grid.getZones()[0]->getSound()->isKeyless());
    for (int key = 0; key < 128; ++key)
        EXPECT_FALSE (reopened.grid.getZones()[0]->getSound()->appliesToNote (key));
}

TEST_F (SfzImportTest, TheReportIsOneDialogAfterTheImportAndNoneWhenAllPlays)
{
    const auto reportWindows = [] {
        juce::Array<juce::TopLevelWindow*> found;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); w->getName() == SfzImportReport::title)
                found.add (w);
        return found;
    };

    const std::pair<const char*, int> cases[] = {
        { "<region> sample=samples/s0.wav key=60 volume=-3\n", 0 },
        { "Title line\n<region> sample=samples/s0.wav seq_position=1 xfin_lovel=3\n<region> sample=samples/s1.wav seq_position=2\n", 1 },
    };
    for (auto& [text, dialogs] : cases)
    {
        SCOPED_TRACE (text);
        auto sfz = temp.getFile ("dialog.sfz");
        sfz.replaceWithText (text);
        TestInstrument inst;
        SfzImportReport report;
        ASSERT_TRUE (SfzImport::importFile (inst.grid, sfz, &report).wasOk());
        SfzImport::showReport (report);
        pumpMessages();
        auto shown = reportWindows();
        EXPECT_EQ (shown.size(), dialogs);
        for (auto* w : shown)
            w->exitModalState (0);
        pumpMessages();
        EXPECT_TRUE (reportWindows().isEmpty());
    }
}
