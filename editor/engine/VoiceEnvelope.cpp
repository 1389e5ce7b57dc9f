/*
 * Builds a note's amplitude envelope from zone parameters and writes it as per-frame gains. start
 * turns each stage's seconds, plus controller offsets, into frame counts and steps, resetting all
 * earlier state. fill walks delay, attack, hold, decay and sustain in that order, each stage
 * counting its frames down across calls, while last keeps the level reached. Once releasing, fill
 * ramps from that level to zero and returns fewer than n frames when the release runs out.
 */
#include "VoiceEnvelope.h"
#include "VoiceLimits.h"
#include "model/ZoneParameters.h"

void VoiceEnvelope::start (const ZoneParameters& p, double v, double sr) noexcept
{
    using namespace VoiceLimits;
    // Controllers add to each stage (nothing for a zone that names none).
    const auto& cc = p.controllers;
    // Velocity adds to the attack time; the clamp turns a negative total into no attack at all.
    const double attackSeconds = juce::jmax (0.0, v * p.ampVelToAttack.get() + p.ampAttack.get() + cc.attack);
    *this = VoiceEnvelope();
    delay = framesFor (p.ampDelay + cc.delay, sr);
    attack = framesFor (attackSeconds, sr);
    // The ramp stops one step short of 1: 4 frames give 0, 0.25, 0.5, 0.75, then hold begins at 1.
    // With zero frames the division is skipped.
    attackStep = attack >= 1 ? 1.0 / attack : 0.0;
    hold = framesFor (p.ampHold + cc.hold, sr);
    decay = framesFor (p.ampDecay + cc.decay, sr);
    sustain = juce::jlimit (0.0, 1.0, finiteOr (p.ampSustain + cc.sustain * 0.01, 1.0));
    decayStep = decay >= 1 ? (1.0 - sustain) / decay : 0.0;
    // At least one frame, so a release always ramps down instead of cutting off at once.
    release = juce::jmax (1, framesFor (p.ampRelease + cc.release, sr));
}

int VoiceEnvelope::fill (float* out, int n) noexcept
{
    int j = 0;
    while (j < n)
    {
        const int left = n - j;
        if (releasing)
        {
            // Release finished: the count of frames written so far tells the caller the envelope
            // has ended.
            if (release <= 0)
                return j;
            // Worked out once, at the first release frame, from the level reached, so a note
            // released mid-attack falls from where it stood.
            if (releaseStep < 0)
                releaseStep = last / release;
            const int k = juce::jmin (left, release);
            const double step = releaseStep;
            for (int i = 0; i < k; ++i)
                out[j + i] = (float) ((release - 1 - i) * step);
            release -= k;
            last = release * step;
            j += k;
        }
        else if (delay > 0)
        {
            const int k = juce::jmin (left, delay);
            std::fill_n (out + j, k, 0.0f);
            delay -= k;
            j += k;
        }
        else if (attack > 0)
        {
            const int k = juce::jmin (left, attack);
            const double step = attackStep;
            const int first = attackCounter;
            for (int i = 0; i < k; ++i)
                out[j + i] = (float) (step * (first + i));
            attack -= k;
            attackCounter += k;
            last = step * (attackCounter - 1);
            j += k;
        }
        else if (hold > 0)
        {
            const int k = juce::jmin (left, hold);
            std::fill_n (out + j, k, 1.0f);
            hold -= k;
            last = 1.0;
            j += k;
        }
        else if (decay > 0)
        {
            const int k = juce::jmin (left, decay);
            const double s = sustain, step = decayStep;
            // Falls from just under 1 to exactly sustain on the stage's last frame.
            for (int i = 0; i < k; ++i)
                out[j + i] = (float) (s + step * (decay - 1 - i));
            decay -= k;
            last = s + step * decay;
            j += k;
        }
        else
        {
            std::fill_n (out + j, left, (float) sustain);
            last = sustain;
            j = n;
        }
    }
    return n;
}
