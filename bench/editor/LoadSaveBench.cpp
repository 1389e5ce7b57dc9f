// Loads and saves an instrument of 1,408 zones (88 keys x 16 velocity layers),
// each a one-second 48 kHz stereo 24-bit WAV, through the editor's document and
// map code, and reports load time, save time and peak memory.
//
// The same piano exported as SFZ (by the SFZ writer) and imported as the File
// menu's Import does, against loading it as .sml in the same run.
//
// Then instruments of 10,000 and 100,000 regions that all play one sample file:
// their time per region against the 1,408-zone piano's and each other's shows
// whether loading grows faster than the number of regions.
//
// Then grouped instruments (one group of 1,000 and of 10,000 zones, 100 groups of
// 100) through the editor's own instrument tree, each against the same zones
// without groups, and the undo of a delete of 256 grouped zones against 256
// ungrouped ones: the grouped figures as ratios to the ungrouped (target 1.2x).
//
// Baseline, measured in the same run: opening every sample with the framework's
// reader and reading the frames the load preloads (the disk and decoding work no
// load can avoid). The sample files are generated once into a cache folder.
//
//   bench_load_save [CACHE_FOLDER] [--grouped-only] [--undo-cycles N]

#include <juce_gui_basics/juce_gui_basics.h>
#include "map/SampleMapGrid.h"
#include "map/SfzImport.h"
#include "browser/SampleTreeView.h"
#include "model/SfzReader.h"
#include "model/SfzWriter.h"
#include "TestFixtures.h"
#include "BenchInstruments.h"

#include <sys/resource.h>
#include <iostream>

namespace
{
    using namespace benchinstruments;

    double peakMegabytes()
    {
        rusage u {};
        getrusage (RUSAGE_SELF, &u);
        return (double) u.ru_maxrss / 1024.0;
    }

