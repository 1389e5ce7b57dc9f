/*
 * Drives StreamingSamplerVoice through VoiceRig, which supplies a synthesiser, its voices, sounds
 * built from region attributes, and play and render calls. The tests check gains, pitch ratio,
 * envelope, start delay, amplitude LFO, streaming, interpolation, underrun, filters and voice
 * stealing against values computed here. Most expectations are the source value times 0.15, then
 * times velocity, decibel and pan factors. configureFilter and LfoTables are also tested directly.
 * Rigs created with false as the third argument get no frames beyond the preload, as the underrun
 * test shows, so those tests stay within the preload.
 */
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/FilterRules.h"

using namespace zelvotest;

namespace
{
    /** A mono file of one constant value: the output is then gain x envelope. */
    juce::File constantWav (TempFolder& temp, double rate, int frames, float value = 0.5f)
    {
        // Every call writes the same dc.wav, so a second call in one folder replaces the first
        // file.
        auto f = temp.getFile ("dc.wav");
        writeAudioFile (f, 1, rate, 24, frames, [=] (int, int) { return value; });
        return f;
    }
}

// Two layers on key 60 split velocity between 63 and 64, and the upper layer is 6 dB quieter. Each
// note-on must start exactly one voice, with mono gain equal to 0.15 times the layer's decibel
// factor times velocity; at 64/127 that is 0.15 × 0.501 × 0.504, about 0.0379.
TEST (StreamingSamplerVoice, VelocityRangeSelectsLayersAndDeclinedVoicesStayFree)
{
    TempFolder temp;
    auto f = constantWav (temp, 1000.0, 100);
    VoiceRig rig (4, 1000.0, false);
    rig.addSound (f, "lokey='60' hikey='60' pitch_keycenter='60' lovel='1' hivel='63'");
    rig.addSound (f, "lokey='60' hikey='60' pitch_keycenter='60' lovel='64' hivel='127' volume='-6'");

    struct Case
    {
        float velocity;
        float expectedGainAtFullVelocity;
    } cases[] = {
        { 63.0f / 127.0f, 0.15f },
        { 64.0f / 127.0f, 0.15f * (float) std::pow (10.0, -6.0 / 20.0) },
    };
    for (auto& c : cases)
    {
        rig.synth.noteOn (1, 60, c.velocity);
        int active = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (rig.voice (i).isVoiceActive())
            {
                ++active;
                EXPECT_NEAR (rig.voice (i).getMonoGain(), c.expectedGainAtFullVelocity * c.velocity, 1e-6);
            }
        }
        // The other layer declined its note and left its voice free.
        EXPECT_EQ (active, 1) << c.velocity;
        // Stopping without tail-off frees the voice before the next case.
        rig.synth.allNotesOff (0, false);
    }
}

