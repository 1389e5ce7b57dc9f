#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look: the framework's own light look for every widget, with the
    menu bar drawn as a flat shaded panel. drawShadedPanel is the one bar drawing
    of the editor; every panel background and bar goes through it. */
class ZVLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZVLookAndFeel();

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;

    /** Fills (0, y, width, height) with colour, or with a vertical gradient from it
        to a darker shade. The top line is nearly white; the right and bottom lines
        are half intensity. The right line runs from the component's top (y 0), not
        from y, so that a body panel drawn below a header carries its edge through
        the header too. */
    static void drawShadedPanel (juce::Colour colour, juce::Graphics& g, int y, int width, int height,
                                 bool gradient, bool topLine, bool rightLine, bool bottomLine);

    static constexpr juce::uint32 menuBarColour = 0xffd3d3d3;
};
