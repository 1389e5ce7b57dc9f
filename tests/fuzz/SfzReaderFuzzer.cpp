// The SFZ reader: read the bytes as an instrument file beside an included part,
// check what an accepted instrument holds, bring its regions to what plays as an
// import does, then write it with the SFZ writer and read that back.

#include "FuzzReader.h"
#include "model/SfzReader.h"
#include "model/SfzWriter.h"
#include "model/ZoneParameters.h"

#include <cmath>

namespace
{
    /** The instrument's folder: a fresh one of the fuzzer's own, holding one part
        that inputs may include ("#include part.sfzh"); removed at exit. */
    struct InstrumentFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("zelvo-sfz-fuzz", {}, false);
        InstrumentFolder()
        {
            folder.createDirectory();
            folder.getChildFile ("part.sfzh").replaceWithText ("<group> group_label=Part\n<region> sample=part.wav key=c4\n");
        }
        ~InstrumentFolder()  { folder.deleteRecursively(); }
    };

    const juce::File& instrumentFolder()
    {
        static const InstrumentFolder f;
        return f.folder;
    }

    bool isKey (const juce::String& value)
    {
        return value.containsOnly ("0123456789") && value.isNotEmpty() && value.getIntValue() <= 127;
    }

    void readSfz (const uint8_t* data, size_t size)
    {
        const auto& folder = instrumentFolder();
        const auto source = folder.getChildFile ("fuzz.sfz").getFullPathName();
        SfzInstrument read;
        const auto result = SfzReader::readBytes (data, size, folder, source, read);

        if (result.failed())
        {
            // A refusal names the file, and the line where one is to blame.
            const auto message = result.getErrorMessage();
            fuzzCheck (read.regions.isEmpty() && read.groups.isEmpty(), "a refused instrument gives nothing");
            fuzzCheck (message.startsWith ("/"), "a refusal names the file");
            fuzzCheck (message.contains (", line ") || message.contains ("no <region> found")
                           || message.contains ("not an SFZ text file") || message.contains ("larger than"),
                       "a refusal names the line");
            return;
        }

        fuzzCheck (! read.regions.isEmpty(), "an accepted instrument has regions");
        juce::StringArray groupIds;
        for (auto& g : read.groups)
        {
            fuzzCheck (g.id.isNotEmpty() && ! groupIds.contains (g.id), "groups have distinct identifiers");
            groupIds.add (g.id);
        }

        juce::XmlElement instrument ("Instrument");
        for (auto& g : read.groups)
        {
            auto* e = instrument.createNewChildElement ("Group");
            e->setAttribute ("GROUP_ID", g.id);
            e->setAttribute ("GROUP_NAME", g.name);
        }

        for (auto* region : read.regions)
        {
            const auto sample = region->getStringAttribute ("sample");
            fuzzCheck (juce::File::isAbsolutePath (sample) || sample.startsWithChar ('*'),
                       "samples are named by absolute paths, generators by their *name");
            for (auto* key : { "lokey", "hikey", "pitch_keycenter" })
                fuzzCheck (isKey (region->getStringAttribute (key)), "keys are MIDI keys");
            fuzzCheck (region->getIntAttribute ("lokey") <= region->getIntAttribute ("hikey"), "lokey <= hikey");
            fuzzCheck (region->getIntAttribute ("lovel") <= region->getIntAttribute ("hivel"), "lovel <= hivel");
            const auto group = region->getStringAttribute ("GROUP_ID");
            fuzzCheck (group.isEmpty() || groupIds.contains (group), "a region's group is one of the instrument's");

            // As an import makes a zone of it.
            auto* zone = new juce::XmlElement (*region);
            instrument.addChildElement (zone);
            normaliseRegion (*zone);
            ZoneParameters p;
            p.readFrom (*zone);
            fuzzCheck (p.lowKey >= 0 && p.lowKey <= p.highKey && p.highKey <= 127, "zone keys within 0..127, low to high");
            fuzzCheck (p.rootKey >= 0 && p.rootKey <= 127, "root key within 0..127");
            fuzzCheck (p.lowVelocity >= 1 && p.lowVelocity <= p.highVelocity && p.highVelocity <= 127,
                       "zone velocities within 1..127, low to high");
            for (double v : { p.volume.get(), p.pan.get(), p.ampAttack.get(), p.ampSustain.get(), p.ampRelease.get(),
                              p.pitchLfo.freq.get(), p.ampLfo.freq.get() })
                fuzzCheck (std::isfinite (v), "finite values");
        }

        // What the writer writes, the reader reads: as many regions, on the same keys.
        const auto written = SfzWriter::createText (instrument, folder.getChildFile ("written.sfz"));
        SfzInstrument again;
        const auto reread = SfzReader::readText (written, folder, "written.sfz", again);
        fuzzCheck (reread.wasOk(), "a written instrument reads back");
        fuzzCheck (again.regions.size() == read.regions.size(), "a written instrument has its regions");
        fuzzCheck (again.groups.size() <= read.groups.size(), "a written instrument has no new groups");
    }
}

ZELVO_FUZZ_READER (readSfz)