// A 441 Hz sine must measure within 0.1 percent of the expected frequency. Key 72 doubles it,
// keytrack 0 ignores the key, tune is in cents, and wheel 16383 bends up 200 cents. The wheel
// offset from 8192 is scaled by 8191, so wheel 0 with bend_down 1200 bends down 1200 × 8192/8191
// cents.
TEST (StreamingSamplerVoice, PitchFollowsKeyTuneKeytrackAndBend)
{
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (f, 441.0, 44100.0, 44100));

    struct Case
    {
        const char* attributes;
        int note;
        int wheel;
        double expected;
    } cases[] = {
        { "pitch_keycenter='60'", 60, 8192, 441.0 },
        { "pitch_keycenter='60'", 72, 8192, 882.0 },
        { "pitch_keycenter='60' pitch_keytrack='0'", 72, 8192, 441.0 },
        { "pitch_keycenter='60' tune='100'", 60, 8192, 441.0 * std::pow (2.0, 100.0 / 1200.0) },
        { "pitch_keycenter='60'", 60, 16383, 441.0 * std::pow (2.0, 200.0 / 1200.0) },
        { "pitch_keycenter='60' bend_down='1200'", 60, 0, 441.0 * std::pow (2.0, -1200.0 * 8192.0 / 8191.0 / 1200.0) },
    };
    for (auto& c : cases)
    {
        VoiceRig rig (1, 44100.0);
        rig.addSound (f, c.attributes);
        // The wheel goes in directly and also through a one-frame render with a MIDI event, so the
        // synthesiser holds it before the note starts.
        rig.synth.handlePitchWheel (1, c.wheel);
        juce::MidiBuffer wheel;
        wheel.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        juce::AudioBuffer<float> scratch (2, 1);
        rig.synth.renderNextBlock (scratch, wheel, 0, 1); // the synthesiser remembers the wheel
        auto out = rig.play (c.note, 1.0f, 22050);
        // Skips the first 2000 frames of the note and measures over the next 20000.
        EXPECT_NEAR (measureFrequency (out.getReadPointer (0, 2000), 20000, 44100.0), c.expected, c.expected * 0.001)
            << c.attributes << " note " << c.note << " wheel " << c.wheel;
    }

    // Untransposed playback at equal rates is exactly 1, and a rate difference counts.
    VoiceRig rig (1, 48000.0, false);
    rig.addSound (f, "pitch_keycenter='60'");
    rig.synth.noteOn (1, 60, 1.0f);
    // A 44100 Hz file at its key centre played at 48000 Hz plays with ratio 44100/48000 = 0.91875.
    EXPECT_NEAR (rig.voice (0).getPitchRatio(), 44100.0 / 48000.0, 1e-12);
    VoiceRig same (1, 44100.0, false);
    same.addSound (f, "pitch_keycenter='60' tune='1'"); // within the 0.1 percent snap
    same.synth.noteOn (1, 60, 1.0f);
    // 1 cent is a ratio of about 1.000578, inside the snap, so the ratio is exactly 1.0.
    EXPECT_EQ (same.voice (0).getPitchRatio(), 1.0);
}

// Each frame is 1 ms. The envelope has 3 frames of delay, then 4 of attack rising 0.25 a frame
// from 0, then 2 of hold at 1, then 4 of decay stepping 0.125 down to the 50 percent sustain.
// Note-off at frame 20 starts 4 release frames from 0.5. The file value 0.5 and 0.15 scale every
// step.
TEST (StreamingSamplerVoice, EnvelopeFrameByFrame)
{
    TempFolder temp;
    auto f = constantWav (temp, 1000.0, 200, 0.5f);
    VoiceRig rig (1, 1000.0, false);
    rig.addSound (f, "pitch_keycenter='60' ampeg_delay='0.003' ampeg_attack='0.004' ampeg_hold='0.002' "
                     "ampeg_decay='0.004' ampeg_sustain='50' ampeg_release='0.004'");

    auto out = rig.play (60, 1.0f, 30, 2, 20);
    const double expected[] = {
        0, 0, 0, // envelope delay
        0, 0.25, 0.5, 0.75, // attack: 0, step, 2 step...
        1, 1, // hold
        0.875, 0.75, 0.625, 0.5, // decay to the sustain level
        0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
        0.375, 0.25, 0.125, 0, // linear release from the level at note-off
        0, 0, 0, 0, 0, 0 // ended
    };
    for (int n = 0; n < 30; ++n)
        EXPECT_NEAR (out.getSample (0, n), 0.5 * 0.15 * expected[n], 1e-6) << "frame " << n;
    // Once the release reaches 0 the voice has ended and is free.
    EXPECT_FALSE (rig.voice (0).isVoiceActive());

    // Attack 0, hold 0, full sustain: the first frame is at full level; release 0
    // drops to 0 at once and ends on the next frame.
    VoiceRig quick (1, 1000.0, false);
    quick.addSound (f, "pitch_keycenter='60' ampeg_attack='0' ampeg_release='0'");
    auto q = quick.play (60, 1.0f, 6, 2, 3);
    EXPECT_NEAR (q.getSample (0, 0), 0.5f * 0.15f, 1e-6);
    EXPECT_NEAR (q.getSample (0, 2), 0.5f * 0.15f, 1e-6);
    EXPECT_EQ (q.getSample (0, 3), 0.0f);
    EXPECT_FALSE (quick.voice (0).isVoiceActive());
}

