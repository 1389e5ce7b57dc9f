/*
 * Declares the value range, the snap steps and the component that maps values to pixels for the
 * map. CoordinateSystemRange keeps min below max on each axis. CoordinateSystem holds a range by
 * value, scale factors derived from that range and its own size, and a background image rendered
 * from both plus four grids and five colours. Its setters push a change into the range and then
 * rescale and re-render.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The value limits of a CoordinateSystem. A limit that would make the range
    empty is ignored, so a range can only be moved by setting its limits in a
    suitable order. */
class CoordinateSystemRange
{
public:
    virtual ~CoordinateSystemRange() = default;

    virtual double getMinX() const noexcept { return minX; }
    virtual double getMaxX() const noexcept { return maxX; }
    virtual double getMinY() const noexcept { return minY; }
    virtual double getMaxY() const noexcept { return maxY; }
    /* A value at or above maxX is ignored, so minX < maxX always holds; the other three setters
       keep the same rule. */
    virtual void setMinX (double v) noexcept
    {
        if (v < maxX) minX = v;
    }
    virtual void setMaxX (double v) noexcept
    {
        if (v > minX) maxX = v;
    }
    virtual void setMinY (double v) noexcept
    {
        if (v < maxY) minY = v;
    }
    virtual void setMaxY (double v) noexcept
    {
        if (v > minY) maxY = v;
    }

private:
    /* Both axes start at -2.2..2.2, so the range is never empty. */
    double minX = -2.2, maxX = 2.2, minY = -2.2, maxY = 2.2;
};

/** Pixel step sizes that zone moves and resizes snap to. */
class Snap
{
public:
    virtual ~Snap() = default;
    int getSnapX() const noexcept { return snapX; }
    int getSnapY() const noexcept { return snapY; }
    void setSnapX (int x) noexcept { snapX = x; }
    void setSnapY (int y) noexcept { snapY = y; }

private:
    /* Default steps are 9 pixels across and 2 up. */
    int snapX = 9, snapY = 2;
};

/** Maps a rectangle of values onto its own pixels (y pointing up) and paints
    coarse and fine grid lines. The grid is rendered once into an image whenever
    size, range, grids or colours change; painting only copies that image. */
class CoordinateSystem : public juce::Component
{
public:
    CoordinateSystem();
    ~CoordinateSystem() override;

    /* Component::setBounds is not virtual, so this hides it rather than overriding it. Only calls
       made through a CoordinateSystem type rescale and re-render. */
    virtual void setBounds (int x, int y, int width, int height);
    virtual void setRange (const CoordinateSystemRange&);
    virtual void setRange (double minX, double maxX, double minY, double maxY);
    /* Returns a copy: changing it has no effect until it is passed back to setRange. */
    virtual CoordinateSystemRange getRange() const { return range; }

    virtual void setMinX (double);
    virtual double getMinX() const { return range.getMinX(); }
    virtual void setMinY (double);
    virtual double getMinY() const { return range.getMinY(); }
    virtual void setMaxX (double);
    virtual double getMaxX() const { return range.getMaxX(); }
    virtual void setMaxY (double);
    virtual double getMaxY() const { return range.getMaxY(); }

    /* An interval at or below 1e-6 is ignored, and the visible flag then stays as it was too. */
    virtual void setHorizontalCoarseGrid (double interval, bool visible);
    virtual void setHorizontalFineGrid (double interval, bool visible);
    virtual void setVerticalCoarseGrid (double interval, bool visible);
    virtual void setVerticalFineGrid (double interval, bool visible);

    bool isHorizontalCoarseGridVisible() const noexcept { return hCoarse.visible; }
    bool isHorizontalFineGridVisible() const noexcept { return hFine.visible; }
    bool isVerticalCoarseGridVisible() const noexcept { return vCoarse.visible; }
    bool isVerticalFineGridVisible() const noexcept { return vFine.visible; }
    double getHorizontalCoarseGridInterval() const noexcept { return hCoarse.interval; }
    double getHorizontalFineGridInterval() const noexcept { return hFine.interval; }
    double getVerticalCoarseGridInterval() const noexcept { return vCoarse.interval; }
    double getVerticalFineGridInterval() const noexcept { return vFine.interval; }

    virtual void setColours (juce::Colour background, juce::Colour axis, juce::Colour coarseGrid,
                             juce::Colour fineGrid, juce::Colour outline);

    /* The caller chooses the tag name. The attribute names are fixed so that setStateFromXml can
       read them back. */
    virtual std::unique_ptr<juce::XmlElement> getStateAsXml (const juce::String& tagName) const;
    virtual void setStateFromXml (const juce::XmlElement&);

    /* Converts in place into this component's pixels, with y counted down from the top. */
    void valueToPixel (float& x, float& y) const noexcept;
    void valueToPixel (double& x, double& y) const noexcept;
    void pixelToValue (float& x, float& y) const noexcept;
    void pixelToValue (double& x, double& y) const noexcept;

    /* Pixels per value unit on each axis, as of the last updateScaleFactors. */
    double getXScale() const noexcept { return xScale; }
    double getYScale() const noexcept { return yScale; }

    virtual void renderBackgroundImage();
    virtual void updateScaleFactors();

    const juce::Image& getBackgroundImage() const noexcept { return background; }

    void paint (juce::Graphics&) override;

private:
    struct Grid
    {
        bool visible = false;
        /* interval has no default of its own; every Grid here is brace-initialised with one. */
        double interval;
    };

    CoordinateSystemRange range;
    double xScale = 1.0, yScale = 1.0;
    /* All grids start hidden, with coarse lines every 1 unit and fine lines every 0.1. */
    Grid hCoarse { false, 1.0 }, hFine { false, 0.1 }, vCoarse { false, 1.0 }, vFine { false, 0.1 };
    /* The colours default to transparent black until setColours is called. */
    juce::Colour backgroundColour, axisColour, coarseColour, fineColour, outlineColour;
    juce::Image background;

    bool setGrid (Grid&, double interval, bool visible);
    void drawHorizontalLines (juce::Graphics&, double interval);
    void drawVerticalLines (juce::Graphics&, double interval);
    void rangeChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoordinateSystem)
};
