/*
 * Tests the audition engine's TestHarness: how it builds voices on prepare, reads master filters
 * from the editor's config file, takes on-screen keyboard and MIDI input, steals voices and starts
 * loader threads. ConfigFolder points XDG_CONFIG_HOME at a fresh temporary folder for the life of
 * one object, so each harness reads only the Sounds.xml a test writes there, or none.
 * renderNoteMagnitude drives a prepared harness through OfflineRenderer and reduces one note to a
 * single level, so filter cases can be compared by number.
 */
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"
#include <cstdlib>

using namespace zelvotest;

namespace
{
    /** Points the editor's config folder at a temporary folder for one test. */
    struct ConfigFolder
    {
        TempFolder temp;
        // Members initialise in declaration order, so the old value is read before the constructor
        // body overwrites the variable, and the destructor puts it back.
        juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

        ConfigFolder() { setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1); }
        ~ConfigFolder() { setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1); }

        void writeSounds (const juce::String& xml)
        {
            // The master-filter test relies on SamplerEngine::getMasterFilterFile resolving to
            // this path under the config folder.
            auto f = temp.getFile ("ZelvoMap/Sounds.xml");
            // A fresh temporary folder has no ZelvoMap subfolder, so it is made before the file is
            // written.
            f.getParentDirectory().createDirectory();
            f.replaceWithText (xml);
        }
    };

    // Plays key 60 at full velocity from frame 0 and returns channel 0's peak over the second half
    // only; with frames 4096 that is frames 2048 to 4095, by which time the note has sounded for
    // half the block.
    float renderNoteMagnitude (TestHarness& harness, int frames)
    {
        OfflineRenderer renderer (harness);
        juce::AudioBuffer<float> out (2, frames);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        renderer.renderBlock (out, 0, frames, midi);
        return out.getMagnitude (0, frames / 2, frames / 2);
    }
}

TEST (TestHarness, PrepareBuildsSixteenVoicesInReverseIndexOrder)
{
    ConfigFolder config;
    TestHarness harness;
    EXPECT_EQ (harness.getNumVoices(), 0);
    // Before this call the harness has no voices; the test expects 16, with voice 0 carrying voice
    // index 15 and voice 15 carrying index 0.
    harness.prepareToPlay (512, 48000.0);
    ASSERT_EQ (harness.getNumVoices(), 16);
    EXPECT_EQ (static_cast<StreamingSamplerVoice*> (harness.getVoice (0))->getVoiceIndex(), 15);
    EXPECT_EQ (static_cast<StreamingSamplerVoice*> (harness.getVoice (15))->getVoiceIndex(), 0);
    EXPECT_EQ (harness.getVoice (0)->getSampleRate(), 48000.0);
    EXPECT_TRUE (harness.isNoteStealingEnabled());
    EXPECT_EQ (harness.getNumMasterFilters(), 0);

    // A later prepare rebuilds the voices and keeps the sounds.
    TempFolder temp;
    auto f = temp.getFile ("dc.wav");
    // A 1000-frame mono file of constant 0.5, long enough to still be sounding when the second
    // prepare comes.
    ASSERT_TRUE (writeAudioFile (f, 1, 48000.0, 16, 1000, [] (int, int) { return 0.5f; }));
    harness.addSound (new StreamingSamplerSound (f, *regionXml ("pitch_keycenter='60'")));
    // A voice is left active on purpose: the second prepare must drop it (no voice active
    // afterwards) while keeping the one sound.
    harness.noteOn (1, 60, 1.0f);
    harness.prepareToPlay (256, 44100.0);
    EXPECT_EQ (harness.getNumSounds(), 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE (harness.getVoice (i)->isVoiceActive());
}

TEST (TestHarness, MasterFiltersFromTheFileTheEditorReads)
{
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (f, 5000.0, 44100.0, 6000));

    // xml is written as Sounds.xml unless null, filters is the count the harness must end up with,
    // and quieter marks a case whose filter must cut the 5000 Hz sine to under a tenth of the
    // unfiltered level.
    struct Case
    {
        const char* xml;
        int filters;
        bool quieter;
    } cases[] = {
        { nullptr, 0, false },
        { "<Instrument><filter type='lowpass' freq='1000' gain='1'/></Instrument>", 1, true },
        { "<Instrument><filter type='lowpass' freq='1000' gain='0'/></Instrument>", 0, false },
        { "<Sounds><filter type='lowpass' freq='1000' gain='1'/></Sounds>", 0, false },
        { "<Instrument><filter type='lowpass' freq='1000' gain='1'", 0, false },
    };
    // The first case writes no file, so it sets this baseline before any later case compares
    // against it; reordering the table would compare against 0.
    float plain = 0;
    for (auto& c : cases)
    {
        // A new ConfigFolder each pass, so one case's file never leaks into the next and the
        // variable is restored after every case.
        ConfigFolder config;
        if (c.xml != nullptr)
            config.writeSounds (c.xml);
        TestHarness harness;
        harness.setMasterFilters (SamplerEngine::readMasterFilters (SamplerEngine::getMasterFilterFile()).get());
        harness.prepareToPlay (512, 44100.0);
        EXPECT_EQ (harness.getNumMasterFilters(), c.filters) << (c.xml ? c.xml : "no file");
        // Zero velocity tracking and zero attack keep the level independent of those settings, so
        // a case with no active filter must match the baseline exactly.
        harness.addSound (new StreamingSamplerSound (f, *regionXml ("pitch_keycenter='60' amp_veltrack='0' ampeg_attack='0'")));
        const float m = renderNoteMagnitude (harness, 4096);
        if (c.xml == nullptr)
            plain = m;
        else if (c.quieter)
            EXPECT_LT (m, plain * 0.1f) << c.xml;
        else
            EXPECT_EQ (m, plain) << c.xml;
    }
    // Guards the baseline itself; a silent render would make the "quieter" checks pass trivially.
    EXPECT_GT (plain, 0.05f);
}

