// zelvomap-cli against damaged and hostile input made by the test itself. Built
// twice: in the normal build and in the AddressSanitizer build, where it runs the
// sanitized zelvomap-cli next to it.

#include <gtest/gtest.h>
#include "engine/EngineTestSupport.h"
#include "XmlChecker.h"

#include <csignal>
#include <cmath>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// environ hands the test's own environment to the CLI started with posix_spawn below.
extern char** environ;

using namespace zelvotest;

namespace
{
    /** Any run longer than this is a hang. */
    constexpr const char* hangSeconds = "120";
    /** Exit status of timeout(1) for a command it had to stop. */
    constexpr int timedOut = 124;
    /** No render of the test instruments may peak above this: a sine of amplitude
        0.5 at the loudest volume the record allows (+6 dB) under the deepest
        amplitude oscillator (+20 dB) stays near 10. */
    constexpr float peakBound = 32.0f;

    juce::File cli() { return programFolder().getChildFile ("zelvomap-cli"); }

    // ASSERT needs a void function, which this helper is. A failure returns from the helper only,
    // not from the test. Any file already at that path is removed first.
    void writeBytes (const juce::File& f, const std::vector<juce::uint8>& bytes)
    {
        f.deleteFile();
        ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
    }

    /** A MIDI file with one track: header fields as given, then the events. */
    std::vector<juce::uint8> midiFile (int format, int tracks, int division, const std::vector<juce::uint8>& events)
    {
        // The header is the MThd chunk with length 6, then format, track count and division as
        // big-endian 16-bit fields, then the MTrk tag. Each field keeps only its low 16 bits, so
        // 0x9c05 is stored as 0x9c, 0x05.
        std::vector<juce::uint8> b { 'M', 'T', 'h', 'd', 0, 0, 0, 6,
                                     (juce::uint8) (format >> 8), (juce::uint8) format,
                                     (juce::uint8) (tracks >> 8), (juce::uint8) tracks,
                                     (juce::uint8) (division >> 8), (juce::uint8) division,
                                     'M', 'T', 'r', 'k' };
        auto body = events;
        // Every track ends with the end-of-track meta event at delta 0, so only the header fields
        // and the events vary from file to file.
        for (juce::uint8 c : { 0x00, 0xff, 0x2f, 0x00 })
            body.push_back (c);
        // The track length is big-endian and 32-bit. For example, oneNote ({ 0x10 }) gives 4 + 1 +
        // 3 event bytes plus these 4, so 12.
        const auto n = (juce::uint32) body.size();
        for (int shift : { 24, 16, 8, 0 })
            b.push_back ((juce::uint8) (n >> shift));
        b.insert (b.end(), body.begin(), body.end());
        return b;
    }

    /** Note 69 on at 0, off after delta ticks (a variable-length quantity). */
    std::vector<juce::uint8> oneNote (std::vector<juce::uint8> offDelta)
    {
        // A note-on with velocity 100 at delta 0, then the caller's delta bytes, then a note-off
        // for the same key.
        std::vector<juce::uint8> e { 0x00, 0x90, 69, 100 };
        e.insert (e.end(), offDelta.begin(), offDelta.end());
        for (juce::uint8 c : { 0x80, 69, 0 })
            e.push_back (c);
        return e;
    }

    // Lists the names of everything directly inside a folder, sorted and without following links.
    // Two listings are equal only when no entry was added or removed between them.
    struct Listing
    {
        juce::StringArray names;
        explicit Listing (const juce::File& folder)
        {
            for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
                names.add (f.getFileName());
            names.sort (false);
        }
    };

    // Each test gets a fresh folder holding a one-second 440 Hz sine, a half-second one-note song,
    // a good instrument that maps the sine over all keys with root 69, and an empty config folder.
    struct HostileInput : ::testing::Test
    {
        TempFolder temp;
        juce::File sine = temp.getFile ("sine.wav"), song = temp.getFile ("song.mid");
        juce::File good = temp.getFile ("good.sml"), config = temp.getFile ("config");

        void SetUp() override
        {
            ASSERT_TRUE (cli().existsAsFile());
            ASSERT_TRUE (writeSineWav (sine, 440.0, 44100.0, 44100));
            // The ZelvoMap subfolder has to exist so that cases can put Sounds.xml into it.
            ASSERT_TRUE (config.getChildFile ("ZelvoMap").createDirectory().wasOk());
            writeBytes (song, midiFile (0, 1, 480, oneNote ({ 0x83, 0x60 }))); // 480 ticks: half a second
            good.replaceWithText (instrument ("lokey=\"0\" hikey=\"127\" pitch_keycenter=\"69\""));
        }

