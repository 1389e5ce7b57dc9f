// The oscillators' factors are worked out once per stretch of frames and
// interpolated in between. These tests hold that scheme to the factors worked
// out for every frame: within 0.1 cent of pitch and 0.01 dB of level on smooth
// shapes, steps moved by less than a millisecond on stepped ones.
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/VoiceOscillator.h"
#include <algorithm>
#include <vector>

using namespace zelvotest;

namespace
{
    constexpr double rate = 48000.0;
    constexpr double centsInOctaves = VoiceOscillator::centsToOctaves, decibelsInOctaves = VoiceOscillator::decibelsToOctaves;
    // What the voice gives its oscillators.
    constexpr double centsTolerance = VoiceOscillator::pitchTolerance, decibelsTolerance = VoiceOscillator::levelTolerance;

    LfoParameters lfo (LfoShape shape, double freq, double depth, double delay = 0.0, double fade = 0.0)
    {
        LfoParameters p;
        p.shape = (int) shape;
        p.freq = freq;
        p.depth = depth;
        p.delay = delay;
        p.fade = fade;
        return p;
    }

    /** The factors of frames [0, n), filled in the uneven pieces a voice asks for. */
    std::vector<double> factors (const LfoParameters& p, bool pitch, bool exact, int n, int* stretch = nullptr)
    {
        static const LfoTables tables (1234);
        VoiceOscillator o;
        o.start (p, rate, tables, pitch ? 1200.0 : 20.0, pitch ? centsInOctaves : decibelsInOctaves,
                 pitch ? centsTolerance : decibelsTolerance);
        if (exact)
            o.setStretch (1);
        if (stretch != nullptr)
            *stretch = o.getStretch();
        std::vector<double> f ((size_t) n);
        const int pieces[] = { 256, 17, 256, 100, 1, 256, 39 };
        for (int done = 0, i = 0; done < n; ++i)
        {
            const int k = juce::jmin (n - done, pieces[i % 7]);
            o.fillFactors (f.data() + done, k);
            done += k;
        }
        return f;
    }
}

TEST (ModulationAccuracy, SmoothShapesStayWithinATenthOfACentAndAHundredthOfADecibel)
{
    struct Case
    {
        const char* name;
        bool pitch;
        LfoParameters p;
        int minimumStretch;
    } cases[] = {
        { "pitch sine 5 Hz 20 cents", true, lfo (LfoShape::sine, 5.0, 20.0), 32 },
        { "pitch sine 8 Hz 1200 cents, fade", true, lfo (LfoShape::sine, 8.0, 1200.0, 0.0, 0.3), 4 },
        { "pitch sine 3 Hz 100 cents, delayed", true, lfo (LfoShape::sine, 3.0, 100.0, 0.0123), 32 },
        { "pitch triangle 5 Hz 20 cents", true, lfo (LfoShape::triangle, 5.0, 20.0), 32 },
        { "pitch triangle 0.5 Hz 300 cents", true, lfo (LfoShape::triangle, 0.5, 300.0), 32 },
        { "level sine 3 Hz 2 dB", false, lfo (LfoShape::sine, 3.0, 2.0), 32 },
        { "level sine 6 Hz 6 dB, fade", false, lfo (LfoShape::sine, 6.0, 6.0, 0.05, 0.2), 8 },
        // Deep and fast: the factors are exact at every frame.
        { "level sine 12 Hz 20 dB, fade", false, lfo (LfoShape::sine, 12.0, 20.0, 0.05, 0.2), 1 },
        { "level triangle 3 Hz 2 dB", false, lfo (LfoShape::triangle, 3.0, 2.0), 32 },
        { "level triangle 20 Hz 6 dB", false, lfo (LfoShape::triangle, 20.0, 6.0), 4 },
    };
    for (auto& c : cases)
    {
        const int n = 96000;
        int stretch = 0;
        const auto reference = factors (c.p, c.pitch, true, n);
        const auto stretched = factors (c.p, c.pitch, false, n, &stretch);
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            worst = juce::jmax (worst, std::abs (std::log2 (stretched[(size_t) i] / reference[(size_t) i])));
        const double error = c.pitch ? worst * 1200.0 : worst * 20.0 / std::log2 (10.0);
        EXPECT_LT (error, c.pitch ? 0.1 : 0.01) << c.name << ", stretch " << stretch;
        // The scheme is used where it pays: the ordinary settings get long stretches.
        EXPECT_GE (stretch, c.minimumStretch) << c.name;
        // And the exact factors do modulate (the comparison is not between two constants).
        EXPECT_GT (*std::max_element (reference.begin(), reference.end()), 1.0) << c.name;
    }
}

