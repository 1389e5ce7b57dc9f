// Round robins of one zone range drawn as one stack with its count, stepped
// through with the badge or Tab; crossfade ramps shaded on the zones' edges.
#include <gtest/gtest.h>
#include "MapHost.h"

using namespace zelvotest;

namespace
{
    struct Stack : ::testing::Test
    {
        MapHost host;

        /** A zone of keys 48-59 taking turn `position` of `length`. */
        SampleZone* roundRobin (int position, int length, int lo = 48, int hi = 59)
        {
            auto* z = host.add (lo, hi, 1, 127);
            z->editParameters ([&] (ZoneParameters& p) { p.seqPosition = position; p.seqLength = length; });
            return z;
        }

        SampleZone* randomLayer (double loRand, double hiRand)
        {
            auto* z = host.add (48, 59, 1, 127);
            z->editParameters ([&] (ZoneParameters& p) { p.loRand = loRand; p.hiRand = hiRand; });
            return z;
        }

        SampleZone* selected() { return host.grid().getNumSelected() == 1 ? host.grid().getSelectedItem (0) : nullptr; }

        /** Whether the zone is drawn over every other zone of its stack. */
        bool isOnTop (SampleZone* z)
        {
            for (auto* other : host.grid().getRoundRobinStack (*z))
                if (host.grid().getIndexOfChildComponent (other) > host.grid().getIndexOfChildComponent (z))
                    return false;
            return true;
        }

        int badgePixels (SampleZone* z)
        {
            const auto image = z->createComponentSnapshot (z->getLocalBounds());
            const auto badge = juce::Colour (SampleZone::stackBadgeColour);
            int n = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    n += std::abs (c.getRed() - badge.getRed()) < 30 && std::abs (c.getGreen() - badge.getGreen()) < 30
                        && std::abs (c.getBlue() - badge.getBlue()) < 30;
                }
            return n;
        }
    };
}

TEST_F (Stack, RoundRobinsOfOneRangeAreOneStackInTheirOrderOfPlay)
{
    // Added out of order, with a plain zone on the same range and a round robin
    // elsewhere: neither belongs to the stack.
    auto* third = roundRobin (3, 4);
    auto* first = roundRobin (1, 4);
    auto* plain = host.add (48, 59, 1, 127);
    auto* fourth = roundRobin (4, 4);
    auto* second = roundRobin (2, 4);
    auto* elsewhere = roundRobin (1, 2, 60, 71);
    pumpMessages();

    const juce::Array<SampleZone*> inOrder { first, second, third, fourth };
    for (auto* z : inOrder)
        EXPECT_EQ (host.grid().getRoundRobinStack (*z), inOrder);
    EXPECT_TRUE (host.grid().getRoundRobinStack (*plain).isEmpty());
    EXPECT_TRUE (host.grid().getRoundRobinStack (*elsewhere).isEmpty()) << "one round robin alone is no stack";

    struct Case
    {
        SampleZone* zone;
        const char* badge;
        bool drawn;
    };
    const Case cases[] = { { first, "RR 1/4", true }, { third, "RR 3/4", true }, { fourth, "RR 4/4", true }, { plain, "", false }, { elsewhere, "", false } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.badge);
        EXPECT_EQ (c.zone->getStackBadgeText(), c.badge);
        EXPECT_EQ (badgePixels (c.zone) > 20, c.drawn);
    }

    // A zone moved off the range leaves the stack, and the count follows.
    host.grid().selectOnly (fourth);
    fourth->setRanges (72, 83, 1, 127);
    pumpMessages();
    EXPECT_EQ (first->getStackBadgeText(), "RR 1/3");
    EXPECT_EQ (fourth->getStackBadgeText(), "");
}

TEST_F (Stack, RandomLayersStackToo)
{
    auto* upper = randomLayer (0.5, 1.0);
    auto* lower = randomLayer (0.0, 0.5);
    pumpMessages();
    EXPECT_EQ (host.grid().getRoundRobinStack (*upper), juce::Array<SampleZone*> ({ lower, upper }));
    EXPECT_EQ (upper->getStackBadgeText(), "RR 2/2");
}

