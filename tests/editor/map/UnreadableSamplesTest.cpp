// Samples that cannot be read (a text file named .wav, an empty file, a huge
// sparse file, a missing one) become silent zones: the user is told once per
// load or drop which ones and why, the command line says it on standard error,
// and a silent zone is drawn hatched so that it is never taken for one that sounds.
#include <gtest/gtest.h>
#include "MapHost.h"
#include "TestInstrument.h"
#include <fcntl.h>
#include <unistd.h>

using namespace zelvotest;

namespace
{
    struct Unreadable : ::testing::Test
    {
        TempFolder temp;
        juce::File good = temp.getFile ("good.wav"), text = temp.getFile ("notes.wav"),
                   empty = temp.getFile ("empty.wav"), sparse = temp.getFile ("huge.wav"),
                   missing = temp.getFile ("gone.wav");

        void SetUp() override
        {
            ASSERT_TRUE (writeRampWav (good, 500));
            ASSERT_TRUE (text.replaceWithText ("these are not samples\n"));
            ASSERT_TRUE (empty.create().wasOk());
            // 2 GiB that take no disk space: the file system leaves the hole unwritten.
            const int fd = ::open (sparse.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE (fd, 0);
            ASSERT_EQ (::ftruncate (fd, (off_t) 2 << 30), 0);
            ::close (fd);
        }

        juce::Array<juce::File> all() const { return { good, text, empty, sparse, missing }; }

        juce::File instrument()
        {
            juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>");
            int key = 10;
            for (auto& f : all())
            {
                xml << "<Region sample=\"" << f.getFullPathName() << "\" lokey=\"" << key << "\" hikey=\"" << key + 2
                    << "\" lovel=\"1\" hivel=\"127\"/>";
                key += 10;
            }
            auto file = temp.getFile ("mixed.sml");
            file.replaceWithText (xml + "</Instrument>");
            return file;
        }

        /** Every unreadable sample is named with its reason, the good one is not. */
        void expectReportNamesTheFour (const juce::String& report)
        {
            struct Case
            {
                const juce::File* file;
                const char* reason;
            };
            const Case cases[] = { { &text, "not audio that can be read" }, { &empty, "empty file" }, { &sparse, "not audio that can be read" }, { &missing, "missing" } };
            for (auto& c : cases)
                EXPECT_TRUE (report.contains (c.file->getFullPathName() + " (" + c.reason + ")"))
                    << c.file->getFileName() << " in:\n"
                    << report;
            EXPECT_FALSE (report.contains (good.getFullPathName())) << report;
            EXPECT_TRUE (report.startsWith ("4 samples cannot be read")) << report;
        }
    };
}

TEST_F (Unreadable, ALoadNamesEverySampleThatCannotBeReadInOneReport)
{
    TestInstrument inst;
    ASSERT_TRUE (inst.load (instrument()).wasOk());
    ASSERT_EQ (inst.grid.getNumZones(), 5);
    EXPECT_EQ (inst.synth.getNumSounds(), 1);
    expectReportNamesTheFour (inst.grid.getLastUnreadableReport());

    // The next load of good samples only has nothing to say.
    auto fine = temp.getFile ("fine.sml");
    fine.replaceWithText ("<Instrument><Region sample=\"" + good.getFullPathName() + "\" lokey=\"1\" hikey=\"3\"/></Instrument>");
    ASSERT_TRUE (inst.load (fine).wasOk());
    EXPECT_EQ (inst.grid.getLastUnreadableReport(), "");
}

TEST_F (Unreadable, ADropNamesThemToo)
{
    MapHost host;
    auto& grid = host.grid();
    juce::StringArray paths;
    for (auto& f : all())
        paths.add (f.getFullPathName());
    juce::DragAndDropTarget::SourceDetails d { paths.joinIntoString (","), nullptr, { 300, 10 } };
    grid.itemDragEnter (d);
    EXPECT_EQ (grid.getLastUnreadableReport(), "") << "hovering is not yet a drop";
    grid.itemDropped (d);
    EXPECT_EQ (grid.getNumZones(), 5);
    expectReportNamesTheFour (grid.getLastUnreadableReport());

    // Undo and redo bring the same zones back without a new report.
    grid.undo();
    grid.redo();
    EXPECT_EQ (grid.getNumZones(), 5);
}

TEST_F (Unreadable, TheCommandLineNamesThemOnStandardError)
{
    juce::String output;
    const int rc = runProcess ({ programFolder().getChildFile ("zelvomap-cli").getFullPathName(), "info",
                                 instrument().getFullPathName() },
                               output);
    EXPECT_EQ (rc, 0) << output;
    for (auto* f : { &text, &empty, &sparse, &missing })
        EXPECT_TRUE (output.contains ("cannot read the sample " + f->getFullPathName() + " (")) << output;
    EXPECT_FALSE (output.contains ("cannot read the sample " + good.getFullPathName())) << output;
}

TEST_F (Unreadable, ASilentZoneIsDrawnHatched)
{
    MapHost host;
    auto* sounding = host.add (20, 31, 1, 127);
    auto* silent = host.grid().addZoneForSample (empty.getFullPathName(), 40, 51, 1, 127);
    host.grid().updateZoneBounds (silent);
    ASSERT_NE (sounding->getSound(), nullptr);
    ASSERT_EQ (silent->getSound(), nullptr);

    // Dark pixels inside the body, clear of the frame and the label.
    auto darkPixels = [] (SampleZone& z) {
        auto image = z.createComponentSnapshot (z.getLocalBounds());
        int dark = 0;
        for (int y = 30; y < image.getHeight() - 4; ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
                dark += image.getPixelAt (x, y).getBrightness() < 0.25f ? 1 : 0;
        return dark;
    };
    EXPECT_EQ (darkPixels (*sounding), 0);
    EXPECT_GT (darkPixels (*silent), 200);
}
