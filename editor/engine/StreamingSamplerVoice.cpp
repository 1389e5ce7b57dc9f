#include "StreamingSamplerVoice.h"
#include "SampleLoaderThreadManager.h"
#include "FilterRules.h"
#include "VoiceLimits.h"
#include <cmath>

using namespace VoiceLimits;

namespace
{
    int roundFrames (double seconds, double sampleRate) noexcept
    {
        return framesFor (seconds, sampleRate);
    }

    double decibelsToGain (double db) noexcept
    {
        return db > -100.0 ? std::pow (10.0, juce::jmin (db, maxGainDecibels) / 20.0) : 0.0;
    }
}

//==============================================================================
void StreamingSamplerVoice::Lfo::start (const LfoParameters& p, double sampleRate, const LfoTables& tables, double maxDepth)
{
    delay = roundFrames (p.delay, sampleRate);
    fade = roundFrames (p.fade, sampleRate);
    phase = 0;
    // Below the Nyquist frequency the table is still stepped through; above, the
    // phase would race towards infinity.
    increment = LfoTables::size * juce::jlimit (0.0, sampleRate * 0.5, finiteOr (p.freq.get(), 0.0)) / sampleRate;
    depth = juce::jlimit (-maxDepth, maxDepth, finiteOr (p.depth.get(), 0.0));
    currentDepth = 0;
    fadeIncrement = fade > 0 ? depth / fade : 0.0;
    table = &tables.table (p.shape);
}

//==============================================================================
StreamingSamplerVoice::StreamingSamplerVoice (int ringCapacity, int index, SampleLoaderThreadManager* l,
                                              const LfoTables* oscillatorTables)
    : voiceIndex (index),
      loaders (l != nullptr ? l : SampleLoaderThreadManager::getInstance()),
      tables (oscillatorTables != nullptr ? *oscillatorTables : LfoTables::get()),
      ring (ringCapacity)
{
    loader = &loaders->registerVoice (*this);
}

StreamingSamplerVoice::~StreamingSamplerVoice()
{
    // Once unregistered no loader round can touch this voice any more.
    loaders->unregisterVoice (*this);
    loader = nullptr;
    endNote();

    const juce::ScopedLock sl (voiceLock);
    readerSound = nullptr;
    releaseRetiredSounds();
}

bool StreamingSamplerVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<StreamingSamplerSound*> (s) != nullptr;
}

void StreamingSamplerVoice::updateBendRatio (int wheel) noexcept
{
    const double x = (wheel - 8192) / 8191.0;
    const double cents = clampCents (x >= 0 ? x * bendUp : x * bendDown);
    bendRatio = std::pow (2.0, cents / 1200.0);
}

void StreamingSamplerVoice::pitchWheelMoved (int newValue)
{
    updateBendRatio (newValue);
}

