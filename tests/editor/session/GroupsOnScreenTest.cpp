// Groups as a user makes them in the real program, by X input only: three
// drum samples dragged from the browser onto the map, grouped with the tree's
// button, the group renamed by a double-click on its row, the rename undone
// and redone with the keys, one zone ungrouped again, and the instrument saved.
// The saved file is the judge; the screenshots show each step.
#include "XSession.h"

using namespace zelvotest;

TEST (GroupsOnScreen, GroupRenameUndoUngroupAndSave)
{
    XDisplay display;
    if (! display.isRunning())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";

    TempFolder home;
    const auto desktop = home.getFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());
    for (auto name : { "Hat", "Kick", "Snare" }) // the browser lists them in this order
        ASSERT_TRUE (writeRampWav (desktop.getChildFile (juce::String (name) + ".wav"), 3000));
    const auto saved = home.getFile ("drums.sml");
    ASSERT_TRUE (home.getFile ("Documents").createDirectory());

    XEditor editor (display, home.get(), sessionShotsFolder (home.getFile ("shots")));
    ASSERT_TRUE (editor.start());
    const auto frame = editor.frame();
    const auto content = frame.getPosition() + juce::Point<int> (0, 18 + 24);
    auto at = [&] (int x, int y) { return content + juce::Point<int> (x, y); };
    editor.settle (1500);

    // The Desktop's three files, chosen with a click and a shift-click, onto the map.
    editor.click (at (224, 28));
    editor.click (at (60, 74));
    editor.xdotool ({ "keydown", "shift" });
    editor.click (at (60, 74 + 2 * 20));
    editor.xdotool ({ "keyup", "shift" });
    editor.drag (at (60, 74 + 20), at (256 + 400, 150));
    editor.screenshot ("g01-dropped");

    // The tree sits under the browser and the preview strip; its header's
    // buttons are at its right end, its rows 20 pixels high under the header.
    const int contentHeight = frame.getHeight() - 18 - 24 - 2;
    const int mapPanelHeight = 450 + contentHeight - 768;
    const int treeTop = 127 * (mapPanelHeight / 127) + 23;
    const auto groupButton = at (256 - 22, treeTop + 22), ungroupButton = at (256 - 67, treeTop + 22);
    auto row = [&] (int index, int indent) { return at (20 + 16 * indent + 20, treeTop + 45 + 20 * index + 10); };

    // All three selected, then Group Samples: "New Group" with the three in it.
    editor.key ("ctrl+a");
    editor.click (groupButton);
    editor.screenshot ("g02-grouped");

    // Its row double-clicked, "Drums" typed into the name editor that slides down.
    editor.xdotool ({ "mousemove", "--sync", juce::String (row (1, 1).x), juce::String (row (1, 1).y) });
    editor.settle (200);
    editor.xdotool ({ "click", "--repeat", "2", "--delay", "80", "1" });
    editor.settle (700);
    editor.screenshot ("g03-name-editor");
    editor.xdotool ({ "key", "ctrl+a" });
    editor.xdotool ({ "type", "--delay", "60", "Drums" });
    editor.xdotool ({ "key", "Return" });
    editor.settle();
    editor.screenshot ("g04-renamed");

    // The rename undone and redone with the keys.
    editor.key ("ctrl+z");
    editor.screenshot ("g05-rename-undone");
    editor.key ("ctrl+shift+z");
    editor.screenshot ("g06-rename-redone");

    // Kick alone (its row, second of the group's), ungrouped: it moves under the root.
    editor.click (row (3, 2));
    editor.click (ungroupButton);
    editor.screenshot ("g07-kick-ungrouped");

    // Saved under a name: Ctrl+S asks for one.
    ASSERT_TRUE (editor.saveUnderName (saved));
    EXPECT_EQ (editor.waitForTitle ("drums.sml - ZelvoMap"), "drums.sml - ZelvoMap");
    editor.screenshot ("g08-saved");

    // The file: one group, "Drums", holding the hat and the snare; the kick in none.
    auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr) << "nothing saved";
    juce::StringArray groups;
    juce::String drumsId;
    for (auto* g : xml->getChildWithTagNameIterator ("Group"))
    {
        groups.add (g->getStringAttribute ("GROUP_NAME"));
        drumsId = g->getStringAttribute ("GROUP_ID");
    }
    EXPECT_EQ (groups.joinIntoString ("|"), "Drums");
    juce::StringArray filed;
    for (auto* r : xml->getChildWithTagNameIterator ("Region"))
    {
        const auto name = juce::File (r->getStringAttribute ("sample")).getFileNameWithoutExtension();
        const auto id = r->getStringAttribute ("GROUP_ID");
        filed.add (name + ":" + (id.isEmpty() ? "none" : id == drumsId ? "Drums" : "?"));
    }
    filed.sort (false);
    EXPECT_EQ (filed.joinIntoString (" "), "Hat:Drums Kick:none Snare:Drums") << xml->toString();
}