// delay 0.005 s at 1000 Hz is 5 frames: frames 0 to 4 are exactly silent, and frame n then plays
// ramp frame n − 5.
TEST (StreamingSamplerVoice, StartDelayPostponesTheSample)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 100, 1000.0));
    VoiceRig rig (1, 1000.0, false);
    rig.addSound (f, "pitch_keycenter='60' delay='0.005' ampeg_attack='0'");
    auto out = rig.play (60, 1.0f, 20, 2);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ (out.getSample (0, n), 0.0f);
    for (int n = 5; n < 20; ++n)
        EXPECT_NEAR (out.getSample (0, n), rampValue (n - 5) * 0.15f, 1e-7) << n;
}

// Velocity factors from the cases: veltrack 100 or −100 at velocity 0.5 gives 0.5, −100 at full
// velocity gives 0, and 300 at 0.5 is clamped at 0. Pan is linear on the mono gain: left is 1 −
// pan/100 and right is 1 + pan/100, so pan −50 gives 1.5 and 0.5 times 0.15.
TEST (StreamingSamplerVoice, VelocityFactorVolumeAndPanGains)
{
    TempFolder temp;
    auto f = constantWav (temp, 1000.0, 100);
    struct Case
    {
        const char* attributes;
        float velocity;
        double mono, left, right;
    } cases[] = {
        { "amp_veltrack='100'", 0.5f, 0.075, 0.075, 0.075 },
        { "amp_veltrack='-100'", 0.5f, 0.075, 0.075, 0.075 },
        { "amp_veltrack='0'", 0.5f, 0.15, 0.15, 0.15 },
        { "amp_veltrack='-100'", 1.0f, 0.0, 0.0, 0.0 },
        { "amp_veltrack='300'", 0.5f, 0.0, 0.0, 0.0 }, // clamped at 0
        { "amp_veltrack='0' volume='-100'", 1.0f, 0.0, 0.0, 0.0 },
        { "amp_veltrack='0' volume='6'", 1.0f, 0.15 * std::pow (10.0, 0.3), 0.15 * std::pow (10.0, 0.3), 0.15 * std::pow (10.0, 0.3) },
        { "amp_veltrack='0' pan='100'", 1.0f, 0.15, 0.0, 0.3 },
        { "amp_veltrack='0' pan='-50'", 1.0f, 0.15, 0.225, 0.075 },
    };
    for (auto& c : cases)
    {
        VoiceRig rig (1, 1000.0, false);
        rig.addSound (f, juce::String ("pitch_keycenter='60' ") + c.attributes);
        rig.synth.noteOn (1, 60, c.velocity);
        auto& v = rig.voice (0);
        EXPECT_NEAR (v.getMonoGain(), c.mono, 1e-6) << c.attributes;
        EXPECT_NEAR (v.getLeftGain(), c.left, 1e-6) << c.attributes;
        EXPECT_NEAR (v.getRightGain(), c.right, 1e-6) << c.attributes;
    }
}

TEST (StreamingSamplerVoice, StereoFilesKeepTheirSidesAndMonoOutputSumsThem)
{
    TempFolder temp;
    auto f = temp.getFile ("lr.wav");
    ASSERT_TRUE (writeAudioFile (f, 2, 1000.0, 16, 100, [] (int ch, int) { return ch == 0 ? 0.25f : -0.5f; }));
    VoiceRig rig (1, 1000.0, false);
    // pan 50 gives left 0.075 and right 0.225, and each file side stays on its own output side.
    rig.addSound (f, "pitch_keycenter='60' amp_veltrack='0' ampeg_attack='0' pan='50'");
    auto stereo = rig.play (60, 1.0f, 10);
    EXPECT_NEAR (stereo.getSample (0, 5), 0.25f * 0.075f, 1e-6);
    EXPECT_NEAR (stereo.getSample (1, 5), -0.5f * 0.225f, 1e-6);
    // Frees the voice so the mono play starts a fresh note.
    rig.synth.allNotesOff (0, false);
    auto mono = rig.play (60, 1.0f, 10, 1);
    // With one output channel, the mono gain 0.15 applies to the sum of both file sides.
    EXPECT_NEAR (mono.getSample (0, 5), (0.25f - 0.5f) * 0.15f, 1e-6);
}

