#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What a sample file says about how it is meant to play: the key it sounds at
    unaltered and its own loop (a WAV file's sampler chunk, as the framework's
    readers expose it in their metadata). */
struct SampleFileFacts
{
    /** The unity note, 60 when the file names none. */
    int unityNote = 60;
    /** The first loop as start frame and the frame after its last; -1 without one. */
    int loopStart = -1, loopEnd = -1;

    bool hasLoop() const noexcept { return loopEnd > loopStart && loopStart >= 0; }

    static SampleFileFacts fromMetadata (const juce::StringPairArray& metadata);

    /** Opens the file to read its facts; the defaults when it cannot be read. */
    static SampleFileFacts read (const juce::File& sample);
};