TEST_F (Stack, TabStepsThroughTheStackAndWraps)
{
    SampleZone* zones[] = { roundRobin (1, 3), roundRobin (2, 3), roundRobin (3, 3) };
    auto* plain = host.add (60, 71);
    pumpMessages();

    struct Step
    {
        bool back;
        int selectedAfter;
    };
    const Step steps[] = { { false, 1 }, { false, 2 }, { false, 0 }, { true, 2 }, { true, 1 } };
    host.grid().selectOnly (zones[0]);
    for (auto& s : steps)
    {
        const juce::KeyPress key (juce::KeyPress::tabKey, s.back ? juce::ModifierKeys::shiftModifier : 0, 0);
        EXPECT_TRUE (host.grid().keyPressed (key));
        EXPECT_EQ (selected(), zones[s.selectedAfter]);
        EXPECT_TRUE (isOnTop (zones[s.selectedAfter])) << "the zone stepped to is drawn on top";
    }

    // Tab means nothing to the map without one stacked zone selected: it moves the focus as usual.
    host.grid().selectOnly (plain);
    EXPECT_FALSE (host.grid().keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    host.grid().selectOnly (zones[0]);
    host.grid().addToSelection (zones[1]);
    EXPECT_FALSE (host.grid().keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (host.grid().getNumSelected(), 2);
}

TEST_F (Stack, PressingTheBadgeStepsWithoutMovingOrRecordingAnything)
{
    SampleZone* zones[] = { roundRobin (1, 2), roundRobin (2, 2) };
    pumpMessages();
    host.grid().selectOnly (zones[0]);
    const auto bounds = zones[0]->getBounds();
    const auto undoSteps = host.grid().getUndoManager().getUndoDescriptions();

    for (int expected : { 1, 0, 1 })
    {
        auto* top = selected();
        host.click (*top, top->getStackBadgeArea().getCentre());
        EXPECT_EQ (selected(), zones[expected]);
        EXPECT_TRUE (isOnTop (zones[expected]));
    }
    for (auto* z : zones)
        EXPECT_EQ (z->getBounds(), bounds);
    EXPECT_EQ (host.grid().getUndoManager().getUndoDescriptions(), undoSteps);

    // A press on the body, away from the badge, keeps the zone on top selected.
    auto* top = selected();
    host.click (*top, MapHost::body (*top));
    EXPECT_EQ (selected(), top);
}

namespace
{
    /** Mean brightness of a band of a zone's picture (fractions of its size). */
    float brightness (SampleZone& z, juce::Rectangle<float> band)
    {
        const auto image = z.createComponentSnapshot (z.getLocalBounds());
        const auto area = band.transformedBy (juce::AffineTransform::scale ((float) image.getWidth(), (float) image.getHeight()))
                              .toNearestInt()
                              .getIntersection (image.getBounds());
        float sum = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        return area.isEmpty() ? 0.0f : sum / (float) (area.getWidth() * area.getHeight());
    }
}

TEST_F (Stack, CrossfadeRampsAreShadedTowardTheSilentEdge)
{
    // Keys 36-83 and velocities 1-127; each ramp covers the zone's outer half on one side.
    struct Case
    {
        const char* name;
        void (*set) (ZoneParameters&);
        juce::Rectangle<float> darker, lighter;
    };
    const juce::Rectangle<float> left (0.02f, 0.3f, 0.1f, 0.4f), right (0.88f, 0.3f, 0.1f, 0.4f);
    const juce::Rectangle<float> bottom (0.3f, 0.88f, 0.4f, 0.1f), top (0.3f, 0.2f, 0.4f, 0.1f);
    const Case cases[] = {
        { "xfin keys", [] (ZoneParameters& p) { p.xfinLoKey = 36;  p.xfinHiKey = 60; }, left, right },
        { "xfout keys", [] (ZoneParameters& p) { p.xfoutLoKey = 60; p.xfoutHiKey = 83; }, right, left },
        { "xfin vel", [] (ZoneParameters& p) { p.xfinLoVel = 1;   p.xfinHiVel = 64; }, bottom, top },
        { "xfout vel", [] (ZoneParameters& p) { p.xfoutLoVel = 64; p.xfoutHiVel = 127; }, top, bottom },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* plain = host.add (36, 83);
        auto* faded = host.add (36, 83);
        faded->editParameters (c.set);
        pumpMessages();
        EXPECT_NEAR (brightness (*plain, c.darker), brightness (*plain, c.lighter), 0.02f) << "a plain zone is even";
        EXPECT_LT (brightness (*faded, c.darker), brightness (*faded, c.lighter) - 0.1f);
        host.grid().deselectAll();
        host.grid().takeZone (plain);
        host.grid().takeZone (faded);
    }
}
