#pragma once

#include <juce_core/juce_core.h>
#include <algorithm>

struct ZoneParameters;

/** A voice's amplitude envelope: delay, a linear attack, hold, a linear decay to
    the sustain level, sustain, and on release a straight line from the level
    at that moment down to zero. One value per output frame. */
class VoiceEnvelope
{
public:
    /** The stages in frames of sampleRate, the attack lengthened by velocity. */
    void start (const ZoneParameters&, double velocity, double sampleRate) noexcept;

    void beginRelease() noexcept { releasing = true; }
    /** A release of at most this many frames from the level now, whatever the
        zone's release (a choked note). */
    void beginFastRelease (int frames) noexcept
    {
        if (! releasing || release > frames)
        {
            release = frames;
            releaseStep = -1;
        }
        releasing = true;
    }
    void cancelRelease() noexcept { releasing = false; }
    bool isReleasing() const noexcept { return releasing; }
    /** Frames the release lasts (what is left of it once it has begun). */
    int getReleaseFrames() const noexcept { return release; }

    /** Sustaining: the same level from now until the release. */
    bool isSustaining() const noexcept
    {
        return ! releasing && delay <= 0 && attack <= 0 && hold <= 0 && decay <= 0;
    }
    double getSustain() const noexcept { return sustain; }

    /** Frames of the delay still to come before anything sounds (none once released). */
    int getDelayFrames() const noexcept { return releasing ? 0 : delay; }

    /** The level of the last sounding frame, from which a release starts. Whoever
        scales the envelope's values (an oscillator) stores the scaled one. */
    double getLast() const noexcept { return last; }
    void setLast (double v) noexcept { last = v; }

    enum class Frame
    {
        ended,
        silent,
        sounding
    };

    /** The next frame's level. silent: a delay frame (0; the last level stays);
        ended: the release is over and the note ends (value untouched). */
    Frame next (double& value) noexcept
    {
        if (releasing)
        {
            if (release <= 0)
                return Frame::ended;
            if (releaseStep < 0)
                releaseStep = last / release;
            --release;
            value = release * releaseStep;
        }
        else if (delay > 0)
        {
            --delay;
            value = 0.0;
            return Frame::silent;
        }
        else if (attack > 0)
        {
            --attack;
            value = attackStep * attackCounter++;
        }
        else if (hold > 0)
        {
            --hold;
            value = 1.0;
        }
        else if (decay > 0)
        {
            value = sustain + decayStep * (decay - 1);
            --decay;
        }
        else
        {
            value = sustain;
        }
        last = value;
        return Frame::sounding;
    }

    /** next() for n frames into out, a stage at a time: the same values from the
        same arithmetic. Returns how many frames sound before the note ends. */
    int fill (float* out, int n) noexcept;

private:
    int delay = 0, attack = 0, attackCounter = 0, hold = 0, decay = 0, release = 1;
    double attackStep = 0, decayStep = 0, sustain = 1, releaseStep = -1, last = 0;
    bool releasing = false;
};
