// Zooming the map on both axes: zones are laid out anew at every magnification
// (their ranges unchanged), what is in the middle of the view stays there, the
// wheel zooms with Ctrl (velocities with Shift too), and Fit to Instrument shows
// every zone across the view.
#include <gtest/gtest.h>
#include "MapHost.h"
#include "map/MapGeometry.h"

using namespace zelvotest;

namespace
{
    /** The key and velocity shown in the middle of the map's view. */
    juce::Point<int> middleOfView (MapHost& host)
    {
        auto& view = host.panel->getView();
        const auto centre = view.getViewArea().getCentre();
        const auto kv = host.grid().keyAndVelocityAt (host.grid().getLocalPoint (view.getViewedComponent(), centre));
        return kv ? juce::Point<int> (kv->first, kv->second) : juce::Point<int> (-1, -1);
    }
}

TEST (MapZoom, ZonesKeepTheirRangesAndTheMiddleOfTheViewStays)
{
    MapHost host (700, 460); // a view smaller than the map, as in the window
    auto& g = host.grid();
    auto& panel = *host.panel;
    auto* zone = host.add (60, 64, 33, 96);
    const auto before = middleOfView (host);

    struct Case
    {
        float x, y;
        float expectX, expectY;
    };
    const Case cases[] = { { 2.0f, 1.0f, 2.0f, 1.0f }, { 4.0f, 3.0f, 4.0f, 3.0f }, { 50.0f, 0.1f, 8.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f } };
    const int keyWidthAtOne = juce::roundToInt (g.getCoordinateSystem().getXScale());
    const int rowAtOne = juce::roundToInt (g.getCoordinateSystem().getYScale());
    for (auto& c : cases)
    {
        panel.setZoom (c.x, c.y);
        pumpMessages (5);
        EXPECT_EQ (panel.getZoomX(), c.expectX);
        EXPECT_EQ (panel.getZoomY(), c.expectY);
        EXPECT_NEAR (g.getCoordinateSystem().getXScale(), keyWidthAtOne * c.expectX, 0.5 * c.expectX);
        EXPECT_EQ (juce::roundToInt (g.getCoordinateSystem().getYScale()), juce::roundToInt (rowAtOne * c.expectY));
        EXPECT_EQ (zone->getLowKey(), 60);
        EXPECT_EQ (zone->getHighKey(), 64);
        EXPECT_EQ (zone->getLowVelocity(), 33);
        EXPECT_EQ (zone->getHighVelocity(), 96);
        EXPECT_EQ (zone->getBounds(), MapGeometry::rectangleForRanges (g.getCoordinateSystem(), 60, 64, 33, zone->getVelocitySpan()));
        const auto middle = middleOfView (host);
        EXPECT_NEAR (middle.x, before.x, 1) << c.x;
        EXPECT_NEAR (middle.y, before.y, 2) << c.y;
    }
}

TEST (MapZoom, CtrlWheelZoomsKeysAndWithShiftVelocitiesAndFitShowsEveryZone)
{
    MapHost host (700, 460);
    auto& g = host.grid();
    auto& panel = *host.panel;
    host.add (40, 47);
    host.add (48, 59);

    auto wheel = [&] (float delta, juce::ModifierKeys mods) {
        juce::MouseWheelDetails w {};
        w.deltaY = delta;
        const auto p = g.getLocalBounds().getCentre().toFloat();
        g.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &g, &g, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false),
                          w);
    };
    wheel (0.5f, juce::ModifierKeys::commandModifier);
    EXPECT_FLOAT_EQ (panel.getZoomX(), 1.25f);
    EXPECT_FLOAT_EQ (panel.getZoomY(), 1.0f);
    wheel (0.5f, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (panel.getZoomY(), 1.25f);
    wheel (-0.5f, {}); // no Ctrl: the view scrolls, nothing zooms
    EXPECT_FLOAT_EQ (panel.getZoomX(), 1.25f);

    panel.zoomToFit();
    pumpMessages (5);
    auto& view = panel.getView();
    const auto shown = g.getLocalArea (view.getViewedComponent(), view.getViewArea());
    for (auto* z : g.getZones())
        EXPECT_TRUE (shown.getX() <= z->getX() && z->getRight() <= shown.getRight() + 1)
            << z->getBounds().toString() << " outside " << shown.toString();
    EXPECT_GT (panel.getZoomX(), 2.0f) << "twenty keys fill a view of over 600 pixels";
    EXPECT_EQ (panel.getZoomY(), 1.0f);
}
