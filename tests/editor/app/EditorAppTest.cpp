/*
 * Drives the whole editor in process through EditorSession and checks its window, menus, command
 * enablement and key mappings, its start with missing or damaged settings, the recent-file list
 * carried from one session to the next, and the layout of its panels as the main component is
 * resized. Every test first makes a SettingsHome, which points XDG_CONFIG_HOME at a fresh folder
 * so the settings it reads and writes are its own. Because it is declared before the session,
 * SettingsHome outlives it, and the settings the session leaves behind can still be read. One test
 * runs the built program twice as child processes instead.
 */
#include <gtest/gtest.h>
#include "app/ZelvoMapApplication.h"
#include "app/MainComponent.h"
#include "map/CommandIDs.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

namespace
{
    /** Points the settings file at a fresh folder for the life of a test. */
    struct SettingsHome
    {
        TempFolder temp;
        // Member initialisers run before the constructor body, so this captures the caller's value
        // before it is replaced below.
        juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

        // The last argument 1 makes setenv overwrite any value already set.
        SettingsHome() { setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1); }
        ~SettingsHome()
        {
            // An empty previous value counts as "was not set", so the variable is removed rather
            // than set to an empty string.
            if (previous.isEmpty())
                unsetenv ("XDG_CONFIG_HOME");
            else
                setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        }
        // The path the editor's settings take under the config home; it need not exist until a
        // session has run.
        juce::File settingsFile() const { return temp.getFile ("ZelvoMap/ZelvoMap.zvms"); }
    };

    // getTargetForCommand fills info from the target's own command info, so a command with no
    // target counts as inactive, and one with a target is active unless that target marked it
    // disabled.
    bool isActive (juce::CommandID id)
    {
        auto* cm = ZelvoWindow::getCommandManager();
        juce::ApplicationCommandInfo info (id);
        if (cm->getTargetForCommand (id, info) == nullptr)
            return false;
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Lists only the top-level items, separators as "-", so a whole menu compares as one
    // StringArray; a submenu such as Open Recent shows as its single entry.
    juce::StringArray itemNames (const juce::PopupMenu& menu)
    {
        juce::StringArray names;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            names.add (it.getItem().isSeparator ? "-" : it.getItem().text);
        return names;
    }
}

