// Interaction cost on a map of 1,408 zones (88 keys x 16 velocity layers):
// one drag step with 500 zones selected (from the mouse event to the bounds of
// every selected zone updated, change messages delivered) and one full repaint
// of the map. Baselines from the same run: setting the bounds of 500 plain
// components, and painting the map's background alone.

#include <juce_gui_basics/juce_gui_basics.h>
#include "MapHost.h"
#include <algorithm>
#include <iostream>
#include <vector>

namespace
{
    // Median of the repeats: one stray pause of the machine does not move it.
    double millisecondsPer (int repeats, const std::function<void (int)>& work)
    {
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i)
        {
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            work (i);
            times.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    __attribute__ ((noinline)) void paintMap (juce::Component& grid, juce::Image& image)
    {
        juce::Graphics g (image);
        grid.paintEntireComponent (g, true);
    }

    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    // Kept out of line so that a profiler can single it out.
    __attribute__ ((noinline)) void dragStep (zelvotest::MapHost& host, juce::Component& c, juce::Point<int> to)
    {
        host.dragTo (c, to);
    }
}

int main()
{
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;
    {
        zelvotest::MapHost host (1200, 600);
        auto& grid = host.grid();
        for (int k = 0; k < 88; ++k)
            for (int v = 0; v < 16; ++v)
                host.add (21 + k, 21 + k, v * 8 + 1, v * 8 + 8);

        // 500 selected zones spread over the keyboard, leaving room to move.
        for (int i = 0; i < 500; ++i)
            grid.addToSelection (grid.getZone ((i * 1408) / 500));
        zelvotest::pumpMessages (50);

        auto* pressed = grid.getSelectedItem (0);
        const auto from = pressed->getLocalBounds().getCentre();
        host.press (*pressed, from);
        const int repeats = 40;
        double eventMs = 0;
        const double dragMs = millisecondsPer (repeats, [&] (int i) {
            // Alternate one key right and back, so every step moves every zone.
            const auto t = juce::Time::getMillisecondCounterHiRes();
            dragStep (host, *pressed, from + juce::Point<int> ((i % 2 == 0) ? 9 : 0, 0));
            eventMs += juce::Time::getMillisecondCounterHiRes() - t;
            // Deliver the document's change message now, without the window's
            // painting, which is measured on its own below.
            grid.getDocument().dispatchPendingMessages();
        });
        host.release (*pressed, from);

        // Baseline: 500 plain components moved one by one in a window on screen.
        juce::Component parent;
        juce::OwnedArray<juce::Component> plain;
        for (int i = 0; i < 500; ++i)
            parent.addAndMakeVisible (plain.add (new juce::Component()));
        parent.setSize (1152, 508);
        parent.addToDesktop (0);
        parent.setVisible (true);
        zelvotest::pumpMessages (20);
        const double baselineMs = millisecondsPer (repeats, [&] (int i) {
            for (int j = 0; j < 500; ++j)
                plain[j]->setBounds (j % 100 + (i % 2) * 9, 0, 9, 32);
        });

        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        const double repaintMs = millisecondsPer (40, [&] (int) {
            paintMap (grid, image);
        });
        const double backgroundMs = millisecondsPer (40, [&] (int) {
            juce::Graphics g (image);
            grid.getCoordinateSystem().paintEntireComponent (g, true);
        });

        std::cout << "zones on the map:           " << grid.getNumZones() << " (" << grid.getNumSelected() << " selected)\n"
                  << "drag step, 500 selected:    " << juce::String (dragMs, 2) << " ms ("
                  << juce::String (dragMs / baselineMs, 3) << " x moving 500 plain components on screen = "
                  << juce::String (baselineMs, 3) << " ms; target < 16 ms)\n"
                  << "  of which the event:       " << juce::String (eventMs / repeats, 2) << " ms (mean)\n"
                  << "full repaint of the map:    " << juce::String (repaintMs, 2) << " ms ("
                  << juce::String (repaintMs / backgroundMs, 1) << " x the background alone = "
                  << juce::String (backgroundMs, 3) << " ms; target < 16 ms)\n";
    }
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
