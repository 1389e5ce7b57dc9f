#include "StreamingSamplerVoice.h"
#include "VoiceMemory.h"
#include "SampleLoaderThreadManager.h"
#include "FilterRules.h"
#include "ZoneFilter.h"
#include "GeneratorReader.h"
#include "LoopAwareReader.h"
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

    /** A position less than this past a frame plays that frame as it is: the
        neighbour is not read, so untransposed playback is not interpolated. */
    constexpr double interpolationThreshold = 0.001;

    /** A pitch ratio this close to 1 plays as exactly 1 (no interpolation). */
    constexpr double ratioSnap = 0.001;

    /** The level SFZ players give a full-velocity note at volume 0 with their
        default channel volume (controller 7 at 100 on a squared curve). */
    constexpr double sfzChannelLevel = (100.0 / 127.0) * (100.0 / 127.0);

    /** How long a choked note (off_by, polyphony) takes to fall silent. */
    constexpr double chokeSeconds = 0.006;
    static_assert (1.0 - ratioSnap == 0.999 && 1.0 + ratioSnap == 1.001);

    /** The one interpolation between neighbouring frames of every read path;
        t = 0 gives a, exactly. */
    inline float interpolate (float a, float b, float t) noexcept
    {
        return a + (b - a) * t;
    }
}

//==============================================================================
void* StreamingSamplerVoice::operator new (std::size_t bytes)
{
    return VoiceMemory::take (bytes);
}

void StreamingSamplerVoice::operator delete (void* p, std::size_t bytes) noexcept
{
    VoiceMemory::give (p, bytes);
}

StreamingSamplerVoice::StreamingSamplerVoice (int ringCapacity, int index, SampleLoaderThreadManager* l,
                                              const LfoTables* oscillatorTables)
    : voiceIndex (index),
      loaders (l != nullptr ? l : SampleLoaderThreadManager::getInstance()),
      tables (oscillatorTables != nullptr ? *oscillatorTables : LfoTables::get()),
      stream (ringCapacity)
{
    loader = &loaders->registerVoice (*this);
}

StreamingSamplerVoice::~StreamingSamplerVoice()
{
    // Once unregistered no loader round can touch this voice any more.
    loaders->unregisterVoice (*this);
    loader = nullptr;
    endNote();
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
        startGain = 1.0;
        return;
    }

    const auto& p = S->getParameters();
    const double sr = getSampleRate();
    const double v = velocity;

    // In double: every term can be as large as the int range.
    double semitoneShift = p.transpose.get();
    const auto generator = (Generator) p.generator.get();
    if (generator != Generator::none)
        semitoneShift += p.rootKey.get() - GeneratorReader::unityKey; // the wave sounds its root key's pitch there
    const double cents = clampCents ((double) (note - (double) p.rootKey.get()) * p.pitchKeytrack.get() + p.tune.get()
                                     + roundSaturating (v * p.pitchVeltrack.get()) + 100.0 * semitoneShift);
    pitchRatio = juce::jlimit (minPitchRatio, maxPitchRatio,
                               finiteOr (std::pow (2.0, cents / 1200.0) * S->getSampleRate() / sr, 1.0));
    if (pitchRatio >= 1.0 - ratioSnap && pitchRatio < 1.0 + ratioSnap)
        pitchRatio = 1.0;

    position = 0;
    startDelay = roundFrames (p.delay, sr);
    oneShot = p.loopMode.get() == (int) LoopMode::oneShot;
    streamEndPosition = p.endsWithSample() ? (double) (p.playedLength (S->getLength()) - p.offset.get()) : -1.0;

    setGains (p, note, v);
    startGain = 1.0;

    bendUp = p.bendUp;
    bendDown = p.bendDown;
    updateBendRatio (pitchWheel);

    env.start (p, v, sr);

    pitchLfoOn = p.pitchLfo.depth.get() > 0 && p.pitchLfo.freq.get() > 0;
    ampLfoOn = p.ampLfo.depth.get() > 0 && p.ampLfo.freq.get() > 0;
    if (pitchLfoOn)
        pitchLfo.start (p.pitchLfo, sr, tables, maxCents, VoiceOscillator::centsToOctaves, VoiceOscillator::pitchTolerance);
    if (ampLfoOn)
        ampLfo.start (p.ampLfo, sr, tables, maxGainDecibels, VoiceOscillator::decibelsToOctaves, VoiceOscillator::levelTolerance);
    if (exactModulation)
    {
        pitchLfo.setStretch (1);
        ampLfo.setStretch (1);
    }

    // Both channels run the same filters, each chain with its own state.
    int count = 0;
    juce::IIRCoefficients zoneFilter;
    if (ZoneFilter::design (p, sr, zoneFilter))
    {
        // The zone's own filter first, then the region's filter elements.
        leftBiquads[0] = rightBiquads[0] = Biquad (zoneFilter);
        count = 1;
    }
    juce::IIRFilter configured;
    for (auto* e : S->getFilters())
    {
        if (count >= maxFilters)
            break;
        if (configureFilter (configured, *e, sr))
        {
            leftBiquads[(size_t) count] = rightBiquads[(size_t) count] = Biquad (configured.getCoefficients());
            ++count;
        }
    }
    numActiveFilters = count;

    sound = S;
    preloadLeft = S->getPreloadLeft();
    preloadRight = S->getPreloadRight();
    preloadLength = S->getPreloadLength();
    latestIndex = previousIndex = -1;
    latestLeft = latestRight = previousLeft = previousRight = 0;

    stream.startNote (*S, preloadLength);
}

