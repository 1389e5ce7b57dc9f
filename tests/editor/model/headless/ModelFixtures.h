#pragma once

#include "model/InstrumentModel.h"
#include "TestFixtures.h"

namespace modeltest
{
    /** Every zone's record as text, in order, and the groups: what undo and
        redo must bring back exactly. The selection is not part of the history. */
    struct Snapshot
    {
        juce::StringArray zones, groups;
        bool operator== (const Snapshot& o) const { return zones == o.zones && groups == o.groups; }
    };

    inline Snapshot snapshotOf (const InstrumentModel& model)
    {
        Snapshot s;
        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        for (int i = 0; i < model.getNumZones(); ++i)
            s.zones.add (InstrumentModel::createRegion (model.getZone (i))->toString (format));
        for (auto& g : model.getGroups())
            s.groups.add (g.id + " " + g.name);
        return s;
    }

    inline std::string describe (const Snapshot& s)
    {
        return (s.groups.joinIntoString (" | ") + "\n" + s.zones.joinIntoString ("\n")).toStdString();
    }

    /** A folder of short samples named the way libraries name them. */
    struct SampleFolder
    {
        zelvotest::TempFolder temp;
        juce::StringArray paths;

        SampleFolder()
        {
            for (auto name : { "Pad_C3_p.wav", "Pad_C3_f.wav", "Pad_G3_mf.wav", "Bell_60.wav", "Keys_F#4_rr1.wav",
                               "Keys_F#4_rr2.wav", "noise.wav" })
            {
                auto f = temp.getFile (name);
                zelvotest::writeRampWav (f, 64);
                paths.add (f.getFullPathName());
            }
            paths.add (temp.getFile ("gone_C5.wav").getFullPathName()); // never written: unreadable
        }
    };
}