TEST (EditorApp, WindowMenusAndSaveEnablement)
{
    SettingsHome home;
    EditorSession session;
    auto* window = session.getWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    // With no file yet, the title falls back to Untitled.
    EXPECT_EQ (window->getName(), "Untitled - ZelvoMap");
    EXPECT_EQ (window->getTitleBarHeight(), 18);
    EXPECT_TRUE (window->isResizable());
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (0xffd3d3d3));

    auto* main = window->getMainComponent();
    ASSERT_NE (main, nullptr);
    // The default size of the main component, which the layout test below also starts from.
    EXPECT_EQ (main->getWidth(), 1152);
    EXPECT_EQ (main->getHeight(), 768);
    EXPECT_EQ (window->getMenuBarComponent()->getHeight(), 24);

    EXPECT_EQ (main->getMenuBarNames(), juce::StringArray ({ "File", "Edit", "View" }));
    EXPECT_EQ (itemNames (main->getMenuForIndex (0, "File")),
               juce::StringArray ({ "New", "Open", "Open Recent", "Save", "Save As", "-", "Import", "Export SFZ...", "-",
                                    "Audio MIDI Settings", "-", "Exit" }));

    juce::Array<juce::CommandID> ids;
    main->getAllCommands (ids);
    // The order is the one getAllCommands reports, so a reordering fails here too.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 0x1000, 0x1001, 0x1002, 0x1A02, 0x1003, 0x1006, 0x1004, 0x1005 }));

    auto* cm = ZelvoWindow::getCommandManager();
    EXPECT_EQ (cm->getDescriptionOfCommand (0x1004), "Show audio MIDI settings.");
    const auto saveKeys = cm->getKeyMappings()->getKeyPressesAssignedToCommand (0x1A02);
    ASSERT_EQ (saveKeys.size(), 1);
    EXPECT_EQ (saveKeys[0], juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));

    // A fresh document is unchanged, so only Save is unavailable.
    EXPECT_FALSE (isActive (CommandIDs::fileSave));
    EXPECT_TRUE (isActive (CommandIDs::fileSaveAs));
    EXPECT_TRUE (isActive (CommandIDs::fileNew));

    // A sample dropped and moved on the map makes the document changed.
    TempFolder temp;
    auto wav = temp.getFile ("s.wav");
    ASSERT_TRUE (writeRampWav (wav, 500));
    auto& grid = main->getGrid();
    auto* zone = grid.addZoneForSample (wav.getFullPathName(), 60, 62, 1, 127);
    grid.updateZoneBounds (zone);
    // Moving the zone by 9 pixels is an edit on the map; the message pump lets the change reach
    // the document before Save is checked again.
    zone->setTopLeftPosition (zone->getX() + 9, zone->getY());
    pumpMessages();
    EXPECT_TRUE (isActive (CommandIDs::fileSave));
    EXPECT_TRUE (isActive (CommandIDs::fileSaveAs));

    // Ctrl+I is Import (it opens a file dialog: not pressed here).
    main->getDocument().setChangedFlag (false);
    const auto importKeys = cm->getKeyMappings()->getKeyPressesAssignedToCommand (CommandIDs::fileImport);
    ASSERT_EQ (importKeys.size(), 1);
    EXPECT_EQ (importKeys[0], juce::KeyPress ('i', juce::ModifierKeys::commandModifier, 0));
    EXPECT_TRUE (isActive (CommandIDs::fileImport));
    EXPECT_TRUE (isActive (CommandIDs::fileExportSfz));
    // The import checks above change nothing, so the one zone is still there for New to clear.
    EXPECT_EQ (grid.getNumZones(), 1);

    // New without unsaved changes clears the map and keeps the document file.
    EXPECT_TRUE (cm->invokeDirectly (CommandIDs::fileNew, false));
    // The document was unchanged, so New goes ahead without a prompt and empties the map.
    EXPECT_EQ (grid.getNumZones(), 0);
    // The fresh document is unchanged again, so Save is disabled once more.
    EXPECT_FALSE (isActive (CommandIDs::fileSave));
}

TEST (EditorApp, StartsWithMissingEmptyOrCorruptSettings)
{
    // "<missing>" is a marker for writing no file at all, an empty String writes an empty file,
    // and the third text is XML cut off in the middle of an attribute.
    for (auto content : { juce::String ("<missing>"), juce::String(), juce::String ("<PROPERTIES><VALUE name=") })
    {
        // Made inside the loop so that each case gets a folder of its own.
        SettingsHome home;
        auto file = home.settingsFile();
        if (content != "<missing>")
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText (content);
        }

        {
            // Scoped so the session is gone, and has written its settings, before the file is
            // parsed below.
            EditorSession session;
            ASSERT_NE (session.getWindow(), nullptr);
            EXPECT_TRUE (session.getWindow()->isVisible());
            pumpMessages();
        }

        // Whatever the file held before, the run leaves a parseable PROPERTIES document behind.
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr) << content;
        EXPECT_EQ (xml->getTagName(), "PROPERTIES");
        // A device state is stored only when it names the output that was open:
        // an empty one would leave the next run without sound.
        for (auto* v : xml->getChildWithTagNameIterator ("VALUE"))
            if (v->getStringAttribute ("name") == "AudioSettings")
            {
                // The device state is XML stored as the text of the val attribute, so it is parsed
                // a second time.
                auto state = juce::parseXML (v->getStringAttribute ("val"));
                ASSERT_NE (state, nullptr) << content;
                EXPECT_TRUE (state->getStringAttribute ("audioOutputDeviceName").isNotEmpty()) << content;
            }

        // An empty file has nothing worth keeping; other unreadable text is kept beside the
        // settings, e.g. ZelvoMap.zvms becomes ZelvoMap.zvms.unreadable, and must hold it
        // unchanged.
        if (content.isNotEmpty() && content != "<missing>")
        {
            EXPECT_EQ (file.withFileExtension (".zvms.unreadable").loadFileAsString(), content);
        }
    }
}

