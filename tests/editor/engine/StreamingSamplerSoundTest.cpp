/*
 * Checks that a StreamingSamplerSound opens audio files of several formats, keeps a preload of
 * their first frames, and takes its playback parameters and filter elements from a Region XML
 * element. It also checks that LoopAwareReader turns the file and those parameters into a virtual
 * stream with offset, loop and crossfade applied. The region helper builds the element each sound
 * is constructed from. The stream helper reads through a fresh reader from the sound, so tests can
 * compare frames with rampValue. The last test checks that PreloadCache shares one preload among
 * sounds whose preloads would hold the same frames, and drops it with the last sound that holds
 * it.
 */
#include <gtest/gtest.h>
#include "engine/StreamingSamplerSound.h"
#include "engine/LoopAwareReader.h"
#include "TestFixtures.h"

using namespace zelvotest;

namespace
{
    // Wraps the attribute text and child elements in a Region element and parses it; callers
    // dereference the result, so the text must form valid XML.
    std::unique_ptr<juce::XmlElement> region (const juce::String& attributes, const juce::String& children = {})
    {
        return juce::parseXML ("<Region " + attributes + ">" + children + "</Region>");
    }

    /** Reads count frames of a sound's virtual stream from frame a. */
    juce::AudioBuffer<float> stream (StreamingSamplerSound& sound, juce::int64 a, int count)
    {
        auto reader = sound.createReader();
        juce::AudioBuffer<float> out (2, count);
        // Starts every frame at zero, so whatever the read leaves unwritten compares as silence.
        out.clear();
        // Fills out from its frame 0 with count frames of the virtual stream starting at frame a;
        // both channels are written even for mono files, as the loop tests check.
        LoopAwareReader (512).read (*reader, sound.getParameters(), out, 0, a, count);
        return out;
    }
}

TEST (StreamingSamplerSound, ReadsFormatsLengthChannelsAndRate)
{
    TempFolder temp;
    struct Case
    {
        const char* name;
        int channels;
        double rate;
        int bits;
        int frames;
    } cases[] = {
        { "a.wav", 1, 44100.0, 16, 9000 },
        { "b.wav", 2, 48000.0, 24, 3000 },
        { "c.aif", 2, 44100.0, 16, 7000 },
        { "d.flac", 1, 96000.0, 16, 6144 },
        { "e.ogg", 2, 44100.0, 16, 10000 },
    };
    for (auto& c : cases)
    {
        auto f = temp.getFile (c.name);
        // Each channel gets a sine with its own phase, so no file is silent and the channels
        // differ.
        ASSERT_TRUE (writeAudioFile (f, c.channels, c.rate, c.bits, c.frames,
                                     [] (int ch, int n) { return 0.25f * std::sin (0.01f * (float) n + (float) ch); }))
            << c.name;
        StreamingSamplerSound sound (f, *region ("sample='x'"));
        ASSERT_NE (sound.getFormat(), nullptr) << c.name;
        EXPECT_EQ (sound.getNumChannels(), c.channels) << c.name;
        EXPECT_EQ (sound.getSampleRate(), c.rate) << c.name;
        // Ogg Vorbis may pad its last page; the others are exact.
        if (juce::String (c.name).endsWith (".ogg"))
            EXPECT_NEAR (sound.getLength(), c.frames, 2048) << c.name;
        else
            EXPECT_EQ (sound.getLength(), c.frames) << c.name;
        EXPECT_EQ (sound.getPreloadLength(), juce::jmin (sound.getLength(), 6144)) << c.name;
        EXPECT_EQ (sound.getPreloadBuffer().getNumChannels(), c.channels) << c.name;
    }
}

// A header-shaped but broken file, a text file and a path that does not exist must all construct
// and report zero length, zero channels and an empty preload.
TEST (StreamingSamplerSound, UnreadableFilesGiveASilentSound)
{
    TempFolder temp;
    auto garbage = temp.getFile ("garbage.wav");
    garbage.replaceWithText ("RIFF but not really");
    auto text = temp.getFile ("notes.txt");
    text.replaceWithText ("hello");

    for (auto f : { garbage, text, temp.getFile ("missing.aif") })
    {
        StreamingSamplerSound sound (f, *region ("sample='x'"));
        EXPECT_EQ (sound.getLength(), 0) << f.getFileName();
        EXPECT_EQ (sound.getNumChannels(), 0) << f.getFileName();
        EXPECT_EQ (sound.getPreloadLength(), 0) << f.getFileName();
    }
    // Even with no attributes, a text file gets no audio format.
    EXPECT_EQ (StreamingSamplerSound (text, *region ("")).getFormat(), nullptr);
}

