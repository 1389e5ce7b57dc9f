#pragma once

#include "model/InstrumentModel.h"
#include "model/ZoneParameters.h"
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

    /** A library-shaped SFZ file: a default path, a global velocity curve, two
        groups of 100 regions each over samples/s0.wav .. s3.wav beside it (which
        the caller writes), every region with its own values. */
    inline juce::File writeTwoGroupLibrary (const juce::File& file)
    {
        juce::String text ("<control> default_path=samples\\\n<global> amp_velcurve_127=1\n");
        for (int g = 0; g < 2; ++g)
        {
            text << "<group> group_label=" << (g == 0 ? "Soft layer" : "Loud layer") << " off_by=" << g << "\n";
            for (int r = 0; r < 100; ++r)
            {
                const int key = 10 + r;
                text << "<region> sample=s" << (r % 4) << ".wav lokey=" << key << " hikey=" << key + 2
                     << " lovel=" << (g == 0 ? 1 : 65) << " hivel=" << (g == 0 ? 64 : 127)
                     << " pitch_keycenter=" << key + 1 << " tune=" << r - 50 << " volume=" << -0.25 * r
                     << " pan=" << r * 2 - 100 << " ampeg_attack=" << r * 0.01 << " ampeg_sustain=" << r
                     << " ampeg_release=" << 0.1 + r * 0.05 << " pitchlfo_shape=" << lfoShapeName (r % 5)
                     << " amplfo_freq=" << r * 0.1 << " pitch_keytrack=" << 100 - r
                     << " loop_start=" << r << " loop_end=" << (r % 2 == 0 ? 300 : 0)
                     << " xfade=" << r / 2 << " bend_up=" << 100 + r << " seq_position=" << r % 3 + 1 << "\n";
            }
        }
        file.replaceWithText (text);
        return file;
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
