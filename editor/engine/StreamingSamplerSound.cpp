#include "StreamingSamplerSound.h"
#include "LoopAwareReader.h"

namespace
{
    /** The basic formats, registered once for the whole process: a list per
        zone costs more than the zone's preload when zones share one. */
    juce::AudioFormatManager& basicFormats()
    {
        struct Basic
        {
            juce::AudioFormatManager manager;
            Basic() { manager.registerBasicFormats(); }
        };
        static Basic formats;
        return formats.manager;
    }
}

StreamingSamplerSound::StreamingSamplerSound (const juce::File& sampleFile, const juce::XmlElement& region)
    : file (sampleFile), keyless (region.getBoolAttribute ("keyless"))
{
    params.readFrom (region);
    for (auto* child : region.getChildWithTagNameIterator ("filter"))
        filters.add (new juce::XmlElement (*child));

    auto& formats = basicFormats();
    for (int i = 0; i < formats.getNumKnownFormats() && params.generator.get() == (int) Generator::none; ++i)
    {
        if (formats.getKnownFormat (i)->canHandleFile (file))
        {
            format = formats.getKnownFormat (i);
            break;
        }
    }

    choosePreload (false);
}

StreamingSamplerSound::StreamingSamplerSound (const StreamingSamplerSound& base, const ZoneParameters& edited)
    : params (edited), preload (base.preload), file (base.file), format (base.format), keyless (base.keyless)
{
    for (auto* f : base.filters)
        filters.add (new juce::XmlElement (*f));

    // Only the start of the stream and a loop reaching into the preloaded
    // frames shape them; any other edit plays the same frames.
    const auto& b = base.params;
    const bool sameFrames = b.offset.get() == params.offset.get() && b.loopStart.get() == params.loopStart.get()
        && b.loopEnd.get() == params.loopEnd.get() && b.crossfade.get() == params.crossfade.get();
    choosePreload (sameFrames);
}

StreamingSamplerSound::Ptr StreamingSamplerSound::withParameters (const ZoneParameters& edited) const
{
    return new StreamingSamplerSound (*this, edited);
}

void StreamingSamplerSound::choosePreload (bool reuseBase)
{
    if (! reuseBase || preload == nullptr)
        preload = PreloadCache::getInstance().get (file, format, params, preloadFrames);

    // Offsets and loop points beyond the sample play as the nearest ones inside
    // it, and a zone that wants a loop it has no points for plays the file's
    // own; a preload read for the values as written is read again for those.
    if (preload->numChannels > 0)
    {
        const auto offset = params.offset.get(), loopStart = params.loopStart.get(),
                   loopEnd = params.loopEnd.get(), crossfade = params.crossfade.get();
        if (params.wantsFileLoop() && preload->facts.hasLoop())
        {
            // In the zone's own terms: a zone that plays by SFZ's rules names the last frame.
            const int sfz = params.levelLaw.get() == (int) LevelLaw::sfz ? 1 : 0;
            params.loopStart = params.fileLoopStart = preload->facts.loopStart;
            params.loopEnd = params.fileLoopEnd = preload->facts.loopEnd - sfz;
        }
        params.limitToSample (preload->length);
        if (offset != params.offset.get() || loopStart != params.loopStart.get()
            || loopEnd != params.loopEnd.get() || crossfade != params.crossfade.get())
            preload = PreloadCache::getInstance().get (file, format, params, preloadFrames);
    }

    left = preload->frames.getReadPointer (0);
    right = preload->frames.getNumChannels() > 1 ? preload->frames.getReadPointer (1) : left;
}

StreamingSamplerSound::~StreamingSamplerSound() = default;

bool StreamingSamplerSound::appliesToNote (int note)
{
    return ! keyless && params.lowKey.get() <= note && note <= params.highKey.get();
}

bool StreamingSamplerSound::appliesToVelocity (float velocity) const noexcept
{
    const int v = juce::roundToInt (juce::jlimit (0.0f, 1.0f, velocity) * 127.0f);
    return params.lowVelocity.get() <= v && v <= params.highVelocity.get();
}

std::unique_ptr<juce::AudioFormatReader> StreamingSamplerSound::createReader() const
{
    return PreloadCache::openReader (file, format, (Generator) params.generator.get());
}
