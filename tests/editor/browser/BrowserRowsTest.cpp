// Where the browser shows a file: the row a click or a drag starts on, scrolled
// into view when the folder is longer than the browser.
#include <gtest/gtest.h>
#include "browser/MapperFileBrowserComponent.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

TEST (BrowserRows, EveryListedFileHasItsOwnRowInViewAndOthersNone)
{
    TempFolder samples;
    juce::Array<juce::File> listed;
    for (int i = 0; i < 40; ++i)
    {
        listed.add (samples.getFile ("tone " + juce::String (i).paddedLeft ('0', 2) + ".wav"));
        ASSERT_TRUE (writeRampWav (listed.getLast(), 10));
    }
    listed.add (samples.getFile ("sub folder"));
    ASSERT_TRUE (listed.getLast().createDirectory());
    const auto notListed = samples.getFile ("notes.txt");
    ASSERT_TRUE (notListed.replaceWithText ("not a sample"));

    // The Documents root lists the folder: the home's user-dirs file names it.
    TempFolder home;
    ASSERT_TRUE (home.getFile (".config").createDirectory());
    ASSERT_TRUE (home.getFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"" + samples.get().getFullPathName() + "\"\n"));
    struct ScopedHome
    {
        juce::String previous { getenv ("HOME") };
        explicit ScopedHome (const juce::File& f) { setenv ("HOME", f.getFullPathName().toRawUTF8(), 1); }
        ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }
    } scopedHome (home.get());

    FileSystemRoots::Sources none;
    juce::Component window;
    MapperFileBrowserComponent browser (none);
    window.addAndMakeVisible (browser);
    browser.setBounds (0, 0, 256, 381);
    window.setSize (256, 381);
    window.addToDesktop (0);
    window.setVisible (true);

    for (int waited = 0; waited < 10000 && browser.getNumRootButtons() == 0; waited += 20)
        pumpMessages (20);
    const int documents = browser.getRootNames().indexOf ("Documents");
    ASSERT_GE (documents, 0);
    browser.getRootButton (documents)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (browser.isListing()) << "reading has begun";
    for (int waited = 0; waited < 10000 && browser.isListing(); waited += 20)
        pumpMessages (20);
    ASSERT_FALSE (browser.isListing());
    const int top = browser.getRootButton (0)->getBottom();

    // The last files lie below the browser's height: asking scrolls them in.
    juce::Array<juce::Rectangle<int>> rows;
    for (auto& f : listed)
    {
        const auto row = browser.getFileRowBounds (f);
        SCOPED_TRACE (f.getFileName().toStdString());
        ASSERT_FALSE (row.isEmpty());
        EXPECT_TRUE (browser.getLocalBounds().contains (row.getCentre()));
        EXPECT_GT (row.getY(), top) << "below the root buttons";
        rows.add (row);
    }
    // Each asked for in turn is in view; in one view, the rows are apart.
    const auto first = browser.getFileRowBounds (listed[0]), second = browser.getFileRowBounds (listed[1]);
    EXPECT_FALSE (first.intersects (second));
    EXPECT_LT (first.getY(), second.getY());
    EXPECT_TRUE (browser.getFileRowBounds (notListed).isEmpty());
    EXPECT_TRUE (browser.getFileRowBounds (samples.getFile ("gone.wav")).isEmpty());

    window.removeFromDesktop();
}
