/*
 * Writes an SFZ library of generated sines, imports it with the command-line tool, renders a
 * six-note song with it twice, and measures every note in the output. Each sample sounds at a
 * frequency of its own, so the amplitude at each frequency shows which round robin and which
 * velocity layer played, and how loud. The expected level of each sample is built from the
 * controller defaults, the squared velocity, the crossfade gain and constant-power pan. The note's
 * length together with its release sample is checked through soundEnd. readWav loads the render,
 * and the sfzplay helpers do the measuring.
 */
#include <gtest/gtest.h>
#include "SfzPlaybackSupport.h"

using namespace zelvotest;
using namespace sfzplay;

namespace
{
    // Arguments are taken by value, so putting the executable in front does not change the
    // caller's list.
    int runCli (juce::StringArray args, juce::String& out)
    {
        args.insert (0, programFolder().getChildFile ("zelvomap-cli").getFullPathName());
        return runProcess (args, out, 120000);
    }

    /** A program shaped like the libraries people bring: four round robins in
        each of two velocity layers that crossfade, a release-trigger group, and
        pan and amplitude set through controller defaults. Every sample has a
        frequency of its own, so that a render shows which one played. */
    const double soft[] = { 300, 400, 500, 600 }, loud[] = { 350, 450, 550, 650 };
    constexpr double releaseFrequency = 800, releaseSeconds = 0.3;

    juce::String writeLibrary (const juce::File& folder)
    {
        // set_cc20 and set_cc21 give controllers 20 and 21 starting values, which the global
        // pan_oncc20 and amplitude_oncc21 turn into pan and amplitude.
        juce::String sfz = "// a library-shaped program\n"
                           "<control> set_cc20=96 set_cc21=64\n"
                           "<global> pitch_keytrack=0 pan_oncc20=100 amplitude_oncc21=100 ampeg_release=0.05\n";
        for (int layer = 0; layer < 2; ++layer)
        {
            // The layers overlap on velocities 60 to 100, where the soft one fades out as the loud
            // one fades in. With seq_length=4 and seq_position 1 to 4, each layer steps through
            // its four samples in turn.
            sfz << (layer == 0 ? "<group> key=60 lovel=1 hivel=100 xfout_lovel=60 xfout_hivel=100 seq_length=4\n"
                               : "<group> key=60 lovel=60 hivel=127 xfin_lovel=60 xfin_hivel=100 seq_length=4\n");
            for (int rr = 0; rr < 4; ++rr)
            {
                const double f = layer == 0 ? soft[rr] : loud[rr];
                const juce::String name = "layer" + juce::String (layer) + "_rr" + juce::String (rr + 1) + ".wav";
                // Given only a name and a frequency, writeSine makes a one-second sine with no
                // sampler chunk.
                EXPECT_TRUE (writeSine (folder.getChildFile (name), { name.toRawUTF8(), f }));
                sfz << "<region> sample=" << name << " seq_position=" << (rr + 1) << "\n";
            }
        }
        EXPECT_TRUE (writeSine (folder.getChildFile ("release.wav"), { "release.wav", releaseFrequency, releaseSeconds }));
        sfz << "<group> key=60 trigger=release rt_decay=2\n<region> sample=release.wav\n";
        return sfz;
    }

    struct Played
    {
        // Frequencies of 0 mark a layer that must stay silent on that note.
        double softFrequency, softGain; // 0: no soft layer
        double loudFrequency, loudGain;
    };

    void writeSong (const juce::File& file, const std::vector<Note>& notes)
    {
        juce::MidiMessageSequence track;
        for (auto& n : notes)
        {
            // 960 ticks a second at the default 120 bpm.
            track.addEvent (juce::MidiMessage::noteOn (1, n.key, (juce::uint8) n.velocity), n.at * 960.0);
            track.addEvent (juce::MidiMessage::noteOff (1, n.key), (n.at + n.length) * 960.0);
        }
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        file.deleteFile();
        juce::FileOutputStream out (file);
        midi.writeTo (out);
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // An unreadable file gives an empty buffer, and the channel count check below then fails.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> b;
        if (reader == nullptr)
            return b;
        b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }
}

