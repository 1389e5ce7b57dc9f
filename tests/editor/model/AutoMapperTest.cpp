#include <gtest/gtest.h>
#include "model/AutoMapper.h"
#include "TestFixtures.h"

using namespace zelvotest;
using AutoMapper::Placement;

namespace
{
    /** A short WAV with a sampler chunk holding the root key and, if given, a loop. */
    void writeWavWithSamplerChunk (const juce::File& f, int unityNote, int loopStart = -1, int loopEnd = -1)
    {
        juce::StringPairArray meta;
        meta.set ("MidiUnityNote", juce::String (unityNote));
        meta.set ("NumSampleLoops", loopStart >= 0 ? "1" : "0");
        if (loopStart >= 0)
        {
            meta.set ("Loop0Identifier", "0");
            meta.set ("Loop0Type", "0");
            meta.set ("Loop0Start", juce::String (loopStart));
            meta.set ("Loop0End", juce::String (loopEnd));
            meta.set ("Loop0Fraction", "0");
            meta.set ("Loop0PlayCount", "0");
        }
        f.deleteFile();
        auto stream = f.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 16, meta, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> buffer (1, 1000);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 1000);
    }
}

TEST (AutoMapper, NamesGiveRootKeysAndLayers)
{
    struct Case { const char* name; std::optional<int> root, layer; };
    const Case cases[] = {
        { "Piano_C#3_mf", 49, 64 },
        { "viola-60", 60, {} },
        { "A0v8", 21, 8 },
        { "Strings C4 pp", 60, 16 },
        { "bass_Eb1_ff", 27, 112 },
        { "lead_C-1", 0, {} },
        { "Pad G9 vel100", 127, 100 },
        { "Guitar_f_E2", 40, 96 },
        { "Kick 808", {}, {} },           // not a MIDI number
        { "Violin", {}, {} },             // letters inside words are no notes
        { "Brass_p", {}, 32 },
        { "Flute A3 velocity 64", 57, {} },   // a blank between word and number breaks the marker
        { "Flute A3 velocity64", 57, 64 },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (AutoMapper::rootKeyFromName (c.name), c.root) << c.name;
        EXPECT_EQ (AutoMapper::layerFromName (c.name), c.layer) << c.name;
    }
}

TEST (AutoMapper, ChunksComeBeforeTheNameAndCarryTheLoop)
{
    TempFolder temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    auto chunk = temp.getFile ("Piano_C3.wav");            // the name says 48, the chunk 64
    writeWavWithSamplerChunk (chunk, 64, 100, 900);
    auto facts = AutoMapper::readFacts (chunk, formats);
    EXPECT_EQ (facts.rootKey, 64);
    ASSERT_TRUE (facts.loop.has_value());
    EXPECT_EQ (*facts.loop, juce::Range<juce::int64> (100, 900));

    auto plain = temp.getFile ("Piano_C3_ff.wav");
    ASSERT_TRUE (writeRampWav (plain, 100));
    facts = AutoMapper::readFacts (plain, formats);
    EXPECT_EQ (facts.rootKey, 48);
    EXPECT_EQ (facts.layer, 112);
    EXPECT_FALSE (facts.loop.has_value());

    auto aiff = temp.getFile ("untitled.aiff");
    {
        juce::StringPairArray meta;
        meta.set ("MidiUnityNote", "72");
        auto stream = aiff.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 16, meta, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> buffer (1, 100);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 100);
    }
    EXPECT_EQ (AutoMapper::readFacts (aiff, formats).rootKey, 72);

    EXPECT_EQ (AutoMapper::readFacts (temp.getFile ("missing_D2.wav"), formats).rootKey, 38)
        << "an unreadable file still has its name";
}

TEST (AutoMapper, RootsSplitTheKeyboardAndLayersShareTheVelocities)
{
    using F = AutoMapper::SampleFacts;
    const std::vector<F> samples {
        F { 60, 112, {} },      // C4 ff
        F { 48, {}, {} },       // C3
        F { 60, 16, {} },       // C4 pp
        F { {}, {}, {} },       // unknown root
        F { 60, 64, {} },       // C4 mf
        F { 72, {}, {} },       // C5
    };
    const auto placed = AutoMapper::place (samples);
    ASSERT_EQ (placed.size(), samples.size());
    EXPECT_EQ (placed[1], (Placement { 48, 0, 59, 1, 127 }));
    EXPECT_EQ (placed[2], (Placement { 60, 60, 71, 1, 42 }));
    EXPECT_EQ (placed[4], (Placement { 60, 60, 71, 43, 84 }));
    EXPECT_EQ (placed[0], (Placement { 60, 60, 71, 85, 127 }));
    EXPECT_FALSE (placed[3].has_value());
    EXPECT_EQ (placed[5], (Placement { 72, 72, 127, 1, 127 }));
}

TEST (AutoMapper, TwelveNamedNotesCoverTheKeyboardWithoutOverlap)
{
    const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    std::vector<AutoMapper::SampleFacts> samples;
    for (int i = 11; i >= 0; --i)                   // given in reverse: order must not matter
        samples.push_back ({ AutoMapper::rootKeyFromName (juce::String ("Organ_") + names[i] + "4"), {}, {} });

    const auto placed = AutoMapper::place (samples);
    std::vector<Placement> sorted;
    for (auto& p : placed)
    {
        ASSERT_TRUE (p.has_value());
        sorted.push_back (*p);
    }
    std::sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.lowKey < b.lowKey; });
    EXPECT_EQ (sorted.front().lowKey, 0);
    EXPECT_EQ (sorted.back().highKey, 127);
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        EXPECT_EQ (sorted[i].rootKey, 60 + (int) i);
        EXPECT_EQ (sorted[i].lowVelocity, 1);
        EXPECT_EQ (sorted[i].highVelocity, 127);
        if (i > 0)
            EXPECT_EQ (sorted[i].lowKey, sorted[i - 1].highKey + 1);
    }
}
