/*
 * Implements the value-to-pixel mapping of CoordinateSystem and its cached grid image. Every
 * change to bounds, range or XML state goes through rangeChanged, which recomputes the scale
 * factors and then re-renders the background, so the image is always drawn at the current scale.
 * Grid and colour changes only re-render. valueToPixel and pixelToValue invert each other for the
 * same scale and height, with y flipped so that larger values sit higher. Painting only copies the
 * image.
 */
#include "CoordinateSystem.h"

CoordinateSystem::CoordinateSystem()
{
    // A 1x1 size gives finite scale factors and a drawable image from the start. With the default
    // range of -2.2..2.2, xScale is 1/4.4.
    setBounds (0, 0, 1, 1);
}

CoordinateSystem::~CoordinateSystem() = default;

void CoordinateSystem::setBounds (int x, int y, int w, int h)
{
    Component::setBounds (x, y, w, h);
    // The scales depend on width and height, so every resize rescales and re-renders.
    rangeChanged();
}

void CoordinateSystem::rangeChanged()
{
    // The order matters: the image is drawn through valueToPixel, which reads the scales, so they
    // must be current first.
    updateScaleFactors();
    renderBackgroundImage();
}

void CoordinateSystem::setRange (const CoordinateSystemRange& r)
{
    range = r;
    rangeChanged();
}

void CoordinateSystem::setRange (double minX, double maxX, double minY, double maxY)
{
    // Each limit passes the range's check on its own, in min-before-max order. Moving from
    // -2.2..2.2 to 10..20 drops minX = 10 (not below 2.2) and then accepts maxX = 20, which leaves
    // -2.2..20.
    range.setMinX (minX);
    range.setMaxX (maxX);
    range.setMinY (minY);
    range.setMaxY (maxY);
    rangeChanged();
}

void CoordinateSystem::setMinX (double v)
{
    range.setMinX (v);
    rangeChanged();
}
void CoordinateSystem::setMinY (double v)
{
    range.setMinY (v);
    rangeChanged();
}
void CoordinateSystem::setMaxX (double v)
{
    range.setMaxX (v);
    rangeChanged();
}
void CoordinateSystem::setMaxY (double v)
{
    range.setMaxY (v);
    rangeChanged();
}

bool CoordinateSystem::setGrid (Grid& g, double interval, bool visible)
{
    // Intervals at or below 1e-6 are refused and leave the grid and image untouched, which keeps
    // the line loops from running near forever.
    if (interval <= 1e-6)
        return false;
    g.interval = interval;
    g.visible = visible;
    renderBackgroundImage();
    return true;
}

// These setters drop setGrid's result, so a refused interval changes nothing and reports nothing.
void CoordinateSystem::setHorizontalCoarseGrid (double i, bool v) { setGrid (hCoarse, i, v); }
void CoordinateSystem::setHorizontalFineGrid (double i, bool v) { setGrid (hFine, i, v); }
void CoordinateSystem::setVerticalCoarseGrid (double i, bool v) { setGrid (vCoarse, i, v); }
void CoordinateSystem::setVerticalFineGrid (double i, bool v) { setGrid (vFine, i, v); }

void CoordinateSystem::setColours (juce::Colour bg, juce::Colour axis, juce::Colour coarse,
                                   juce::Colour fine, juce::Colour outline)
{
    backgroundColour = bg;
    axisColour = axis;
    coarseColour = coarse;
    fineColour = fine;
    outlineColour = outline;
    renderBackgroundImage();
}

std::unique_ptr<juce::XmlElement> CoordinateSystem::getStateAsXml (const juce::String& tagName) const
{
    // Only the range and the four grids are written; colours and size are not.
    auto e = std::make_unique<juce::XmlElement> (tagName);
    e->setAttribute ("MinX", range.getMinX());
    e->setAttribute ("MaxX", range.getMaxX());
    e->setAttribute ("MinY", range.getMinY());
    e->setAttribute ("MaxY", range.getMaxY());
    e->setAttribute ("HorizontalCoarseGridIsVisible", hCoarse.visible);
    e->setAttribute ("HorizontalCoarseGridInterval", hCoarse.interval);
    e->setAttribute ("HorizontalFineGridIsVisible", hFine.visible);
    e->setAttribute ("HorizontalFineGridInterval", hFine.interval);
    e->setAttribute ("VerticalCoarseGridIsVisible", vCoarse.visible);
    e->setAttribute ("VerticalCoarseGridInterval", vCoarse.interval);
    e->setAttribute ("VerticalFineGridIsVisible", vFine.visible);
    e->setAttribute ("VerticalFineGridInterval", vFine.interval);
    return e;
}

