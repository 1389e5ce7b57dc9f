// Whatever the parameter record and the sample file hold, the engine plays
// something finite and bounded, and renders repeat exactly.
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"
#include <cstdlib>
#include <limits>

using namespace zelvotest;

namespace
{
    // Rate shared by the written test files and `prepareToPlay`, so a file plays at its own rate;
    // a note on the key centre plays unshifted.
    constexpr double rate = 48000.0;

    // Points XDG_CONFIG_HOME at a temporary folder for as long as the object lives, so anything
    // the engine writes under the config directory lands in a throwaway place.
    struct QuietConfig
    {
        TempFolder temp;
        // Read in the member initializer, which runs before the constructor body overwrites the
        // variable.
        juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        QuietConfig() { setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1); }
        // The destructor body runs before the members are destroyed, so the variable points back
        // at the earlier value before `temp`'s folder goes away.
        ~QuietConfig() { setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1); }
    };

    /** Three notes (low, middle, high, with the pitch wheel at both ends) of one
        zone, rendered offline; the zone's record is set directly, as a load that
        let anything through would leave it. */
    juce::AudioBuffer<float> renderExtreme (const juce::File& sample, const std::function<void (ZoneParameters&)>& set,
                                            const juce::String& filters = {})
    {
        TestHarness harness;
        harness.prepareToPlay (256, rate);
        // The region spans keys 0 to 127, so every note below plays this one zone. The loop and
        // crossfade attributes give the loop fields parsed values before `set` overwrites any of
        // them.
        auto* sound = new StreamingSamplerSound (sample, *regionXml ("lokey='0' hikey='127' pitch_keycenter='60' "
                                                                     "loop_start='100' loop_end='20000' xfade='50'",
                                                                     filters));
        const StreamingSamplerSound::Ptr base (sound);
        // A copy of the parsed record, so a case changes only the fields it names and every other
        // field keeps its parsed value.
        ZoneParameters p (base->getParameters());
        set (p);
        // The harness gets the sound made from the altered copy `p`, not `base` itself.
        harness.addSound (base->withParameters (p).get());

        OfflineRenderer renderer (harness, 2000);
        // 24000 frames at 48 kHz is half a second: room for the wheel change at frame 12000 and
        // the note-off at 18000.
        juce::AudioBuffer<float> out (2, 24000);
        juce::MidiBuffer midi;
        // The wheel is at its top before the notes start and drops to its bottom at frame 12000,
        // so each note meets both bend extremes. The three velocities cover full, nearly silent
        // and middle. Only note 60 is released; notes 0 and 127 hold to the end.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 0, 1.0f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.01f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 127, 0.5f), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 12000);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 18000);
        renderer.renderBlock (out, 0, out.getNumSamples(), midi);
        return out;
    }

    /** Largest magnitude, or infinity when any sample is not finite. */
    float peakOf (const juce::AudioBuffer<float>& b)
    {
        // Starts at zero, so a silent buffer reports 0.
        float peak = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const float x = b.getSample (c, i);
                // Returning at once on NaN or infinity makes a single bad sample fail any finite
                // bound.
                if (! std::isfinite (x))
                    return std::numeric_limits<float>::infinity();
                peak = juce::jmax (peak, std::abs (x));
            }
        return peak;
    }
}

TEST (EngineLimits, ExtremeRecordValuesPlayFiniteAndBounded)
{
    QuietConfig config;
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    // Stereo, 30000 frames: longer than the region's loop end of 20000.
    ASSERT_TRUE (writeSineWav (f, 440.0, rate, 30000, 2));

    // The int limits go into int fields, and infinity and NaN into double fields, so each field
    // gets the extremes of its own type.
    constexpr int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        std::function<void (ZoneParameters&)> set;
        // Empty by default, so a case without filters adds no children to the region.
        juce::String filters = {};
    };
    // Each case rewrites only some fields. The filter case leaves the record alone and puts its
    // extremes into the region XML, so they arrive through parsing instead.
    const Case cases[] = {
        { "root key at the int limits", [&] (ZoneParameters& p) { p.rootKey = small; } },
        { "root key -1000", [&] (ZoneParameters& p) { p.rootKey = -1000; } },
        { "tune at the int limit", [&] (ZoneParameters& p) { p.tune = big; } },
        { "key tracking at the int limit", [&] (ZoneParameters& p) { p.pitchKeytrack = big; p.rootKey = big; } },
        { "velocity tracking of pitch at the int limits", [&] (ZoneParameters& p) { p.pitchVeltrack = small; } },
        { "bend range at the int limits", [&] (ZoneParameters& p) { p.bendUp = big; p.bendDown = small; } },
        { "huge and infinite oscillators", [&] (ZoneParameters& p) { p.pitchLfo.freq = 1e300; p.pitchLfo.depth = 1e300; p.ampLfo.freq = inf; p.ampLfo.depth = 1e300; } },
        { "random oscillators of huge depth", [&] (ZoneParameters& p) { p.pitchLfo.freq = 5.0; p.pitchLfo.depth = inf; p.pitchLfo.shape = 4; p.ampLfo.freq = 3.0; p.ampLfo.depth = 1e308; p.ampLfo.shape = 4; } },
        { "oscillator delay and fade beyond the int range", [&] (ZoneParameters& p) { p.ampLfo.freq = 2.0; p.ampLfo.depth = 6.0; p.ampLfo.delay = -1e300; p.ampLfo.fade = 1e300; } },
        { "infinite volume and pan", [&] (ZoneParameters& p) { p.volume = inf; p.pan = inf; } },
        { "NaN volume, pan and velocity tracking", [&] (ZoneParameters& p) { p.volume = nan; p.pan = nan; p.ampVeltrack = nan; } },
        { "huge sustain and envelope times", [&] (ZoneParameters& p) { p.ampSustain = 1e300; p.ampAttack = 1e300; p.ampHold = -inf; p.ampDecay = nan; p.ampRelease = 1e300; p.delay = -1e300; } },
        { "loop points and crossfade at the int limits", [&] (ZoneParameters& p) { p.loopStart = small; p.loopEnd = big; p.crossfade = big; p.offset = big; } },
        { "negative crossfade, offset at the int limit", [&] (ZoneParameters& p) { p.loopStart = 10; p.loopEnd = 20; p.crossfade = small; p.offset = small; } },
        { "filters with infinite gain, NaN q, and at Nyquist", [&] (ZoneParameters&) {},
          "<filter type='lowshelf' freq='200' q='1' gain='inf'/><filter type='bandpass' freq='1000' q='nan' gain='2'/>"
          "<filter type='highshelf' freq='23999.99' q='0.0000001' gain='1e30'/><filter type='lowpass' freq='1e-30' gain='1'/>" },
    };

    // Each case renders in a harness of its own, so no state carries from one case into the next.
    for (const auto& c : cases)
    {
        // With the numbers in the comment below, the bound works out to 3 × 0.5 × 150 × 1000 × 2 =
        // 450000.
        const float peak = peakOf (renderExtreme (f, c.set, c.filters));
        // Three notes of a 0.5 sine at most 60 dB up (0.15 x 1000 each), with an
        // oscillator of at most 60 dB more, and room for a filter's overshoot.
        EXPECT_LT (peak, 3 * 0.5f * 150.0f * 1000.0f * 2.0f) << c.name;
    }
}

