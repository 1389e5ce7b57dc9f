#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <limits>
#include "../model/ZoneParameters.h"

/** Reads frames of a sound's virtual stream: the file played straight up to the
    crossfade point before the loop end, then the loop over and over, each pass
    crossfaded from the material running into the loop end into the material
    running into the loop start. Looping therefore costs the voice nothing.

    Loop start, loop end, crossfade and offset are read from the parameter record
    at every call, so edits reach notes that are already streaming.
*/
class LoopAwareReader
{
public:
    /** maxFramesPerCall sizes the crossfade scratch buffer once, so that reading
        never allocates. */
    explicit LoopAwareReader (int maxFramesPerCall);

    /** Fills dest[destStart, destStart + count) with frames [a, a + count) of the
        virtual stream; every channel of dest gets data (a mono file is copied to
        both sides), frames past the end of the file are silence. */
    void read (juce::AudioFormatReader& reader, const ZoneParameters& params,
               juce::AudioBuffer<float>& dest, int destStart, juce::int64 a, int count,
               juce::int64 loopExit = std::numeric_limits<juce::int64>::max());

    /** The first stream frame at or after from where a pass of the loop ends
        (where the next would begin its crossfade): a stream that leaves its
        loop there runs on into the rest of the file without a seam. The
        largest value when the zone does not loop. */
    static juce::int64 nextLoopEnd (const ZoneParameters& params, juce::int64 from) noexcept;

    int getMaxFramesPerCall() const noexcept { return scratch.getNumSamples(); }

private:
    juce::AudioBuffer<float> scratch;

    static void readFile (juce::AudioFormatReader&, juce::AudioBuffer<float>& dest, int destStart,
                          juce::int64 filePos, int n, int offset, juce::int64 fileEnd);
};
