// The instrument document reader: parse, bring every region's values into range,
// read them into the parameter record, write the document and read it back.

#include "FuzzReader.h"
#include "model/InstrumentXml.h"
#include "model/ZoneParameters.h"

#include <cmath>

// Returns true when e is a text element or has one anywhere beneath it, searched depth first.
static bool hasText (const juce::XmlElement& e)
{
    if (e.isTextElement())
        return true;
    for (auto* child : e.getChildIterator())
        if (hasText (*child))
            return true;
    return false;
}

static void readInstrument (const uint8_t* data, size_t size)
{
    auto outcome = InstrumentXml::readBytes (data, size);
    // Exactly one outcome holds: a parsed root with an empty error, or no root and a reason.
    fuzzCheck ((outcome.root == nullptr) != outcome.error.isEmpty(), "a document is either read or refused with a reason");
    if (outcome.root == nullptr)
        return;

    // Each Region child is checked on its own; other elements stay as read.
    for (auto* region : outcome.root->getChildWithTagNameIterator ("Region"))
    {
        normaliseRegion (*region);
        // normaliseRegion returns the changes it made, so a second pass over an already normalised
        // region must report none.
        fuzzCheck (normaliseRegion (*region).isEmpty(), "a normalised region needs no second change");

        ZoneParameters p;
        p.readFrom (*region);
        // Limited by the input's byte count, so the offset checked below must lie within size.
        p.limitToSample (size);
        fuzzCheck (p.lowKey >= 0 && p.highKey <= 127 && p.rootKey >= 0 && p.rootKey <= 127, "keys within 0..127");
        fuzzCheck (p.lowVelocity >= 1 && p.highVelocity <= 127, "velocities within 1..127");
        fuzzCheck (p.crossfade >= 0 && p.crossfade <= p.loopStart, "crossfade within the loop's reach");
        fuzzCheck (p.offset >= 0 && (size_t) p.offset.get() <= size, "offset within the sample");
        for (double v : { p.volume.get(), p.pan.get(), p.ampSustain.get(), p.ampRelease.get(),
                          p.pitchLfo.freq.get(), p.pitchLfo.depth.get(), p.ampLfo.freq.get(), p.ampLfo.depth.get() })
            fuzzCheck (std::isfinite (v), "finite values");

        juce::XmlElement written ("Region");
        // Writing is run only to catch crashes; the written element is never read.
        p.writeTo (written);
    }

    const auto text = InstrumentXml::toText (*outcome.root);
    // The document's own writer output must parse again.
    auto again = InstrumentXml::readBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    fuzzCheck (again.root != nullptr, "what the writer writes, the reader reads");
    // Text between elements is re-indented by the writer; instruments hold none.
    if (! hasText (*outcome.root))
        fuzzCheck (again.root->isEquivalentTo (outcome.root.get(), false), "a written document reads back as the same tree");
}

ZELVO_FUZZ_READER (readInstrument)
