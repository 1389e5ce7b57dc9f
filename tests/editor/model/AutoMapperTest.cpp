/*
 * Tests how AutoMapper turns sample files into zone placements. Root keys, velocity layers and
 * round robins are read from names, and a sampler chunk in WAV or AIFF is read ahead of the name.
 * When every file carries the same chunk root, that root is set aside so that the names decide.
 * Roots then split the keyboard, layers split the velocities, and a summary counts placed,
 * overlapping and unplaced zones. writeWavWithSamplerChunk writes the files that the chunk tests
 * read.
 */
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
        // These metadata keys are the ones JUCE's WAV writer turns into a sampler chunk; with no
        // loop, NumSampleLoops is 0 and no loop entry is written.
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
        // The old file is removed first, because a JUCE FileOutputStream opened on an existing
        // file writes from its end.
        f.deleteFile();
        auto stream = f.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 16, meta, 0));
        ASSERT_NE (writer, nullptr);
        // Once created, the writer owns the stream and deletes it, so the unique_ptr lets go of it
        // only after the writer check; if creation failed, the unique_ptr still frees the stream.
        stream.release();
        juce::AudioBuffer<float> buffer (1, 1000);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 1000);
    }
}

TEST (AutoMapper, NamesGiveRootKeysAndLayers)
{
    struct Case
    {
        const char* name;
        std::optional<int> root, layer;
    };
    // With key 60 as C4, C#3 is 49, A0 is 21, Eb1 is 27 and G9 is 127. Dynamics give pp 16, p 32,
    // mf 64, f 96 and ff 112, while "v8" and "vel100" give their own number. "viola-60" reads 60
    // as a MIDI number, and 808 is past 127, so "Kick 808" has no root.
    const Case cases[] = {
        { "Piano_C#3_mf", 49, 64 },
        { "viola-60", 60, {} },
        { "A0v8", 21, 8 },
        { "Strings C4 pp", 60, 16 },
        { "bass_Eb1_ff", 27, 112 },
        { "lead_C-1", 0, {} },
        { "Pad G9 vel100", 127, 100 },
        { "Guitar_f_E2", 40, 96 },
        { "Kick 808", {}, {} }, // not a MIDI number
        { "Violin", {}, {} }, // letters inside words are no notes
        { "Brass_p", {}, 32 },
        { "Flute A3 velocity 64", 57, {} }, // a blank between word and number breaks the marker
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

    auto chunk = temp.getFile ("Piano_C3.wav"); // the name says 48, the chunk 64
    writeWavWithSamplerChunk (chunk, 64, 100, 900);
    auto facts = AutoMapper::readFacts (chunk, formats);
    EXPECT_EQ (facts.rootKey, 64);
    ASSERT_TRUE (facts.loop.has_value());
    EXPECT_EQ (*facts.loop, juce::Range<juce::int64> (100, 900));

    auto plain = temp.getFile ("Piano_C3_ff.wav");
    ASSERT_TRUE (writeRampWav (plain, 100));
    // Without a chunk the name decides: C3 is 48 and ff is layer 112.
    facts = AutoMapper::readFacts (plain, formats);
    EXPECT_EQ (facts.rootKey, 48);
    EXPECT_EQ (facts.layer, 112);
    EXPECT_FALSE (facts.loop.has_value());

    // The file is named without any note and carries only a unity note, so the root of 72 can only
    // come from an AIFF chunk.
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

    // missing_D2.wav is never written; D2 is key 38.
    EXPECT_EQ (AutoMapper::readFacts (temp.getFile ("missing_D2.wav"), formats).rootKey, 38)
        << "an unreadable file still has its name";
}

TEST (AutoMapper, RootsSplitTheKeyboardAndLayersShareTheVelocities)
{
    using F = AutoMapper::SampleFacts;
    // Each SampleFacts lists root, layer and loop.
    const std::vector<F> samples {
        F { 60, 112, {} }, // C4 ff
        F { 48, {}, {} }, // C3
        F { 60, 16, {} }, // C4 pp
        F { {}, {}, {} }, // unknown root
        F { 60, 64, {} }, // C4 mf
        F { 72, {}, {} }, // C5
    };
    // Roots order the keyboard: each zone reaches from its root up to the key below the next root,
    // the lowest starts at 0 and the highest runs to 127. The three C4 samples share 60..71 and
    // split 1..127 by layer value: pp 16 gets 1..42, mf 64 gets 43..84 and ff 112 gets 85..127. A
    // Placement lists root, low key, high key, low velocity and high velocity. Results keep the
    // input's order, and a sample without a root gets none.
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
    for (int i = 11; i >= 0; --i) // given in reverse: order must not matter
        samples.push_back ({ AutoMapper::rootKeyFromName (juce::String ("Organ_") + names[i] + "4"), {}, {} });

    const auto placed = AutoMapper::place (samples);
    std::vector<Placement> sorted;
    for (auto& p : placed)
    {
        ASSERT_TRUE (p.has_value());
        sorted.push_back (*p);
    }
    // Sorting by low key puts the zones in keyboard order, whatever order place gave them.
    std::sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.lowKey < b.lowKey; });
    EXPECT_EQ (sorted.front().lowKey, 0);
    EXPECT_EQ (sorted.back().highKey, 127);
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        EXPECT_EQ (sorted[i].rootKey, 60 + (int) i);
        EXPECT_EQ (sorted[i].lowVelocity, 1);
        EXPECT_EQ (sorted[i].highVelocity, 127);
        if (i > 0)
        {
            // Each range starts on the key after the one below it, so no key is left out or
            // shared.
            EXPECT_EQ (sorted[i].lowKey, sorted[i - 1].highKey + 1);
        }
    }
}