    double currentMegabytes()
    {
        auto status = juce::File ("/proc/self/status").loadFileAsString();
        for (auto line : juce::StringArray::fromLines (status))
            if (line.startsWith ("VmRSS:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue() / 1024.0;
        return 0.0;
    }

    /** count regions on one sample, in groupCount groups of equal size (none when
        groupCount is 0), laid out as in makeSharedSampleInstrument. */
    juce::File makeGroupedInstrument (const juce::File& folder, int count, int groupCount)
    {
        juce::XmlElement root ("Instrument");
        const auto sample = sampleFile (folder, 60, 0).getFullPathName();
        auto groupId = [] (int g) { return juce::String::toHexString (g).paddedLeft ('0', 32); };
        // Built from the last child to the first: appending walks the whole list each time.
        const int perGroup = groupCount > 0 ? count / groupCount : count;
        for (int i = count; --i >= 0;)
        {
            const int key = i % 128, layer = (i / 128) % 127;
            auto r = createDefaultRegion (sample, key, key, layer + 1, layer + 1, key);
            if (groupCount > 0)
                r->setAttribute ("GROUP_ID", groupId (i / perGroup));
            root.prependChildElement (r.release());
        }
        for (int g = groupCount; --g >= 0;)
        {
            auto* e = new juce::XmlElement ("Group");
            e->setAttribute ("GROUP_NAME", "Group " + juce::String (g + 1));
            e->setAttribute ("GROUP_ID", groupId (g));
            root.prependChildElement (e);
        }
        auto file = folder.getChildFile ("grouped-" + juce::String (count) + "-" + juce::String (groupCount) + ".sml");
        root.writeTo (file);
        return file;
    }

    /** A map with the editor's instrument tree beside it, as the main window has. */
    struct MapWithTree
    {
        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds { model, &synth };
        juce::MidiKeyboardState keyboard;
        SampleTreeView tree;
        std::unique_ptr<SampleMapGrid> grid = std::make_unique<SampleMapGrid> (model, sounds, keyboard, &tree);

        MapWithTree()
        {
            grid->setSize (1152, 127 * 4);
            tree.setSize (256, 300);
            tree.setGrid (grid.get());
        }
        ~MapWithTree()
        {
            grid->clearMap();
            tree.setGrid (nullptr);
        }
    };

    struct TreeFigures
    {
        double loadMs = -1, undoDeleteMs = -1;
    };

    /** Best of three loads into a fresh map with its tree, each followed by
        undoCycles undos of a delete of the first 256 zones (the best of them;
        -1 when a zone goes missing). */
    int undoCycles = 20;
    TreeFigures loadWithTree (const juce::File& instrumentFile, int expectedZones, int runs)
    {
        TreeFigures f;
        for (int run = 0; run < runs; ++run)
        {
            MapWithTree map;
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            const bool ok = map.grid->getDocument().loadFrom (instrumentFile, false, false).wasOk();
            const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
            if (! ok || map.grid->getNumZones() != expectedZones)
                return {};
            f.loadMs = f.loadMs < 0.0 ? ms : juce::jmin (f.loadMs, ms);

            // A few deletes and undos per load: one undo takes a few milliseconds,
            // where a busy moment of the machine weighs as much as the work.
            for (int cycle = 0; cycle < undoCycles; ++cycle)
            {
                map.grid->deselectAll();
                for (int i = 0; i < juce::jmin (256, expectedZones); ++i)
                    map.grid->addToSelection (map.grid->getZone (i));
                map.grid->deleteSelected();
                const auto t1 = juce::Time::getMillisecondCounterHiRes();
                map.grid->undo();
                const double undoMs = juce::Time::getMillisecondCounterHiRes() - t1;
                f.undoDeleteMs = f.undoDeleteMs < 0.0 ? undoMs : juce::jmin (f.undoDeleteMs, undoMs);
                if (map.grid->getNumZones() != expectedZones)
                    return {};
            }
        }
        return f;
    }

    int runGrouped (const juce::File& cache)
    {
        struct Case
        {
            const char* name;
            int zones, groups;
        };
        const Case cases[] = { { "one group of 1,000", 1000, 1 },
                               { "one group of 10,000", 10000, 1 },
                               { "100 groups of 100", 10000, 100 } };
        std::cout << "\ngrouped instruments, with the instrument tree (best of three; target 1.2 x):" << std::endl;
        for (auto& c : cases)
        {
            // Taken in turns, so that a busy moment of the machine falls on both alike.
            const auto plainFile = makeGroupedInstrument (cache, c.zones, 0);
            const auto groupedFile = makeGroupedInstrument (cache, c.zones, c.groups);
            TreeFigures plain, grouped;
            auto keepBest = [] (TreeFigures& best, const TreeFigures& f) {
                if (f.loadMs < 0.0)
                    return false;
                best.loadMs = best.loadMs < 0.0 ? f.loadMs : juce::jmin (best.loadMs, f.loadMs);
                best.undoDeleteMs = best.undoDeleteMs < 0.0 ? f.undoDeleteMs : juce::jmin (best.undoDeleteMs, f.undoDeleteMs);
                return true;
            };
            for (int run = 0; run < 3; ++run)
                if (! keepBest (plain, loadWithTree (plainFile, c.zones, 1))
                    || ! keepBest (grouped, loadWithTree (groupedFile, c.zones, 1)))
                {
                    std::cerr << "load of " << c.name << " failed\n";
                    return 1;
                }
            std::cout << c.name << ":\n"
                      << "  load:                " << juce::String (grouped.loadMs, 1) << " ms against "
                      << juce::String (plain.loadMs, 1) << " ms without groups ("
                      << juce::String (grouped.loadMs / plain.loadMs, 2) << " x)\n"
                      << "  undo of a delete of 256: " << juce::String (grouped.undoDeleteMs, 1) << " ms against "
                      << juce::String (plain.undoDeleteMs, 1) << " ms without groups ("
                      << juce::String (grouped.undoDeleteMs / plain.undoDeleteMs, 2) << " x)" << std::endl;
        }
        return 0;
    }

    struct LoadFigures
    {
        double loadMs = 0, saveMs = 0, residentMb = 0;
        int zones = 0, sounds = 0;
        juce::int64 savedBytes = 0;
    };

    /** An empty map of the editor's size with what it plays into. */
    struct FreshMap
    {
        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds { model, &synth };
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        std::unique_ptr<SampleMapGrid> grid = std::make_unique<SampleMapGrid> (model, sounds, keyboard, &groups);

        FreshMap() { grid->setSize (1152, 127 * 4); }
    };

    /** Loads and saves the instrument through a fresh map; the map's teardown is
        not timed. */
    LoadFigures loadAndSave (const juce::File& instrumentFile, const juce::File& out)
    {
        LoadFigures f;
        FreshMap map;
        auto& grid = map.grid;
        auto& synth = map.synth;

        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        auto loaded = grid->getDocument().loadFrom (instrumentFile, false, false);
        f.loadMs = juce::Time::getMillisecondCounterHiRes() - t0;
        f.zones = loaded.wasOk() ? grid->getNumZones() : -1;
        f.sounds = synth.getNumSounds();
        f.residentMb = currentMegabytes();

        const auto t1 = juce::Time::getMillisecondCounterHiRes();
        if (grid->getDocument().saveAs (out, false, false, false, false) != juce::FileBasedDocument::savedOk)
            f.zones = -1;
        f.saveMs = juce::Time::getMillisecondCounterHiRes() - t1;
        f.savedBytes = out.getSize();
        return f;
    }

    /** Milliseconds to bring the instrument into a fresh map, by document load or
        SFZ import; the best of three (the files are in the disk cache for both),
        -1 when the map ends up without every zone. */
    double bestLoadMs (const juce::File& instrumentFile, bool asSfz, int expectedZones)
    {
        double best = -1.0;
        for (int run = 0; run < 3; ++run)
        {
            FreshMap map;
            auto& grid = map.grid;
            auto& synth = map.synth;

            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            const bool ok = asSfz ? SfzImport::importFile (*grid, instrumentFile).wasOk()
                                  : grid->getDocument().loadFrom (instrumentFile, false, false).wasOk();
            const double ms = juce::Time::getMillisecondCounterHiRes() - t0;
            if (! ok || grid->getNumZones() != expectedZones || synth.getNumSounds() != expectedZones)
                return -1.0;
            best = best < 0.0 ? ms : juce::jmin (best, ms);
        }
        return best;
    }

    /** The preload reads alone: the disk and decoding work no load can avoid. */
    double measureBaselineMs (const juce::File& cache)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::AudioBuffer<float> buffer (2, 6144);
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        for (int k = 0; k < numKeys; ++k)
            for (int v = 0; v < numLayers; ++v)
            {
                std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (sampleFile (cache, lowestKey + k, v)));
                reader->read (&buffer, 0, 6144, 0, true, true);
            }
        return juce::Time::getMillisecondCounterHiRes() - t0;
    }