TEST (EditorApp, ASecondLaunchOpensNoSecondWindow)
{
    SettingsHome home;
    auto program = programFolder().getChildFile ("ZelvoMap");
    // Needs the built editor program next to the tests.
    ASSERT_TRUE (program.existsAsFile());

    juce::ChildProcess first;
    ASSERT_TRUE (first.start (program.getFullPathName(), 0));
    // Gives the first instance time to start before the second one looks for it.
    juce::Thread::sleep (2500);
    ASSERT_TRUE (first.isRunning());

    juce::ChildProcess second;
    ASSERT_TRUE (second.start (program.getFullPathName(), 0));
    // The second launch must end by itself within 10 seconds, while the first keeps running.
    EXPECT_TRUE (second.waitForProcessToFinish (10000));
    EXPECT_TRUE (first.isRunning());
    // Both are killed whatever happened, so no editor outlives the test.
    first.kill();
    second.kill();
}

TEST (EditorApp, CtrlASelectsEveryShownZoneAndSaveAsNeedsNoChange)
{
    SettingsHome home;
    EditorSession session;
    auto* main = session.getWindow()->getMainComponent();
    auto* cm = ZelvoWindow::getCommandManager();
    const auto keys = cm->getKeyMappings()->getKeyPressesAssignedToCommand (CommandIDs::editSelectAll);
    ASSERT_EQ (keys.size(), 1);
    EXPECT_EQ (keys[0], juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    // Ctrl+A has its one mapping but is disabled until there are zones.
    EXPECT_FALSE (isActive (CommandIDs::editSelectAll)) << "nothing to select on an empty map";

    TempFolder temp;
    auto wav = temp.getFile ("s.wav");
    ASSERT_TRUE (writeRampWav (wav, 500));
    auto& grid = main->getGrid();
    // Four zones, each three keys wide, at keys 10, 30, 50 and 70.
    for (int key : { 10, 30, 50, 70 })
        grid.updateZoneBounds (grid.addZoneForSample (wav.getFullPathName(), key, key + 2, 1, 127));
    // Hides the zone at key 70, so only three are shown for Ctrl+A to select.
    grid.getZone (3)->setVisible (false);
    // Clearing the change here is what makes the Save As check at the end meaningful.
    main->getDocument().setChangedFlag (false);

    // The key goes where the user's would: to the focused map, through the window's key mappings.
    grid.grabKeyboardFocus();
    // keyPressed finds the command for the key press and invokes it on the target for the focused
    // map, returning true only when a mapping matched.
    EXPECT_TRUE (cm->getKeyMappings()->keyPressed (keys[0], &grid));
    pumpMessages();
    EXPECT_EQ (grid.getNumSelected(), 3);
    EXPECT_FALSE (grid.isSelected (grid.getZone (3)));
    // The tree's count label follows the selection.
    EXPECT_EQ (main->getTree().getCountLabel().getText(), "3");
    EXPECT_TRUE (isActive (CommandIDs::fileSaveAs)) << "a copy under another name needs no change";
}

TEST (EditorApp, TitleShowsTheDocumentAndOpenRecentKeepsTheLastTen)
{
    SettingsHome home;
    TempFolder temp;
    auto wav = temp.getFile ("s.wav");
    ASSERT_TRUE (writeRampWav (wav, 500));
    juce::Array<juce::File> files;
    // Twelve one-region instruments; file i maps keys i to i + 2, so the low key shows which file
    // was loaded.
    for (int i = 0; i < 12; ++i)
    {
        files.add (temp.getFile ("instrument " + juce::String (i) + ".sml"));
        files.getLast().replaceWithText ("<Instrument><Region sample=\"" + wav.getFullPathName() + "\" lokey=\""
                                         + juce::String (i) + "\" hikey=\"" + juce::String (i + 2) + "\"/></Instrument>");
    }

    {
        EditorSession session;
        auto* window = session.getWindow();
        auto* main = window->getMainComponent();
        auto& doc = main->getDocument();
        EXPECT_EQ (window->getName(), "Untitled - ZelvoMap");
        for (auto& f : files)
        {
            // Each load goes through the document, which adds the file to the recent list.
            ASSERT_TRUE (doc.loadFrom (f, false, false).wasOk());
            pumpMessages();
        }
        // The title names the last file loaded.
        EXPECT_EQ (window->getName(), "instrument 11.sml - ZelvoMap");

        auto* zone = main->getGrid().getZone (0);
        zone->setTopLeftPosition (zone->getX() + 9, zone->getY());
        pumpMessages();
        // An unsaved change adds an asterisk after the file name.
        EXPECT_EQ (window->getName(), "instrument 11.sml* - ZelvoMap");
        // The session then ends on an unchanged document.
        doc.setChangedFlag (false);
        pumpMessages();
    }

    // A new run remembers the last ten, newest first, and opens any of them.
    EditorSession session;
    auto* main = session.getWindow()->getMainComponent();
    const auto& recent = main->getRecentFiles();
    // Only ten of the twelve are kept: files 11 down to 2.
    ASSERT_EQ (recent.getNumFiles(), 10);
    // Newest first: entry 0 is files[11] and entry 9 is files[2].
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (recent.getFile (i), files[11 - i]) << i;

    auto fileMenu = main->getMenuForIndex (0, "File");
    juce::PopupMenu::MenuItemIterator it (fileMenu);
    const juce::PopupMenu* recentMenu = nullptr;
    while (it.next())
        if (it.getItem().text == "Open Recent")
            recentMenu = it.getItem().subMenu.get();
    ASSERT_NE (recentMenu, nullptr);
    EXPECT_EQ (itemNames (*recentMenu).size(), 10);

    // Item recentFileBaseId + 3 is recent entry 3, which is files[11 - 3] = files[8], whose region
    // starts at key 8.
    main->menuItemSelected (MainComponent::recentFileBaseId + 3, 0);
    // The file is read on a thread and its zones come in slices from the message loop.
    for (int i = 0; i < 1000 && main->getDocument().isLoading(); ++i)
        pumpMessages (5);
    // Fails rather than hangs if the load has not finished after 1000 rounds of the message loop.
    ASSERT_FALSE (main->getDocument().isLoading());
    EXPECT_EQ (main->getDocument().getFile(), files[8]);
    ASSERT_EQ (main->getGrid().getNumZones(), 1);
    EXPECT_EQ (main->getGrid().getZone (0)->getLowKey(), 8);
    // A file just opened counts as unchanged.
    EXPECT_FALSE (main->getDocument().hasChangedSinceSaved());
    pumpMessages();
    EXPECT_EQ (session.getWindow()->getName(), "instrument 8.sml - ZelvoMap");
}

TEST (EditorApp, AResizedWindowGivesTheMapTheHeightAndKeepsThePanels)
{
    SettingsHome home;
    EditorSession session;
    auto* main = session.getWindow()->getMainComponent();
    struct Case
    {
        int w, h, mapHeight;
    };
    // The map gets the height minus 318 in the first three cases (768 - 318 = 450, 950 - 318 =
    // 632, 600 - 318 = 282), but 150 rather than 82 at a height of 400.
    const Case cases[] = { { 1152, 768, 450 }, { 1500, 950, 632 }, { 900, 600, 282 }, { 800, 400, 150 } };
    for (auto& c : cases)
    {
        main->setSize (c.w, c.h);
        const auto label = juce::String (c.w) + " x " + juce::String (c.h);
        // The map starts right of the 256-pixel left column and takes the rest of the width.
        EXPECT_EQ (main->getMapPanel().getBounds(), juce::Rectangle<int> (256, 0, c.w - 256, c.mapHeight)) << label;
        // The control panel fills the space between the map and the 45-pixel inspector, e.g. 400 -
        // 150 - 45 = 205 at 800 x 400.
        EXPECT_EQ (main->getControlPanel().getBounds(), juce::Rectangle<int> (256, c.mapHeight, c.w - 256, c.h - c.mapHeight - 45)) << label;
        EXPECT_EQ (main->getInspector().getBounds(), juce::Rectangle<int> (0, c.h - 45, c.w, 45)) << label;
        // The tree in the left column ends one pixel above the inspector.
        EXPECT_EQ (main->getTree().getBottom(), c.h - 46) << label;
        // The browser's bottom edge is compared as a number with the keyboard's y, whatever the
        // window size.
        EXPECT_EQ (main->getBrowser().getBottom(), main->getMapPanel().getKeyboard().getY()) << label;
    }
}