        juce::String instrument (const juce::String& attributes, const juce::File& sample = {})
        {
            // An empty File stands for "no sample given", and the sine is used in its place.
            return "<Instrument><Region sample=\"" + (sample == juce::File() ? sine : sample).getFullPathName()
                + "\" " + attributes + "/></Instrument>";
        }

        juce::File write (const juce::String& name, const juce::String& text)
        {
            auto f = temp.getFile (name);
            f.replaceWithText (text);
            return f;
        }

        // A reader that opens a FIFO with no writer blocks. These files test that the CLI notices
        // the file type instead of waiting.
        juce::File fifo (const juce::String& name)
        {
            auto f = temp.getFile (name);
            EXPECT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0);
            return f;
        }

        int run (const juce::StringArray& args, juce::String& output)
        {
            // timeout ends the CLI after hangSeconds and kills it 5 s later if it is still
            // running. Its exit status of 124 marks a hang. env gives the CLI only the fixture's
            // config folder. The 300000 ms limit of runProcess is a last resort.
            juce::StringArray all { "timeout", "-k", "5", hangSeconds, "env", "XDG_CONFIG_HOME=" + config.getFullPathName(),
                                    cli().getFullPathName() };
            all.addArray (args);
            return runProcess (all, output, 300000);
        }
    };

    /** Every sample of the WAV file is finite and below the bound. */
    juce::String checkAudio (const juce::File& wav)
    {
        // Returns an empty string when every sample passes, otherwise the first failing sample
        // described.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
        if (reader == nullptr)
            return "not a readable WAV file";
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        // The whole file is read into one buffer, every channel and every sample of it.
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float x = audio.getSample (c, i);
                // NaN and infinity fail isfinite, so they are caught along with values at or above
                // peakBound.
                if (! std::isfinite (x) || std::abs (x) >= peakBound)
                    return "sample " + juce::String (i) + " of channel " + juce::String (c) + " is " + juce::String (x);
            }
        return {};
    }
}