TEST (AutoMapper, TheMiddleCConventionShiftsEveryNoteNameByAnOctave)
{
    struct Case
    {
        const char* name;
        int middleCOctave;
        std::optional<int> root;
    };
    // Moving middle C to octave 3 adds 12 to every note name: C3 goes from 48 to 60, C-1 from 0 to
    // 12, and G9 from 127 to 139, which is past the keyboard.
    const Case cases[] = {
        { "Sax_C3_mf", 4, 48 }, { "Sax_C3_mf", 3, 60 }, { "Sax_C4", 4, 60 }, { "Sax_C4", 3, 72 }, { "Sub_C-1", 4, 0 }, { "Sub_C-1", 3, 12 }, // C-2 would be key 0 in C3 naming
        { "Top_G9", 4, 127 },
        { "Top_G9", 3, {} }, // past 127
        { "Tone 60", 3, 60 }, // a MIDI number is no name
    };
    for (auto& c : cases)
        EXPECT_EQ (AutoMapper::rootKeyFromName (c.name, c.middleCOctave), c.root) << c.name << " with C" << c.middleCOctave;
}

TEST (AutoMapper, LayersAndRoundRobinsFromNames)
{
    struct Case
    {
        const char* name;
        std::optional<int> layer, roundRobin;
    };
    // Round robin markers ignore case and may have an underscore before their number; "v3" is
    // layer 3, ppp is 8 and fff is 120.
    const Case cases[] = {
        { "Sax_C3_p_rr1", 32, 1 }, { "Sax_C3_f_RR2", 96, 2 }, { "Sax_C3_v3", 3, {} }, { "Sax_C3_ppp", 8, {} }, { "Sax_C3_fff_rr_3", 120, 3 }, { "Sax_C3_mf", 64, {} }, { "Mirror_C3", {}, {} }, // "rr" inside a word is no marker
        { "Sax_C3_rr", {}, {} }, // no number
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (AutoMapper::layerFromName (c.name), c.layer) << c.name;
        EXPECT_EQ (AutoMapper::roundRobinFromName (c.name), c.roundRobin) << c.name;
    }
}