TEST (StreamingSamplerSound, PreloadHoldsTheFirstFramesAndMonoPlaysOnBothSides)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 20000));
    StreamingSamplerSound sound (f, *region ("lokey='10' hikey='20'"));

    // The ramp has 20000 frames, so the preload is cut at 6144 rather than at the file's end.
    ASSERT_EQ (sound.getPreloadLength(), 6144);
    // For a mono file both sides return the same pointer, so one buffer serves both outputs.
    EXPECT_EQ (sound.getPreloadLeft(), sound.getPreloadRight());
    for (int n : { 0, 1, 1000, 6143 })
        EXPECT_FLOAT_EQ (sound.getPreloadLeft()[n], rampValue (n));

    // lokey and hikey are inclusive: 10 and 20 apply, 21 does not.
    EXPECT_TRUE (sound.appliesToNote (10));
    EXPECT_TRUE (sound.appliesToNote (20));
    EXPECT_FALSE (sound.appliesToNote (21));
    // No channel restriction is set, so MIDI channel 16 applies.
    EXPECT_TRUE (sound.appliesToChannel (16));

    // Continuity across the end of the preload.
    auto s = stream (sound, 6140, 8);
    // Frames 6140 to 6147 span frame 6144, where reading moves from the preload to the file.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (s.getSample (0, i), rampValue (6140 + i));
}

TEST (StreamingSamplerSound, StereoChannelsStaySeparate)
{
    TempFolder temp;
    auto f = temp.getFile ("lr.wav");
    // Constant but different values per side show that left and right are separate buffers holding
    // their own channel.
    ASSERT_TRUE (writeAudioFile (f, 2, 44100.0, 16, 100, [] (int ch, int) { return ch == 0 ? 0.25f : -0.5f; }));
    StreamingSamplerSound sound (f, *region (""));
    EXPECT_NE (sound.getPreloadLeft(), sound.getPreloadRight());
    EXPECT_FLOAT_EQ (sound.getPreloadLeft()[10], 0.25f);
    EXPECT_FLOAT_EQ (sound.getPreloadRight()[10], -0.5f);
}

// volume stays in decibels, ampeg_sustain in percent becomes a fraction (25 gives 0.25), and the
// shape name random maps to 4. Only filter children are kept, in document order, so the other
// element is dropped and the highpass comes second.
TEST (StreamingSamplerSound, ParametersAndFiltersComeFromTheRegion)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 100));
    StreamingSamplerSound sound (f, *region ("volume='-6' ampeg_sustain='25' pitchlfo_shape='random'", "<filter type='lowpass' freq='100'/><other/><filter type='highpass' freq='50'/>"));
    EXPECT_DOUBLE_EQ (sound.getParameters().volume, -6.0);
    EXPECT_DOUBLE_EQ (sound.getParameters().ampSustain, 0.25);
    EXPECT_EQ (sound.getParameters().pitchLfo.shape, 4);
    ASSERT_EQ (sound.getFilters().size(), 2);
    EXPECT_EQ (sound.getFilters()[1]->getStringAttribute ("type"), "highpass");
}

// With loop_start 100 and loop_end 200 the stream plays 0 to 199 and then repeats 100 to 199:
// frame 250 expects ramp 100 + 50 = 150, on both channels.
TEST (LoopAwareReader, StraightLoopRepeatsWithItsPeriod)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 1000));
    StreamingSamplerSound sound (f, *region ("loop_start='100' loop_end='200'"));

    auto s = stream (sound, 0, 450);
    for (int n = 0; n < 450; ++n)
    {
        const int expected = n < 200 ? n : 100 + (n - 200) % 100;
        ASSERT_FLOAT_EQ (s.getSample (0, n), rampValue (expected)) << n;
        ASSERT_FLOAT_EQ (s.getSample (1, n), rampValue (expected)) << n;
    }
}

// With xfade 20 the fade starts 20 frames before loop_end, at 180. For 20 frames the loop end (180
// + r) fades out as the material before loop_start (80 + r) fades in, and the stream then
// continues at 80 + r. The period stays 100: frame 190 is half ramp 190 and half ramp 90, and
// frame 230 is ramp 130.
TEST (LoopAwareReader, CrossfadeBlendsTheLoopEndIntoTheMaterialBeforeTheStart)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 1000));
    StreamingSamplerSound sound (f, *region ("loop_start='100' loop_end='200' xfade='20'"));
    ASSERT_EQ (sound.getParameters().crossfade, 20);

    auto s = stream (sound, 0, 400);
    for (int n = 0; n < 400; ++n)
    {
        float expected;
        const int r = n < 180 ? -1 : (n - 180) % 100; // position inside the period after the fade point
        if (r < 0)
            expected = rampValue (n);
        else if (r < 20)
        {
            const float g = (float) r / 20.0f; // fade from the loop end into the loop start
            expected = rampValue (180 + r) * (1.0f - g) + rampValue (80 + r) * g;
        }
        else
            expected = rampValue (80 + r);
        ASSERT_NEAR (s.getSample (0, n), expected, 1.0e-6f) << n;
    }

    // Reading in small pieces gives the same stream as one read, bit for bit:
    // the loader splits its reads by timing, and renders must not depend on it.
    juce::AudioBuffer<float> pieces (2, 400);
    // A second pass from a fresh reader in pieces of 7 frames; the last piece starts at 399 and
    // has one frame. ASSERT_EQ demands identical bits, not near values.
    auto reader = sound.createReader();
    LoopAwareReader small (7);
    for (int a = 0; a < 400; a += 7)
        small.read (*reader, sound.getParameters(), pieces, a, a, juce::jmin (7, 400 - a));
    for (int n = 0; n < 400; ++n)
        ASSERT_EQ (pieces.getSample (0, n), s.getSample (0, n)) << n;
}

