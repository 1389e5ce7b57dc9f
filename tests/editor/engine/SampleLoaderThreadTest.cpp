#include <gtest/gtest.h>
#include "EngineTestSupport.h"

using namespace zelvotest;

TEST (SampleLoaderThreadManager, VoicesAreSpreadByIndexModuloThreadCount)
{
    for (int threads : { 1, 4 })
    {
        VoiceRig rig (16, 44100.0, false, threads);
        ASSERT_EQ (rig.loaders.getNumThreads(), threads);
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ (rig.loaders.getThread (t)->getNumVoices(), 16 / threads);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE (rig.loaders.getThread (i % threads)->hasVoice (&rig.voice (i))) << i;

        rig.synth.clearVoices();
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ (rig.loaders.getThread (t)->getNumVoices(), 0);
    }
    EXPECT_EQ (SampleLoaderThreadManager::getInstance()->getNumThreads(), juce::SystemStats::getNumCpus());
}

TEST (SampleLoaderThread, ChoosesTheHighestPriorityAndTheLaterVoiceAmongEquals)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 20000, 1000.0));
    VoiceRig rig (3, 1000.0, false);
    rig.addSound (f, "lokey='0' hikey='127' pitch_keycenter='60'");
    auto& thread = *rig.loaders.getThread (0);
    // The loader threads are not started: the test serves by hand, as their owner.

    EXPECT_EQ (thread.chooseVoice(), nullptr); // idle voices ask for nothing

    rig.synth.noteOn (1, 60, 1.0f); // voice 0, priority 0
    rig.synth.noteOn (1, 61, 1.0f); // voice 1, priority 0
    ASSERT_EQ (rig.voice (0).getRequestPriority(), 0);
    ASSERT_EQ (rig.voice (1).getRequestPriority(), 0);
    EXPECT_EQ (thread.chooseVoice(), &rig.voice (1));

    // After a block the priority is the free ring space less the unplayed preload.
    juce::AudioBuffer<float> out (2, 512);
    rig.voice (0).renderNextBlock (out, 0, 512);
    EXPECT_EQ (rig.voice (0).getRequestPriority(), 16384 - (6144 - 512));
    EXPECT_EQ (thread.chooseVoice(), &rig.voice (0));

    // Serving fills 4096 frames per round until no more than 1024 are free.
    int rounds = 0;
    while (rig.voice (0).getRingFill() < 16384 - 1024 && rounds < 10)
    {
        thread.serve (rig.voice (0));
        ++rounds;
    }
    EXPECT_EQ (rounds, 4);
    EXPECT_EQ (rig.voice (0).getRingFill(), 16384);
    rig.voice (0).renderNextBlock (out, 0, 512); // still in the preload: consumes nothing
    EXPECT_EQ (rig.voice (0).getRequestPriority(), StreamingSamplerVoice::noRequest);
    thread.serve (rig.voice (0));
    EXPECT_EQ (rig.voice (0).getRingFill(), 16384);
}

TEST (SampleLoaderThread, AServedVoiceGivesWayToTheOthersBeforeTheNextBlock)
{
    // Between two blocks only the loader changes the rings. The voice it served
    // must not stay the most urgent one, or one voice gets every round while the
    // others run dry.
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 40000, 1000.0));
    VoiceRig rig (2, 1000.0, false);
    rig.addSound (f, "lokey='0' hikey='127' pitch_keycenter='60'");
    auto& thread = *rig.loaders.getThread (0);

    rig.synth.noteOn (1, 60, 1.0f);
    rig.synth.noteOn (1, 67, 1.0f);
    juce::AudioBuffer<float> out (2, 512);
    rig.voice (0).renderNextBlock (out, 0, 512);
    rig.voice (1).renderNextBlock (out, 0, 512);
    ASSERT_GT (rig.voice (1).getRequestPriority(), rig.voice (0).getRequestPriority()); // further into its preload

    juce::Array<StreamingSamplerVoice*> order;
    while (auto* v = thread.chooseVoice())
    {
        ASSERT_LT (order.size(), 20) << "the loader keeps choosing voices whose rings are full";
        order.add (v);
        thread.serve (*v);
    }
    const juce::Array<StreamingSamplerVoice*> alternating { &rig.voice (1), &rig.voice (0), &rig.voice (1), &rig.voice (0),
                                                            &rig.voice (1), &rig.voice (0), &rig.voice (1), &rig.voice (0) };
    EXPECT_EQ (order, alternating);
    EXPECT_EQ (rig.voice (0).getRingFill(), 16384);
    EXPECT_EQ (rig.voice (1).getRingFill(), 16384);
    EXPECT_EQ (rig.voice (0).getRequestPriority(), StreamingSamplerVoice::noRequest);
}

