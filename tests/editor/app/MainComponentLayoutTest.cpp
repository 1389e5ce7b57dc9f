/*
 * Builds a real editor window on a default audio device manager and checks where its panels and
 * knob windows sit at the 1152 by 768 size, then compares pixels of the shaded bars with a
 * reference image painted by the same look-and-feel calls. The second test opens two editor
 * sessions, one after the other, over one temporary config folder. A knob window is moved in the
 * first session. The settings file is read once that session's scope has closed, and the second
 * session must put the window back at the same spot.
 */
#include <gtest/gtest.h>
#include "app/ZelvoMapApplication.h"
#include "app/MainComponent.h"
#include "browser/ZVLookAndFeel.h"
#include "controls/SamplerSoundControlComponent.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

TEST (MainComponentLayout, PanelsStandWhereTheFiguresPutThem)
{
    juce::AudioDeviceManager devices;
    ZelvoWindow window (devices);
    auto& main = *window.getMainComponent();
    // ASSERT rather than EXPECT, because every rectangle below is written in absolute numbers for
    // this size.
    ASSERT_EQ (main.getBounds().getWidth(), 1152);
    ASSERT_EQ (main.getHeight(), 768);

    EXPECT_EQ (main.getMapPanel().getBounds(), juce::Rectangle<int> (256, 0, 896, 450));
    auto& panel = main.getControlPanel();
    // The height 768 - 450 - 45 = 273 is what is left between the map's bottom at y 450 and the
    // 45-pixel bottom bar.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (256, 450, 896, 768 - 450 - 45));
    ASSERT_EQ (panel.getNumDocuments(), 10);

    const char* titles[] = { "AHDSR", "Volume", "Pan", "Tune", "Delay", "Amp Vel Track", "Pitch Keytrack",
                             "Pitch Vel Track", "Pitch LFO", "Amp LFO" };
    for (int i = 0; i < 10; ++i)
    {
        auto* control = panel.getDocument (i);
        EXPECT_EQ (control->getName(), titles[i]);
        // The first document and the last two (AHDSR, Pitch LFO, Amp LFO) are 300 wide and the
        // seven between are 105. For example, i = 8 gives 300 and i = 7 gives 105.
        EXPECT_EQ (control->getWidth(), i == 0 || i >= 8 ? 300 : 105);
        EXPECT_EQ (control->getHeight(), 100);
        auto* w = panel.getWindowOf (control);
        // Each knob window must lie wholly inside the panel's local area, and the streamed title
        // names the one that fails.
        EXPECT_TRUE (panel.getLocalBounds().contains (w->getBounds())) << titles[i];
        EXPECT_FALSE (dynamic_cast<juce::ResizableWindow*> (w)->isResizable());
    }

    // The bars: the lighter one between map and bottom bar, the bottom bar itself.
    // Both are shaded panels; the reference draws them where the figures put them.
    auto image = main.createComponentSnapshot (main.getLocalBounds());
    const auto grey = juce::Colour (0xffd3d3d3);
    juce::Image expected (juce::Image::ARGB, 1152, 768, true);
    {
        juce::Graphics g (expected);
        // The bottom bar spans y 723 to 768 across the full 1152 width.
        ZVLookAndFeel::drawShadedPanel (grey, g, 768 - 45, 1152, 45, true, true, false, true);
        // The lighter bar fills the 273 pixels between the map at y 450 and the bottom bar at y
        // 723.
        ZVLookAndFeel::drawShadedPanel (grey.brighter (0.5f), g, 450, 1152, 768 - 45 - 450, false, true, false, true);
    }
    // y 747 lies inside the bottom bar (723 to 768).
    EXPECT_EQ (image.getPixelAt (10, 767 - 20).getARGB(), expected.getPixelAt (10, 767 - 20).getARGB());
    EXPECT_EQ (image.getPixelAt (300, 690).getARGB(), expected.getPixelAt (300, 690).getARGB()); // under the knob windows
    // The two bars must differ, or the two pixel matches above could pass with one colour painted
    // over both.
    EXPECT_NE (image.getPixelAt (300, 690).getARGB(), image.getPixelAt (10, 767 - 20).getARGB());
}

TEST (MainComponentLayout, KnobWindowsComeBackWhereTheUserLeftThem)
{
    TempFolder home;
    // Points the settings at the temporary folder, overwriting any existing value (the final 1).
    setenv ("XDG_CONFIG_HOME", home.get().getFullPathName().toRawUTF8(), 1);
    const juce::Point<int> left (500, 150);
    {
        EditorSession session;
        auto& panel = session.getWindow()->getMainComponent()->getControlPanel();
        // Document 9 is the Amp LFO window, by the title order checked in the test above.
        panel.getWindowOf (panel.getDocument (9))->setTopLeftPosition (left);
    }
    const auto stored = home.getFile ("ZelvoMap/ZelvoMap.zvms").loadFileAsString();
    EXPECT_TRUE (stored.contains ("SamplerControlPositions")) << stored;
    {
        EditorSession session;
        auto& panel = session.getWindow()->getMainComponent()->getControlPanel();
        EXPECT_EQ (panel.getWindowOf (panel.getDocument (9))->getPosition(), left);
    }
    // Clears the variable so it no longer points at the temporary folder.
    unsetenv ("XDG_CONFIG_HOME");
}
