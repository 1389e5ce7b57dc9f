// Load time and resident memory of the 1,408-zone piano and of 100,000 regions
// on one sample, for each way an instrument is loaded:
//
//   parse   reading the document's XML alone: the time baseline no load avoids
//   model   the instrument model (InstrumentModel::load): records, no window
//   map     the editor's load: the map with its zones and their sounds
//
// Each load runs in a process of its own, so that its resident memory is what
// the load added to a process that already holds an empty map; memory is
// given per region. Time is the best of three processes.
//
// --before BINARY also runs the "map" load of another build of this benchmark
// (built from an earlier commit, see bench/editor/load-before-and-after.sh) on
// the same files, so that a change is measured against the figures before it
// in the same run.
//
//   bench_instrument_load [CACHE_FOLDER] [--before BINARY] [--regions N]
//   bench_instrument_load --child MODE FILE      (one load; prints "ms kb zones")

#include "map/SampleMapGrid.h"
#include "model/InstrumentModel.h"
#include "TestFixtures.h"
#include "BenchInstruments.h"

#include <iostream>
#include <malloc.h>

namespace
{
    using namespace benchinstruments;

    /** What the process holds now; memory freed on the way (a document read and
        dropped) is given back first, so that only what the load keeps counts. */
    double residentKb()
    {
        malloc_trim (0);
        auto status = juce::File ("/proc/self/status").loadFileAsString();
        for (auto line : juce::StringArray::fromLines (status))
            if (line.startsWith ("VmRSS:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        return 0.0;
    }

    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    /** One load in this process: "milliseconds kilobytes zones" on stdout. */
    int runChild (const juce::String& mode, const juce::File& file)
    {
        // Every mode pays for the same empty map first, so that only the load differs.
        SamplerEngine synth;
        InstrumentModel mapModel;
        ModelSounds mapSounds { mapModel, &synth };
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        auto grid = std::make_unique<SampleMapGrid> (mapModel, mapSounds, keyboard, &groups);
        grid->setSize (1152, 127 * 4);
        InstrumentModel model;
        std::unique_ptr<juce::XmlElement> parsed;

        const double kbBefore = residentKb();
        const double t0 = now();
        int zones = -1;
        if (mode == "parse")
        {
            parsed = juce::parseXML (file);
            zones = parsed != nullptr ? parsed->getNumChildElements() : -1;
        }
        else if (mode == "model")
        {
            if (model.load (file).wasOk())
                zones = model.getNumZones();
        }
        else if (mode == "map")
        {
            if (grid->getDocument().loadFrom (file, false, false).wasOk() && synth.getNumSounds() == grid->getNumZones())
                zones = grid->getNumZones();
        }
        const double ms = now() - t0;
        std::cout << ms << " " << (residentKb() - kbBefore) << " " << zones << std::endl;
        return zones >= 0 ? 0 : 1;
    }

    struct Figures
    {
        double ms = -1.0, kb = 0.0;
        int zones = -1;
        bool ok() const noexcept { return ms >= 0.0; }
    };

    /** The best of three processes of program running the mode on the file. */
    Figures measure (const juce::File& program, const juce::String& mode, const juce::File& file)
    {
        Figures best;
        for (int run = 0; run < 3; ++run)
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { program.getFullPathName(), "--child", mode, file.getFullPathName() },
                               juce::ChildProcess::wantStdOut))
                return {};
            auto words = juce::StringArray::fromTokens (child.readAllProcessOutput().trim(), false);
            if (child.getExitCode() != 0 || words.size() != 3)
                return {};
            Figures f { words[0].getDoubleValue(), words[1].getDoubleValue(), words[2].getIntValue() };
            if (! best.ok() || f.ms < best.ms)
                best.ms = f.ms;
            best.kb = best.ok() && best.zones >= 0 ? juce::jmin (best.kb, f.kb) : f.kb;
            best.zones = f.zones;
        }
        return best;
    }

    int run (const juce::File& cache, const juce::File& before, int regions)
    {
        std::cout << "samples in " << cache.getFullPathName() << std::endl;
        makeSamples (cache);
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const std::pair<juce::String, juce::File> instruments[] = {
            { "piano, 1,408 zones", makeInstrument (cache) },
            { "one sample, " + juce::String (regions) + " regions", makeSharedSampleInstrument (cache, regions) },
        };

        for (auto& [name, file] : instruments)
        {
            const auto parse = measure (self, "parse", file);
            if (! parse.ok())
            {
                std::cerr << "the document of " << name << " could not be read\n";
                return 1;
            }
            std::cout << "\n" << name << " (" << parse.zones << " elements):\n"
                      << "  parse only:      " << juce::String (parse.ms, 1) << " ms (time baseline)\n";

            std::vector<std::pair<juce::String, Figures>> loads;
            if (before != juce::File())
                loads.push_back ({ "map, before", measure (before, "map", file) });
            loads.push_back ({ "map", measure (self, "map", file) });
            loads.push_back ({ "model", measure (self, "model", file) });

            const auto* reference = &loads.front().second;
            for (auto& [what, f] : loads)
            {
                if (! f.ok())
                {
                    std::cerr << "the " << what << " load of " << name << " failed\n";
                    return 1;
                }
                std::cout << "  " << (what + ":").paddedRight (' ', 16)
                          << juce::String (f.ms, 1) << " ms (" << juce::String (f.ms / parse.ms, 2) << " x parse, "
                          << juce::String (f.ms / reference->ms, 2) << " x " << loads.front().first << "), "
                          << juce::String (f.kb / 1024.0, 1) << " MB resident, "
                          << juce::String (f.kb * 1024.0 / f.zones, 0) << " bytes per region ("
                          << juce::String (f.kb / reference->kb, 2) << " x " << loads.front().first << ")\n";
            }
        }
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    int rc = 0;
    if (args[0] == "--child" && args.size() == 3)
    {
        rc = runChild (args[1], juce::File (args[2]));
    }
    else
    {
        juce::File before;
        int regions = 100000;
        juce::File cache = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zelvomap-bench-samples");
        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i] == "--before" && i + 1 < args.size())
                before = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
            else if (args[i] == "--regions" && i + 1 < args.size())
                regions = juce::jmax (1, args[++i].getIntValue());
            else
                cache = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }
        rc = run (cache, before, regions);
    }
    juce::DeletedAtShutdown::deleteAll();
    return rc;
}
