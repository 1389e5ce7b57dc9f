#include "PreloadCache.h"
#include "LoopAwareReader.h"
#include "GeneratorReader.h"
#include "../model/ReadableFile.h"

PreloadCache& PreloadCache::getInstance()
{
    static PreloadCache cache;
    return cache;
}

std::unique_ptr<juce::AudioFormatReader> PreloadCache::openReader (const juce::File& file, juce::AudioFormat* format,
                                                                   Generator generator)
{
    if (generator != Generator::none)
        return std::make_unique<GeneratorReader> (generator);

    // A FIFO or device would block the open or the reads; a folder is no sample.
    if (format == nullptr || ! ReadableFile::isRegular (file))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return {};

    // The format takes ownership of the stream only when it succeeds.
    if (auto* reader = format->createReaderFor (stream.get(), false))
    {
        stream.release();
        return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return {};
}

std::shared_ptr<SamplePreload> PreloadCache::read (const juce::File& file, juce::AudioFormat* format,
                                                   const ZoneParameters& params, int maxFrames)
{
    auto preload = std::make_shared<SamplePreload>();
    preload->frames.clear();
    auto reader = openReader (file, format, (Generator) params.generator.get());
    if (reader == nullptr)
        return preload;
    preload->facts = SampleFileFacts::fromMetadata (reader->metadataValues);

    preload->length = (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), reader->lengthInSamples);
    preload->numChannels = (int) reader->numChannels;
    preload->sampleRate = reader->sampleRate;
    preload->preloadLength = juce::jmin (preload->length, maxFrames);

    if (preload->numChannels > 0)
    {
        preload->frames.setSize (juce::jmin (preload->numChannels, 2), juce::jmax (1, preload->preloadLength), false, true, false);
        preload->frames.clear();
        LoopAwareReader loopReader (maxFrames);
        loopReader.read (*reader, params, preload->frames, 0, 0, preload->preloadLength);
    }
    return preload;
}

std::shared_ptr<const SamplePreload> PreloadCache::get (const juce::File& file, juce::AudioFormat* format,
                                                        const ZoneParameters& params, int maxFrames)
{
    Key key;
    key.path = file.getFullPathName();
    key.size = file.getSize();
    key.modified = file.getLastModificationTime().toMilliseconds();
    key.offset = params.offset.get();
    key.maxFrames = maxFrames;
    key.generator = params.generator.get();
    // The end cuts the stream short: frames past it are silence.
    if (params.end.get() >= 0 && (juce::int64) params.end.get() - params.offset.get() < maxFrames)
        key.end = params.end.get();

    // The stream runs straight up to loop end - crossfade; only a loop that
    // turns back before the preload ends shapes the preloaded frames.
    const auto loopStart = params.loopStart.get(), loopEnd = params.loopEnd.get(), crossfade = params.crossfade.get();
    if (params.isLooping() && params.loopEndExclusive() - crossfade < maxFrames)
    {
        key.loopStart = loopStart;
        key.loopEnd = loopEnd;
        key.crossfade = crossfade;
    }

    const std::lock_guard<std::mutex> sl (lock);
    auto& entry = entries[key];
    if (auto shared = entry.lock())
        return shared;

    auto preload = read (file, format, params, maxFrames);
    if (preload->numChannels > 0)
        entry = preload;
    else
        entries.erase (key);
    sweepIfGrown();
    return preload;
}

void PreloadCache::sweepIfGrown()
{
    // Forgets the entries no sound holds any more, each time the map has doubled:
    // a constant cost per entry however many come and go.
    if (entries.size() < 2 * juce::jmax<size_t> (64, sizeAtLastSweep))
        return;
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.expired() ? entries.erase (it) : std::next (it);
    sizeAtLastSweep = entries.size();
}

int PreloadCache::getNumLiveEntries()
{
    const std::lock_guard<std::mutex> sl (lock);
    int live = 0;
    for (auto& e : entries)
        live += e.second.expired() ? 0 : 1;
    return live;
}
