/*
 * Builds the editor's look on the framework's light colour scheme and paints the menu bar through
 * drawShadedPanel, which fills one horizontal strip of a component and then draws whichever edge
 * lines are asked for over that fill.
 */
#include "ZVLookAndFeel.h"

ZVLookAndFeel::ZVLookAndFeel()
    : LookAndFeel_V4 (LookAndFeel_V4::getLightColourScheme())
{
}

void ZVLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                           juce::MenuBarComponent&)
{
    // A flat fill from y 0 across the whole bar, with top and bottom edges and no right edge.
    drawShadedPanel (juce::Colour (menuBarColour), g, 0, width, height, false, true, false, true);
}

void ZVLookAndFeel::drawShadedPanel (juce::Colour c, juce::Graphics& g, int y, int w, int h,
                                     bool gradient, bool topLine, bool rightLine, bool bottomLine)
{
    if (gradient)
        g.setGradientFill (juce::ColourGradient (c, 0.0f, (float) y, c.darker (0.15f), 0.0f, (float) (y + h), false));
    else
        g.setColour (c);
    g.fillRect (0, y, w, h);

    // Lines through pixel centres, so each one covers exactly one pixel row or column.
    if (topLine)
    {
        g.setColour (c.brighter (5.0f));
        g.drawHorizontalLine (y, 0.0f, (float) w);
    }
    if (rightLine)
    {
        g.setColour (c.darker (1.0f));
        g.drawVerticalLine (w - 1, 0.0f, (float) (y + h));
    }
    if (bottomLine)
    {
        g.setColour (c.darker (1.0f));
        // At y + h - 1 the bottom line stays inside the strip; at y + h it would land on the row
        // below it.
        g.drawHorizontalLine (y + h - 1, 0.0f, (float) w);
    }
}