// The tables have 2048 entries, as the wrap at 2047.5 shows. Table 0 is 1 at entry 512. Table 1 is
// 1 at 1024 and −1 from 1025. Table 2 runs from −1 at 0 to 1 at 1024. Table 3 goes from −1 at 0
// through 0 at 1024. Table 4 stays within 0 and 1. Shape 9 falls back to table 0.
TEST (LfoTables, ShapesAndLookup)
{
    const auto& t = LfoTables::get();
    EXPECT_NEAR (t.table (0)[512], 1.0, 1e-12);
    EXPECT_EQ (t.table (1)[1024], 1.0);
    EXPECT_EQ (t.table (1)[1025], -1.0);
    EXPECT_EQ (t.table (2)[0], -1.0);
    EXPECT_EQ (t.table (2)[1024], 1.0);
    EXPECT_EQ (t.table (3)[0], -1.0);
    EXPECT_EQ (t.table (3)[1024], 0.0);
    for (double v : t.table (4))
        ASSERT_TRUE (v >= 0.0 && v <= 1.0);
    EXPECT_EQ (&t.table (9), &t.table (0));
    // Halfway between entries, and wrapping past the end.
    EXPECT_NEAR (LfoTables::lookup (t.table (3), 10.5), (2.0 * 10.5 / 2048) - 1.0, 1e-12);
    EXPECT_NEAR (LfoTables::lookup (t.table (3), 2047.5), 0.5 * (t.table (3)[2047] + t.table (3)[0]), 1e-12);
}

// After a 3-frame delay the depth grows by 6/4 = 1.5 dB a frame over the fade. At frame 5 the
// phase is 3 and the depth 4.5 dB, so 0.075 is scaled by 4.5 × (6/2048 − 1) dB.
TEST (StreamingSamplerVoice, AmplitudeLfoDelayAndFade)
{
    TempFolder temp;
    auto f = constantWav (temp, 1000.0, 200, 0.5f);
    VoiceRig rig (1, 1000.0, false);
    // Sawtooth at 1000/2048 Hz advances the phase by one entry per frame: the
    // output in decibels is depth x (2 phase / 2048 - 1), faded in over 4 frames.
    rig.addSound (f, "pitch_keycenter='60' amp_veltrack='0' amplfo_shape='sawtooth' amplfo_freq='0.48828125' "
                     "amplfo_depth='6' amplfo_delay='0.003' amplfo_fade='0.004'");
    auto out = rig.play (60, 1.0f, 12, 2);
    for (int n = 0; n < 12; ++n)
    {
        double lfo = 0;
        if (n >= 3)
        {
            const int phase = n - 2;
            const double depth = juce::jmin (6.0, 1.5 * phase);
            lfo = (2.0 * phase / 2048 - 1.0) * depth;
        }
        EXPECT_NEAR (out.getSample (0, n), 0.075 * std::pow (10.0, 0.05 * lfo), 1e-6) << n;
    }

    // Depth or rate 0, or a negative depth: the oscillator is off.
    for (auto attrs : { "amplfo_freq='5' amplfo_depth='0'", "amplfo_freq='0' amplfo_depth='6'", "amplfo_freq='5' amplfo_depth='-6'" })
    {
        VoiceRig off (1, 1000.0, false);
        off.addSound (f, juce::String ("pitch_keycenter='60' amp_veltrack='0' ") + attrs);
        auto o = off.play (60, 1.0f, 50, 2);
        // At frame 49 the level must still be exactly 0.5 × 0.15.
        EXPECT_NEAR (o.getSample (0, 49), 0.075f, 1e-6) << attrs;
    }
}