void StreamingSamplerVoice::startNote (int note, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    auto* S = dynamic_cast<StreamingSamplerSound*> (s);
    if (S == nullptr || S->getNumChannels() < 1 || ! S->appliesToVelocity (velocity))
    {
        // A declined note leaves the voice free at once: otherwise it would stay
        // silent and busy until stolen, since only the envelope ends a note.
        clearCurrentNote();
        return;
    }

    const auto& p = S->getParameters();
    const double sr = getSampleRate();
    const double v = velocity;

    // In double: every term can be as large as the int range.
    const double cents = clampCents ((double) (note - (double) p.rootKey.get()) * p.pitchKeytrack.get() + p.tune.get()
                                     + roundSaturating (v * p.pitchVeltrack.get()));
    pitchRatio = juce::jlimit (minPitchRatio, maxPitchRatio,
                               finiteOr (std::pow (2.0, cents / 1200.0) * S->getSampleRate() / sr, 1.0));
    if (pitchRatio >= 0.999 && pitchRatio < 1.001)
        pitchRatio = 1.0;

    position = 0;
    startDelay = roundFrames (p.delay, sr);

    const double t = finiteOr (p.ampVeltrack, 100.0);
    double f = t >= 0 ? 1.0 - (1.0 - v) * t / 100.0 : 1.0 - v * (-t) / 100.0;
    f = juce::jlimit (0.0, 1.0, finiteOr (f, 1.0));
    const double mono = decibelsToGain (finiteOr (p.volume, 0.0)) * f * 0.15;
    const double pan = juce::jlimit (-100.0, 100.0, finiteOr (p.pan, 0.0));
    monoGain = (float) mono;
    leftGain = (float) (mono - mono * pan / 100.0);
    rightGain = (float) (mono + mono * pan / 100.0);

    bendUp = p.bendUp;
    bendDown = p.bendDown;
    updateBendRatio (pitchWheel);

    const double attackSeconds = juce::jmax (0.0, v * p.ampVelToAttack.get() + p.ampAttack.get());
    env = Envelope();
    env.delay = roundFrames (p.ampDelay, sr);
    env.attack = roundFrames (attackSeconds, sr);
    env.attackStep = env.attack >= 1 ? 1.0 / env.attack : 0.0;
    env.hold = roundFrames (p.ampHold, sr);
    env.decay = roundFrames (p.ampDecay, sr);
    env.sustain = juce::jlimit (0.0, 1.0, finiteOr (p.ampSustain, 1.0));
    env.decayStep = env.decay >= 1 ? (1.0 - env.sustain) / env.decay : 0.0;
    env.release = juce::jmax (1, roundFrames (p.ampRelease, sr));

    pitchLfoOn = p.pitchLfo.depth.get() > 0 && p.pitchLfo.freq.get() > 0;
    ampLfoOn = p.ampLfo.depth.get() > 0 && p.ampLfo.freq.get() > 0;
    if (pitchLfoOn) pitchLfo.start (p.pitchLfo, sr, tables, maxCents);
    if (ampLfoOn)   ampLfo.start (p.ampLfo, sr, tables, maxGainDecibels);

    int leftCount = 0, rightCount = 0;
    for (auto* e : S->getFilters())
    {
        if (leftCount >= maxFilters)
            break;
        if (configureFilter (leftFilters[(size_t) leftCount], *e, sr))
            leftFilters[(size_t) leftCount++].reset();
    }
    for (auto* e : S->getFilters())
    {
        if (rightCount >= maxFilters)
            break;
        if (configureFilter (rightFilters[(size_t) rightCount], *e, sr))
            rightFilters[(size_t) rightCount++].reset();
    }
    numActiveFilters = leftCount;
    for (int f = 0; f < leftCount; ++f)
    {
        leftBiquads[(size_t) f] = Biquad (leftFilters[(size_t) f].getCoefficients());
        rightBiquads[(size_t) f] = Biquad (rightFilters[(size_t) f].getCoefficients());
    }

    sound = S;
    preloadLeft = S->getPreloadLeft();
    preloadRight = S->getPreloadRight();
    preloadLength = S->getPreloadLength();
    latestIndex = previousIndex = -1;
    latestLeft = latestRight = previousLeft = previousRight = 0;

    // The loader sees the new note all at once: the ring is emptied and the old
    // note's frames refused from here on, then the note's stream is described.
    S->incReferenceCount();
    ring.beginChange();
    retireSound (heldSound);
    heldSound = S;
    streamStart.store (preloadLength, std::memory_order_relaxed);
    streamSound.store (S, std::memory_order_relaxed);
    requestOffset.store (ring.getCapacity(), std::memory_order_relaxed);      // asks with priority 0 until its first block
    streamEnd.store (std::numeric_limits<juce::int64>::max(), std::memory_order_relaxed);
    ring.finishChange();
}

void StreamingSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        endNote();
        return;
    }
    env.releasing = true;

    // The release plays env.release more frames, each moving at most this far
    // through the stream (the wheel may still bend up or down to its limits);
    // the loader reads no further than the last frame, and its neighbour, that
    // they can reach.
    double reach = pitchRatio * std::pow (2.0, clampCents (juce::jmax (std::abs ((double) bendUp), std::abs ((double) bendDown))) / 1200.0);
    if (pitchLfoOn)
        reach *= std::pow (2.0, std::abs (pitchLfo.depth) / 1200.0);
    const double last = position + (double) env.release * juce::jmax (1.0, reach) + 2.0;
    if (last < 4.0e18)
        streamEnd.store (juce::jmax<juce::int64> (0, (juce::int64) last + 1 - preloadLength), std::memory_order_release);
}

