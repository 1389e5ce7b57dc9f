/*
 * Runs the command-line renderer as a child process and judges its exit codes, messages and WAV
 * output. Each test first writes a generated sample, a small instrument file and a MIDI file into
 * a temporary folder, then calls render, which puts the program path and the subcommand in front
 * of the test's own arguments. The first test checks format, length and pitch, and that two
 * renders differing only in --block are byte-identical. The second checks that each unreadable
 * input gives exit code 1 and a readable message. The third lowers the process file-size limit so
 * that writing fails, and checks that the earlier output file survives.
 */
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include <csignal>
#include <sys/resource.h>

using namespace zelvotest;

namespace
{
    // The executable is looked for beside the test program, in the folder that programFolder()
    // returns.
    juce::File cli() { return programFolder().getChildFile ("zelvomap-cli"); }

    int render (const juce::StringArray& extra, juce::String& output)
    {
        // The test's arguments follow the render subcommand unchanged, so each case controls
        // exactly what the program sees.
        juce::StringArray args { cli().getFullPathName(), "render" };
        args.addArray (extra);
        return runProcess (args, output, 120000);
    }

    /** A chromatic scale from key 60: one note per half second, held 0.4 s. */
    juce::File writeScale (const juce::File& f, int notes)
    {
        juce::MidiMessageSequence track;
        for (int i = 0; i < notes; ++i)
        {
            // Note i starts at i * 480 ticks (i half seconds) and ends 384 ticks (0.4 s) later:
            // with 12 notes the last one starts at 5.5 s and ends at 5.9 s.
            track.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 480.0 + 384.0);
        }
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480); // at the default 120 bpm, 480 ticks are half a second
        midi.addTrack (track);
        // JUCE's FileOutputStream appends to an existing file, so a leftover file would otherwise
        // end up with two MIDI files in it.
        f.deleteFile();
        juce::FileOutputStream out (f);
        midi.writeTo (out);
        return f;
    }
}

TEST (RenderCommand, ChromaticScaleHasTheRightPitchesAndRendersIdentically)
{
    TempFolder temp;
    auto sine = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (sine, 440.0, 44100.0, 44100));
    auto sml = temp.getFile ("sine.sml");
    // One region answers every key and velocity with its key centre at 69, so the 440 Hz sine
    // sounds at A4 and key k at 440 * 2^((k - 69) / 12).
    sml.replaceWithText ("<Instrument><Region sample=\"" + sine.getFullPathName() + "\" lokey=\"0\" hikey=\"127\" lovel=\"1\" hivel=\"127\""
                                                                                    " pitch_keycenter=\"69\" loop_start=\"4410\" loop_end=\"44100\" ampeg_release=\"0.05\"/></Instrument>");
    auto mid = writeScale (temp.getFile ("scale.mid"), 12);

    juce::String output;
    auto a = temp.getFile ("a.wav"), b = temp.getFile ("b.wav");
    ASSERT_EQ (render ({ sml.getFullPathName(), mid.getFullPathName(), a.getFullPathName(), "--rate", "48000", "--tail", "0.5" }, output), 0) << output;
    // The only difference from the first render is --block 512, so byte equality shows that the
    // block size does not change the output.
    ASSERT_EQ (render ({ sml.getFullPathName(), mid.getFullPathName(), b.getFullPathName(), "--rate", "48000", "--block", "512", "--tail", "0.5" }, output), 0) << output;

    juce::MemoryBlock da, db;
    a.loadFileAsData (da);
    b.loadFileAsData (db);
    EXPECT_TRUE (da == db) << "two renders of the same input differ";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (a));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    // The last note ends at 5.5 + 0.4 = 5.9 s; with the 0.5 s tail that is 6.4 s, or 307200 frames
    // at 48 kHz, allowed off by 2 frames.
    EXPECT_NEAR ((double) reader->lengthInSamples, 48000.0 * (5.5 + 0.4 + 0.5), 2.0);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    for (int i = 0; i < 12; ++i)
    {
        // The middle of each note: past its attack, well before its release.
        const int from = i * 24000 + 4000;
        // Note 60 + i starts at i * 24000 frames. For i = 0 (key 60) the expected frequency is 440
        // * 2^(-9/12), about 261.6 Hz, with 0.2% (about 0.52 Hz) allowed.
        const double expected = 440.0 * std::pow (2.0, (60 + i - 69) / 12.0);
        // Only the left channel is measured, over 12000 frames (0.25 s), which ends 16000 frames
        // into the 19200-frame note.
        EXPECT_NEAR (measureFrequency (audio.getReadPointer (0, from), 12000, 48000.0), expected, expected * 0.002) << "note " << 60 + i;
    }
}

