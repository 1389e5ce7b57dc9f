#pragma once

// The instruments the load benchmarks read: a piano of 88 keys x 16 velocity
// layers, each zone its own one-second 48 kHz stereo 24-bit WAV, and
// instruments of many regions that all play one sample file. The samples are
// written once into a cache folder and kept for later runs.

#include "model/ZoneParameters.h"
#include "TestFixtures.h"

namespace benchinstruments
{
    constexpr int numKeys = 88, numLayers = 16, lowestKey = 21;

    inline juce::File sampleFile (const juce::File& folder, int key, int layer)
    {
        return folder.getChildFile ("k" + juce::String (key) + "_v" + juce::String (layer) + ".wav");
    }

    inline void makeSamples (const juce::File& folder)
    {
        folder.createDirectory();
        for (int k = 0; k < numKeys; ++k)
            for (int v = 0; v < numLayers; ++v)
            {
                auto f = sampleFile (folder, lowestKey + k, v);
                if (f.getSize() > 0)
                    continue;
                const float freq = 440.0f * std::pow (2.0f, (float) (lowestKey + k - 69) / 12.0f);
                const float gain = 0.05f + 0.05f * (float) v;
                zelvotest::writeAudioFile (f, 2, 48000.0, 24, 48000, [=] (int ch, int n) {
                    return gain * std::sin (juce::MathConstants<float>::twoPi * freq * (float) n / 48000.0f + (float) ch);
                });
            }
    }

    inline juce::File makeInstrument (const juce::File& folder)
    {
        juce::XmlElement root ("Instrument");
        auto* g = root.createNewChildElement ("Group");
        g->setAttribute ("GROUP_NAME", "Piano");
        g->setAttribute ("GROUP_ID", "0123456789abcdef0123456789abcdef");
        for (int k = 0; k < numKeys; ++k)
            for (int v = 0; v < numLayers; ++v)
            {
                const int key = lowestKey + k;
                auto r = createDefaultRegion (sampleFile (folder, key, v).getFullPathName(), key, key,
                                              v * 8 + 1, v * 8 + 8, key);
                r->setAttribute ("GROUP_ID", "0123456789abcdef0123456789abcdef");
                root.addChildElement (r.release());
            }
        auto file = folder.getChildFile ("piano.sml");
        root.writeTo (file);
        return file;
    }

    /** count regions over the whole map, every one playing the same sample. */
    inline juce::File makeSharedSampleInstrument (const juce::File& folder, int count)
    {
        juce::XmlElement root ("Instrument");
        const auto sample = sampleFile (folder, 60, 0).getFullPathName();
        for (int i = count; --i >= 0;)
        {
            const int key = i % 128, layer = (i / 128) % 127;
            root.prependChildElement (createDefaultRegion (sample, key, key, layer + 1, layer + 1, key).release());
        }
        auto file = folder.getChildFile ("shared-" + juce::String (count) + ".sml");
        root.writeTo (file);
        return file;
    }

}