void CoordinateSystem::setStateFromXml (const juce::XmlElement& e)
{
    // A missing attribute keeps the current value. The limits go through the same one-by-one
    // checks as setRange, so a stored range may apply only in part.
    range.setMinX (e.getDoubleAttribute ("MinX", range.getMinX()));
    range.setMaxX (e.getDoubleAttribute ("MaxX", range.getMaxX()));
    range.setMinY (e.getDoubleAttribute ("MinY", range.getMinY()));
    range.setMaxY (e.getDoubleAttribute ("MaxY", range.getMaxY()));
    hCoarse.visible = e.getBoolAttribute ("HorizontalCoarseGridIsVisible", hCoarse.visible);
    hCoarse.interval = e.getDoubleAttribute ("HorizontalCoarseGridInterval", hCoarse.interval);
    hFine.visible = e.getBoolAttribute ("HorizontalFineGridIsVisible", hFine.visible);
    hFine.interval = e.getDoubleAttribute ("HorizontalFineGridInterval", hFine.interval);
    vCoarse.visible = e.getBoolAttribute ("VerticalCoarseGridIsVisible", vCoarse.visible);
    vCoarse.interval = e.getDoubleAttribute ("VerticalCoarseGridInterval", vCoarse.interval);
    vFine.visible = e.getBoolAttribute ("VerticalFineGridIsVisible", vFine.visible);
    vFine.interval = e.getDoubleAttribute ("VerticalFineGridInterval", vFine.interval);
    // Covers the grid changes as well, since rangeChanged re-renders after rescaling.
    rangeChanged();
}

void CoordinateSystem::valueToPixel (double& x, double& y) const noexcept
{
    // Example: range -2.2..2.2 across 440 pixels gives xScale 100, so x = 0 lands on pixel 220.
    // With height 440, y = 2.2 lands on pixel 0 and y = -2.2 on 440.
    x = (x - range.getMinX()) * xScale;
    y = getHeight() - (y - range.getMinY()) * yScale;
}

void CoordinateSystem::valueToPixel (float& x, float& y) const noexcept
{
    // The float overloads compute in double and narrow only the result.
    double dx = x, dy = y;
    valueToPixel (dx, dy);
    x = (float) dx;
    y = (float) dy;
}

void CoordinateSystem::pixelToValue (double& x, double& y) const noexcept
{
    // A zero width or height leaves a zero scale, so these divisions are not finite.
    x = x / xScale + range.getMinX();
    y = (getHeight() - y) / yScale + range.getMinY();
}

void CoordinateSystem::pixelToValue (float& x, float& y) const noexcept
{
    double dx = x, dy = y;
    pixelToValue (dx, dy);
    x = (float) dx;
    y = (float) dy;
}

void CoordinateSystem::updateScaleFactors()
{
    // Pixels per value unit. The range setters keep max above min, so the divisors are always
    // positive.
    xScale = getWidth() / (range.getMaxX() - range.getMinX());
    yScale = getHeight() / (range.getMaxY() - range.getMinY());
}

void CoordinateSystem::drawHorizontalLines (juce::Graphics& g, double d)
{
    // Each line spans the whole range of the other axis, converted to pixels at both ends.
    auto line = [&] (double v) {
        double x1 = range.getMinX(), y1 = v, x2 = range.getMaxX(), y2 = v;
        valueToPixel (x1, y1);
        valueToPixel (x2, y2);
        g.drawLine ((float) x1, (float) y1, (float) x2, (float) y2, 1.0f);
    };
    // Anchored at 0, not at the minimum; the outline covers the edges.
    for (int i = 0; i * d < range.getMaxY(); ++i) line (i * d);
    // This loop starts at 1 so the line at 0 is drawn once. With interval 1 on -2.2..2.2 the lines
    // fall at 0, 1, 2, -1 and -2. For a range that excludes 0, lines outside it are still drawn
    // but fall off the image.
    for (int i = 1; - i * d > range.getMinY(); ++i) line (-i * d);
}

void CoordinateSystem::drawVerticalLines (juce::Graphics& g, double d)
{
    auto line = [&] (double v) {
        double x1 = v, y1 = range.getMinY(), x2 = v, y2 = range.getMaxY();
        valueToPixel (x1, y1);
        valueToPixel (x2, y2);
        g.drawLine ((float) x1, (float) y1, (float) x2, (float) y2, 1.0f);
    };
    for (int i = 0; i * d < range.getMaxX(); ++i) line (i * d);
    for (int i = 1; - i * d > range.getMinX(); ++i) line (-i * d);
}

void CoordinateSystem::renderBackgroundImage()
{
    // At zero size the previous image is kept as it is.
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // A new image is made only when the size differs; otherwise it is redrawn in place, and
    // fillAll covers it fully.
    if (! background.isValid() || background.getWidth() != w || background.getHeight() != h)
        background = juce::Image (juce::Image::ARGB, w, h, false);

    {
        // The Graphics is scoped so that drawing into the image ends before repaint.
        juce::Graphics g (background);
        g.fillAll (backgroundColour);

        // Fine lines go first so that coarse lines cover them where both fall.
        g.setColour (fineColour);
        if (hFine.visible) drawHorizontalLines (g, hFine.interval);
        if (vFine.visible) drawVerticalLines (g, vFine.interval);
        g.setColour (coarseColour);
        if (hCoarse.visible) drawHorizontalLines (g, hCoarse.interval);
        if (vCoarse.visible) drawVerticalLines (g, vCoarse.interval);

        g.setColour (outlineColour);
        // The outline is drawn last, over any lines at the edges.
        g.drawRect (0, 0, w, h, 1);
    }
    repaint();
}

void CoordinateSystem::paint (juce::Graphics& g)
{
    // Painting copies the image and never redraws the grid.
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
}