// For 40000 frames the voice's output must equal the stream LoopAwareReader reads in one piece,
// times 0.15. The last case fades in loop-start material from before frame 6000, inside the
// 6144-frame preload, while the loop end at 6200 to 6300 lies beyond it.
TEST (StreamingSamplerVoice, StreamsAcrossThePreloadBoundaryAndThroughTheLoop)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 30000, 44100.0));

    struct Case
    {
        const char* attributes;
    } cases[] = {
        { "" },
        { "loop_start='10000' loop_end='12000'" },
        { "loop_start='10000' loop_end='12000' xfade='500'" },
        { "loop_start='6000' loop_end='6300' xfade='100'" }, // the crossfade region straddles the preload end
    };
    for (auto& c : cases)
    {
        VoiceRig rig (1, 44100.0);
        auto* sound = rig.addSound (f, juce::String ("pitch_keycenter='60' amp_veltrack='0' ampeg_attack='0' ") + c.attributes);
        auto out = rig.play (60, 1.0f, 40000, 2, -1);

        auto reader = sound->createReader();
        juce::AudioBuffer<float> expected (2, 40000);
        LoopAwareReader (40000).read (*reader, sound->getParameters(), expected, 0, 0, 40000);
        for (int n = 0; n < 40000; ++n)
            ASSERT_NEAR (out.getSample (0, n), expected.getSample (0, n) * 0.15f, 1e-6) << c.attributes << " frame " << n;
    }
}

TEST (StreamingSamplerVoice, TransposedNotesInterpolateAlikeFromPreloadRingAndLoop)
{
    // Up and down a fifth, the output at frame j is the virtual stream read at
    // j x ratio with linear interpolation, whether the frames come from the
    // preload, the ring or the loop, and whatever the block size.
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 30000, 44100.0));
    const int frames = 16000;

    for (const char* loop : { "", "loop_start='9000' loop_end='11000' xfade='500'" })
        for (int key : { 67, 55 })
            for (int block : { 64, 512 })
            {
                VoiceRig rig (1, 44100.0);
                auto* sound = rig.addSound (f, juce::String ("pitch_keycenter='60' amp_veltrack='0' ampeg_attack='0' ") + loop);
                juce::AudioBuffer<float> out (2, frames);
                out.clear();
                rig.synth.noteOn (1, key, 1.0f);
                rig.render (out, 0, frames, block);

                // Key 67 gives a ratio of about 1.498 and key 55 about 0.667.
                const double ratio = std::pow (2.0, (key - 60) / 12.0);
                // Covers the last position frames × ratio plus its right-hand partner n + 1.
                const int needed = (int) (frames * ratio) + 2;
                auto reader = sound->createReader();
                juce::AudioBuffer<float> stream (2, needed);
                LoopAwareReader (needed).read (*reader, sound->getParameters(), stream, 0, 0, needed);
                for (int j = 0; j < frames; ++j)
                {
                    const double p = j * ratio;
                    const auto n = (int) p;
                    const auto t = (float) (p - n);
                    const float a = stream.getSample (0, n), b = stream.getSample (0, n + 1);
                    // A fraction up to 0.001 counts as landing on a frame and takes a unchanged.
                    const float expected = t > 0.001f ? a + (b - a) * t : a;
                    ASSERT_NEAR (out.getSample (0, j), expected * 0.15f, 2e-6)
                        << "key " << key << ", blocks of " << block << ", " << loop << ", frame " << j;
                }
            }
}

TEST (StreamingSamplerVoice, AnUnderrunPlaysSilence)
{
    TempFolder temp;
    auto f = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeRampWav (f, 20000, 1000.0));
    // With nothing filling the ring, frames after the 6144 preloaded ones must be exact silence.
    // The voice stays active with a pending request above noRequest.
    VoiceRig rig (1, 1000.0, false); // nobody fills the ring
    rig.addSound (f, "pitch_keycenter='60' amp_veltrack='0' ampeg_attack='0'");
    auto out = rig.play (60, 1.0f, 7000, 2);
    EXPECT_NEAR (out.getSample (0, 6143), rampValue (6143) * 0.15f, 1e-6);
    for (int n = 6144; n < 7000; ++n)
        ASSERT_EQ (out.getSample (0, n), 0.0f) << n;
    EXPECT_TRUE (rig.voice (0).isVoiceActive());
    EXPECT_GT (rig.voice (0).getRequestPriority(), StreamingSamplerVoice::noRequest);
}

