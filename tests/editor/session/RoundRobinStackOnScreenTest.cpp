// A library's round robins through the real program, by X input only: an
// instrument of four round robins on one key range opened from File > Open
// Recent shows one stack with its badge; Tab steps through it and wraps after
// four steps, and a click on the badge steps too. Two cross-fading velocity
// layers beside it show their ramps. Stepping changes the
// selection, never the instrument. The screenshots show it.
#include "XSession.h"
#include "app/EditorSettings.h"
#include "map/SampleZone.h"

using namespace zelvotest;

namespace
{
    juce::String roundRobinInstrument (const juce::File& folder)
    {
        juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>");
        for (int turn = 1; turn <= 4; ++turn)
            xml << "<Region sample=\"" << folder.getChildFile ("Snare_rr" + juce::String (turn) + ".wav").getFullPathName()
                << "\" lokey=\"60\" hikey=\"71\" lovel=\"1\" hivel=\"127\" pitch_keycenter=\"62\" seq_length=\"4\" seq_position=\""
                << turn << "\"/>";
        // Beside them, two velocity layers that cross-fade over velocities 60-90.
        const auto layer = folder.getChildFile ("Snare_rr1.wav").getFullPathName();
        xml << "<Region sample=\"" << layer << "\" lokey=\"84\" hikey=\"95\" lovel=\"1\" hivel=\"90\" pitch_keycenter=\"86\""
                                               " xfout_lovel=\"60\" xfout_hivel=\"90\"/>"
            << "<Region sample=\"" << layer << "\" lokey=\"84\" hikey=\"95\" lovel=\"60\" hivel=\"127\" pitch_keycenter=\"86\""
                                               " xfin_lovel=\"60\" xfin_hivel=\"90\"/>";
        return xml + "</Instrument>\n";
    }

    bool isBadgeColour (juce::Colour c)
    {
        const auto badge = juce::Colour (SampleZone::stackBadgeColour);
        return std::abs (c.getRed() - badge.getRed()) < 30 && std::abs (c.getGreen() - badge.getGreen()) < 30
            && std::abs (c.getBlue() - badge.getBlue()) < 30;
    }

    /** The smallest rectangle holding every badge-coloured pixel of the area. */
    juce::Rectangle<int> badgeBounds (const juce::File& shot, juce::Rectangle<int> area)
    {
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        juce::Rectangle<int> box;
        if (! image.isValid())
            return box;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (isBadgeColour (image.getPixelAt (x, y)))
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        return box;
    }

