#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "../model/ZoneParameters.h"
#include "PreloadCache.h"

/** The sound of one zone: its parameter record, its filters and the first frames
    of its sample file, held in memory so that a note starts at once while the rest
    of the file streams from disk. Zones that play the same file from the same
    place share those frames (PreloadCache).

    A file that cannot be opened or decoded gives a sound of 0 channels and length
    0, which voices refuse and the map does not hand to the synthesiser.
*/
class StreamingSamplerSound : public juce::SynthesiserSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StreamingSamplerSound>;

    static constexpr int preloadFrames = 6144;

    StreamingSamplerSound (const juce::File& sampleFile, const juce::XmlElement& region);
    ~StreamingSamplerSound() override;

    /** The same zone with another parameter record: a sound is never changed
        once the engine plays it, so an edit makes a new one. The preloaded
        frames are shared unless the edit moves where the stream starts or
        loops within them. */
    Ptr withParameters (const ZoneParameters& edited) const;

    bool appliesToNote (int midiNoteNumber) override;

    /** A zone that no key plays (an SFZ region that waits for a controller or a
        release): its region element says "keyless". */
    bool isKeyless() const noexcept { return keyless; }
    bool appliesToChannel (int) override { return true; }

    /** Whether a note of this velocity (0 to 1, as the synthesiser passes it)
        falls in the zone's velocity range; rounded to MIDI's 0..127. */
    bool appliesToVelocity (float velocity) const noexcept;

    /** The record as the sound plays it. Never written once the sound is in
        the engine's hands: see withParameters. */
    const ZoneParameters& getParameters() const noexcept { return params; }

    const juce::OwnedArray<juce::XmlElement>& getFilters() const noexcept { return filters; }

    const juce::File& getFile() const noexcept { return file; }
    int getLength() const noexcept { return preload->length; }
    int getNumChannels() const noexcept { return preload->numChannels; }
    double getSampleRate() const noexcept { return preload->sampleRate; }

    const juce::AudioBuffer<float>& getPreloadBuffer() const noexcept { return preload->frames; }
    int getPreloadLength() const noexcept { return preload->preloadLength; }
    const float* getPreloadLeft() const noexcept { return left; }
    const float* getPreloadRight() const noexcept { return right; }

    /** The format that accepts the file's name, or null. */
    juce::AudioFormat* getFormat() const noexcept { return format; }

    /** Opens a fresh reader on the sample file (used by the loader threads, which
        keep one per playing voice). Null when the file cannot be read. */
    std::unique_ptr<juce::AudioFormatReader> createReader() const;

private:
    StreamingSamplerSound (const StreamingSamplerSound& base, const ZoneParameters& edited);
    void choosePreload (bool reuseBase);

    ZoneParameters params;
    juce::OwnedArray<juce::XmlElement> filters;
    std::shared_ptr<const SamplePreload> preload;
    const float* left = nullptr;
    const float* right = nullptr;
    juce::File file;
    juce::AudioFormat* format = nullptr; // owned by the process-wide format list
    bool keyless = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StreamingSamplerSound)
};
