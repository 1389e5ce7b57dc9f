/*
 * Checks ZVLookAndFeel's shaded panel drawing by painting into a transparent offscreen ARGB image
 * and reading single pixels back. drawPanel draws one panel and returns the image. channelDistance
 * lets gradient rows be matched within a tolerance, while flat fills and edge lines are compared
 * exactly. The last test draws the menu bar background through a look-and-feel object and expects
 * the same edge lines and flat fill as a plain panel.
 */
#include <gtest/gtest.h>
#include "browser/ZVLookAndFeel.h"

namespace
{
    // Draws into an image w wide and imageHeight tall, cleared to transparent, so every pixel
    // outside the panel keeps alpha 0. y is the panel's top row and h its height.
    juce::Image drawPanel (juce::Colour c, int y, int w, int h, bool gradient, bool top, bool right, bool bottom,
                           int imageHeight)
    {
        juce::Image image (juce::Image::ARGB, w, imageHeight, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        ZVLookAndFeel::drawShadedPanel (c, g, y, w, h, gradient, top, right, bottom);
        return image;
    }

    // Largest absolute difference over red, green and blue, ignoring alpha; e.g. (211,211,211)
    // against (207,210,211) gives 4.
    int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    }
}

TEST (ShadedPanel, GradientRunsFromTheColourToThirteenPercentDarker)
{
    const juce::Colour c (0xffd3d3d3);
    // The panel covers rows 10 to 39 of a 50-row image. Row 10 should match c and row 39 should
    // match c.darker(0.15f), each within 4 per channel.
    auto image = drawPanel (c, 10, 40, 30, true, false, false, false, 50);
    EXPECT_LE (channelDistance (image.getPixelAt (20, 10), c), 4);
    const auto bottom = image.getPixelAt (20, 39);
    EXPECT_LE (channelDistance (bottom, c.darker (0.15f)), 4);
    EXPECT_LT (bottom.getRed(), c.getRed() - 20);
    EXPECT_EQ (image.getPixelAt (20, 9).getAlpha(), 0) << "nothing above the panel";
    EXPECT_EQ (image.getPixelAt (20, 40).getAlpha(), 0) << "nothing below the panel";
}

TEST (ShadedPanel, EdgeLinesLieOnTheFirstAndLastRowsAndTheRightLineStartsAtTheTop)
{
    const juce::Colour c (0xff778899);
    // The panel covers rows 45 to 74 and column 59 is its last. The right line is expected from
    // row 0, above the panel's top, down to row 74, and nowhere else above the panel.
    auto image = drawPanel (c, 45, 60, 30, false, true, true, true, 80);
    EXPECT_EQ (image.getPixelAt (10, 45), c.brighter (5.0f)) << "top line";
    EXPECT_EQ (image.getPixelAt (10, 46), c) << "flat fill";
    EXPECT_EQ (image.getPixelAt (10, 74), c.darker (1.0f)) << "bottom line";
    for (int y : { 0, 20, 44, 60, 74 })
        EXPECT_EQ (image.getPixelAt (59, y), c.darker (1.0f)) << "right line at y " << y;
    EXPECT_EQ (image.getPixelAt (59, 75).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (58, 20).getAlpha(), 0) << "only the right column above the panel";
}

TEST (ShadedPanel, MenuBarIsFlatLightGreyWhetherOrNotTheMouseIsOver)
{
    ZVLookAndFeel lf;
    juce::MenuBarComponent bar;
    for (bool over : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 100, 24, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        lf.drawMenuBarBackground (g, 100, 24, over, bar);
        EXPECT_EQ (image.getPixelAt (50, 0), juce::Colour (0xffd3d3d3).brighter (5.0f));
        EXPECT_EQ (image.getPixelAt (50, 5), juce::Colour (0xffd3d3d3));
        EXPECT_EQ (image.getPixelAt (50, 18), juce::Colour (0xffd3d3d3)) << "no gradient";
        EXPECT_EQ (image.getPixelAt (50, 23), juce::Colour (0xffd3d3d3).darker (1.0f));
    }
}