TEST (SampleLoaderThread, FramesOfAnEarlierNoteNeverReachTheNextOne)
{
    TempFolder temp;
    auto a = temp.getFile ("a.wav"), b = temp.getFile ("b.wav");
    ASSERT_TRUE (writeAudioFile (a, 1, 1000.0, 16, 20000, [] (int, int) { return 0.25f; }));
    ASSERT_TRUE (writeAudioFile (b, 1, 1000.0, 16, 20000, [] (int, int) { return -0.5f; }));
    VoiceRig rig (1, 1000.0, false);
    rig.addSound (a, "lokey='10' hikey='10' pitch_keycenter='10' amp_veltrack='0' ampeg_attack='0'");
    rig.addSound (b, "lokey='20' hikey='20' pitch_keycenter='20' amp_veltrack='0' ampeg_attack='0'");
    auto& thread = *rig.loaders.getThread (0);

    rig.synth.noteOn (1, 10, 1.0f);
    thread.serve (rig.voice (0));
    ASSERT_EQ (rig.voice (0).getRingFill(), 4096);

    // The second note empties the ring and streams its own file from its own
    // preload end, not on from where the first note's reading stopped.
    rig.synth.noteOn (1, 20, 1.0f);
    EXPECT_EQ (rig.voice (0).getRingFill(), 0);
    thread.serve (rig.voice (0));
    juce::AudioBuffer<float> out (2, 6144 + 100);
    out.clear();
    rig.voice (0).renderNextBlock (out, 0, out.getNumSamples());
    EXPECT_NEAR (out.getSample (0, 6144 + 50), -0.5f * 0.15f, 1e-5);
}

TEST (SampleLoaderThread, TheAudioThreadNeverWaitsForALoaderInsideItsRingWork)
{
    // The loader stops between writing frames into the ring and publishing them,
    // and stays there until the audio thread has rendered 50 blocks: a render
    // that waited for the loader would never finish them.
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 40000, 48000.0));
    VoiceRig rig (2, 48000.0, true);
    auto& thread = *rig.loaders.getThread (0);

    juce::WaitableEvent entered, release;
    std::atomic<bool> paused { false }, firstRound { true }, releasedInTime { true };
    thread.setTestHook ([&] {
        if (! firstRound.exchange (false))
            return;
        paused = true;
        entered.signal();
        releasedInTime = release.wait (10000);
        paused = false;
    });

    rig.addSound (f, "lokey='0' hikey='127' pitch_keycenter='60'");
    rig.synth.noteOn (1, 60, 1.0f);
    ASSERT_TRUE (entered.wait (10000)) << "the loader never served the note";

    juce::AudioBuffer<float> out (2, 64);
    int blocksWhilePaused = 0;
    for (int block = 0; block < 50; ++block)
    {
        rig.synth.renderNextBlock (out, juce::MidiBuffer(), 0, 64);
        if (paused)
            ++blocksWhilePaused;
    }
    // Notes keep starting and ending meanwhile, as they would on stage.
    rig.synth.noteOn (1, 64, 0.5f);
    rig.synth.noteOff (1, 60, 0.0f, false);
    rig.synth.renderNextBlock (out, juce::MidiBuffer(), 0, 64);
    const bool stillPaused = paused;
    release.signal();

    EXPECT_EQ (blocksWhilePaused, 50);
    EXPECT_TRUE (stillPaused);
    thread.setTestHook (nullptr);
    EXPECT_TRUE (releasedInTime);
    // The frames the paused round had written belong to the ended note: the ring
    // refuses them, and the new note is served from its own stream.
    auto& playing = rig.voice (0).isVoiceActive() ? rig.voice (0) : rig.voice (1);
    ASSERT_EQ (playing.getCurrentlyPlayingNote(), 64);
    EXPECT_TRUE (playing.waitForRing (4096, 10000));
}

