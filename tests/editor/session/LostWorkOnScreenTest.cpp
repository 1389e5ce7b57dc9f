// The lost-work faults through the real program on an X server of its own, as a
// user meets them: a saved instrument opened from File > Open Recent, File > New,
// a sample dragged from the browser onto the map, Ctrl+S, and the window's close
// box. Ctrl+S must ask for a name and the close box must ask about the unsaved
// drop; the instrument saved before stays byte for byte what it was.
#include "XSession.h"
#include "app/EditorSettings.h"

using namespace zelvotest;

namespace
{
    juce::String instrumentText (const juce::File& sample)
    {
        juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>"
                          "<Group GROUP_NAME=\"Layer\" GROUP_ID=\"0123456789abcdef0123456789abcdef\"/>");
        for (int key : { 48, 52, 55 })
            xml << "<Region sample=\"" << sample.getFullPathName() << "\" lokey=\"" << key << "\" hikey=\"" << key + 2
                << "\" lovel=\"1\" hivel=\"127\" pitch_keycenter=\"" << key + 1
                << "\" GROUP_ID=\"0123456789abcdef0123456789abcdef\"/>";
        return xml + "</Instrument>\n";
    }
}

/** A display of its own and a home whose Desktop holds one saxophone sample. */
class LostWorkOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! display.isRunning())
            GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";
        ASSERT_TRUE (sample.getParentDirectory().createDirectory());
        ASSERT_TRUE (writeRampWav (sample, 4000));
    }

    XDisplay display;
    TempFolder home;
    const juce::File sample = home.getFile ("Desktop/Sax_C3.wav");
};

TEST_F (LostWorkOnScreen, NewThenSaveAsksForANameAndTheCloseBoxAsksAboutTheDrop)
{
    const auto previous = home.getFile ("Work/saxophone.sml");
    ASSERT_TRUE (previous.getParentDirectory().createDirectory());
    ASSERT_TRUE (previous.replaceWithText (instrumentText (sample)));
    juce::MemoryBlock before;
    ASSERT_TRUE (previous.loadFileAsData (before));

    XEditor editor (display, home.get(), sessionShotsFolder (home.getFile ("shots")));
    {
        // The instrument was opened in an earlier session.
        auto settings = editor.configFolder().getChildFile ("ZelvoMap/ZelvoMap.zvms");
        settings.getParentDirectory().createDirectory();
        juce::PropertiesFile props (settings, EditorSettings::getOptions());
        props.setValue ("RecentFiles", previous.getFullPathName());
        ASSERT_TRUE (props.saveIfNeeded());
    }
    ASSERT_TRUE (editor.start()) << "no editor window on " << display.getName();
    editor.screenshot ("01-started");

    const auto frame = editor.frame();
    // The menu bar lies under the 18-pixel title bar; "File" is its first name.
    const juce::Point<int> fileMenu (frame.getX() + 16, frame.getY() + 18 + 12);

    // File > Open Recent > first entry, by keyboard once the menu is open.
    editor.click (fileMenu);
    editor.screenshot ("02-file-menu");
    editor.xdotool ({ "key", "--delay", "150", "Down", "Down", "Down", "Right", "Return" });
    editor.settle (1500);
    editor.screenshot ("03-opened-recent");
    EXPECT_EQ (editor.waitForTitle ("saxophone.sml - ZelvoMap"), "saxophone.sml - ZelvoMap");

    // File > New (nothing changed, so nothing to ask), then a sample from the browser onto the map.
    editor.key ("ctrl+n");
    EXPECT_EQ (editor.waitForTitle ("Untitled - ZelvoMap"), "Untitled - ZelvoMap");
    editor.screenshot ("04-new");

    // The browser's Desktop button (fourth above the file list), then its first file onto the map.
    const auto content = frame.getPosition() + juce::Point<int> (0, 18 + 24);
    editor.click (content + juce::Point<int> (224, 28));
    editor.screenshot ("05-desktop-listed");
    editor.drag (content + juce::Point<int> (60, 74), content + juce::Point<int> (256 + 400, 200));
    editor.screenshot ("06-dropped");
    EXPECT_EQ (editor.waitForTitle ("Untitled* - ZelvoMap"), "Untitled* - ZelvoMap")
        << "the drop is an unsaved change; window at " << frame.toString();

    // Ctrl+S has no file to write to: it asks for one. Escape cancels the dialog.
    editor.key ("ctrl+s");
    const auto saveDialog = editor.waitForWindow ("Save Instrument", 5000);
    editor.screenshot ("07-save-asks-for-a-name");
    EXPECT_FALSE (saveDialog.isEmpty()) << "Ctrl+S after New must ask for a name";
    if (saveDialog.isNotEmpty())
    {
        editor.xdotool ({ "windowfocus", "--sync", saveDialog });
        editor.xdotool ({ "key", "Escape" });
        EXPECT_TRUE (editor.windowGone ("Save Instrument"));
    }

    // The close box asks about the drop; Escape answers "Cancel" and the editor stays.
    const juce::Point<int> closeBox (frame.getRight() - 10, frame.getY() + 9);
    editor.click (closeBox);
    const auto prompt = editor.waitForWindow ("Closing document", 5000);
    editor.screenshot ("08-close-box-asks");
    EXPECT_FALSE (prompt.isEmpty()) << "the close box must ask about unsaved changes";
    if (prompt.isNotEmpty())
    {
        editor.xdotool ({ "windowfocus", "--sync", prompt });
        editor.xdotool ({ "key", "Escape" });
        EXPECT_TRUE (editor.windowGone ("Closing document"));
    }
    EXPECT_TRUE (editor.isRunning());
    editor.screenshot ("09-still-running");

    juce::MemoryBlock after;
    ASSERT_TRUE (previous.loadFileAsData (after));
    EXPECT_TRUE (after == before) << "the instrument saved before was changed:\n"
                                  << previous.loadFileAsString();
}