TEST (TestHarness, KeyboardAndMidiInputBothPlayAndTheKeyboardShowsMidiNotes)
{
    ConfigFolder config;
    TempFolder temp;
    auto f = temp.getFile ("dc.wav");
    ASSERT_TRUE (writeAudioFile (f, 1, 44100.0, 16, 30000, [] (int, int) { return 0.5f; }));
    TestHarness harness;
    harness.prepareToPlay (256, 44100.0);
    harness.addSound (new StreamingSamplerSound (f, *regionXml ("pitch_keycenter='60'")));

    juce::AudioBuffer<float> out (2, 256);
    // Counts over every voice rather than tracking notes, so a note that took two voices would
    // show up as a wrong count.
    auto activeVoices = [&] {
        int n = 0;
        for (int i = 0; i < harness.getNumVoices(); ++i)
            n += harness.getVoice (i)->isVoiceActive() ? 1 : 0;
        return n;
    };

    harness.getKeyboardState().noteOn (1, 60, 1.0f); // on-screen keyboard
    harness.getNextAudioBlock ({ &out, 0, 256 });
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_GT (out.getMagnitude (0, 0, 256), 0.0f);

    auto m = juce::MidiMessage::noteOn (1, 64, 1.0f); // a MIDI input
    // Stamped with the current time in seconds, the unit getMillisecondCounterHiRes() * 0.001
    // gives.
    m.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    harness.addMidiInputMessage (m);
    harness.getNextAudioBlock ({ &out, 0, 256 });
    EXPECT_EQ (activeVoices(), 2);
    // Only pollPlayedNotes passes MIDI-input notes to the keyboard state, so the check before it
    // must fail and the one after it must pass.
    EXPECT_FALSE (harness.getKeyboardState().isNoteOn (1, 64)) << "the audio thread never calls the keyboard's listeners";
    harness.pollPlayedNotes();
    EXPECT_TRUE (harness.getKeyboardState().isNoteOn (1, 64));
}

