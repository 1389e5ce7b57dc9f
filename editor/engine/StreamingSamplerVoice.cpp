#include "StreamingSamplerVoice.h"
#include "SampleLoaderThreadManager.h"
#include "FilterRules.h"
#include <cmath>

namespace
{
    int roundFrames (double seconds, double sampleRate) noexcept
    {
        return juce::roundToInt (seconds * sampleRate);
    }

    double decibelsToGain (double db) noexcept
    {
        return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0;
    }
}

//==============================================================================
void StreamingSamplerVoice::Lfo::start (const LfoParameters& p, double sampleRate)
{
    delay = roundFrames (p.delay, sampleRate);
    fade = roundFrames (p.fade, sampleRate);
    phase = 0;
    increment = LfoTables::size * p.freq.get() / sampleRate;
    depth = p.depth;
    currentDepth = 0;
    fadeIncrement = fade > 0 ? depth / fade : 0.0;
    table = &LfoTables::get().table (p.shape);
}

//==============================================================================
StreamingSamplerVoice::StreamingSamplerVoice (int ringCapacity, int index, SampleLoaderThreadManager* l)
    : voiceIndex (index),
      loaders (l != nullptr ? l : SampleLoaderThreadManager::getInstance()),
      ring (2, juce::jmax (1, ringCapacity)),
      capacity (juce::jmax (1, ringCapacity))
{
    ring.clear();
    LfoTables::get();
    loader = &loaders->registerVoice (*this);
}

StreamingSamplerVoice::~StreamingSamplerVoice()
{
    // Once unregistered no loader round can touch this voice any more.
    loaders->unregisterVoice (*this);
    loader = nullptr;
    endNote();

    const juce::ScopedLock sl (voiceLock);
    reader.reset();
    readerSound = nullptr;
}

bool StreamingSamplerVoice::canPlaySound (juce::SynthesiserSound* s)
{
    return dynamic_cast<StreamingSamplerSound*> (s) != nullptr;
}

void StreamingSamplerVoice::updateBendRatio (int wheel) noexcept
{
    const double x = (wheel - 8192) / 8191.0;
    const double cents = x >= 0 ? x * bendUp : x * bendDown;
    bendRatio = std::pow (2.0, cents / 1200.0);
}

void StreamingSamplerVoice::pitchWheelMoved (int newValue)
{
    updateBendRatio (newValue);
}

void StreamingSamplerVoice::startNote (int note, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    auto* S = dynamic_cast<StreamingSamplerSound*> (s);
    const int vel = juce::roundToInt (velocity * 127.0f);

    if (S == nullptr || S->getNumChannels() < 1
        || vel < S->getParameters().lowVelocity.get() || vel > S->getParameters().highVelocity.get())
    {
        // A declined note leaves the voice free at once: otherwise it would stay
        // silent and busy until stolen, since only the envelope ends a note.
        clearCurrentNote();
        return;
    }

    const auto& p = S->getParameters();
    const double sr = getSampleRate();
    const double v = velocity;

    const double cents = (note - p.rootKey.get()) * p.pitchKeytrack.get() + p.tune.get()
                         + juce::roundToInt (v * p.pitchVeltrack.get());
    pitchRatio = std::pow (2.0, cents / 1200.0) * S->getSampleRate() / sr;
    if (pitchRatio >= 0.999 && pitchRatio < 1.001)
        pitchRatio = 1.0;

    position = 0;
    startDelay = roundFrames (p.delay, sr);

    const double t = p.ampVeltrack;
    double f = t >= 0 ? 1.0 - (1.0 - v) * t / 100.0 : 1.0 - v * (-t) / 100.0;
    f = juce::jlimit (0.0, 1.0, f);
    const double mono = decibelsToGain (p.volume) * f * 0.15;
    const double pan = p.pan;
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
    env.sustain = p.ampSustain;
    env.decayStep = env.decay >= 1 ? (1.0 - env.sustain) / env.decay : 0.0;
    env.release = juce::jmax (1, roundFrames (p.ampRelease, sr));

    pitchLfoOn = p.pitchLfo.depth.get() > 0 && p.pitchLfo.freq.get() > 0;
    ampLfoOn = p.ampLfo.depth.get() > 0 && p.ampLfo.freq.get() > 0;
    if (pitchLfoOn) pitchLfo.start (p.pitchLfo, sr);
    if (ampLfoOn)   ampLfo.start (p.ampLfo, sr);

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

    sound = S;
    preloadLeft = S->getPreloadLeft();
    preloadRight = S->getPreloadRight();
    preloadLength = S->getPreloadLength();
    latestIndex = previousIndex = -1;
    latestLeft = latestRight = previousLeft = previousRight = 0;

    {
        const juce::ScopedLock sl (ringLock);
        readIndex = 0;
        fillCount = 0;
        ++noteSerial;
        streamSound = S;
        streamStart = preloadLength;
    }
    requestPriority.store (0, std::memory_order_relaxed);
    wakeLoader();
}

void StreamingSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
        env.releasing = true;
    else
        endNote();
}

void StreamingSamplerVoice::endNote()
{
    clearCurrentNote();
    requestPriority.store (noRequest, std::memory_order_relaxed);
    env.releasing = false;
    pitchRatio = 1.0;

    const bool hadNote = sound != nullptr;
    sound = nullptr;
    {
        const juce::ScopedLock sl (ringLock);
        ++noteSerial;
        streamSound = nullptr;
    }

    // The loader closes the reader and drops its reference to the sound, so that
    // neither a file close nor a free happens here.
    if (hadNote && loader != nullptr)
    {
        loaderCleanupPending.store (true, std::memory_order_relaxed);
        wakeLoader();
    }
}

void StreamingSamplerVoice::wakeLoader()
{
    if (loader != nullptr)
        loader->wake();
}

//==============================================================================
double StreamingSamplerVoice::nextEnvelopeValue() noexcept
{
    double value;

    if (env.releasing)
    {
        if (env.release <= 0)
        {
            endNote();
            return 0.0;
        }
        if (env.releaseStep < 0)
            env.releaseStep = env.last / env.release;
        --env.release;
        value = env.release * env.releaseStep;
    }
    else if (env.delay > 0)
    {
        --env.delay;
        return 0.0;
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
        value *= std::pow (10.0, 0.05 * ampLfo.next());

    env.last = value;
    return value;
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
    const auto k = juce::jmin<juce::int64> (m - latestIndex - 1, fillCount);
    if (k > 0)
    {
        readIndex = (int) ((readIndex + k) % capacity);
        fillCount -= (int) k;
    }

    if (fillCount < 1)
    {
        l = r = 0.0f;   // the loader fell behind
    }
    else
    {
        l = ring.getReadPointer (0)[readIndex];
        r = ring.getReadPointer (1)[readIndex];
        if (++readIndex == capacity)
            readIndex = 0;
        --fillCount;
    }

    previousIndex = latestIndex;
    previousLeft = latestLeft;
    previousRight = latestRight;
    latestIndex = m;
    latestLeft = l;
    latestRight = r;
}

void StreamingSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& out, int startSample, int numSamples)
{
    if (sound == nullptr || numSamples <= 0)
        return;

    const double increment = bendRatio * pitchRatio;
    const juce::ScopedLock sl (ringLock);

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

    for (; i < numSamples; ++i)
    {
        const double p = position;
        const auto n = (juce::int64) p;
        const double fraction = p - (double) n;

        float l, r;
        fetchFrame (n, l, r);
        if (fraction > 0.001)
        {
            float l1, r1;
            fetchFrame (n + 1, l1, r1);
            const auto t = (float) fraction;
            l += (l1 - l) * t;
            r += (r1 - r) * t;
        }

        const auto e = (float) nextEnvelopeValue();
        if (sound == nullptr)
            return;

        if (outRight != nullptr)
        {
            float sl = l * e * gl, sr = r * e * gr;
            for (int f = 0; f < filters; ++f)
            {
                sl = leftFilters[(size_t) f].processSingleSampleRaw (sl);
                sr = rightFilters[(size_t) f].processSingleSampleRaw (sr);
            }
            outLeft[i] += sl;
            outRight[i] += sr;
        }
        else
        {
            float s = (l + r) * e * gm;
            for (int f = 0; f < filters; ++f)
                s = leftFilters[(size_t) f].processSingleSampleRaw (s);
            outLeft[i] += s;
        }

        position += pitchLfoOn ? increment * std::pow (2.0, pitchLfo.next() / 1200.0) : increment;
    }

    const int free = capacity - fillCount;
    if (free <= 1024)
    {
        requestPriority.store (noRequest, std::memory_order_relaxed);
    }
    else
    {
        const auto unplayedPreload = juce::jmax<juce::int64> (0, preloadLength - (juce::int64) position);
        requestPriority.store ((int) (free - unplayedPreload), std::memory_order_relaxed);
        wakeLoader();
    }
}

//==============================================================================
int StreamingSamplerVoice::getRingFill() const
{
    const juce::ScopedLock sl (ringLock);
    return fillCount;
}

int StreamingSamplerVoice::getRingFramesNeeded (int numFrames) const noexcept
{
    if (sound == nullptr || numFrames <= 0)
        return 0;

    const int moving = numFrames - juce::jmin (startDelay, numFrames);
    double reach = bendRatio * pitchRatio;
    if (pitchLfoOn)
        reach *= std::pow (2.0, std::abs (pitchLfo.depth) / 1200.0);

    // The last frame touched, counting the neighbour that interpolation reads.
    const auto last = (juce::int64) (position + moving * reach) + 1;
    const auto needed = last - preloadLength - latestIndex;
    return (int) juce::jlimit<juce::int64> (0, capacity - 1024, needed);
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