void StreamingSamplerVoice::setGains (const ZoneParameters& p, int note, double v) noexcept
{
    const int midiVelocity = juce::roundToInt (juce::jlimit (0.0, 1.0, v) * 127.0);
    const auto& cc = p.controllers;
    // Crossfades, amplitude and what the controllers set: 1 for a zone that
    // uses none of them.
    const double extra = crossfadeInGain (midiVelocity, p.xfinLoVel, p.xfinHiVel, (CrossfadeCurve) p.xfVelCurve.get())
        * crossfadeOutGain (midiVelocity, p.xfoutLoVel, p.xfoutHiVel, (CrossfadeCurve) p.xfVelCurve.get())
        * crossfadeInGain (note, p.xfinLoKey, p.xfinHiKey, (CrossfadeCurve) p.xfKeyCurve.get())
        * crossfadeOutGain (note, p.xfoutLoKey, p.xfoutHiKey, (CrossfadeCurve) p.xfKeyCurve.get())
        * juce::jlimit (0.0, 1.0, finiteOr (p.amplitude.get() * 0.01, 1.0))
        * cc.amplitudeFactor * startGain;
    const double pan = juce::jlimit (-100.0, 100.0, finiteOr (p.pan + cc.pan, 0.0));

    if (p.levelLaw.get() == (int) LevelLaw::sfz)
    {
        const double gain = decibelsToGain (finiteOr (p.volume + cc.volume + p.headerVolume, 0.0)) * sfzVelocityFactor (p, midiVelocity)
            * extra * sfzChannelLevel;
        // Constant power: each side sin of a quarter turn's share.
        const double pi = juce::MathConstants<double>::pi;
        leftGain = (float) (gain * std::sin ((100.0 - pan) / 400.0 * pi));
        rightGain = (float) (gain * std::sin ((100.0 + pan) / 400.0 * pi));
        monoGain = (float) (gain * std::sqrt (0.5));
        return;
    }

    const double t = finiteOr (p.ampVeltrack, 100.0);
    double f = t >= 0 ? 1.0 - (1.0 - v) * t / 100.0 : 1.0 - v * (-t) / 100.0;
    f = juce::jlimit (0.0, 1.0, finiteOr (f, 1.0));
    double mono = decibelsToGain (finiteOr (p.volume + cc.volume + p.headerVolume, 0.0)) * f * 0.15;
    mono *= extra;
    monoGain = (float) mono;
    leftGain = (float) (mono - mono * pan / 100.0);
    rightGain = (float) (mono + mono * pan / 100.0);
}

void StreamingSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
    {
        endNote();
        return;
    }
    // A one-shot plays to its end whatever the key does.
    if (oneShot)
        return;
    env.beginRelease();
    limitStreamToRelease();

    // A sustain loop lets go of its loop at the first loop end past every
    // frame the loader may already have read: a ring beyond the frames
    // played, or beyond the preload while the note still plays from it.
    if (sound != nullptr && sound->getParameters().loopMode.get() == (int) LoopMode::sustain)
    {
        const auto read = (juce::int64) juce::jmax (position, (double) preloadLength) + ring().getCapacity() + 2;
        stream.setLoopExit (LoopAwareReader::nextLoopEnd (sound->getParameters(), read));
    }
}

void StreamingSamplerVoice::choke() noexcept
{
    if (sound == nullptr)
        return;
    env.beginFastRelease (juce::jmax (1, roundFrames (chokeSeconds, getSampleRate())));
    limitStreamToRelease();
}

