#pragma once

#include "map/SampleMapGrid.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

namespace zelvotest
{
    /** A map laid out as the editor lays it out (1152 x 508: 9 pixels per key, 4 per
        velocity step), with a synthesiser and keyboard state, and no tree. */
    struct TestInstrument
    {
        /** The instrument's groups, as fixtures set them up and tests read them. */
        struct Groups : InstrumentGroupList
        {
            SampleMapGrid* grid = nullptr;
            int getNumGroups() const { return grid->getModel().getGroups().size(); }
            InstrumentFile::Group getGroup (int index) const { return grid->getModel().getGroups()[index]; }
            /** Outside the history, as a load makes its groups. */
            void addGroup (const juce::String& id, const juce::String& name)
            {
                InstrumentModel::Unrecorded setUp (grid->getModel());
                grid->getModel().addGroup (id, name);
            }
        };

        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds { model, &synth };
        juce::MidiKeyboardState keyboard;
        Groups groups;
        SampleMapGrid grid { model, sounds, keyboard, &groups };

        TestInstrument()
        {
            groups.grid = &grid;
            grid.setSize (1152, 508);
        }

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
