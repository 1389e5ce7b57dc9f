/*
 * Runs editor-window tests over a fixture that points the config home at a fresh temporary folder
 * before opening an editor session. One test checks that the browser, preview and tree stack down
 * the left column in step with the map keyboard's position and height. The other runs the Edit
 * menu's auto-map command over three selected zones, then walks undo and redo. The fixture's
 * members are declared in the order they are needed, so the session is destroyed before the folder
 * it was pointed at.
 */
#include <gtest/gtest.h>
#include "app/ZelvoMapApplication.h"
#include "app/MainComponent.h"
#include "map/CommandIDs.h"
#include "browser/ZVLookAndFeel.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

namespace
{
    struct EditorWindow : ::testing::Test
    {
        TempFolder config;
        std::unique_ptr<EditorSession> session;
        MainComponent* main = nullptr;

        EditorWindow()
        {
            // Set before the session is made, so the session sees the temporary folder from the
            // start.
            setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
            session = std::make_unique<EditorSession>();
            main = session->getWindow()->getMainComponent();
        }
    };
}

TEST_F (EditorWindow, PanelsSitWhereTheLayoutPutsThem)
{
    ASSERT_NE (main, nullptr);
    auto& keyboard = main->getMapPanel().getKeyboard();
    EXPECT_EQ (main->getMapPanel().getBounds(), juce::Rectangle<int> (256, 0, 896, 450));
    // The browser's height is the keyboard's top, so the browser ends where the keyboard row
    // begins.
    EXPECT_EQ (main->getBrowser().getBounds(), juce::Rectangle<int> (0, 0, 256, keyboard.getY()));
    // The preview takes the top half of the keyboard's height. For example, a keyboard 58 high
    // gives a preview 29 high.
    EXPECT_EQ (main->getPreview().getBounds(), juce::Rectangle<int> (0, keyboard.getY(), 256, keyboard.getHeight() / 2));
    const int treeTop = main->getPreview().getBottom();
    // The tree leaves 46 pixels at the bottom, one more than the 45 of the parameter area's bottom
    // bar.
    EXPECT_EQ (main->getTree().getBounds(), juce::Rectangle<int> (0, treeTop, 256, 768 - treeTop - 46));
    EXPECT_EQ (main->getParameterPanelArea(), juce::Rectangle<int> (256, 450, 896, 768 - 450 - 45));
    EXPECT_EQ (main->getTree().getGrid(), &main->getGrid()) << "the tree shows the map's zones";
    EXPECT_TRUE (dynamic_cast<ZVLookAndFeel*> (&main->getLookAndFeel()) != nullptr);
}

TEST_F (EditorWindow, AutoMapIsOneUndoStepOfTheEditMenu)
{
    juce::StringArray names;
    // Menu index 1 is the Edit menu. Separators become "-" so a failure message shows the menu's
    // shape.
    const auto edit = main->getMenuForIndex (1, "Edit");
    for (juce::PopupMenu::MenuItemIterator it (edit); it.next();)
        names.add (it.getItem().isSeparator ? "-" : it.getItem().text);
    EXPECT_TRUE (names.contains ("Auto-map")) << names.joinIntoString ("|");

    TempFolder temp;
    auto& grid = main->getGrid();
    juce::Array<SampleZone*> zones;
    for (auto name : { "Harp_E4.wav", "Harp_C4.wav", "Harp noise.wav" })
    {
        auto f = temp.getFile (name);
        ASSERT_TRUE (writeRampWav (f, 300));
        // All three zones start on the same keys, which read back as "11:10-12" in the
        // expectations below.
        auto* z = grid.addZoneForSample (f.getFullPathName(), 10, 12, 1, 127);
        grid.updateZoneBounds (z);
        grid.addToSelection (z);
        zones.add (z);
    }
    // Lets queued updates from adding and selecting land before the command runs.
    pumpMessages();

    auto* cm = ZelvoWindow::getCommandManager();
    // false asks the command manager to run the command synchronously, so the ranges can be
    // checked straight after.
    ASSERT_TRUE (cm->invokeDirectly (CommandIDs::editAutoMap, false));
    pumpMessages();
    auto range = [] (SampleZone* z) { return juce::String (z->getRootKey()) + ":" + juce::String (z->getLowKey()) + "-" + juce::String (z->getHighKey()); };
    // Roots come from the note in the name: C4 gives 60 and E4 gives 64. The lower zone reaches
    // down to key 0, the upper up to 127, and they meet just below 64.
    EXPECT_EQ (range (zones[1]), "60:0-63");
    EXPECT_EQ (range (zones[0]), "64:64-127");
    EXPECT_EQ (range (zones[2]), "11:10-12") << "no root found: the zone stays";
    EXPECT_EQ (zones[0]->getBounds(), grid.getZone (0)->getBounds());

    // A single undo brings both remapped zones back, which shows auto-map is recorded as one step.
    grid.undo();
    pumpMessages();
    EXPECT_EQ (range (zones[0]), "11:10-12");
    EXPECT_EQ (range (zones[1]), "11:10-12");
    grid.redo();
    EXPECT_EQ (range (zones[1]), "60:0-63");
}