// A fresh account without a documents folder: the save dialog of a new
// instrument must not start in a folder that is not there, where the save
// could only fail. Saving under the name it proposes saves into the home folder.
TEST_F (LostWorkOnScreen, WithoutADocumentsFolderTheProposedSaveLandsInTheHomeFolder)
{
    ASSERT_FALSE (home.getFile ("Documents").exists());

    XEditor editor (display, home.get(), sessionShotsFolder (home.getFile ("shots")));
    ASSERT_TRUE (editor.start()) << "no editor window on " << display.getName();
    const auto frame = editor.frame();
    const auto content = frame.getPosition() + juce::Point<int> (0, 18 + 24);
    editor.click (content + juce::Point<int> (224, 28)); // the browser's Desktop button
    editor.drag (content + juce::Point<int> (60, 74), content + juce::Point<int> (256 + 400, 200));
    EXPECT_EQ (editor.waitForTitle ("Untitled* - ZelvoMap"), "Untitled* - ZelvoMap");

    // Ctrl+S, then the dialog's Save button takes the proposed name.
    editor.key ("ctrl+s");
    const auto dialog = editor.waitForWindow ("Save Instrument", 5000);
    ASSERT_FALSE (dialog.isEmpty()) << "Ctrl+S after a drop must ask for a name";
    editor.xdotool ({ "windowfocus", "--sync", dialog });
    editor.settle (300);
    editor.screenshot ("01-save-proposes");
    editor.click ({ 885, 626 }); // the Save button of the dialog centred on the display
    EXPECT_TRUE (editor.windowGone ("Save Instrument"));
    editor.settle (500);
    editor.screenshot ("02-saved");

    const auto saved = home.getFile ("Untitled.sml");
    EXPECT_EQ (editor.waitForTitle ("Untitled.sml - ZelvoMap"), "Untitled.sml - ZelvoMap") << "no error, and the document has its name";
    ASSERT_TRUE (saved.existsAsFile()) << "the save did not land in the home folder";
    EXPECT_TRUE (saved.loadFileAsString().contains ("Sax_C3.wav"));
    EXPECT_TRUE (editor.xdotool ({ "search", "--onlyvisible", "--name", "Error" }).isEmpty());
}