// offset 50 shifts the stream, so stream frame 249 is file frame 299, the last. Reading from 240,
// index 9 is that frame and index 10 is the first silent one on both channels.
TEST (LoopAwareReader, OffsetSkipsFramesAndTheEndOfFileIsSilence)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 300));
    StreamingSamplerSound sound (f, *region ("offset='50'"));
    EXPECT_FLOAT_EQ (sound.getPreloadLeft()[0], rampValue (50));
    auto s = stream (sound, 240, 20);
    EXPECT_FLOAT_EQ (s.getSample (0, 9), rampValue (299));
    EXPECT_FLOAT_EQ (s.getSample (0, 10), 0.0f);
    EXPECT_FLOAT_EQ (s.getSample (1, 19), 0.0f);
}

// Sounds built from one file share a cached preload when the preload would hold the same frames.
// Key, velocity, volume, tune and a loop lying wholly after the preload leave it alone; an offset
// or a loop inside the preload change it. The plain, offset and early-loop sounds make three live
// entries.
TEST (PreloadCache, ZonesReadingAFileFromTheSamePlaceShareOnePreload)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 20000));
    // Entries left by other tests are not counted, since every count here is relative to this
    // baseline.
    const int liveBefore = PreloadCache::getInstance().getNumLiveEntries();

    struct Case
    {
        const char* attributes;
        bool sharesWithFirst;
    } cases[] = {
        { "lokey='0' hikey='10'", true }, // key and velocity ranges do not matter
        { "lokey='20' hikey='30' lovel='64' volume='-6' tune='50'", true },
        { "loop_start='7000' loop_end='15000' xfade='100'", true }, // a loop that turns back after the preload
        { "offset='100'", false },
        { "loop_start='100' loop_end='3000'", false }, // a loop inside the preload shapes it
    };
    juce::OwnedArray<StreamingSamplerSound> sounds;
    sounds.add (new StreamingSamplerSound (f, *region ("")));
    for (auto& c : cases)
    {
        auto* s = sounds.add (new StreamingSamplerSound (f, *region (c.attributes)));
        EXPECT_EQ (s->getPreloadLeft() == sounds[0]->getPreloadLeft(), c.sharesWithFirst) << c.attributes;
        EXPECT_EQ (s->getLength(), 20000);
    }
    // Each shared preload is still the right one.
    EXPECT_FLOAT_EQ (sounds[4]->getPreloadLeft()[0], rampValue (100));
    // sounds[5] loops 100 to 3000, so preload frame 3000 has wrapped back to frame 100.
    EXPECT_FLOAT_EQ (sounds[5]->getPreloadLeft()[3000], rampValue (100));
    EXPECT_FLOAT_EQ (sounds[0]->getPreloadLeft()[3000], rampValue (3000));
    EXPECT_EQ (PreloadCache::getInstance().getNumLiveEntries(), liveBefore + 3);

    // Thousands of zones on one file hold one preload; it goes with the last of them.
    for (int i = 0; i < 5000; ++i)
        sounds.add (new StreamingSamplerSound (f, *region ("lokey='" + juce::String (i % 128) + "'")));
    // 5000 more sounds that differ only in lokey add no entry.
    EXPECT_EQ (PreloadCache::getInstance().getNumLiveEntries(), liveBefore + 3);
    EXPECT_EQ (sounds.getLast()->getPreloadLeft(), sounds[0]->getPreloadLeft());
    // Destroying every sound brings the count back to the baseline: an entry lives only as long as
    // some sound holds it.
    sounds.clear();
    EXPECT_EQ (PreloadCache::getInstance().getNumLiveEntries(), liveBefore);

    // A file rewritten under the same name is read again.
    sounds.add (new StreamingSamplerSound (f, *region ("")));
    // The sleep and the modification time pushed 5 s ahead keep the rewritten file from matching
    // the timestamp of the first read, so the new sound reads it afresh while sounds[0] keeps the
    // old preload.
    juce::Thread::sleep (10);
    ASSERT_TRUE (writeAudioFile (f, 1, 44100.0, 16, 9000, [] (int, int) { return 0.5f; }));
    f.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    sounds.add (new StreamingSamplerSound (f, *region ("")));
    EXPECT_EQ (sounds[1]->getLength(), 9000);
    EXPECT_NE (sounds[1]->getPreloadLeft(), sounds[0]->getPreloadLeft());
}