void StreamingSamplerVoice::limitStreamToRelease() noexcept
{
    // The release plays its frames, each moving at most this far
    // through the stream (the wheel may still bend up or down to its limits);
    // the loader reads no further than the last frame, and its neighbour, that
    // they can reach.
    double reach = pitchRatio * std::pow (2.0, clampCents (juce::jmax (std::abs ((double) bendUp), std::abs ((double) bendDown))) / 1200.0);
    if (pitchLfoOn)
        reach *= std::pow (2.0, std::abs (pitchLfo.getDepth()) / 1200.0);
    const double last = position + (double) env.getReleaseFrames() * juce::jmax (1.0, reach) + 2.0;
    if (last < 4.0e18)
        stream.setStreamEnd (juce::jmax<juce::int64> (0, (juce::int64) last + 1 - preloadLength));
}

void StreamingSamplerVoice::endNote()
{
    clearCurrentNote();
    env.cancelRelease();
    pitchRatio = 1.0;
    sound = nullptr;

    stream.endNote();
}

int StreamingSamplerVoice::getRequestPriority() const noexcept
{
    return stream.getRequestPriority (SampleLoaderThread::minimumFreeFrames);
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
    const auto k = juce::jmin<juce::int64> (m - latestIndex - 1, ring().getFill());
    if (k > 0)
        ring().consume ((int) k);

    if (ring().getFill() < 1)
    {
        l = r = 0.0f; // the loader fell behind
    }
    else
    {
        l = ring().getChannel (0)[ring().getReadIndex()];
        r = ring().getChannel (1)[ring().getReadIndex()];
        ring().consume (1);
    }

    previousIndex = latestIndex;
    previousLeft = latestLeft;
    previousRight = latestRight;
    latestIndex = m;
    latestLeft = l;
    latestRight = r;
}

inline double StreamingSamplerVoice::incrementAt (int j, double increment) const noexcept
{
    return pitchLfoOn ? increments[(size_t) j] : increment;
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
    const int contiguous = juce::jmin (ring().getFill(), ring().getCapacity() - ring().getReadIndex());
    const auto lastUsable = latest0 + contiguous;
    const float* const rl = ring().getChannel (0) + ring().getReadIndex();
    const float* const rr = ring().getChannel (1) + ring().getReadIndex();
    const auto base = latest0 + 1; // frame m at ring index readIndex + (m - base)
    auto newest = latest0, before = previousIndex;

    const auto renderFrame = [&] (juce::int64 m, bool between, float t) noexcept {
        if (m > newest)
        {
            before = newest;
            newest = m;
        }
        const auto k = m - base;
        float l = rl[k], r = rr[k];
        if (between)
        {
            if (m + 1 > newest)
            {
                before = newest;
                newest = m + 1;
            }
            l = interpolate (l, rl[k + 1], t);
            r = interpolate (r, rr[k + 1], t);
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
        constexpr auto threshold = (juce::uint32) (interpolationThreshold * one);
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
            windowLeft[0] = previousLeft;
            windowRight[0] = previousRight;
            windowLeft[1] = latestLeft;
            windowRight[1] = latestRight;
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
            outLeft[i] = interpolate (srcLeft[k], srcLeft[k + 1], t);
            outRight[i] = interpolate (srcRight[k], srcRight[k + 1], t);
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
            const bool between = fraction > interpolationThreshold;
            if (m + (between ? 1 : 0) > lastUsable || m <= latest0)
                break;
            renderFrame (m, between, (float) fraction);
            position += incrementAt (j, increment);
        }
    }

    // What the frame fetch would have left behind: the ring consumed up to the
    // newest frame used, the two most recent frames cached.
    if (newest != latest0)
    {
        // Frames after the latest are still in the ring; the latest and the one
        // before it only in the cache.
        const auto pick = [&] (juce::int64 m, const float* ringChannel, float latestValue, float previousValue) {
            return m > latest0 ? ringChannel[m - base] : (m == latest0 ? latestValue : previousValue);
        };
        const float pl = pick (before, rl, latestLeft, previousLeft), pr = pick (before, rr, latestRight, previousRight);
        latestLeft = rl[newest - base];
        latestRight = rr[newest - base];
        previousLeft = pl;
        previousRight = pr;
        previousIndex = before;
        latestIndex = newest;

        ring().consume ((int) (newest - latest0));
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
        if (fraction > interpolationThreshold)
        {
            const auto t = (float) fraction;
            l = interpolate (l, preloadLeft[n + 1], t);
            r = interpolate (r, preloadRight[n + 1], t);
        }
        sourceLeft[(size_t) j] = l;
        sourceRight[(size_t) j] = r;
        p += incrementAt (j, increment);
    }
    position = p;
    return j;
}

