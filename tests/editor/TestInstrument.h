#pragma once

#include "map/SampleMapGrid.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

namespace zelvotest
{
    /** A map laid out as the editor lays it out (1152 x 508: 9 pixels per key, 4 per
        velocity step), with a synthesiser, keyboard state and plain group list. */
    struct TestInstrument
    {
        SamplerEngine synth;
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        SampleMapGrid grid { synth, keyboard, &groups };

        TestInstrument() { grid.setSize (1152, 508); }

        SampleZone* addZone (const juce::File& sample, int lo, int hi, int loVel = 1, int hiVel = 127)
        {
            auto* z = grid.addZoneForSample (sample.getFullPathName(), lo, hi, loVel, hiVel);
            grid.updateZoneBounds (z);
            return z;
        }

        juce::Result load (const juce::File& f) { return grid.getDocument().loadFrom (f, false, false); }
        juce::FileBasedDocument::SaveResult saveAs (const juce::File& f)
        {
            return grid.getDocument().saveAs (f, false, false, false, false);
        }
    };
}