TEST (SampleLoaderThread, AVoiceWakesItsSleepingLoaderWhenItsRingRunsLow)
{
    // The loader is told to sleep for an hour unless woken: only the voice's own
    // wakes, at its note's first block and once half its ring is free again,
    // can get its ring filled. Nothing here waits for the ring through the
    // voice (that would wake the loader too).
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 200000, 48000.0));
    VoiceRig rig (1, 48000.0, true);
    auto& thread = *rig.loaders.getThread (0);
    thread.setIdleWait (3600 * 1000);
    juce::Thread::sleep (20); // past the wait under way when the setting changed
    rig.addSound (f, "lokey='0' hikey='127' pitch_keycenter='60'");
    auto& v = rig.voice (0);

    auto fillReaches = [&] (int frames) {
        for (int i = 0; i < 1000 && v.getRingFill() < frames; ++i)
            juce::Thread::sleep (10);
        return v.getRingFill() >= frames;
    };

    rig.synth.noteOn (1, 60, 1.0f);
    juce::AudioBuffer<float> out (2, 512);
    rig.synth.renderNextBlock (out, juce::MidiBuffer(), 0, 512);
    ASSERT_TRUE (fillReaches (16384 - 1024)) << "the note's first block did not wake the loader";
    juce::Thread::sleep (20); // the loader finishes its rounds and goes back to sleep

    // The rest of the preload, then the ring down to less than half full: the
    // block that gets it there wakes the loader (the blocks before do not).
    for (int done = 512; done < 6144 + 8192 + 512; done += 512)
        rig.synth.renderNextBlock (out, juce::MidiBuffer(), 0, 512);
    ASSERT_TRUE (v.isVoiceActive());
    EXPECT_TRUE (fillReaches (16384 - 1024)) << "a ring half empty did not wake the loader";
}

TEST (SampleLoaderThread, AReleasedNoteIsReadOnlyAsFarAsItsReleaseCanReach)
{
    // A constant sample: any frame the loader failed to deliver would play as
    // silence inside the release.
    TempFolder temp;
    auto f = temp.getFile ("flat.wav");
    ASSERT_TRUE (writeAudioFile (f, 1, 1000.0, 16, 100000, [] (int, int) { return 0.5f; }));

    struct Case
    {
        int key;
        int wheel;
    };
    for (auto c : { Case { 60, 8192 }, Case { 72, 8192 }, Case { 72, 16383 }, Case { 50, 0 } })
    {
        VoiceRig rig (1, 1000.0, false);
        rig.addSound (f, "lokey='0' hikey='127' pitch_keycenter='60' amp_veltrack='0' ampeg_release='1' bend_up='1200' bend_down='-1200'");
        auto& thread = *rig.loaders.getThread (0);
        auto& v = rig.voice (0);

        rig.synth.noteOn (1, c.key, 1.0f);
        juce::AudioBuffer<float> out (2, 4096);
        rig.synth.renderNextBlock (out, juce::MidiBuffer(), 0, 2500); // into the preload of 6144 frames
        rig.synth.noteOff (1, c.key, 0.0f, true);
        rig.synth.handlePitchWheel (1, c.wheel); // bent after the release began

        while (auto* chosen = thread.chooseVoice())
            thread.serve (*chosen);
        // The release lasts 1000 frames: at most 1000 x 2 (an octave up) x 2 (the
        // wheel's octave) frames on, not the whole ring.
        EXPECT_LE (v.getRingFill(), juce::jmax (0, (int) (v.getPosition() + 4000.0) + 4 - 6144)) << c.key << " " << c.wheel;

        out.clear();
        rig.synth.renderNextBlock (out, juce::MidiBuffer(), 0, 4096);
        EXPECT_FALSE (v.isVoiceActive()) << c.key;
        int sounding = 0;
        while (sounding < 4096 && out.getSample (0, sounding) != 0.0f)
            ++sounding;
        EXPECT_EQ (sounding, 999) << c.key << " " << c.wheel << ": the release fell silent early";
    }
}
