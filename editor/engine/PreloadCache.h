#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <memory>
#include <mutex>
#include "../model/ZoneParameters.h"
#include "../model/SampleFileFacts.h"

/** The first frames of a zone's stream, held in memory, and what the file's
    header says. Shared by every zone that reads the same file the same way. */
struct SamplePreload
{
    juce::AudioBuffer<float> frames { 1, 1 };
    int preloadLength = 0;
    int length = 0, numChannels = 0; // 0 when the file could not be read
    double sampleRate = 0.0;
    SampleFileFacts facts; // the file's own unity note and loop
};

/** Hands out preloads, reading each file once for every set of zones that play
    it from the same place: an instrument of 100,000 regions on one sample holds
    one preload, not 100,000. Entries live as long as a sound holds them.

    The key is the file (path, size and modification time, so that a rewritten
    file is read again), the offset, and the loop points and crossfade when the
    loop reaches into the preloaded frames (they shape them then). Safe from any
    thread; a load under way holds the others up.
*/
class PreloadCache
{
public:
    static PreloadCache& getInstance();

    /** The preload for this file and these parameters; read now when no sound
        holds one. Never null: a file that cannot be read gives a silent preload
        of 0 channels (not kept, so that the file is tried again next time). */
    std::shared_ptr<const SamplePreload> get (const juce::File&, juce::AudioFormat*, const ZoneParameters&, int maxFrames);

    /** Entries whose preload some sound still holds. */
    int getNumLiveEntries();

    /** Opens a reader on the file with the given format, or null; a generator
        zone's computed stream in place of a file. */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File&, juce::AudioFormat*,
                                                                Generator = Generator::none);

private:
    struct Key
    {
        juce::String path;
        juce::int64 size = 0, modified = 0;
        int offset = 0, loopStart = 0, loopEnd = 0, crossfade = 0, maxFrames = 0, end = -1, generator = 0;

        auto tied() const { return std::tie (path, size, modified, offset, loopStart, loopEnd, crossfade, maxFrames, end, generator); }
        bool operator<(const Key& other) const { return tied() < other.tied(); }
    };

    std::mutex lock;
    std::map<Key, std::weak_ptr<const SamplePreload>> entries;
    size_t sizeAtLastSweep = 0;

    static std::shared_ptr<SamplePreload> read (const juce::File&, juce::AudioFormat*, const ZoneParameters&, int maxFrames);
    void sweepIfGrown();
};