    int run (const juce::File& cache)
    {
        std::cout << "samples in " << cache.getFullPathName() << std::endl;
        makeSamples (cache);
        auto instrumentFile = makeInstrument (cache);
        const double rssBefore = currentMegabytes();
        const double baselineMs = measureBaselineMs (cache);

        const int pianoZones = numKeys * numLayers;
        const auto piano = loadAndSave (instrumentFile, cache.getChildFile ("piano-saved.sml"));
        if (piano.zones != pianoZones || piano.sounds != pianoZones)
        {
            std::cerr << "load or save of the piano failed\n";
            return 1;
        }

        std::cout << "zones:                 " << pianoZones << "\n"
                  << "baseline preload read: " << juce::String (baselineMs, 1) << " ms\n"
                  << "load:                  " << juce::String (piano.loadMs, 1) << " ms ("
                  << juce::String (piano.loadMs / baselineMs, 2) << " x baseline; target < 1000 ms)\n"
                  << "save:                  " << juce::String (piano.saveMs, 1) << " ms ("
                  << juce::String (piano.saveMs / baselineMs, 3) << " x baseline; " << piano.savedBytes / 1024 << " KiB written)\n"
                  << "resident before load:  " << juce::String (rssBefore, 1) << " MB\n"
                  << "resident after load:   " << juce::String (piano.residentMb, 1) << " MB\n"
                  << "peak resident:         " << juce::String (peakMegabytes(), 1) << " MB (target < 150 MB)" << std::endl;

        // The piano as SFZ, written by the exporter's writer.
        const auto sfzFile = cache.getChildFile ("piano.sfz");
        const auto document = juce::parseXML (instrumentFile);
        if (document == nullptr || SfzWriter::write (*document, sfzFile).failed())
        {
            std::cerr << "export of the piano as SFZ failed\n";
            return 1;
        }
        const double smlMs = bestLoadMs (instrumentFile, false, pianoZones);
        const double sfzMs = bestLoadMs (sfzFile, true, pianoZones);
        if (smlMs < 0.0 || sfzMs < 0.0)
        {
            std::cerr << "load or SFZ import of the piano failed\n";
            return 1;
        }
        double readMs = 0.0;
        {
            SfzInstrument read;
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            if (SfzReader::readFile (sfzFile, read).failed() || read.regions.size() != pianoZones)
            {
                std::cerr << "the SFZ reader refused the exported piano\n";
                return 1;
            }
            readMs = juce::Time::getMillisecondCounterHiRes() - t0;
        }
        std::cout << "\nthe piano, best of three:\n"
                  << "load as .sml:          " << juce::String (smlMs, 1) << " ms\n"
                  << "import as .sfz:        " << juce::String (sfzMs, 1) << " ms ("
                  << juce::String (sfzMs / smlMs, 2) << " x the .sml load; " << sfzFile.getSize() / 1024 << " KiB)\n"
                  << "  of which SFZ reading: " << juce::String (readMs, 1) << " ms" << std::endl;

        const double pianoUsPerZone = piano.loadMs * 1000.0 / pianoZones;
        double usPerRegionAt10k = 0;
        for (int count : { 10000, 100000 })
        {
            const auto f = loadAndSave (makeSharedSampleInstrument (cache, count), cache.getChildFile ("shared-saved.sml"));
            if (f.zones != count)
            {
                std::cerr << "load of " << count << " regions failed\n";
                return 1;
            }
            const double usPerRegion = f.loadMs * 1000.0 / count;
            if (count == 10000)
                usPerRegionAt10k = usPerRegion;
            std::cout << "\nregions on one sample:  " << count << "\n"
                      << "load:                  " << juce::String (f.loadMs, 1) << " ms, "
                      << juce::String (usPerRegion, 1) << " us per region ("
                      << juce::String (usPerRegion / pianoUsPerZone, 2) << " x the piano's per zone; "
                      << juce::String (usPerRegion / usPerRegionAt10k, 2) << " x 10,000 regions' per region)\n"
                      << "save:                  " << juce::String (f.saveMs, 1) << " ms, "
                      << juce::String (f.saveMs * 1000.0 / count, 1) << " us per region\n"
                      << "resident after load:   " << juce::String (f.residentMb, 1) << " MB" << std::endl;
        }
        return runGrouped (cache);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File cache = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zelvomap-bench-samples");
    const bool groupedOnly = argc > 2 && juce::String (argv[2]) == "--grouped-only";
    // --undo-cycles N: more undos per load, for a profiler's sake.
    for (int i = 2; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--undo-cycles")
            undoCycles = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
    if (groupedOnly)
        makeSamples (cache);
    const int rc = groupedOnly ? runGrouped (cache) : run (cache);
    juce::DeletedAtShutdown::deleteAll();
    return rc;
}