TEST (TestHarness, SeventeenthNoteStealsTheOldestUnprotectedVoice)
{
    ConfigFolder config;
    TempFolder temp;
    auto f = temp.getFile ("dc.wav");
    ASSERT_TRUE (writeAudioFile (f, 1, 44100.0, 16, 1000, [] (int, int) { return 0.5f; }));
    TestHarness harness;
    harness.prepareToPlay (256, 44100.0);
    harness.addSound (new StreamingSamplerSound (f, *regionXml ("lokey='0' hikey='127' pitch_keycenter='60'")));

    // Notes 40 to 55 fill all 16 voices without rendering, so every voice stays active.
    for (int note = 40; note < 56; ++note)
        harness.noteOn (1, note, 1.0f);
    // With tail-off the voice keeps sounding in its release, so it is still occupied but is the
    // first one the test expects to be taken.
    harness.noteOff (1, 47, 0.0f, true); // released notes go first
    // Note 80 takes note 47's released voice. Then, among the held notes 40–46, 48–55 and 80, the
    // lowest (40) and the highest (80) are protected, so note 81 must steal 41, the oldest
    // remaining.
    harness.noteOn (1, 80, 1.0f);
    harness.noteOn (1, 81, 1.0f);

    juce::Array<int> playing;
    for (int i = 0; i < harness.getNumVoices(); ++i)
        playing.add (harness.getVoice (i)->getCurrentlyPlayingNote());
    EXPECT_TRUE (playing.contains (80));
    EXPECT_TRUE (playing.contains (81));
    EXPECT_FALSE (playing.contains (47)); // the released one
    EXPECT_FALSE (playing.contains (41)); // then the oldest held note that is neither lowest nor highest
    EXPECT_TRUE (playing.contains (40));
}

TEST (TestHarness, LoadersStartedOnDemandStartOnlyForNotesThatOutliveTheirPreloads)
{
    ConfigFolder config;
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (f, 331.0, 44100.0, 88200, 2));

    // Keeps the rendered output together with whether any voice's loader thread was still running
    // once rendering ended.
    struct Render
    {
        juce::AudioBuffer<float> out;
        bool loadersRunning = false;
    };
    // Builds a fresh harness per call; on-demand mode is chosen before addSound and prepareToPlay.
    const auto render = [&] (bool onDemand, int noteFrames) {
        TestHarness harness;
        if (onDemand)
            harness.useLoadersStartedOnDemand();
        harness.addSound (new StreamingSamplerSound (f, *regionXml ("lokey='0' hikey='127' pitch_keycenter='60' ampeg_release='0.05'")));
        harness.prepareToPlay (512, 44100.0);
        // 4410 extra frames (0.1 s at 44.1 kHz) let the 0.05 s release finish after note-off.
        const int total = noteFrames + 4410;
        Render r { juce::AudioBuffer<float> (2, total) };
        OfflineRenderer renderer (harness);
        for (int done = 0; done < total; done += 512)
        {
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), 0);
            // The note-off goes into the block holding frame noteFrames: 441 lands in the block at
            // 0, offset 441; 66150 lands in the block at 66048, offset 102.
            if (noteFrames >= done && noteFrames < done + 512)
                midi.addEvent (juce::MidiMessage::noteOff (1, 67), noteFrames - done);
            // The last block is cut to what remains of total.
            renderer.renderBlock (r.out, done, juce::jmin (512, total - done), midi);
        }
        for (int i = 0; i < harness.getNumVoices(); ++i)
            if (static_cast<StreamingSamplerVoice*> (harness.getVoice (i))->getLoaderThread()->isThreadRunning())
                r.loadersRunning = true;
        // Both modes must render without a single ring timeout.
        EXPECT_EQ (renderer.getRingTimeouts(), 0);
        return r;
    };

    // A 10 ms note and its release end inside the preload; 1.5 s streams well past it
    // (a transposed note reads the file faster than it plays).
    for (int noteFrames : { 441, 66150 })
    {
        SCOPED_TRACE (noteFrames);
        const auto onDemand = render (true, noteFrames);
        const auto shared = render (false, noteFrames);
        // On-demand loaders must still be running only for the long note; the shared mode's
        // loaders run in every case.
        EXPECT_EQ (onDemand.loadersRunning, noteFrames > 441);
        EXPECT_TRUE (shared.loadersRunning);
        EXPECT_GT (onDemand.out.getMagnitude (0, 0, 441), 0.01f); // the note sounds
        // The two modes must give the same samples bit for bit, so the way loaders start has no
        // effect on the sound.
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (onDemand.out.getReadPointer (c), shared.out.getReadPointer (c),
                                    sizeof (float) * (size_t) onDemand.out.getNumSamples()),
                       0);
    }
}