// The empty instrument is a readable instrument, so cases about the MIDI file, the output folder
// or the options get past the instrument check.
TEST (RenderCommand, ClearErrorsForUnreadableInputs)
{
    TempFolder temp;
    auto mid = writeScale (temp.getFile ("scale.mid"), 1);
    auto sml = temp.getFile ("empty.sml");
    sml.replaceWithText ("<Instrument/>");
    auto text = temp.getFile ("notes.txt");
    text.replaceWithText ("hello");
    auto out = temp.getFile ("out.wav").getFullPathName();

    struct Case
    {
        juce::StringArray args;
        const char* message;
    } cases[] = {
        { { temp.getFile ("missing.sml").getFullPathName(), mid.getFullPathName(), out }, "no such file" },
        { { text.getFullPathName(), mid.getFullPathName(), out }, "is not an instrument" },
        { { sml.getFullPathName(), temp.getFile ("missing.mid").getFullPathName(), out }, "no such file" },
        { { sml.getFullPathName(), text.getFullPathName(), out }, "is not a MIDI file" },
        { { sml.getFullPathName(), mid.getFullPathName(), temp.getFile ("nowhere/out.wav").getFullPathName() }, "folder does not exist" },
        { { sml.getFullPathName(), mid.getFullPathName(), out, "--rate", "fast" }, "--rate needs a number" },
        { { sml.getFullPathName(), mid.getFullPathName() }, "usage" },
    };
    for (auto& c : cases)
    {
        juce::String output;
        EXPECT_EQ (render (c.args, output), 1) << c.args.joinIntoString (" ");
        EXPECT_TRUE (output.contains (c.message)) << output;
    }
    // Every failing case aims at out.wav or at a missing folder, so its absence shows that no
    // failed render left a file behind.
    EXPECT_FALSE (temp.getFile ("out.wav").exists());

    // An empty instrument renders silence, successfully.
    juce::String output;
    // With --tail 0 and no regions, nothing sounds, yet the render still exits with 0 and writes
    // the file.
    EXPECT_EQ (render ({ sml.getFullPathName(), mid.getFullPathName(), out, "--tail", "0" }, output), 0) << output;
    EXPECT_TRUE (juce::File (out).existsAsFile());
}

TEST (RenderCommand, ARenderCutShortByTheFileSizeLimitFailsAndLeavesTheOldFile)
{
    TempFolder temp;
    auto wav = temp.getFile ("a.wav");
    ASSERT_TRUE (writeRampWav (wav, 44100));
    auto sml = temp.getFile ("a.sml");
    sml.replaceWithText ("<Instrument><Region sample=\"" + wav.getFullPathName() + "\" lokey=\"0\" hikey=\"127\"/></Instrument>");
    auto out = temp.getFile ("out.wav");

    // A note of 10 ms renders to less than the writer's buffer: the limit is
    // met only when the file is closed. One of 0.4 s meets it while rendering.
    for (double noteTicks : { 10.0, 384.0 })
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), noteTicks);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        auto mid = temp.getFile ("note.mid");
        mid.deleteFile();
        {
            juce::FileOutputStream stream (mid);
            midi.writeTo (stream);
        }
        // The output exists before each render, so the check below can show that a failed render
        // leaves it as it was.
        out.replaceWithText ("the previous render");

        // Inherited by the child process: writing past the limit fails instead
        // of ending the process.
        std::signal (SIGXFSZ, SIG_IGN);
        rlimit old {};
        getrlimit (RLIMIT_FSIZE, &old);
        // Only the soft limit drops to 2048 bytes and the hard limit stays as it was, so the later
        // setrlimit can raise the soft limit back again.
        rlimit small = old;
        small.rlim_cur = 2048;
        setrlimit (RLIMIT_FSIZE, &small);
        juce::String output;
        // The child inherits both the lowered limit and the ignored SIGXFSZ from this process.
        const int rc = render ({ sml.getFullPathName(), mid.getFullPathName(), out.getFullPathName(), "--tail", "0" }, output);
        // Restored straight after the render, before anything else writes, so the next round's
        // MIDI file and the test's own files are not cut short.
        setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, SIG_DFL);

        // For both note lengths, whether the limit is met during the render or at close, the
        // result must be exit code 1.
        EXPECT_EQ (rc, 1) << noteTicks << ": " << output;
        EXPECT_TRUE (output.contains ("disk full")) << output;
        EXPECT_EQ (out.loadFileAsString(), "the previous render") << noteTicks;
        // The four files are a.wav, a.sml, note.mid and out.wav: a fifth would be a temporary file
        // left by the failed render.
        EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 4) << noteTicks; // no temporary file left
    }
}