TEST (AutoMapper, ALibraryThatStampsOneUnityNoteOnEveryFileIsMappedByItsNames)
{
    TempFolder temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Two notes in two layers, two round robins each, every file stamped 65.
    juce::StringArray names;
    // Names are built note first, then dynamic, then take, so index i has note i / 4 and dynamic
    // (i / 2) % 2, which the checks below use.
    for (auto note : { "C3", "E3" })
        for (auto dynamic : { "p", "f" })
            for (auto take : { "rr1", "rr2" })
                names.add (juce::String ("Sax_") + note + "_" + dynamic + "_" + take);
    std::vector<AutoMapper::SampleFacts> facts;
    for (auto& n : names)
    {
        auto f = temp.getFile (n + ".wav");
        writeWavWithSamplerChunk (f, 65);
        // With the third argument 3, the names give C3 as key 60 and E3 as 64, the roots expected
        // below, but the chunk's 65 wins when a file is read alone.
        facts.push_back (AutoMapper::readFacts (f, formats, 3));
        EXPECT_EQ (facts.back().rootKey, 65) << "read alone, the chunk comes first";
    }

    // All eight chunks say 65, so that value is returned and the roots fall back to the names.
    EXPECT_EQ (AutoMapper::setAsideUniformChunks (facts), 65);
    const auto placed = AutoMapper::place (facts);
    const auto summary = AutoMapper::summarise (facts, placed);
    EXPECT_EQ (summary.placed, 8);
    EXPECT_EQ (summary.overlapping, 0) << "round robins share their layer on purpose";
    EXPECT_EQ (summary.unplaced, 0);

    struct Expect
    {
        int root, low, high, lowVel, highVel;
    };
    // Two roots split the keys at 63/64 and two layers split the velocities at 63/64; both round
    // robins of a note and dynamic get the same placement.
    const Expect soft[] = { { 60, 0, 63, 1, 63 }, { 64, 64, 127, 1, 63 } };
    for (int i = 0; i < names.size(); ++i)
    {
        ASSERT_TRUE (placed[(size_t) i].has_value()) << names[i];
        const auto& e = soft[i / 4];
        const bool loud = (i / 2) % 2 == 1;
        EXPECT_EQ (*placed[(size_t) i], (Placement { e.root, e.low, e.high, loud ? 64 : 1, loud ? 127 : 63 })) << names[i];
    }

    // Chunks that differ are trusted, and a single chunk is too.
    std::vector<AutoMapper::SampleFacts> mixed { { 50, {}, {} }, { 62, {}, {} } };
    mixed[0].chunkRootKey = 50;
    mixed[1].chunkRootKey = 62;
    mixed[0].nameRootKey = mixed[1].nameRootKey = 70;
    // 50 and 62 differ, so nothing is set aside and rootKey keeps the chunk's 50 over the name's
    // 70.
    EXPECT_FALSE (AutoMapper::setAsideUniformChunks (mixed).has_value());
    EXPECT_EQ (mixed[0].rootKey, 50);
}

TEST (AutoMapper, TheSummaryCountsOverlapsAndUnplacedZones)
{
    using F = AutoMapper::SampleFacts;
    std::vector<F> facts { F { 60, {}, {} }, F { 60, {}, {} }, F { {}, {}, {} } };
    // The first covers keys 60..64 at velocities 1..64 and the second keys 62..70 at 64..127; the
    // one shared area counts both zones as overlapping.
    std::vector<std::optional<Placement>> placed { Placement { 60, 60, 64, 1, 64 }, Placement { 60, 62, 70, 64, 127 }, std::nullopt };
    auto s = AutoMapper::summarise (facts, placed);
    EXPECT_EQ (s.placed, 2);
    EXPECT_EQ (s.overlapping, 2) << "keys 62-64 at velocity 64 belong to both";
    EXPECT_EQ (s.unplaced, 1);
    EXPECT_EQ (s.describe(), "placed 2 of 3 zones (2 overlapping, 1 unplaced)");
}
