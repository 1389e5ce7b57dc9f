#pragma once

#include <gtest/gtest.h>
#include <cstring>

#include "engine/SamplerEngine.h"
#include "engine/OfflineRenderer.h"
#include "model/SfzReader.h"
#include "model/ZoneParameters.h"
#include "TestFixtures.h"
#include <cmath>
#include <vector>

/** Tiny SFZ instruments with generated samples, imported through the reader
    and rendered offline, and the measures that judge them against what the
    SFZ format says a note should do. */
namespace sfzplay
{
    constexpr double rate = 44100.0;

    /** A plain full-velocity region of a 0 dBFS sample at volume 0, in each
        channel: SFZ players' default channel volume (controller 7 at 100 on
        a squared curve) and constant-power pan at the centre. */
    inline double plainLevelDb()
    {
        return 20.0 * std::log10 ((100.0 / 127.0) * (100.0 / 127.0) * std::sqrt (0.5));
    }

    inline double toDb (double gain) { return gain > 0 ? 20.0 * std::log10 (gain) : -400.0; }

    struct SineFile
    {
        const char* name;
        double frequency;
        double seconds = 1.0;
        int unityNote = -1; // written in a sampler chunk when >= 0
        int loopStart = -1, loopLast = -1; // the chunk's loop (its last frame), when >= 0
    };

    /** A mono 24-bit WAV of a 0 dBFS sine, with a sampler chunk when asked. */
    inline bool writeSine (const juce::File& file, const SineFile& s)
    {
        file.deleteFile();
        juce::StringPairArray metadata;
        if (s.unityNote >= 0 || s.loopStart >= 0)
        {
            metadata.set ("MidiUnityNote", juce::String (s.unityNote >= 0 ? s.unityNote : 60));
            metadata.set ("NumSampleLoops", s.loopStart >= 0 ? "1" : "0");
            if (s.loopStart >= 0)
            {
                metadata.set ("Loop0Type", "0");
                metadata.set ("Loop0Start", juce::String (s.loopStart));
                metadata.set ("Loop0End", juce::String (s.loopLast));
            }
        }
        const int frames = (int) std::lround (s.seconds * rate);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, metadata, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        juce::AudioBuffer<float> b (1, frames);
        for (int i = 0; i < frames; ++i)
            b.setSample (0, i, (float) (0.999999 * std::sin (2.0 * juce::MathConstants<double>::pi * s.frequency * i / rate)));
        return writer->writeFromAudioSampleBuffer (b, 0, frames);
    }

    struct Note
    {
        double at; // seconds
        int key;
        int velocity; // 1..127
        double length; // seconds until the note-off
    };

    /** Notes as MIDI, at the render's rate. */
    inline juce::MidiBuffer notesToMidi (const std::vector<Note>& notes)
    {
        juce::MidiBuffer midi;
        for (auto& n : notes)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) n.velocity), (int) std::lround (n.at * rate));
            midi.addEvent (juce::MidiMessage::noteOff (1, n.key), (int) std::lround ((n.at + n.length) * rate));
        }
        return midi;
    }

    /** The SFZ text read as an import reads it, every region made a sound. */
    inline std::vector<StreamingSamplerSound::Ptr> importSounds (const juce::String& sfz, const juce::File& folder)
    {
        SfzInstrument instrument;
        const auto read = SfzReader::readText (sfz, folder, "test.sfz", instrument);
        EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
        std::vector<StreamingSamplerSound::Ptr> sounds;
        for (auto* region : instrument.regions)
        {
            normaliseRegion (*region);
            const auto path = region->getStringAttribute ("sample");
            sounds.push_back (new StreamingSamplerSound (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File(), *region));
        }
        return sounds;
    }

    inline juce::AudioBuffer<float> render (const std::vector<StreamingSamplerSound::Ptr>& sounds, const std::vector<Note>& notes,
                                            double seconds, juce::int64 seed = OfflineRenderer::defaultRandomSeed)
    {
        SamplerEngine engine;
        engine.useLoadersStartedOnDemand();
        engine.prepareToPlay (512, rate);
        engine.setSounds (sounds);
        OfflineRenderer renderer (engine, 10000, seed);

        const auto midi = notesToMidi (notes);
        juce::AudioBuffer<float> out (2, (int) std::lround (seconds * rate));
        out.clear();
        for (int start = 0; start < out.getNumSamples(); start += 512)
        {
            const int n = juce::jmin (512, out.getNumSamples() - start);
            juce::MidiBuffer block;
            block.addEvents (midi, start, n, -start);
            renderer.renderBlock (out, start, n, block);
        }
        return out;
    }

    /** The amplitude of the component at this frequency over [from, to) seconds
        (a Hann-windowed correlation: other components 40 Hz or more away and
        a frequency off by a few cents hardly count). */
    inline double amplitudeAt (const juce::AudioBuffer<float>& b, int channel, double frequency, double from, double to)
    {
        const int first = juce::jlimit (0, b.getNumSamples(), (int) (from * rate));
        const int last = juce::jlimit (first, b.getNumSamples(), (int) (to * rate));
        const int n = last - first;
        if (n < 2)
            return 0.0;
        double re = 0, im = 0, weights = 0;
        const auto* x = b.getReadPointer (channel);
        for (int i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
            const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (first + i) / rate;
            re += w * x[first + i] * std::cos (phase);
            im += w * x[first + i] * std::sin (phase);
            weights += w;
        }
        return 2.0 * std::sqrt (re * re + im * im) / weights;
    }

    inline double peakDb (const juce::AudioBuffer<float>& b, int channel, double from, double to)
    {
        const int first = juce::jlimit (0, b.getNumSamples(), (int) (from * rate));
        const int last = juce::jlimit (first, b.getNumSamples(), (int) (to * rate));
        float peak = 0;
        for (int i = first; i < last; ++i)
            peak = juce::jmax (peak, std::abs (b.getSample (channel, i)));
        return toDb (peak);
    }

    /** Where the sound ends: the last frame louder than -60 dBFS, in seconds;
        0 for silence. */
    inline double soundEnd (const juce::AudioBuffer<float>& b)
    {
        for (int i = b.getNumSamples(); --i >= 0;)
            for (int c = 0; c < b.getNumChannels(); ++c)
                if (std::abs (b.getSample (c, i)) > 0.001f)
                    return (i + 1) / rate;
        return 0.0;
    }

    /** Where the sound starts: the first frame louder than -60 dBFS, in seconds. */
    inline double soundStart (const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int c = 0; c < b.getNumChannels(); ++c)
                if (std::abs (b.getSample (c, i)) > 0.001f)
                    return i / rate;
        return -1.0;
    }

    inline double frequencyOf (const juce::AudioBuffer<float>& b, int channel, double from, double to)
    {
        const int first = juce::jlimit (0, b.getNumSamples(), (int) (from * rate));
        const int last = juce::jlimit (first, b.getNumSamples(), (int) (to * rate));
        double firstCrossing = -1, lastCrossing = -1;
        int crossings = 0;
        const auto* x = b.getReadPointer (channel);
        for (int i = first + 1; i < last; ++i)
        {
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                const double t = (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
                if (firstCrossing < 0)
                    firstCrossing = t;
                else
                    ++crossings;
                lastCrossing = t;
            }
        }
        return crossings > 0 ? crossings * rate / (lastCrossing - firstCrossing) : 0.0;
    }

    inline double cents (double frequency, double reference)
    {
        return frequency > 0 && reference > 0 ? 1200.0 * std::log2 (frequency / reference) : 1.0e9;
    }
}