TEST (EngineLimits, AFloatFileHoldingNaNInfinityAndHugeValuesPlaysFinite)
{
    QuietConfig config;
    TempFolder temp;
    auto f = temp.getFile ("float.wav");
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A 32-bit float file where frame n depends on n % 7: 0 gives NaN, 1 gives +inf on channel 0
    // and -inf on channel 1, 2 gives 1e30, and 3 to 6 give 0.25. So four frames in every seven are
    // ordinary.
    ASSERT_TRUE (writeAudioFile (f, 2, rate, 32, 30000, [=] (int c, int n) {
        switch (n % 7)
        {
            case 0: return nan;
            case 1: return c == 0 ? inf : -inf;
            case 2: return 1e30f;
            default: return 0.25f;
        }
    }));

    // Despite its name, this leaves the record as parsed; the filter arrives through the region
    // XML below.
    auto withFilter = [] (ZoneParameters&) {};
    const auto out = renderExtreme (f, withFilter, "<filter type='lowpass' freq='2000' gain='1'/>");
    // The bound is 3 × 0.15 × 1000 × 2 = 900. The magnitude check looks at channel 0 over frames
    // 2000 to 5999.
    const float peak = peakOf (out);
    EXPECT_LT (peak, 3 * 0.15f * 1000.0f * 2.0f); // clamped samples, with room for the filter's overshoot
    // The finite part of the file still plays.
    EXPECT_GT (out.getMagnitude (0, 2000, 4000), 0.01f);
}

TEST (EngineLimits, RandomOscillatorsRenderTheSameEveryTime)
{
    // Each engine draws its live random shape from a seed of its own; a render
    // starts it from the render's seed.
    QuietConfig config;
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (f, 440.0, rate, 30000));
    // Both oscillators use the random shape with a nonzero rate and depth, so the random draws
    // reach both pitch and level.
    const auto randomOscillators = [] (ZoneParameters& p) {
        p.pitchLfo.freq = 7.0;
        p.pitchLfo.depth = 100.0;
        p.pitchLfo.shape = (int) LfoShape::random;
        p.ampLfo.freq = 11.0;
        p.ampLfo.depth = 6.0;
        p.ampLfo.shape = (int) LfoShape::random;
    };

    const auto a = renderExtreme (f, randomOscillators);
    // If the engine drew from the process-wide generator, this extra draw would shift render `b`
    // away from `a`.
    juce::Random::getSystemRandom().nextInt(); // whatever else the process draws
    const auto b = renderExtreme (f, randomOscillators);
    // Compares raw bytes, so every bit of every sample must match, NaNs included.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()), 0);

    // The shape does move: the render differs from one without the oscillators.
    const auto plain = renderExtreme (f, [] (ZoneParameters&) {});
    // Compares channel 0's magnitude over frames 3000 to 5999 with and without the oscillators.
    EXPECT_GT (std::abs (a.getMagnitude (0, 3000, 3000) - plain.getMagnitude (0, 3000, 3000)), 1e-4f);

    // Another seed draws another shape.
    LfoTables mine (1), other (2);
    // Tables from seeds 1 and 2 differ, while two tables built separately from seed 1 match.
    EXPECT_NE (mine.table (4), other.table (4));
    EXPECT_EQ (mine.table (4), LfoTables (1).table (4));
}