TEST (ModulationAccuracy, StepsMoveByLessThanAMillisecond)
{
    // A stepped shape differs from its exact factors only next to its steps;
    // the random shape, a new value at every table entry, may differ anywhere.
    struct Case
    {
        const char* name;
        LfoParameters p;
        bool fewSteps;
    } cases[] = {
        { "rectangle 7 Hz 50 cents", lfo (LfoShape::rectangle, 7.0, 50.0), true },
        { "rectangle 40 Hz 1200 cents, delayed", lfo (LfoShape::rectangle, 40.0, 1200.0, 0.01), true },
        { "sawtooth 2 Hz 300 cents", lfo (LfoShape::sawtooth, 2.0, 300.0), true },
        { "random 9 Hz 40 cents", lfo (LfoShape::random, 9.0, 40.0), false },
    };
    for (auto& c : cases)
    {
        const int n = 96000;
        const auto reference = factors (c.p, true, true, n);
        const auto stretched = factors (c.p, true, false, n);
        // Wherever the two differ by more than the smooth shapes may, an exact
        // factor within a millisecond either way is as close.
        const int ms = (int) (rate / 1000.0);
        int steps = 0;
        for (int i = 0; i < n; ++i)
        {
            const double s = stretched[(size_t) i];
            if (std::abs (std::log2 (s / reference[(size_t) i])) * 1200.0 < 0.1)
                continue;
            ++steps;
            double lo = 1e9, hi = 0.0;
            for (int k = juce::jmax (0, i - ms); k < juce::jmin (n, i + ms); ++k)
            {
                lo = juce::jmin (lo, reference[(size_t) k]);
                hi = juce::jmax (hi, reference[(size_t) k]);
            }
            EXPECT_TRUE (s >= lo * 0.99999 && s <= hi * 1.00001) << c.name << " frame " << i;
            if (::testing::Test::HasFailure())
                break;
        }
        if (c.fewSteps)
        {
            EXPECT_LT (steps, n / 20) << c.name;
        }
    }
}

// Through a voice: the level of a constant file and the pitch of a ramp (whose
// value is its position) with the voice's factors interpolated and exact.
TEST (ModulationAccuracy, RenderedLevelAndPitchFollowTheExactFactors)
{
    TempFolder temp;
    auto dc = temp.getFile ("dc.wav"), ramp = temp.getFile ("ramp.wav");
    ASSERT_TRUE (writeAudioFile (dc, 1, rate, 24, 30000, [] (int, int) { return 0.5f; }));
    ASSERT_TRUE (writeRampWav (ramp, 32767, rate));

    struct Case
    {
        const char* name;
        bool pitch;
        const char* attributes;
    } cases[] = {
        { "level sine", false, "amplfo_freq='3' amplfo_depth='6' ampeg_attack='0.05'" },
        { "level triangle", false, "amplfo_freq='3' amplfo_depth='2' amplfo_shape='triangle' amplfo_fade='0.1'" },
        { "pitch sine", true, "pitchlfo_freq='5' pitchlfo_depth='50'" },
        { "pitch triangle", true, "pitchlfo_freq='4' pitchlfo_depth='20' pitchlfo_shape='triangle' pitchlfo_delay='0.02'" },
    };
    const int frames = 24000;
    for (auto& c : cases)
    {
        juce::AudioBuffer<float> out[2];
        for (int exact = 0; exact < 2; ++exact)
        {
            VoiceRig rig (1, rate);
            rig.voice (0).setExactModulation (exact == 1);
            rig.addSound (c.pitch ? ramp : dc, juce::String ("pitch_keycenter='60' ") + c.attributes);
            out[exact] = rig.play (60, 1.0f, frames, 1, -1);
        }
        const float* stretched = out[0].getReadPointer (0);
        const float* reference = out[1].getReadPointer (0);
        double worst = 0.0;
        if (c.pitch)
        {
            // The ramp's value is the position: pitch is its growth over 10 ms.
            const int w = 480;
            for (int i = w; i + w < frames; i += w)
            {
                const double a = stretched[i + w] - stretched[i], b = reference[i + w] - reference[i];
                worst = juce::jmax (worst, std::abs (1200.0 * std::log2 (a / b)));
            }
            EXPECT_LT (worst, 0.1) << c.name;
        }
        else
        {
            for (int i = 0; i < frames; ++i)
                if (reference[i] > 1.0e-3f)
                    worst = juce::jmax (worst, std::abs (20.0 * std::log10 ((double) stretched[i] / reference[i])));
            EXPECT_LT (worst, 0.01) << c.name;
        }
        EXPECT_GT (out[1].getMagnitude (0, frames), 0.01f) << c.name;
    }
}
