#pragma once

#include "map/SampleMapPanel.h"
#include "browser/SampleTreeView.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

namespace zelvotest
{
    /** A sample map panel in a window of its own, driven by mouse events that go
        through the window's peer exactly like the system's would: the component
        under the mouse gets them first, then its mouse listeners. */
    struct MapHost
    {
        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds { model, &synth };
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        std::unique_ptr<juce::Component> window;
        SampleMapPanel* panel = nullptr;
        TempFolder temp;
        juce::File wav;
        juce::int64 time = juce::Time::currentTimeMillis();
        juce::ModifierKeys held;

        /** The editor's instrument tree, when the host was made with one. */
        std::unique_ptr<SampleTreeView> tree;

        /** The panel is wider than the map so that nothing scrolls: 1152 x 508 map.
            With withTree the map files its zones in the editor's instrument tree
            instead of a plain group list. */
        explicit MapHost (int width = 1200, int height = 600, bool withTree = false)
        {
            wav = temp.getFile ("s.wav");
            writeRampWav (wav, 200);
            window = std::make_unique<juce::Component>();
            if (withTree)
                tree = std::make_unique<SampleTreeView>();
            panel = new SampleMapPanel (model, sounds, keyboard, tree != nullptr ? static_cast<InstrumentTreeModel*> (tree.get()) : &groups);
            if (tree != nullptr)
            {
                tree->setGrid (&panel->getGrid());
                tree->setSize (256, 300);
            }
            panel->getView().setScrollBarThickness (18);
            window->addAndMakeVisible (panel);
            window->setSize (width, height);
            panel->setBounds (0, 0, width, height);
            window->addToDesktop (0);
            window->setVisible (true);
            pumpMessages (20);
        }

        ~MapHost()
        {
            window->removeFromDesktop();
            if (tree != nullptr)
                tree->setGrid (nullptr);
            delete panel;
        }

        SampleMapGrid& grid() { return panel->getGrid(); }

        SampleZone* add (int lo, int hi, int loVel = 1, int hiVel = 127)
        {
            auto* z = grid().addZoneForSample (wav.getFullPathName(), lo, hi, loVel, hiVel);
            grid().updateZoneBounds (z);
            return z;
        }

        /** Points of a gesture are given in the coordinates the pressed component
            had at the press, so that a zone moving under the mouse does not move
            the mouse with it. */
        juce::Point<int> gestureOrigin;
        bool inGesture = false;

        juce::Point<float> toPeer (juce::Component& c, juce::Point<int> local)
        {
            auto global = (inGesture ? gestureOrigin + local : c.localPointToGlobal (local)).toFloat();
            return window->getPeer()->globalToLocal (global);
        }

        void send (juce::Component& c, juce::Point<int> local, juce::ModifierKeys mods)
        {
            time += 50;
            // Keyboard modifiers of mouse events come from the framework's global
            // state, as the system's key events would have set it.
            juce::ModifierKeys::currentModifiers = mods;
            window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, local), mods,
                                                 juce::MouseInputSource::defaultPressure, 0.0f, time);
        }

        void move (juce::Component& c, juce::Point<int> p)
        {
            send (c, p, held.withoutMouseButtons());
        }

        void press (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
        {
            held = mods.withFlags (mods.isAnyMouseButtonDown() ? 0 : juce::ModifierKeys::leftButtonModifier);
            inGesture = false;
            send (c, p, held.withoutMouseButtons());
            gestureOrigin = c.localPointToGlobal (juce::Point<int>());
            inGesture = true;
            send (c, p, held);
        }

        /** Drags to a point given in the coordinates of the component the press was on. */
        void dragTo (juce::Component& c, juce::Point<int> p) { send (c, p, held); }

        void release (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
        {
            held = mods;
            send (c, p, mods.withoutMouseButtons());
            inGesture = false;
            pumpMessages (5);
        }

        /** Press at `from` on c, drag in steps to `to`, release: one gesture. */
        void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = {})
        {
            press (c, from, mods);
            const int steps = 4;
            for (int i = 1; i <= steps; ++i)
            {
                dragTo (c, from + (to - from) * i / steps);
                pumpMessages (2);
            }
            release (c, to, mods);
        }

        void click (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
        {
            press (c, p, mods);
            release (c, p, mods);
        }

        /** The middle of a zone's body, clear of its frame. */
        static juce::Point<int> body (SampleZone& z) { return z.getLocalBounds().getCentre(); }
    };
}