void StreamingSamplerVoice::endNote()
{
    clearCurrentNote();
    env.releasing = false;
    pitchRatio = 1.0;
    sound = nullptr;

    if (heldSound != nullptr)
    {
        ring.beginChange();
        streamSound.store (nullptr, std::memory_order_relaxed);
        retireSound (heldSound);
        heldSound = nullptr;
        ring.finishChange();
    }
}

void StreamingSamplerVoice::retireSound (StreamingSamplerSound* s) noexcept
{
    if (s == nullptr)
        return;
    // The loader drops the reference, so that a sound whose zone is gone is not
    // freed here. With every slot taken (a burst of notes faster than the loader
    // runs) the reference is dropped here: the synthesiser usually still holds
    // the sound, so this frees nothing.
    for (auto& slot : retired)
    {
        StreamingSamplerSound* empty = nullptr;
        if (slot.compare_exchange_strong (empty, s, std::memory_order_acq_rel))
            return;
    }
    s->decReferenceCount();
}

void StreamingSamplerVoice::releaseRetiredSounds() noexcept
{
    for (auto& slot : retired)
        if (auto* s = slot.exchange (nullptr, std::memory_order_acq_rel))
            s->decReferenceCount();
}

int StreamingSamplerVoice::getRequestPriority() const noexcept
{
    if ((ring.getSerial() & 1) != 0 || streamSound.load (std::memory_order_acquire) == nullptr)
        return noRequest;
    const int free = ring.getFreeFrames();
    if (free <= SampleLoaderThread::minimumFreeFrames)
        return noRequest;
    return free - requestOffset.load (std::memory_order_relaxed);
}

void StreamingSamplerVoice::wakeLoader() noexcept
{
    if (loader != nullptr)
        loader->wake();
}

//==============================================================================
namespace
{
    // out += source x envelope x gain, multiplied in that order. The restrict
    // qualifiers let the compiler use vector instructions.
    void addEnveloped (float* __restrict out, const float* __restrict source,
                       const float* __restrict envelope, float gain, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] += source[i] * envelope[i] * gain;
    }

    void addScaled (float* __restrict out, const float* __restrict source, float level, float gain, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] += source[i] * level * gain;
    }
}

bool StreamingSamplerVoice::nextEnvelopeValue (double& value) noexcept
{
    if (env.releasing)
    {
        if (env.release <= 0)
            return false;     // the release is over: the caller ends the note
        if (env.releaseStep < 0)
            env.releaseStep = env.last / env.release;
        --env.release;
        value = env.release * env.releaseStep;
    }
    else if (env.delay > 0)
    {
        --env.delay;
        value = 0.0;
        return true;
    }
    else if (env.attack > 0)
    {
        --env.attack;
        value = env.attackStep * env.attackCounter++;
    }
    else if (env.hold > 0)
    {
        --env.hold;
        value = 1.0;
    }
    else if (env.decay > 0)
    {
        value = env.sustain + env.decayStep * (env.decay - 1);
        --env.decay;
    }
    else
    {
        value = env.sustain;
    }

    if (ampLfoOn)
        value *= std::exp2 (ampLfo.next() * decibelsToLog2);   // 10^(dB / 20)

    env.last = value;
    return true;
}

