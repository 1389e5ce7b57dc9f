#include "LoopAwareReader.h"
#include "VoiceLimits.h"

LoopAwareReader::LoopAwareReader (int maxFramesPerCall)
    : scratch (2, juce::jmax (1, maxFramesPerCall))
{
}

void LoopAwareReader::readFile (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& dest,
                                int destStart, juce::int64 p, int n, int offset, juce::int64 fileEnd)
{
    if (n <= 0)
        return;

    const auto start = p + offset;
    // The framework's reader fills frames outside the file with silence, but a
    // start before frame 0 must be handled here.
    if (start < 0)
    {
        const int lead = (int) juce::jmin<juce::int64> (n, -start);
        for (int c = 0; c < dest.getNumChannels(); ++c)
            dest.clear (c, destStart, lead);
        readFile (reader, dest, destStart + lead, p + lead, n - lead, offset, fileEnd);
        return;
    }

    // Frames past the end are silence, given here: asked for them far beyond the
    // end of the file (an offset near the int limit), the framework's readers
    // overflow their own arithmetic and write outside the buffer.
    const int available = (int) juce::jlimit<juce::int64> (0, n, juce::jmin (fileEnd, reader.lengthInSamples) - start);
    if (available < n)
        for (int c = 0; c < dest.getNumChannels(); ++c)
            dest.clear (c, destStart + available, n - available);
    if (available == 0)
        return;
    n = available;

    const bool stereoTarget = dest.getNumChannels() > 1;
    reader.read (&dest, destStart, n, start, true, stereoTarget);

    // A floating-point file can hold NaN, infinities or huge values; none of them
    // may reach a voice, whose filters would carry them on for ever.
    if (reader.usesFloatingPointData)
        for (int c = 0; c < dest.getNumChannels(); ++c)
            for (auto *x = dest.getWritePointer (c, destStart), *end = x + n; x != end; ++x)
                *x = std::isfinite (*x) ? juce::jlimit (-VoiceLimits::maxSampleMagnitude, VoiceLimits::maxSampleMagnitude, *x) : 0.0f;
}

juce::int64 LoopAwareReader::nextLoopEnd (const ZoneParameters& params, juce::int64 from) noexcept
{
    const juce::int64 s = params.loopStart.get(), e = params.loopEndExclusive(), x = params.crossfade.get();
    const juce::int64 L = e - s;
    if (L <= 0 || ! params.isLooping())
        return std::numeric_limits<juce::int64>::max();
    const juce::int64 first = e - x;
    return from <= first ? first : first + (from - first + L - 1) / L * L;
}

void LoopAwareReader::read (juce::AudioFormatReader& reader, const ZoneParameters& params,
                            juce::AudioBuffer<float>& dest, int destStart, juce::int64 a, int count,
                            juce::int64 loopExit)
{
    // Past the exit the file runs on from where a pass of the loop ends.
    if (a + count > loopExit && params.isLooping())
    {
        const int looped = (int) juce::jlimit<juce::int64> (0, count, loopExit - a);
        read (reader, params, dest, destStart, a, looped);
        const juce::int64 passEnd = params.loopEndExclusive() - params.crossfade.get();
        readFile (reader, dest, destStart + looped, passEnd + (a + looped - loopExit), count - looped,
                  params.offset.get(), params.playedLength (reader.lengthInSamples));
        return;
    }

    const juce::int64 s = params.loopStart.get(), e = params.loopEndExclusive();
    const juce::int64 x = params.crossfade.get();
    const int o = params.offset.get();
    const juce::int64 L = e - s;
    // Frames from the zone's end on are silence, as past the file's end.
    const auto fileEnd = params.playedLength (reader.lengthInSamples);

    if (L <= 0 || ! params.isLooping())
    {
        readFile (reader, dest, destStart, a, count, o, fileEnd);
        return;
    }

    int produced = 0;
    while (produced < count)
    {
        const int remaining = count - produced;
        const juce::int64 r = x + a - e;
        int n;

        if (r < 0)
        {
            n = (int) juce::jmin<juce::int64> (-r, remaining);
            readFile (reader, dest, destStart + produced, a, n, o, fileEnd);
        }
        else
        {
            const juce::int64 rr = r % L;
            n = (int) juce::jmin<juce::int64> (L - rr, remaining);

            if (rr < x)
            {
                n = (int) juce::jmin<juce::int64> (x - rr, (juce::int64) remaining,
                                                   (juce::int64) scratch.getNumSamples());
                const int at = destStart + produced;
                readFile (reader, dest, at, e - x + rr, n, o, fileEnd);

                juce::AudioBuffer<float> into (scratch.getArrayOfWritePointers(),
                                               juce::jmin (dest.getNumChannels(), scratch.getNumChannels()), n);
                readFile (reader, into, 0, s - x + rr, n, o, fileEnd);

                // Each frame's gains follow from its own place in the crossfade,
                // never from where this call's stretch began: the stream is the
                // same however the loader splits it into reads.
                for (int c = 0; c < dest.getNumChannels(); ++c)
                {
                    float* out = dest.getWritePointer (c, at);
                    const float* in = into.getReadPointer (juce::jmin (c, into.getNumChannels() - 1));
                    for (int k = 0; k < n; ++k)
                    {
                        const auto g = (float) (1.0 - (double) (rr + k) / (double) x);
                        out[k] = out[k] * g + in[k] * (1.0f - g);
                    }
                }
            }
            else
            {
                readFile (reader, dest, destStart + produced, s - x + rr, n, o, fileEnd);
            }
        }

        a += n;
        produced += n;
    }
}