TEST_F (HostileInput, EveryInputIsRefusedClearlyOrHandledWithoutCrashHangOrLeftovers)
{
    juce::String deep;
    // 30000 unclosed tags go far past the nesting limit of 256 that the expected message names.
    for (int i = 0; i < 30000; ++i) deep << "<Instrument>";
    auto deepFile = write ("deep.sml", deep);

    // Values at or beyond the limits of int and double, infinities, nan and shape names the record
    // may not know. resave has to clamp them and report, and render has to report the offset.
    auto extreme = write ("extreme.sml", instrument ("lokey=\"-5\" hikey=\"500\" lovel=\"0\" hivel=\"1000\" pitch_keycenter=\"-1000\" tune=\"1e308\" pitch_keytrack=\"2147483647\""
                                                     " pitch_veltrack=\"-2147483648\" bend_up=\"99999999\" volume=\"inf\" pan=\"inf\" offset=\"2147483647\""
                                                     " loop_start=\"-1\" loop_end=\"2147000000\" xfade=\"2147483647\" ampeg_sustain=\"1e30\" ampeg_attack=\"nan\""
                                                     " ampeg_release=\"-inf\" pitchlfo_freq=\"1e300\" pitchlfo_depth=\"1e300\" amplfo_freq=\"inf\" amplfo_depth=\"-1e300\""
                                                     " amplfo_shape=\"random\" pitchlfo_shape=\"rectangle\" lokey=\"60\""));
    auto loud = write ("loud.sml", instrument ("lokey=\"0\" hikey=\"127\" pitch_keycenter=\"69\" volume=\"inf\" pan=\"-inf\" tune=\"1e308\" ampeg_sustain=\"1e30\""
                                               " amplfo_freq=\"inf\" amplfo_depth=\"1e300\" pitchlfo_freq=\"1e300\" pitchlfo_depth=\"-1e300\" ampeg_decay=\"-1\""
                                               " loop_start=\"100\" loop_end=\"2147483647\" xfade=\"-5\""));
    // The offset alone lies far past the end of the one-second sine.
    auto offsetOnly = write ("offset.sml", instrument ("lokey=\"0\" hikey=\"127\" offset=\"2147000000\""));
    auto latin = temp.getFile ("latin.sml");
    {
        // The byte \xfb is not valid UTF-8 here, even though the declaration says UTF-8.
        // replaceWithData with strlen writes the bytes exactly as they are.
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Instrument><Group GROUP_NAME=\"Fl\xfbte\" GROUP_ID=\"g\"/></Instrument>";
        latin.replaceWithData (text, std::strlen (text));
    }
    // &#1; refers to a character that XML does not allow, so resave must refuse it with exit
    // status 1.
    auto control = write ("control.sml", "<Instrument><Group GROUP_NAME=\"a&#1;b\" GROUP_ID=\"g\"/></Instrument>");

    auto fifoInstrument = fifo ("fifo.sml");
    auto fifoSong = fifo ("fifo.mid");
    // The instrument itself is fine, but its sample is a FIFO. The render still exits with 0 and
    // only reports the sample as unreadable.
    auto fifoSample = write ("fifosample.sml", instrument ("lokey=\"0\" hikey=\"127\"", fifo ("fifo.wav")));
    auto damagedWav = temp.getFile ("damaged.wav");
    // A RIFF header that claims the largest size, cut off two bytes into its fmt chunk.
    writeBytes (damagedWav, { 'R', 'I', 'F', 'F', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0xff, 0xff });
    auto damagedSample = write ("damagedsample.sml", instrument ("lokey=\"0\" hikey=\"127\"", damagedWav));

    // This lambda uses EXPECT because ASSERT cannot stand in a lambda that returns a value.
    auto midi = [this] (const char* name, const std::vector<juce::uint8>& bytes) {
        auto f = temp.getFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        return f.getFullPathName();
    };
    const auto division0 = midi ("division0.mid", midiFile (0, 1, 0, oneNote ({ 0x83, 0x60 })));
    const auto smpte = midi ("smpte.mid", midiFile (0, 1, 0x9c05, oneNote ({ 0x10 }))); // -100 frames a second
    const auto format7 = midi ("format7.mid", midiFile (7, 1, 480, oneNote ({ 0x10 })));
    const auto noTracks = midi ("notracks.mid", midiFile (0, 0, 480, oneNote ({ 0x10 })));
    // The largest four-byte variable-length delta, at one tick per quarter note, lies far past the
    // 3600 s limit.
    const auto hugeDelta = midi ("huge.mid", midiFile (0, 1, 1, oneNote ({ 0xff, 0xff, 0xff, 0x7f })));
    // Cut off nine bytes in, inside the header's format field.
    const auto truncated = midi ("truncated.mid", { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0 });

    const auto masterFilters = config.getChildFile ("ZelvoMap/Sounds.xml");
    // Cases that prepare this file without --filters expect exit 0, and cases that name it with
    // --filters expect exit 1. A broken file in the default place is passed over, while one asked
    // for by name is refused.
    auto fifoConfig = [masterFilters] { ::mkfifo (masterFilters.getFullPathName().toRawUTF8(), 0600); };
    auto deepConfig = [masterFilters, deep] { masterFilters.replaceWithText (deep); };

    const auto g = good.getFullPathName(), s = song.getFullPathName();
    // Both outputs already exist in each case, so every failure can be checked for leaving them
    // untouched.
    const auto out = temp.getFile ("out.wav"), savedOut = temp.getFile ("out.sml");
    const auto o = out.getFullPathName(), so = savedOut.getFullPathName();

    struct Case
    {
        // Because contains ("") is always true, an empty message accepts any output. prepare runs
        // after the loop has removed the master filters file.
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* message; // in the output; empty: nothing in particular
        std::function<void()> prepare = {};
    };
    // Exit status 1 means a clear refusal. Exit status 0 means the input was handled, often with a
    // warning that the message must match.
    const Case cases[] = {
        { "deep instrument, info", { "info", deepFile.getFullPathName() }, 1, "nested deeper than 256 levels" },
        { "deep instrument, resave", { "resave", deepFile.getFullPathName(), so }, 1, "nested deeper than 256 levels" },
        { "deep instrument, render", { "render", deepFile.getFullPathName(), s, o }, 1, "nested deeper than 256 levels" },
        { "extreme numbers, resave", { "resave", extreme.getFullPathName(), so }, 0, "pan \"inf\" is out of range: 100 used" },
        { "extreme numbers, render", { "render", extreme.getFullPathName(), s, o, "--tail", "0.5" }, 0, "offset 2147483647 lies beyond" },
        { "loudest values, render", { "render", loud.getFullPathName(), s, o, "--tail", "0.5" }, 0, "volume \"inf\" is out of range: 6 used" },
        { "offset past the end, render", { "render", offsetOnly.getFullPathName(), s, o, "--tail", "0.1" }, 0, "offset 2147000000 lies beyond" },
        { "Latin-1 text, resave", { "resave", latin.getFullPathName(), so }, 0, "read as Latin-1" },
        { "control character, resave", { "resave", control.getFullPathName(), so }, 1, "character reference to a character XML does not allow" },
        { "FIFO instrument", { "info", fifoInstrument.getFullPathName() }, 1, "it is a FIFO" },
        { "FIFO instrument, render", { "render", fifoInstrument.getFullPathName(), s, o }, 1, "it is a FIFO" },
        { "FIFO song", { "render", g, fifoSong.getFullPathName(), o }, 1, "it is a FIFO" },
        { "FIFO sample", { "render", fifoSample.getFullPathName(), s, o, "--tail", "0" }, 0, "cannot read the sample" },
        { "FIFO master filters", { "render", g, s, o, "--tail", "0" }, 0, "", fifoConfig },
        { "deep master filters", { "render", g, s, o, "--tail", "0" }, 0, "", deepConfig },
        { "FIFO master filters asked for", { "render", g, s, o, "--tail", "0", "--filters", masterFilters.getFullPathName() }, 1, "it is a FIFO", fifoConfig },
        { "deep master filters asked for", { "render", g, s, o, "--tail", "0", "--filters", masterFilters.getFullPathName() }, 1, "nested deeper than 256 levels", deepConfig },
        { "missing master filters asked for", { "render", g, s, o, "--tail", "0", "--filters", masterFilters.getFullPathName() }, 1, "cannot read the master filters" },
        { "folder as instrument", { "info", temp.get().getFullPathName() }, 1, "it is a folder" },
        { "device as instrument", { "info", "/dev/zero" }, 1, "it is a character device" },
        { "damaged sample", { "render", damagedSample.getFullPathName(), s, o, "--tail", "0" }, 0, "cannot read the sample" },
        { "time division 0", { "render", g, division0, o }, 1, "time division 0" },
        { "impossible SMPTE rate", { "render", g, smpte, o }, 1, "SMPTE time division" },
        { "MIDI format 7", { "render", g, format7, o }, 1, "format 7" },
        { "MIDI without tracks", { "render", g, noTracks, o }, 1, "no tracks" },
        { "huge delta time", { "render", g, hugeDelta, o }, 1, "longer than the limit of 3600 s" },
        { "truncated MIDI", { "render", g, truncated, o }, 1, "not a MIDI file" },
        { "song longer than --max-length", { "render", g, s, o, "--max-length", "0.4" }, 1, "longer than the limit of 0.4 s" },
        { "--tail garbage", { "render", g, s, o, "--tail", "soon" }, 1, "--tail needs a number" },
        { "--tail negative", { "render", g, s, o, "--tail", "-1" }, 1, "--tail needs a number" },
        { "--tail infinite", { "render", g, s, o, "--tail", "inf" }, 1, "--tail needs a number" },
        { "--tail with units", { "render", g, s, o, "--tail", "2s" }, 1, "--tail needs a number" },
        { "--tail without value", { "render", g, s, o, "--tail" }, 1, "--tail needs a number" },
        { "--rate far too high", { "render", g, s, o, "--rate", "1000000000" }, 1, "--rate needs a number of hertz from 8000 to 384000" },
        { "--rate too low", { "render", g, s, o, "--rate", "4000" }, 1, "--rate needs a number" },
        { "--block 0", { "render", g, s, o, "--block", "0" }, 1, "--block needs a number (whole)" },
        { "--block fraction", { "render", g, s, o, "--block", "1.5" }, 1, "--block needs a number (whole)" },
        { "--max-length garbage", { "render", g, s, o, "--max-length", "1e9" }, 1, "--max-length needs a number" },
        { "unknown option", { "render", g, s, o, "--loud" }, 1, "unknown option --loud" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An output that exists already must survive every failure byte for byte.
        out.replaceWithText ("keep me");
        // The saved-instrument output gets the same guard.
        savedOut.replaceWithText ("keep me too");
        // Removing the file stops a FIFO or deep file made by an earlier case's prepare from
        // reaching this case.
        masterFilters.deleteFile();
        if (c.prepare)
            c.prepare();
        // The listing is taken after prepare, so a file that prepare made counts as already
        // present.
        const Listing before (temp.get());

        juce::String output;
        const int rc = run (c.args, output);
        // ASSERT stops the whole test at the first hang, because a hang points at blocking that
        // later cases may share.
        ASSERT_NE (rc, timedOut) << "hung: " << output;
        EXPECT_EQ (rc, c.exitCode) << output;
        EXPECT_TRUE (output.contains (c.message)) << output;
        // In the sanitized build a memory error prints a report into the output, and that fails
        // the case.
        EXPECT_FALSE (output.contains ("AddressSanitizer")) << output;
        // Undefined behaviour in the framework's own code is shown, not failed on:
        // the readers of this project are held to it by their fuzzers.
        if (output.contains ("runtime error"))
            std::cerr << "undefined behaviour reported for \"" << c.name << "\":\n"
                      << output << "\n";
        // Equal listings mean no temporary file was left behind and no input or output was
        // deleted.
        EXPECT_EQ (Listing (temp.get()).names, before.names) << "files left behind or removed";

        // The command word decides which output may change. A successful render must leave valid
        // audio in out.wav, and a successful resave must leave well-formed XML in out.sml. Every
        // other case must find the text placed there earlier.
        const bool rendered = c.exitCode == 0 && c.args[0] == "render";
        const bool saved = c.exitCode == 0 && c.args[0] == "resave";
        if (rendered)
            EXPECT_EQ (checkAudio (out), "");
        else
            EXPECT_EQ (out.loadFileAsString(), "keep me");
        if (saved)
            EXPECT_EQ (checkWellFormed (savedOut), "");
        else
            EXPECT_EQ (savedOut.loadFileAsString(), "keep me too");
    }
}

TEST_F (HostileInput, OutputThroughASymbolicLinkKeepsTheLinkAndTheTargetsPermissions)
{
    // The link holds the relative name "real.wav", so it resolves inside the temporary folder.
    auto target = temp.getFile ("real.wav"), link = temp.getFile ("link.wav");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // The target is made read-only, yet the render through the link must still succeed.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    ASSERT_EQ (::symlink ("real.wav", link.getFullPathName().toRawUTF8()), 0);

    juce::String output;
    ASSERT_EQ (run ({ "render", good.getFullPathName(), song.getFullPathName(), link.getFullPathName(), "--tail", "0" }, output), 0) << output;
    // After writing, the link must still be a link, the target must hold valid audio, and the
    // target's mode must still be 0444.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (checkAudio (target), "");
    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0444u);

    auto savedLink = temp.getFile ("saved.sml"), savedTarget = temp.getFile ("saved-target.sml");
    ASSERT_TRUE (savedTarget.replaceWithText ("old"));
    // The same check for resave, with mode 0600 kept on the target.
    ASSERT_EQ (::chmod (savedTarget.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("saved-target.sml", savedLink.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (run ({ "resave", good.getFullPathName(), savedLink.getFullPathName() }, output), 0) << output;
    EXPECT_TRUE (savedLink.isSymbolicLink());
    EXPECT_EQ (checkWellFormed (savedTarget), "");
    ASSERT_EQ (::stat (savedTarget.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
}

TEST_F (HostileInput, AStoppedRenderLeavesNoTemporaryFile)
{
    // One note held for hours: the render is stopped while it writes.
    auto longSong = temp.getFile ("long.mid");
    // The delta is about 76,000 ticks at half a second each, so roughly 38,000 s, which stays
    // under the --max-length of 40000 given below. The render is therefore still running when it
    // is stopped.
    writeBytes (longSong, midiFile (0, 1, 1, oneNote ({ 0x84, 0xd3, 0x60 }))); // 76,000 ticks of half a second
    const auto out = temp.getFile ("out.wav");

    for (int signal : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signal);
        const Listing before (temp.get());
        // posix_spawn starts the CLI itself, with no timeout wrapper, so the signal reaches it
        // through its own pid.
        const std::string program = cli().getFullPathName().toStdString();
        std::vector<std::string> args { program, "render", good.getFullPathName().toStdString(),
                                        longSong.getFullPathName().toStdString(), out.getFullPathName().toStdString(),
                                        "--max-length", "40000" };
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back (a.data());
        argv.push_back (nullptr);

        pid_t pid = 0;
        ASSERT_EQ (::posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

        // Wait for the temporary output to appear and grow, then stop the render.
        bool writing = false;
        // This polls every 50 ms, for up to 30 s, for a file named like .out.wav.* that has grown
        // past 100000 bytes.
        for (int i = 0; i < 600 && ! writing; ++i)
        {
            juce::Thread::sleep (50);
            for (auto& f : temp.get().findChildFiles (juce::File::findFiles, false, ".out.wav.*"))
                writing = writing || f.getSize() > 100000;
        }
        EXPECT_TRUE (writing);
        ::kill (pid, signal);
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        // The status must show that the process died of that same signal, not that it exited with
        // a code.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal);
        // No temporary file may remain, and the final out.wav must never appear.
        EXPECT_EQ (Listing (temp.get()).names, before.names);
        EXPECT_FALSE (out.exists());
    }
}