    /** Whether two screenshots show the same pixels in an area. */
    bool samePixels (const juce::File& a, const juce::File& b, juce::Rectangle<int> area)
    {
        const auto one = juce::ImageFileFormat::loadFrom (a), two = juce::ImageFileFormat::loadFrom (b);
        if (! one.isValid() || ! two.isValid())
            return false;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (one.getPixelAt (x, y) != two.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (RoundRobinStackOnScreen, BadgeShowsAndTabAndTheBadgeStepThroughTheStack)
{
    XDisplay display;
    if (! display.isRunning())
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import";

    TempFolder home;
    const auto samples = home.getFile ("Snare");
    ASSERT_TRUE (samples.createDirectory());
    for (int turn = 1; turn <= 4; ++turn)
        ASSERT_TRUE (writeRampWav (samples.getChildFile ("Snare_rr" + juce::String (turn) + ".wav"), 1000 * turn));
    const auto instrument = home.getFile ("snare.sml");
    ASSERT_TRUE (instrument.replaceWithText (roundRobinInstrument (samples)));
    const auto textBefore = instrument.loadFileAsString();

    XEditor editor (display, home.get(), sessionShotsFolder (home.getFile ("shots")));
    {
        auto settings = editor.configFolder().getChildFile ("ZelvoMap/ZelvoMap.zvms");
        settings.getParentDirectory().createDirectory();
        juce::PropertiesFile props (settings, EditorSettings::getOptions());
        props.setValue ("RecentFiles", instrument.getFullPathName());
        ASSERT_TRUE (props.saveIfNeeded());
    }
    ASSERT_TRUE (editor.start()) << "no editor window on " << display.getName();
    const auto frame = editor.frame();
    const auto content = frame.getPosition() + juce::Point<int> (0, 18 + 24);

    // File > Open Recent > the instrument.
    editor.click (frame.getPosition() + juce::Point<int> (16, 18 + 12));
    editor.xdotool ({ "key", "--delay", "150", "Down", "Down", "Down", "Right", "Return" });
    EXPECT_EQ (editor.waitForTitle ("snare.sml - ZelvoMap"), "snare.sml - ZelvoMap");
    editor.settle (1000);

    // One badge on the map, on the stack's top right.
    const juce::Rectangle<int> mapArea (content.x + 256, content.y, frame.getWidth() - 258, 380);
    const auto opened = editor.screenshot ("rr0-opened");
    const auto badge = badgeBounds (opened, mapArea);
    ASSERT_FALSE (badge.isEmpty()) << "no round robin badge on the map";
    EXPECT_GT (badge.getWidth(), 30) << badge.toString();
    EXPECT_LT (badge.getWidth(), 60) << badge.toString();
    EXPECT_LT (badge.getHeight(), 20) << badge.toString();
    EXPECT_GT (countPixels (opened, mapArea, isBadgeColour), 40);

    // A loaded machine repaints late: a picture counts once the stack has stopped changing.
    const auto stack = badge.withLeft (badge.getX() - 60).withHeight (60);
    auto settledShot = [&] (const juce::String& name) {
        auto shot = editor.screenshot (name);
        for (int tries = 0; tries < 8; ++tries)
        {
            editor.settle (300);
            auto again = editor.screenshot (name + "-again");
            const bool settled = samePixels (shot, again, stack);
            shot.deleteFile();
            again.moveFileTo (shot);
            if (settled)
                break;
        }
        return shot;
    };

    // A step shows once the badge has changed from the picture before it (a
    // loaded machine may take its time with the key), then has settled.
    auto steppedShot = [&] (const juce::File& before, const juce::String& name) {
        for (int tries = 0; tries < 30; ++tries)
        {
            auto shot = editor.screenshot (name + "-waiting");
            const bool changed = ! samePixels (before, shot, badge);
            shot.deleteFile();
            if (changed)
                break;
            editor.settle (200);
        }
        return settledShot (name);
    };

    // The stack's body, left of and below the badge: the zone on top is selected.
    editor.click (badge.getPosition() + juce::Point<int> (-30, 40));
    const auto selected = settledShot ("rr1-selected");

    // Tab steps to the next round robin: the badge reads another turn. Four steps come back.
    editor.key ("Tab");
    const auto stepped = steppedShot (selected, "rr2-tab");
    EXPECT_FALSE (samePixels (selected, stepped, badge)) << "Tab did not step the stack";
    // One step at a time: a loaded machine may paint between keys that arrive together.
    juce::File wrapped = stepped;
    for (int step = 2; step <= 4; ++step)
    {
        editor.key ("Tab");
        wrapped = steppedShot (wrapped, step == 4 ? juce::String ("rr3-tab-four-times") : "rr3-tab-" + juce::String (step));
    }
    EXPECT_TRUE (samePixels (selected, wrapped, badge)) << "four steps of four round robins come back";

    // Shift+Tab steps back; a click on the badge steps forward again.
    editor.key ("shift+Tab");
    const auto back = steppedShot (wrapped, "rr4-shift-tab");
    EXPECT_FALSE (samePixels (wrapped, back, badge));
    editor.click (badge.getCentre());
    const auto clicked = steppedShot (back, "rr5-badge-clicked");
    EXPECT_TRUE (samePixels (wrapped, clicked, badge)) << "the badge steps forward from where Shift+Tab went";
    EXPECT_EQ (badgeBounds (clicked, mapArea), badge) << "the stack stays where it was";

    // Stepping selects; it does not change the instrument.
    EXPECT_EQ (editor.waitForTitle ("snare.sml - ZelvoMap", 500), "snare.sml - ZelvoMap");
    EXPECT_EQ (instrument.loadFileAsString(), textBefore);

    // The inspector's Playback button opens the zone's playback settings; its choke
    // group, typed in, is saved with Ctrl+S on the zone stepped to, and only there.
    const int contentHeight = frame.getHeight() - 18 - 24 - 2;
    editor.click (content + juce::Point<int> (frame.getWidth() - 2 - 149, contentHeight - 45 + 33));
    const auto opened2 = editor.screenshot ("rr6-playback-panel");
    const auto panelColour = juce::Colour (0xffdde3e8);
    const auto panelBox = [&] {
        const auto image = juce::ImageFileFormat::loadFrom (opened2);
        juce::Rectangle<int> box;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == panelColour)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        return box;
    }();
    ASSERT_GT (panelBox.getHeight(), 200) << "no playback panel: " << panelBox.toString();
    const int chokeRow = 7;
    editor.click ({ panelBox.getX() + 4 + 110 + 60, panelBox.getY() + 4 + chokeRow * 24 + 12 });
    editor.xdotool ({ "type", "--delay", "60", "5" });
    editor.xdotool ({ "key", "Return" });
    editor.settle();
    editor.screenshot ("rr7-choke-group-typed");
    EXPECT_EQ (editor.waitForTitle ("snare.sml* - ZelvoMap"), "snare.sml* - ZelvoMap");
    editor.key ("Escape");
    editor.key ("ctrl+s");
    EXPECT_EQ (editor.waitForTitle ("snare.sml - ZelvoMap"), "snare.sml - ZelvoMap");
    editor.screenshot ("rr8-saved");

    auto xml = juce::parseXML (instrument);
    ASSERT_NE (xml, nullptr);
    juce::StringArray choked;
    for (auto* r : xml->getChildWithTagNameIterator ("Region"))
        if (r->getIntAttribute ("group") == 5)
            choked.add (r->getStringAttribute ("sample").fromLastOccurrenceOf ("/", false, false));
    EXPECT_EQ (choked, juce::StringArray ({ "Snare_rr4.wav" })) << instrument.loadFileAsString();
}