int StreamingSamplerVoice::fillEnvelope (int n) noexcept
{
    // nextEnvelopeValue() a stage at a time, for a voice without an amplitude
    // oscillator: the same values from the same arithmetic, in loops without
    // the stage tests. Returns how many frames sound before the note ends.
    float* out = envelope.data();
    int j = 0;
    while (j < n)
    {
        const int left = n - j;
        if (env.releasing)
        {
            if (env.release <= 0)
                return j;
            if (env.releaseStep < 0)
                env.releaseStep = env.last / env.release;
            const int k = juce::jmin (left, env.release);
            const double step = env.releaseStep;
            for (int i = 0; i < k; ++i)
                out[j + i] = (float) ((env.release - 1 - i) * step);
            env.release -= k;
            env.last = env.release * step;
            j += k;
        }
        else if (env.delay > 0)
        {
            const int k = juce::jmin (left, env.delay);
            std::fill_n (out + j, k, 0.0f);
            env.delay -= k;
            j += k;
        }
        else if (env.attack > 0)
        {
            const int k = juce::jmin (left, env.attack);
            const double step = env.attackStep;
            const int first = env.attackCounter;
            for (int i = 0; i < k; ++i)
                out[j + i] = (float) (step * (first + i));
            env.attack -= k;
            env.attackCounter += k;
            env.last = step * (env.attackCounter - 1);
            j += k;
        }
        else if (env.hold > 0)
        {
            const int k = juce::jmin (left, env.hold);
            std::fill_n (out + j, k, 1.0f);
            env.hold -= k;
            env.last = 1.0;
            j += k;
        }
        else if (env.decay > 0)
        {
            const int k = juce::jmin (left, env.decay);
            const double sustain = env.sustain, step = env.decayStep;
            for (int i = 0; i < k; ++i)
                out[j + i] = (float) (sustain + step * (env.decay - 1 - i));
            env.decay -= k;
            env.last = sustain + step * env.decay;
            j += k;
        }
        else
        {
            std::fill_n (out + j, left, (float) env.sustain);
            env.last = env.sustain;
            j = n;
        }
    }
    return n;
}

inline void StreamingSamplerVoice::fetchFrame (juce::int64 n, float& l, float& r) noexcept
{
    if (n < preloadLength)
    {
        l = preloadLeft[n];
        r = preloadRight[n];
        return;
    }

    const auto m = n - preloadLength;
    if (m == latestIndex)
    {
        l = latestLeft;
        r = latestRight;
        return;
    }
    if (m == previousIndex)
    {
        l = previousLeft;
        r = previousRight;
        return;
    }

    // Skipped frames leave the ring, but never more than it holds: moving the read
    // index past the filled part would put it where the loader is still writing.
    const auto k = juce::jmin<juce::int64> (m - latestIndex - 1, ring.getFill());
    if (k > 0)
        ring.consume ((int) k);

    if (ring.getFill() < 1)
    {
        l = r = 0.0f;   // the loader fell behind
    }
    else
    {
        l = ring.getChannel (0)[ring.getReadIndex()];
        r = ring.getChannel (1)[ring.getReadIndex()];
        ring.consume (1);
    }

    previousIndex = latestIndex;
    previousLeft = latestLeft;
    previousRight = latestRight;
    latestIndex = m;
    latestLeft = l;
    latestRight = r;
}

inline double StreamingSamplerVoice::nextIncrement (double increment) noexcept
{
    return pitchLfoOn ? increment * std::exp2 (pitchLfo.next() / 1200.0) : increment;
}

