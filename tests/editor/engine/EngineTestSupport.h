/*
 * Helpers shared by the engine tests: building a Region element from attribute text, a rig that
 * joins a `juce::Synthesiser` to streaming voices fed by a loader pool of its own, a zero-crossing
 * frequency meter, and a sine-file writer. A rig is built first, then given sounds through
 * `addSound`, then driven by `play`, which presses the note, renders in blocks and optionally
 * releases it partway.
 */
#pragma once

#include "engine/StreamingSamplerVoice.h"
#include "engine/SampleLoaderThreadManager.h"
#include "TestFixtures.h"
#include <cmath>

namespace zelvotest
{
    inline std::unique_ptr<juce::XmlElement> regionXml (const juce::String& attributes, const juce::String& children = {})
    {
        /* The attributes are pasted in as written, so they must already be quoted XML attributes. */
        return juce::parseXML ("<Region " + attributes + ">" + children + "</Region>");
    }

    /** A synthesiser with streaming voices served by a loader pool of its own. */
    struct VoiceRig
    {
        /* Declared before `synth`, so the synthesiser, whose voices hold a pointer to this pool,
           is destroyed first. */
        SampleLoaderThreadManager loaders;
        juce::Synthesiser synth;

        /* With `startLoaders` false the pool is not running, and `render` then skips waiting for
           the rings. */
        VoiceRig (int numVoices, double sampleRate, bool startLoaders = true, int numThreads = 1)
            : loaders (numThreads, startLoaders)
        {
            for (int i = 0; i < numVoices; ++i)
                synth.addVoice (new StreamingSamplerVoice (16384, i, &loaders));
            synth.setCurrentPlaybackSampleRate (sampleRate);
        }
        ~VoiceRig()
        {
            /* Voices and sounds are cleared explicitly before the members are destroyed. */
            synth.clearVoices();
            synth.clearSounds();
        }

        /* Assumes every voice is a `StreamingSamplerVoice`, as the constructor adds them. */
        StreamingSamplerVoice& voice (int i) { return *static_cast<StreamingSamplerVoice*> (synth.getVoice (i)); }

        /* The synthesiser takes the sound; the returned pointer lets the caller inspect it. */
        StreamingSamplerSound* addSound (const juce::File& f, const juce::String& attributes, const juce::String& children = {})
        {
            auto* s = new StreamingSamplerSound (f, *regionXml (attributes, children));
            synth.addSound (s);
            return s;
        }

        /** Renders in blocks, waiting for the rings when the loaders run. */
        void render (juce::AudioBuffer<float>& out, int start, int count, int block = 64)
        {
            juce::MidiBuffer none;
            /* The last block is shorter: with count 100 and block 64 the blocks are 64 then 36. */
            for (int done = 0; done < count; done += block)
            {
                const int n = juce::jmin (block, count - done);
                /* Thread 0 running stands for the pool running. Each voice then waits until its
                   ring holds the frames the next block needs. */
                if (loaders.getThread (0)->isThreadRunning())
                    for (int i = 0; i < synth.getNumVoices(); ++i)
                        voice (i).waitForRing (voice (i).getRingFramesNeeded (n), 10000);
                synth.renderNextBlock (out, none, start + done, n);
            }
        }

        /* A negative `releaseAt` holds the note to the end. Otherwise, for example with frames
           1000 and releaseAt 400, frames 0 to 399 render held and 400 to 999 after a note-off with
           tail. */
        juce::AudioBuffer<float> play (int note, float velocity, int frames, int channels = 2, int releaseAt = -1)
        {
            juce::AudioBuffer<float> out (channels, frames);
            out.clear();
            synth.noteOn (1, note, velocity);
            if (releaseAt >= 0)
            {
                render (out, 0, releaseAt);
                synth.noteOff (1, note, 0.0f, true);
                render (out, releaseAt, frames - releaseAt);
            }
            else
                render (out, 0, frames);
            return out;
        }
    };

    /** Frequency from the rising zero crossings between the first and the last one. */
    inline double measureFrequency (const float* x, int n, double sampleRate)
    {
        /* -1 marks "no crossing yet"; a real crossing time is never negative. */
        double first = -1, last = -1;
        int crossings = 0;
        for (int i = 1; i < n; ++i)
        {
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                /* Linear interpolation between the two samples: -0.2 then 0.6 puts the crossing a
                   quarter of the way past i - 1. */
                const double t = (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
                if (first < 0)
                    first = t;
                else
                    ++crossings;
                last = t;
            }
        }
        /* Counts intervals after the first crossing: crossings at 10 and 110 at 48000 Hz give 1 ×
           48000 / 100 = 480 Hz. Fewer than two crossings give 0. */
        return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
    }

    inline bool writeSineWav (const juce::File& f, double freq, double rate, int frames, int channels = 1)
    {
        /* 24-bit, amplitude 0.5, with the same value on every channel. */
        return writeAudioFile (f, channels, rate, 24, frames, [=] (int, int n) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * n / rate); });
    }
}