void StreamingSamplerVoice::renderSource (int count) noexcept
{
    const double increment = bendRatio * pitchRatio;
    if (pitchLfoOn)
    {
        // The position moves by increment x 2^(cents / 1200) at each frame.
        pitchLfo.fillFactors (increments.data(), count);
        for (int j = 0; j < count; ++j)
            increments[(size_t) j] *= increment;
    }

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
            if (fraction > interpolationThreshold)
            {
                const auto t = (float) fraction;
                l = interpolate (l, preloadLeft[n + 1], t);
                r = interpolate (r, preloadRight[n + 1], t);
            }
        }
        else
        {
            fetchFrame (n, l, r);
            if (fraction > interpolationThreshold)
            {
                float l1, r1;
                fetchFrame (n + 1, l1, r1);
                const auto t = (float) fraction;
                l = interpolate (l, l1, t);
                r = interpolate (r, r1, t);
            }
        }

        sourceLeft[(size_t) j] = l;
        sourceRight[(size_t) j] = r;
        position += incrementAt (j, increment);
        ++j;
    }
}

void StreamingSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    if (sound == nullptr || numSamples <= 0)
        return;

    ring().refresh();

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
        const bool steady = env.isSustaining() && ! ampLfoOn;
        if (steady)
        {
            // Sustaining: the same level for the whole stretch.
            if (filters > 0 || outRight == nullptr)
                std::fill_n (envelope.data(), stretch, (float) env.getSustain());
            env.setLast (env.getSustain());
        }
        else
        {
            const int silent = juce::jmin (stretch, env.getDelayFrames());
            count = env.fill (envelope.data(), stretch);
            ended = count < stretch;
            if (ampLfoOn && count > silent)
            {
                // The level oscillator runs once the envelope's delay is over;
                // the release starts from the level as modulated.
                const int n = count - silent;
                ampLfo.fillFactors (gains.data(), n);
                for (int j = 0; j < n; ++j)
                    envelope[(size_t) (silent + j)] = (float) (envelope[(size_t) (silent + j)] * gains[(size_t) j]);
                env.setLast (env.getLast() * gains[(size_t) (n - 1)]);
            }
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
                const auto level = (float) env.getSustain();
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
                BiquadChain::processPair (leftBiquads.data(), l, rightBiquads.data(), r, filters, count);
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
            BiquadChain::process (leftBiquads.data(), filters, l, count);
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

    // A zone that ends with its sample frees its voice once the stream has
    // passed the sample's last frame: what follows would be silence.
    if (streamEndPosition >= 0.0 && position >= streamEndPosition)
    {
        endNote();
        return;
    }

    // A note still playing from its preload is less urgent than one that streams.
    const auto unplayedPreload = juce::jlimit<juce::int64> (0, preloadLength, preloadLength - (juce::int64) position);
    stream.setUnplayedPreload ((int) unplayedPreload);

    // The loader sleeps until asked: once half the ring is free (a new note's
    // ring is empty) it is woken, and then tops up every ring of its voices that
    // needs frames. Half a ring still lasts many blocks; waking it for less
    // would only wake it more often, for smaller reads. An offline render wakes
    // the loaders itself.
    if (ring().getFreeFrames() >= ring().getCapacity() / 2 && ! (loader != nullptr && loader->isOfflineRendering()))
        wakeLoader();
}

//==============================================================================
int StreamingSamplerVoice::getRingFill() const
{
    return ring().getCommittedFill();
}

int StreamingSamplerVoice::getRingFramesNeeded (int numFrames) const noexcept
{
    if (sound == nullptr || numFrames <= 0)
        return 0;

    const int moving = numFrames - juce::jmin (startDelay, numFrames);
    double reach = bendRatio * pitchRatio;
    if (pitchLfoOn)
        reach *= std::pow (2.0, std::abs (pitchLfo.getDepth()) / 1200.0);

    // The last frame touched, counting the neighbour that interpolation reads,
    // but none past what a released note can reach (the loader reads no further).
    const auto last = (juce::int64) (position + moving * reach) + 1;
    const auto needed = juce::jmin<juce::int64> (last - preloadLength, stream.getStreamEnd() - 1) - latestIndex;
    return (int) juce::jlimit<juce::int64> (0, ring().getCapacity() - SampleLoaderThread::minimumFreeFrames, needed);
}

int StreamingSamplerVoice::getRingFramesDeliverable() const noexcept
{
    if (sound == nullptr)
        return 0;
    // Stream frames latestIndex + 1 up to the stream end's last one are still to come.
    const auto left = stream.getStreamEnd() - 1 - latestIndex;
    return (int) juce::jlimit<juce::int64> (0, ring().getCapacity() - SampleLoaderThread::minimumFreeFrames, left);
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
        stream.waitForFrames (5);
    }
}