int StreamingSamplerVoice::renderFromRing (int j, int count, double increment) noexcept
{
    // A stretch of output frames whose sample frames all lie after the latest
    // one fetched and before the ring's end or wrap: frame latest + 1 + k is at
    // ring index readIndex + k, read in place. The ring is consumed once, at
    // the end of the stretch. A sample that needs the latest or previous frame
    // again (the first of a stretch, usually) stops the stretch; the caller
    // renders it with the frame fetch and comes back.
    const auto latest0 = latestIndex;
    const int contiguous = juce::jmin (ring.getFill(), ring.getCapacity() - ring.getReadIndex());
    const auto lastUsable = latest0 + contiguous;
    const float* const rl = ring.getChannel (0) + ring.getReadIndex();
    const float* const rr = ring.getChannel (1) + ring.getReadIndex();
    const auto base = latest0 + 1;                   // frame m at ring index readIndex + (m - base)
    auto newest = latest0, before = previousIndex;

    const auto renderFrame = [&] (juce::int64 m, bool interpolate, float t) noexcept
    {
        if (m > newest)    { before = newest; newest = m; }
        const auto k = m - base;
        float l = rl[k], r = rr[k];
        if (interpolate)
        {
            if (m + 1 > newest)  { before = newest; newest = m + 1; }
            l += (rl[k + 1] - l) * t;
            r += (rr[k + 1] - r) * t;
        }
        sourceLeft[(size_t) j] = l;
        sourceRight[(size_t) j] = r;
    };

    if (! pitchLfoOn && position < 1073741824.0)
    {
        // A steady pitch: the position in 32.32 fixed point, so that the loop
        // carries an integer add instead of a chain of floating-point
        // conversions. Positions agree with the floating-point sum to far below
        // a thousandth of a frame over a whole note.
        constexpr double one = 4294967296.0;
        constexpr juce::uint32 threshold = 4294967;              // a fraction of 0.001
        auto fixed = (juce::uint64) (position * one);
        const auto step = (juce::uint64) (increment * one);
        const auto firstFrame = (juce::int64) (fixed >> 32) - preloadLength;
        if (step == 0 || firstFrame < latest0 - 1 || (firstFrame == latest0 - 1 && previousIndex != latest0 - 1))
            return j;

        // Where the frames come from: straight from the ring when the stretch
        // starts after the latest frame; otherwise (a stretch that starts on a
        // cached frame, as a pitch below the root does at nearly every block)
        // from a copy of the two cached frames followed by what it needs of the
        // ring. Stream frame n is at src[n - origin] either way.
        const float* srcLeft = rl;
        const float* srcRight = rr;
        auto origin = preloadLength + base;
        auto usable = lastUsable;
        if (firstFrame <= latest0)
        {
            const auto wanted = (juce::int64) (position + increment * (count - j)) + 3 - preloadLength - latest0;
            const int copied = (int) juce::jlimit<juce::int64> (0, juce::jmin (contiguous, windowFrames - 2), wanted);
            windowLeft[0] = previousLeft;   windowRight[0] = previousRight;
            windowLeft[1] = latestLeft;     windowRight[1] = latestRight;
            std::copy_n (rl, copied, windowLeft.data() + 2);
            std::copy_n (rr, copied, windowRight.data() + 2);
            srcLeft = windowLeft.data();
            srcRight = windowRight.data();
            origin = preloadLength + latest0 - 1;
            usable = latest0 + copied;
        }

        // How many frames fit before a frame and its right neighbour would pass
        // the last usable one: no bounds test inside the loop.
        const auto limit = (juce::uint64) (usable + preloadLength) << 32;
        const auto fit = fixed < limit ? (limit - fixed + step - 1) / step : 0;
        const int run = (int) juce::jmin<juce::uint64> ((juce::uint64) (count - j), fit);
        if (run == 0)
            return j;

        float* const outLeft = sourceLeft.data() + j;
        float* const outRight = sourceRight.data() + j;
        for (int i = 0; i < run; ++i)
        {
            const auto k = (juce::int64) (fixed >> 32) - origin;
            const auto fraction = (juce::uint32) fixed;
            // Without interpolation t is 0 and a + (b - a) x 0 is a, exactly.
            const float t = fraction > threshold ? (float) fraction * (1.0f / 4294967296.0f) : 0.0f;
            const float a = srcLeft[k], b = srcRight[k];
            outLeft[i] = a + (srcLeft[k + 1] - a) * t;
            outRight[i] = b + (srcRight[k + 1] - b) * t;
            fixed += step;
        }
        j += run;
        position = (double) fixed / one;

        // The frames the fetch would have cached: the newest one read and the
        // one that was newest before it. Once a frame is interpolated towards
        // its neighbour the next frame never goes without, so the top frame of
        // successive output frames only grows.
        const auto frameAt = [&] (juce::uint64 at) { return (juce::int64) (at >> 32) - preloadLength; };
        const auto interpolates = [&] (juce::uint64 at) { return (juce::uint32) at > threshold; };
        const auto last = fixed - step;
        const auto lastFrame = frameAt (last);
        juce::int64 top = lastFrame + (interpolates (last) ? 1 : 0), second;
        if (interpolates (last))
        {
            second = lastFrame;
        }
        else if (run >= 2)
        {
            const auto earlier = last - step;
            const auto earlierTop = frameAt (earlier) + (interpolates (earlier) ? 1 : 0);
            second = earlierTop < lastFrame ? earlierTop : frameAt (earlier);
        }
        else
        {
            second = latest0;
        }

        if (top > latest0)
        {
            newest = top;
            before = second;
        }
    }
    else
    {
        for (; j < count; ++j)
        {
            const double p = position;
            const auto n = (juce::int64) p;
            const double fraction = p - (double) n;
            const auto m = n - preloadLength;
            const bool interpolate = fraction > 0.001;
            if (m + (interpolate ? 1 : 0) > lastUsable || m <= latest0)
                break;
            renderFrame (m, interpolate, (float) fraction);
            position += nextIncrement (increment);
        }
    }

    // What the frame fetch would have left behind: the ring consumed up to the
    // newest frame used, the two most recent frames cached.
    if (newest != latest0)
    {
        // Frames after the latest are still in the ring; the latest and the one
        // before it only in the cache.
        const auto pick = [&] (juce::int64 m, const float* ringChannel, float latestValue, float previousValue)
        {
            return m > latest0 ? ringChannel[m - base] : (m == latest0 ? latestValue : previousValue);
        };
        const float pl = pick (before, rl, latestLeft, previousLeft), pr = pick (before, rr, latestRight, previousRight);
        latestLeft = rl[newest - base];
        latestRight = rr[newest - base];
        previousLeft = pl;
        previousRight = pr;
        previousIndex = before;
        latestIndex = newest;

        ring.consume ((int) (newest - latest0));
    }
    return j;
}

