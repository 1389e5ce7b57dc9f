// A sound designer's session through the real program, by X input only: the
// empty map's hint and blank knobs at the start, four
// note-named samples (two notes, soft and loud, named with middle C as "C3")
// dragged from the browser, "Middle C is C3" chosen and auto-map run, the split
// checked and one root key changed in the zone inspector, another sample dropped
// on the inspector's sample field (undone and redone), the map zoomed, saved under a name,
// New (which asks about the change made since), File > Open Recent, and the
// numbers checked again. The saved file is the judge; the screenshots show it.
#include "XSession.h"
#include "map/SampleMapGrid.h"

using namespace zelvotest;

TEST (TwoLayerInstrumentOnScreen, AutoMapWithC3InspectSaveNewOpenRecent)
{
    XDisplay display;
    if (! display.isRunning())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";

    TempFolder home;
    const auto desktop = home.getFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());
    // Listed in this order; the fifth replaces a sample later.
    for (auto name : { "Sax_C3_f", "Sax_C3_p", "Sax_G3_f", "Sax_G3_p", "Soft_C3" })
        ASSERT_TRUE (writeRampWav (desktop.getChildFile (juce::String (name) + ".wav"), 3000));
    const auto saved = home.getFile ("two-layers.sml");
    ASSERT_TRUE (home.getFile ("Documents").createDirectory()); // where the save dialog starts

    XEditor editor (display, home.get(), sessionShotsFolder (home.getFile ("shots")));
    ASSERT_TRUE (editor.start());
    const auto frame = editor.frame();
    const auto content = frame.getPosition() + juce::Point<int> (0, 18 + 24);
    auto at = [&] (int x, int y) { return content + juce::Point<int> (x, y); };
    // The window fits the display: its content is what the frame (title bar,
    // menu bar, a pixel of border each side) leaves, and the map takes the difference.
    const int contentHeight = frame.getHeight() - 18 - 24 - 2;
    const int inspectorRow = contentHeight - 45 + 33;
    const int mapPanelHeight = 450 + contentHeight - 768;

    // The empty map tells what to do first, in its own quiet colour; knobs with no
    // zone to show show no value (the Volume knob's value box holds no text).
    const juce::Rectangle<int> mapArea (at (256, 0), at (frame.getWidth() - 2, mapPanelHeight - 60));
    const juce::Rectangle<int> volumeValue (at (256 + 335, mapPanelHeight + 68), at (256 + 383, mapPanelHeight + 80));
    auto hintPixels = [&] (const juce::File& shot) {
        const auto hint = juce::Colour (SampleMapGrid::emptyHintColour);
        return countPixels (shot, mapArea, [&] (juce::Colour c) {
            return std::abs (c.getRed() - hint.getRed()) < 10 && std::abs (c.getGreen() - hint.getGreen()) < 10
                && std::abs (c.getBlue() - hint.getBlue()) < 10;
        });
    };
    auto valueTextPixels = [&] (const juce::File& shot) {
        return countPixels (shot, volumeValue, [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue() < 250; });
    };
    editor.settle (1500); // the first paint
    const auto started = editor.screenshot ("t00-started");
    const int hintAtStart = hintPixels (started);
    EXPECT_GT (hintAtStart, 100) << "the empty map shows its hint";
    EXPECT_EQ (valueTextPixels (started), 0) << "no zone, no value on the knobs";

    // The four files of the Desktop, chosen with a click and a shift-click, onto the map.
    editor.click (at (224, 28));
    editor.click (at (60, 74));
    editor.xdotool ({ "keydown", "shift" });
    editor.click (at (60, 74 + 3 * 20));
    editor.xdotool ({ "keyup", "shift" });
    editor.drag (at (60, 74 + 20), at (256 + 400, 150));
    const auto dropped = editor.screenshot ("t01-dropped");
    EXPECT_LT (hintPixels (dropped), hintAtStart / 10) << "the hint is gone with the first zone";

    // Edit > "Middle C is C3" (the last but one item), then Select All and Auto-map.
    editor.click (at (75, -12));
    editor.screenshot ("t01a-edit-clicked");
    editor.xdotool ({ "key", "--delay", "150", "Up", "Up" });
    editor.settle (300);
    editor.screenshot ("t01b-edit-menu");
    editor.xdotool ({ "key", "Return" });
    editor.settle();
    editor.key ("ctrl+a");
    editor.key ("ctrl+m");
    const auto summary = editor.waitForWindow ("Auto-map", 5000);
    editor.screenshot ("t02-auto-mapped");
    EXPECT_FALSE (summary.isEmpty()) << "auto-map tells what it placed";
    if (summary.isNotEmpty())
    {
        editor.xdotool ({ "windowfocus", "--sync", summary });
        editor.xdotool ({ "key", "Return" });
        editor.windowGone ("Auto-map");
    }

    // The soft C3 zone (keys 0-66, velocities 1-63): a click low on the map at key 30.
    // The map shows from key 100 / 9 pixels on, three pixels a velocity step.
    const int mapLeft = 256 - 100, gridHeight = 127 * ((450 + contentHeight - 768) / 127);
    editor.click (at (mapLeft + 30 * 9 + 4, gridHeight - 30 * 3));
    const auto inspected = editor.screenshot ("t03-soft-zone-inspected");
    EXPECT_GT (valueTextPixels (inspected), 10) << "a selected zone's volume shows";

    // Its root key, typed into the inspector: "D3" is key 62 with middle C as C3.
    editor.click (at (174 + 62 + 50, inspectorRow));
    editor.xdotool ({ "key", "ctrl+a" });
    editor.xdotool ({ "type", "--delay", "60", "D3" });
    editor.xdotool ({ "key", "Return" });
    editor.settle();
    editor.screenshot ("t04-root-key-changed");

    // Another sample for the soft C3 zone: the fifth file of the browser dropped on
    // the inspector's sample field. Undone and redone with the keys.
    editor.drag (at (60, 74 + 4 * 20), at (700, contentHeight - 45 + 12));
    editor.screenshot ("t04a-sample-dropped");
    editor.key ("ctrl+z");
    editor.screenshot ("t04b-sample-undone");
    editor.key ("ctrl+shift+z");
    editor.screenshot ("t04c-sample-redone");

    // Zoomed in on both axes around the middle of the view, and out again.
    editor.key ("ctrl+equal");
    editor.screenshot ("t04d-zoomed-in");
    editor.key ("ctrl+minus");

    // Saved under a name: Ctrl+S asks for one.
    ASSERT_TRUE (editor.saveUnderName (saved, "t05a-name-typed"));
    EXPECT_EQ (editor.waitForTitle ("two-layers.sml - ZelvoMap"), "two-layers.sml - ZelvoMap");
    editor.screenshot ("t05-saved");
    ASSERT_TRUE (saved.existsAsFile());
    const auto savedText = saved.loadFileAsString();

    // One more change (the root key back to C3), then New: it asks; the change is discarded.
    editor.click (at (174 + 62 + 50, inspectorRow));
    editor.xdotool ({ "key", "ctrl+a" });
    editor.xdotool ({ "type", "--delay", "60", "C3" });
    editor.xdotool ({ "key", "Return" });
    editor.settle();
    editor.key ("ctrl+n");
    const auto prompt = editor.waitForWindow ("Closing document", 5000);
    editor.screenshot ("t06-new-asks");
    EXPECT_FALSE (prompt.isEmpty()) << "New must ask about the change";
    if (prompt.isNotEmpty())
    {
        // "Discard changes", the middle button of the centred box.
        editor.click ({ 633, 470 });
        editor.windowGone ("Closing document");
    }
    EXPECT_EQ (editor.waitForTitle ("Untitled - ZelvoMap"), "Untitled - ZelvoMap");
    EXPECT_EQ (saved.loadFileAsString(), savedText) << "discarded, not saved";

    // File > Open Recent > the instrument, and the soft zone inspected again.
    editor.click (at (16, -12));
    editor.xdotool ({ "key", "--delay", "150", "Down", "Down", "Down", "Right", "Return" });
    EXPECT_EQ (editor.waitForTitle ("two-layers.sml - ZelvoMap"), "two-layers.sml - ZelvoMap");
    editor.click (at (mapLeft + 30 * 9 + 4, gridHeight - 30 * 3));
    editor.screenshot ("t07-reopened-and-inspected");

    // The file: two notes (C3 = 60, G3 = 67) in two layers meeting at 63/64, the
    // soft C3 rooted on D3 and playing the sample dropped on the inspector.
    auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr);
    struct Expect
    {
        const char* sample;
        int lokey, hikey, lovel, hivel, root;
    };
    const Expect expected[] = {
        { "Sax_C3_f.wav", 0, 66, 64, 127, 60 },
        { "Soft_C3.wav", 0, 66, 1, 63, 62 },
        { "Sax_G3_f.wav", 67, 127, 64, 127, 67 },
        { "Sax_G3_p.wav", 67, 127, 1, 63, 67 },
    };
    int found = 0;
    for (auto* r : xml->getChildWithTagNameIterator ("Region"))
        for (auto& e : expected)
            if (r->getStringAttribute ("sample").endsWith (e.sample))
            {
                ++found;
                EXPECT_EQ (r->getIntAttribute ("lokey"), e.lokey) << e.sample;
                EXPECT_EQ (r->getIntAttribute ("hikey"), e.hikey) << e.sample;
                EXPECT_EQ (r->getIntAttribute ("lovel"), e.lovel) << e.sample;
                EXPECT_EQ (r->getIntAttribute ("hivel"), e.hivel) << e.sample;
                EXPECT_EQ (r->getIntAttribute ("pitch_keycenter"), e.root) << e.sample;
            }
    EXPECT_EQ (found, 4) << savedText;
}