TEST (SfzLibrary, ImportedAndRenderedNoteForNote)
{
    TempFolder temp;
    auto sfzFile = temp.getFile ("library.sfz");
    ASSERT_TRUE (sfzFile.replaceWithText (writeLibrary (temp.get())));

    juce::String out;
    const auto sml = temp.getFile ("library.sml");
    ASSERT_EQ (runCli ({ "import-sfz", sfzFile.getFullPathName(), sml.getFullPathName() }, out), 0) << out;

    // Each note is { start in seconds, key, velocity, length in seconds }, one second apart.
    const std::vector<Note> notes = { { 0.0, 60, 127, 0.4 }, { 1.0, 60, 127, 0.4 }, { 2.0, 60, 80, 0.4 }, { 3.0, 60, 40, 0.4 }, { 4.0, 60, 127, 0.4 }, { 5.0, 60, 80, 0.4 } };
    // The soft layer's round robins move only on the notes it answers (velocity
    // up to 100), the loud layer's on its own (60 and up); at velocity 80 both
    // sound, each at half the power.
    const double half = std::sqrt (0.5);
    // Traced: at 127 only the loud layer answers (soft hivel 100), giving rr1 and then rr2. At 80
    // both answer, soft rr1 and loud rr3. At 40 only the soft layer answers (loud lovel 60),
    // giving soft rr2. At 127 comes loud rr4, and at 80 soft rr3 and loud rr1, its cycle wrapped.
    // 80 lies halfway through the 60 to 100 crossfade, so each layer gets sqrt(0.5).
    const Played expected[] = { { 0, 0, loud[0], 1 }, { 0, 0, loud[1], 1 }, { soft[0], half, loud[2], half }, { soft[1], 1, 0, 0 }, { 0, 0, loud[3], 1 }, { soft[2], half, loud[0], half } };

    const auto song = temp.getFile ("song.mid");
    writeSong (song, notes);
    const auto wav = temp.getFile ("out.wav"), again = temp.getFile ("again.wav");
    // The same song is rendered twice with the same settings, and the files are then compared byte
    // for byte.
    for (auto& target : { wav, again })
        ASSERT_EQ (runCli ({ "render", sml.getFullPathName(), song.getFullPathName(), target.getFullPathName(),
                             "--rate", "44100", "--tail", "1" },
                           out),
                   0)
            << out;
    juce::MemoryBlock a, b;
    wav.loadFileAsData (a);
    again.loadFileAsData (b);
    EXPECT_TRUE (a == b) << "two renders of one song differ";

    const auto audio = readWav (wav);
    ASSERT_EQ (audio.getNumChannels(), 2);

    // Pan from controller 20 at 96, amplitude from controller 21 at 64.
    const double pan = 96.0 / 127.0 * 100.0, amplitude = 64.0 / 127.0;
    const double pi = juce::MathConstants<double>::pi;
    // Pan is about 75.6, so the left gain is sin(24.4/400 pi), about 0.19, and the right is
    // sin(175.6/400 pi), about 0.98. At pan 0 both gains would be sqrt(0.5), as in plainLevelDb.
    const double sides[] = { std::sin ((100.0 - pan) / 400.0 * pi), std::sin ((100.0 + pan) / 400.0 * pi) };
    // Channel volume (controller 7 at 100, squared) times amplitude 64/127: about 0.620 * 0.504 =
    // 0.312.
    const double level = (100.0 / 127.0) * (100.0 / 127.0) * amplitude;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE ("note " + juce::String ((int) i) + " at velocity " + juce::String (notes[i].velocity));
        const double at = notes[i].at, off = at + notes[i].length;
        // This value is squared in the expected gains, matching a squared velocity curve.
        const double velocity = notes[i].velocity / 127.0;
        const auto& e = expected[i];

        for (int channel = 0; channel < 2; ++channel)
        {
            for (int layer = 0; layer < 2; ++layer)
            {
                const double* frequencies = layer == 0 ? soft : loud;
                const double playing = layer == 0 ? e.softFrequency : e.loudFrequency;
                const double gain = layer == 0 ? e.softGain : e.loudGain;
                for (int rr = 0; rr < 4; ++rr)
                {
                    // The window runs from 50 to 350 ms into the 400 ms note, clear of the attack
                    // and of the release.
                    const double measured = toDb (amplitudeAt (audio, channel, frequencies[rr], at + 0.05, at + 0.35));
                    if (frequencies[rr] == playing)
                        EXPECT_NEAR (measured, toDb (level * velocity * velocity * gain * sides[channel]), 1.0)
                            << frequencies[rr] << " Hz, channel " << channel;
                    else
                        EXPECT_LT (measured, -60.0) << frequencies[rr] << " Hz should not sound, channel " << channel;
                }
            }

            // The release sample starts at the note-off, down by rt_decay for
            // the time held, and ends with its sample; the held layers are gone.
            EXPECT_LT (toDb (amplitudeAt (audio, channel, releaseFrequency, at + 0.05, at + 0.35)), -60.0);
            // For a note held 0.4 s this is 10^(-0.8/20), about 0.91, or -0.8 dB.
            const double releaseGain = level * velocity * velocity * std::pow (10.0, -2.0 * notes[i].length / 20.0) * sides[channel];
            // The window from 80 to 250 ms after the note-off falls after the held layer's 0.05 s
            // release and inside the 0.3 s release sample.
            EXPECT_NEAR (toDb (amplitudeAt (audio, channel, releaseFrequency, off + 0.08, off + 0.25)), toDb (releaseGain), 1.0);
        }
        EXPECT_GT (toDb (amplitudeAt (audio, 1, e.loudFrequency > 0 ? e.loudFrequency : e.softFrequency, at + 0.05, at + 0.35)),
                   toDb (amplitudeAt (audio, 0, e.loudFrequency > 0 ? e.loudFrequency : e.softFrequency, at + 0.05, at + 0.35)) + 10.0)
            << "the right channel carries the note";

        // A 0.99 s slot from the note's start ends before the next note at one second. The sound
        // should end at 0.4 + 0.3 = 0.7 s, within 10 ms.
        juce::AudioBuffer<float> slot (2, (int) (0.99 * rate));
        for (int c = 0; c < 2; ++c)
            slot.copyFrom (c, 0, audio, c, (int) (at * rate), slot.getNumSamples());
        EXPECT_NEAR (soundEnd (slot), notes[i].length + releaseSeconds, 0.010) << "the note with its release sample";
    }
}
