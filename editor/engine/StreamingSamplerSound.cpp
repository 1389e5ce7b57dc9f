#include "StreamingSamplerSound.h"
#include "LoopAwareReader.h"

StreamingSamplerSound::StreamingSamplerSound (const juce::File& sampleFile, const juce::XmlElement& region)
    : preload (1, preloadFrames), file (sampleFile)
{
    formatManager.registerBasicFormats();

    params.readFrom (region);
    for (auto* child : region.getChildWithTagNameIterator ("filter"))
        filters.add (new juce::XmlElement (*child));

    for (int i = 0; i < formatManager.getNumKnownFormats(); ++i)
    {
        if (formatManager.getKnownFormat (i)->canHandleFile (file))
        {
            format = formatManager.getKnownFormat (i);
            break;
        }
    }

    if (auto reader = createReader())
    {
        length = (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), reader->lengthInSamples);
        numChannels = (int) reader->numChannels;
        sampleRate = reader->sampleRate;
        preloadLength = juce::jmin (length, preloadFrames);

        if (numChannels > 0)
        {
            preload.setSize (juce::jmin (numChannels, 2), juce::jmax (1, preloadLength), false, true, false);
            preload.clear();
            LoopAwareReader loopReader (preloadFrames);
            loopReader.read (*reader, params, preload, 0, 0, preloadLength);
        }
    }

    left = preload.getReadPointer (0);
    right = preload.getNumChannels() > 1 ? preload.getReadPointer (1) : left;
}

StreamingSamplerSound::~StreamingSamplerSound() = default;

bool StreamingSamplerSound::appliesToNote (int note)
{
    return params.lowKey.get() <= note && note <= params.highKey.get();
}

bool StreamingSamplerSound::appliesToVelocity (float velocity) const noexcept
{
    const int v = juce::roundToInt (juce::jlimit (0.0f, 1.0f, velocity) * 127.0f);
    return params.lowVelocity.get() <= v && v <= params.highVelocity.get();
}

std::unique_ptr<juce::AudioFormatReader> StreamingSamplerSound::createReader() const
{
    if (format == nullptr)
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