int StreamingSamplerVoice::renderFromPreload (int j, int count, double increment) noexcept
{
    // The frames whose right neighbour is preloaded too, with the same
    // arithmetic as the frame-by-frame path below, without its tests: every
    // note starts here, so this is most of what a short note costs.
    const auto limit = (double) (preloadLength - 1);
    double p = position;
    for (; j < count && p < limit; ++j)
    {
        const auto n = (juce::int64) p;
        const double fraction = p - (double) n;
        float l = preloadLeft[n], r = preloadRight[n];
        if (fraction > 0.001)
        {
            const auto t = (float) fraction;
            l += (preloadLeft[n + 1] - l) * t;
            r += (preloadRight[n + 1] - r) * t;
        }
        sourceLeft[(size_t) j] = l;
        sourceRight[(size_t) j] = r;
        p += nextIncrement (increment);
    }
    position = p;
    return j;
}

void StreamingSamplerVoice::renderSource (int count) noexcept
{
    const double increment = bendRatio * pitchRatio;

    for (int j = 0; j < count;)
    {
        const double p = position;
        const auto n = (juce::int64) p;
        const double fraction = p - (double) n;

        const int done = n >= preloadLength ? renderFromRing (j, count, increment)
                                            : renderFromPreload (j, count, increment);
        if (done > j)
        {
            j = done;
            continue;
        }

        // One frame the ring stretch cannot give (the preload, its boundary, or
        // frames the loader has not delivered: those play as silence).
        float l, r;
        if (n + 1 < preloadLength)
        {
            l = preloadLeft[n];
            r = preloadRight[n];
            if (fraction > 0.001)
            {
                const auto t = (float) fraction;
                l += (preloadLeft[n + 1] - l) * t;
                r += (preloadRight[n + 1] - r) * t;
            }
        }
        else
        {
            fetchFrame (n, l, r);
            if (fraction > 0.001)
            {
                float l1, r1;
                fetchFrame (n + 1, l1, r1);
                const auto t = (float) fraction;
                l += (l1 - l) * t;
                r += (r1 - r) * t;
            }
        }

        sourceLeft[(size_t) j] = l;
        sourceRight[(size_t) j] = r;
        position += nextIncrement (increment);
        ++j;
    }
}

void StreamingSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    if (sound == nullptr || numSamples <= 0)
        return;

    ring.refresh();

    float* outLeft = out.getWritePointer (0, startSample);
    float* outRight = out.getNumChannels() > 1 ? out.getWritePointer (1, startSample) : nullptr;

    int i = 0;
    if (startDelay > 0)
    {
        const int skip = juce::jmin (startDelay, numSamples);
        startDelay -= skip;
        i = skip;
    }

    const int filters = numActiveFilters;
    const float gl = leftGain, gr = rightGain, gm = monoGain;

    // In stretches: the envelope first (it tells where the note ends), then the
    // interpolated sample frames, then gains, filters and the sum into the output.
    while (i < numSamples)
    {
        const int stretch = juce::jmin (numSamples - i, chunkSize);
        int count = stretch;
        bool ended = false;
        const bool steady = ! env.releasing && env.delay <= 0 && env.attack <= 0 && env.hold <= 0
                            && env.decay <= 0 && ! ampLfoOn;
        if (steady)
        {
            // Sustaining: the same level for the whole stretch.
            if (filters > 0 || outRight == nullptr)
                std::fill_n (envelope.data(), stretch, (float) env.sustain);
            env.last = env.sustain;
        }
        if (! steady && ! ampLfoOn)
        {
            count = fillEnvelope (stretch);
            ended = count < stretch;
        }
        for (int j = steady || ! ampLfoOn ? stretch : 0; j < stretch; ++j)
        {
            double e;
            if (! nextEnvelopeValue (e))
            {
                count = j;
                ended = true;
                break;
            }
            envelope[(size_t) j] = (float) e;
        }

        renderSource (count);

        float* l = sourceLeft.data();
        float* r = sourceRight.data();
        const float* e = envelope.data();
        float* ol = outLeft + i;
        if (outRight != nullptr)
        {
            float* orr = outRight + i;
            if (filters == 0 && steady)
            {
                const auto level = (float) env.sustain;
                addScaled (ol, l, level, gl, count);
                addScaled (orr, r, level, gr, count);
            }
            else if (filters == 0)
            {
                addEnveloped (ol, l, e, gl, count);
                addEnveloped (orr, r, e, gr, count);
            }
            else
            {
                for (int j = 0; j < count; ++j)
                {
                    l[j] = l[j] * e[j] * gl;
                    r[j] = r[j] * e[j] * gr;
                }
                for (int f = 0; f < filters; ++f)
                    Biquad::processPair (leftBiquads[(size_t) f], l, rightBiquads[(size_t) f], r, count);
                for (int j = 0; j < count; ++j)
                {
                    ol[j] += l[j];
                    orr[j] += r[j];
                }
            }
        }
        else
        {
            for (int j = 0; j < count; ++j)
                l[j] = (l[j] + r[j]) * e[j] * gm;
            for (int f = 0; f < filters; ++f)
                leftBiquads[(size_t) f].process (l, count);
            for (int j = 0; j < count; ++j)
                ol[j] += l[j];
        }

        i += count;
        if (ended)
        {
            endNote();
            return;
        }
    }

    // A note still playing from its preload is less urgent than one that streams.
    const auto unplayedPreload = juce::jlimit<juce::int64> (0, preloadLength, preloadLength - (juce::int64) position);
    requestOffset.store ((int) unplayedPreload, std::memory_order_relaxed);

    // The loader sleeps until asked: once half the ring is free (a new note's
    // ring is empty) it is woken, and then tops up every ring of its voices that
    // needs frames. Half a ring still lasts many blocks; waking it for less
    // would only wake it more often, for smaller reads. An offline render wakes
    // the loaders itself.
    if (ring.getFreeFrames() >= ring.getCapacity() / 2 && ! SampleLoaderThread::OfflineRendering::isActive())
        wakeLoader();
}

//==============================================================================
int StreamingSamplerVoice::getRingFill() const
{
    return ring.getCommittedFill();
}

int StreamingSamplerVoice::getRingFramesNeeded (int numFrames) const noexcept
{
    if (sound == nullptr || numFrames <= 0)
        return 0;

    const int moving = numFrames - juce::jmin (startDelay, numFrames);
    double reach = bendRatio * pitchRatio;
    if (pitchLfoOn)
        reach *= std::pow (2.0, std::abs (pitchLfo.depth) / 1200.0);

    // The last frame touched, counting the neighbour that interpolation reads,
    // but none past what a released note can reach (the loader reads no further).
    const auto last = (juce::int64) (position + moving * reach) + 1;
    const auto needed = juce::jmin<juce::int64> (last - preloadLength, streamEnd.load (std::memory_order_relaxed) - 1) - latestIndex;
    return (int) juce::jlimit<juce::int64> (0, ring.getCapacity() - SampleLoaderThread::minimumFreeFrames, needed);
}

bool StreamingSamplerVoice::waitForRing (int frames, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (getRingFill() >= frames)
            return true;
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        wakeLoader();
        ringFilled.wait (5);
    }
}