// These cases accept supported types in any case, with hishelf and hipass as aliases, when they
// have a nonzero gain and a positive frequency below Nyquist at 44.1 kHz. Lowpass at 20000, notch
// and a missing type return false.
TEST (FilterRules, WhichElementsConfigureAFilter)
{
    struct Case
    {
        const char* element;
        bool configured;
    } cases[] = {
        { "<filter type='lowpass' freq='1000' gain='1'/>", true },
        { "<filter type='LowPass' freq='1000' gain='1'/>", true },
        { "<filter type='lowpass' freq='1000'/>", false }, // gain defaults to 0
        { "<filter type='lowpass' freq='20000' gain='1'/>", false },
        { "<filter type='lowshelf' freq='200' q='0.7' gain='2'/>", true },
        { "<filter type='lowshelf' freq='200' gain='0'/>", false },
        { "<filter type='highshelf' freq='5000' gain='0.5'/>", true },
        { "<filter type='hishelf' freq='5000' gain='0.5'/>", true },
        { "<filter type='highpass' freq='100' gain='1'/>", true },
        { "<filter type='hipass' freq='100' gain='1'/>", true },
        { "<filter type='highpass' gain='1'/>", false }, // no frequency
        { "<filter type='bandpass' freq='1000' q='2' gain='3'/>", true },
        { "<filter type='bandpass' gain='3'/>", false }, // frequency 0 would give NaN
        { "<filter type='lowpass' freq='30000' gain='1'/>", false }, // above Nyquist at 44.1 kHz
        { "<filter type='notch' freq='1000' gain='1'/>", false },
        { "<filter freq='1000' gain='1'/>", false },
    };
    for (auto& c : cases)
    {
        juce::IIRFilter filter;
        auto e = juce::parseXML (c.element);
        EXPECT_EQ (configureFilter (filter, *e, 44100.0), c.configured) << c.element;
    }
}

TEST (StreamingSamplerVoice, FiltersFromTheRegionShapeTheOutput)
{
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (f, 5000.0, 44100.0, 5000));
    // The notch element is skipped, so only the two 300 Hz lowpasses are active; a 5000 Hz sine
    // must drop below 1 percent of its unfiltered magnitude over frames 2000 to 3999 on both
    // channels.
    const juce::String children = "<filter type='lowpass' freq='300' gain='1'/><filter type='notch'/>"
                                  "<filter type='lowpass' freq='300' gain='1'/>";
    VoiceRig plain (1, 44100.0, false), filtered (1, 44100.0, false);
    plain.addSound (f, "pitch_keycenter='60' amp_veltrack='0' ampeg_attack='0'");
    filtered.addSound (f, "pitch_keycenter='60' amp_veltrack='0' ampeg_attack='0'", children);
    auto a = plain.play (60, 1.0f, 4000);
    auto b = filtered.play (60, 1.0f, 4000);
    EXPECT_EQ (filtered.voice (0).getNumActiveFilters(), 2);
    EXPECT_LT (b.getMagnitude (0, 2000, 2000), a.getMagnitude (0, 2000, 2000) * 0.01f);
    EXPECT_LT (b.getMagnitude (1, 2000, 2000), a.getMagnitude (1, 2000, 2000) * 0.01f);
}

TEST (StreamingSamplerVoice, SeventeenNotesStealAVoice)
{
    TempFolder temp;
    auto f = constantWav (temp, 1000.0, 20000);
    VoiceRig rig (16, 1000.0, false);
    rig.synth.setNoteStealingEnabled (true);
    rig.addSound (f, "pitch_keycenter='60'");
    for (int note = 40; note < 56; ++note)
        rig.synth.noteOn (1, note, 1.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (rig.voice (i).isVoiceActive());

    rig.synth.noteOn (1, 80, 1.0f);
    juce::Array<int> playing;
    for (int i = 0; i < 16; ++i)
        playing.add (rig.voice (i).getCurrentlyPlayingNote());
    EXPECT_TRUE (playing.contains (80));
    // The oldest unprotected note (not the lowest, 40, nor the highest) made room.
    EXPECT_FALSE (playing.contains (41));
    EXPECT_TRUE (playing.contains (40));
}
