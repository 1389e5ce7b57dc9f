// The audio thread meets no lock the editor holds and no user-interface code:
// while it plays at real-time pace, the message thread loads a large
// instrument, drags zones, turns a knob a thousand times and changes the master
// filters, and the audio thread never waits inside a block (a wait of any kind,
// a lock among them, shows as a voluntary context switch of the thread).
#include <gtest/gtest.h>
#include "EditingWhilePlaying.h"

using namespace zelvotest;

namespace
{
#if defined(__SANITIZE_THREAD__)
    constexpr bool sanitized = true;
    constexpr int largeInstrument = 1000, knobTurns = 200;
#else
    constexpr bool sanitized = false;
    constexpr int largeInstrument = 10000, knobTurns = 1000;
#endif
}

TEST (AudioThread, NeverWaitsWhileTheEditorLoadsAndEdits)
{
    EditingWhilePlaying session;
    ASSERT_TRUE (session.load (session.writeInstrument ("small.sml", 72)));
    const auto large = session.writeInstrument ("large.sml", largeInstrument);

    session.startAudio();
    EditingWhilePlaying::idle (1.5);
    const auto undisturbed = session.takeStats();

    ASSERT_TRUE (session.load (large));
    ASSERT_EQ (session.harness.getNumSounds(), largeInstrument);
    session.dragZones (200, 20);
    const double volume = session.turnVolumeKnob (50, knobTurns);
    session.changeMasterFilters (50);
    EditingWhilePlaying::idle (0.5);
    session.stopAudio();
    const auto editing = session.takeStats();

    ASSERT_GT (undisturbed.cpuMicros.size(), 50u);
    ASSERT_GT (editing.cpuMicros.size(), 50u);
    // Under the thread sanitizer its own run-time takes locks of its own on
    // every thread (it looks for races there, not for waits).
    if (! sanitized)
    {
        EXPECT_EQ (undisturbed.waits, 0);
        EXPECT_EQ (editing.waits, 0) << "the audio thread waited inside a block while the editor worked";
    }

    // Every edit reached the engine.
    EXPECT_EQ (session.harness.getNumMasterFilters(), 2);
    for (int i = 0; i < 50; ++i)
        EXPECT_DOUBLE_EQ (session.harness.getSound (i)->getParameters().volume.get(), volume);

    // How long the blocks took is recorded, not judged: bench_audio_blocks
    // compares the times while editing with those of an idle editor.
    RecordProperty ("undisturbed p90 us", juce::String (BlockStats::percentile (undisturbed.cpuMicros, 0.9), 1).toStdString());
    RecordProperty ("editing p90 us", juce::String (BlockStats::percentile (editing.cpuMicros, 0.9), 1).toStdString());
    RecordProperty ("editing longest us", juce::String (editing.longest(), 1).toStdString());
    RecordProperty ("editing blocks over their period", juce::String (editing.cpuOverruns).toStdString());
}

TEST (AudioThread, NotesNeverStartWithFieldsFromTwoEdits)
{
    // A sweep that moves a zone's loop start and end together, one edit per
    // step, while notes start as fast as the audio thread can start them: each
    // note plays one edit's loop, never the start of one and the end of another.
    TempFolder temp;
    auto f = temp.getFile ("long.wav");
    ASSERT_TRUE (writeAudioFile (f, 1, 48000.0, 16, 200000, [] (int, int n) { return 0.2f * std::sin (0.01f * (float) n); }));

    TestHarness harness;
    harness.prepareToPlay (64, 48000.0);
    InstrumentGroupList groups;
    InstrumentModel model;
    ModelSounds sounds { model, &harness };
    SampleMapGrid grid { model, sounds, harness.getKeyboardState(), &groups };
    grid.setSize (1152, 508);
    auto* zone = grid.addZoneForSample (f.getFullPathName(), 0, 127, 1, 127);
    grid.updateZoneBounds (zone);
    ASSERT_NE (zone->getSound(), nullptr);

    constexpr int loopLength = 1000;
    const auto sweepTo = [zone] (int start) {
        zone->editParameters ([start] (ZoneParameters& p) { p.loopStart = start; p.loopEnd = start + loopLength; });
    };
    sweepTo (1000); // every note from the first on plays some edit's loop
    std::atomic<bool> stop { false };
    std::atomic<int> notes { 0 }, torn { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop.load(); ++i)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 40, 1.0f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (i + 20) % 40), 1);
            harness.renderBlock (buffer, 0, 64, midi);
            for (int v = 0; v < harness.getNumVoices(); ++v)
                if (auto* s = static_cast<StreamingSamplerVoice*> (harness.getVoice (v))->getPlayingSound())
                {
                    const auto& p = s->getParameters();
                    torn += p.loopEnd.get() - p.loopStart.get() != loopLength ? 1 : 0;
                }
            ++notes;
        }
    });

    for (int step = 0; step < 3000; ++step)
        sweepTo (1000 + (step * 97) % 150000);
    stop = true;
    audio.join();

    EXPECT_GT (notes.load(), 100);
    EXPECT_EQ (torn.load(), 0);
    const auto& p = zone->getSound()->getParameters();
    EXPECT_EQ (p.loopEnd.get() - p.loopStart.get(), loopLength);
}
