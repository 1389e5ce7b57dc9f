// Loads and saves an instrument of 1,408 zones (88 keys x 16 velocity layers),
// each a one-second 48 kHz stereo 24-bit WAV, through the editor's document and
// map code, and reports load time, save time and peak memory.
//
// Baseline, measured in the same run: opening every sample with the framework's
// reader and reading the frames the load preloads (the disk and decoding work no
// load can avoid). The sample files are generated once into a cache folder.
//
//   bench_load_save [CACHE_FOLDER]

#include <juce_gui_basics/juce_gui_basics.h>
#include "map/SampleMapGrid.h"
#include "map/SfzImport.h"
#include "TestFixtures.h"

#include <sys/resource.h>
#include <iostream>

namespace
{
    constexpr int numKeys = 88, numLayers = 16, lowestKey = 21;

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

    juce::File sampleFile (const juce::File& folder, int key, int layer)
    {
        return folder.getChildFile ("k" + juce::String (key) + "_v" + juce::String (layer) + ".wav");
    }

    void makeSamples (const juce::File& folder)
    {
        folder.createDirectory();
        for (int k = 0; k < numKeys; ++k)
            for (int v = 0; v < numLayers; ++v)
            {
                auto f = sampleFile (folder, lowestKey + k, v);
                if (f.getSize() > 0)
                    continue;
                const float freq = 440.0f * std::pow (2.0f, (float) (lowestKey + k - 69) / 12.0f);
                const float gain = 0.05f + 0.05f * (float) v;
                zelvotest::writeAudioFile (f, 2, 48000.0, 24, 48000, [=] (int ch, int n)
                {
                    return gain * std::sin (juce::MathConstants<float>::twoPi * freq * (float) n / 48000.0f + (float) ch);
                });
            }
    }

    juce::File makeInstrument (const juce::File& folder)
    {
        juce::XmlElement root ("Instrument");
        auto* g = root.createNewChildElement ("Group");
        g->setAttribute ("GROUP_NAME", "Piano");
        g->setAttribute ("GROUP_ID", "0123456789abcdef0123456789abcdef");
        for (int k = 0; k < numKeys; ++k)
            for (int v = 0; v < numLayers; ++v)
            {
                const int key = lowestKey + k;
                auto r = createDefaultRegion (sampleFile (folder, key, v).getFullPathName(), key, key,
                                              v * 8 + 1, v * 8 + 8, key);
                r->setAttribute ("GROUP_ID", "0123456789abcdef0123456789abcdef");
                root.addChildElement (r.release());
            }
        auto file = folder.getChildFile ("piano.sml");
        root.writeTo (file);
        return file;
    }
}

namespace
{
    /** The same instrument as an SFZ file beside its samples. */
    juce::File makeSfzInstrument (const juce::File& folder)
    {
        juce::String text ("<group> group_label=Piano\n");
        for (int k = 0; k < numKeys; ++k)
            for (int v = 0; v < numLayers; ++v)
            {
                const int key = lowestKey + k;
                text << "<region> sample=" << sampleFile (folder, key, v).getFileName() << " key=" << key
                     << " lovel=" << v * 8 + 1 << " hivel=" << v * 8 + 8 << " ampeg_release=0.3\n";
            }
        auto file = folder.getChildFile ("piano.sfz");
        file.replaceWithText (text);
        return file;
    }

    /** Imports the SFZ file into an empty map; the time in milliseconds, or -1. */
    double timeSfzImport (const juce::File& sfz)
    {
        juce::Synthesiser synth;
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        auto grid = std::make_unique<SampleMapGrid> (synth, keyboard, &groups);
        grid->setSize (1152, 127 * 4);
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        auto imported = SfzImport::importFile (*grid, sfz);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - t0;
        if (imported.failed() || synth.getNumSounds() != numKeys * numLayers)
        {
            std::cerr << "SFZ import failed: " << imported.getErrorMessage() << "\n";
            return -1.0;
        }
        return ms;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File cache = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                      : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zelvomap-bench-samples");
    {
        std::cout << "samples in " << cache.getFullPathName() << "\n";
        makeSamples (cache);
        auto instrumentFile = makeInstrument (cache);
        const double rssBefore = currentMegabytes();

        // Baseline: the preload reads alone.
        double baselineMs;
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
            baselineMs = juce::Time::getMillisecondCounterHiRes() - t0;
        }

        juce::Synthesiser synth;
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        auto grid = std::make_unique<SampleMapGrid> (synth, keyboard, &groups);
        grid->setSize (1152, 127 * 4);

        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        auto loaded = grid->getDocument().loadFrom (instrumentFile, false, false);
        const auto loadMs = juce::Time::getMillisecondCounterHiRes() - t0;
        if (loaded.failed() || grid->getNumZones() != numKeys * numLayers || synth.getNumSounds() != numKeys * numLayers)
        {
            std::cerr << "load failed: " << loaded.getErrorMessage() << "\n";
            return 1;
        }
        const double rssLoaded = currentMegabytes();

        auto out = cache.getChildFile ("piano-saved.sml");
        const auto t1 = juce::Time::getMillisecondCounterHiRes();
        auto saved = grid->getDocument().saveAs (out, false, false, false, false);
        const auto saveMs = juce::Time::getMillisecondCounterHiRes() - t1;
        if (saved != juce::FileBasedDocument::savedOk)
        {
            std::cerr << "save failed\n";
            return 1;
        }

        std::cout << "zones:                 " << grid->getNumZones() << "\n"
                  << "baseline preload read: " << juce::String (baselineMs, 1) << " ms\n"
                  << "load:                  " << juce::String (loadMs, 1) << " ms ("
                  << juce::String (loadMs / baselineMs, 2) << " x baseline; target < 1000 ms)\n"
                  << "save:                  " << juce::String (saveMs, 1) << " ms ("
                  << juce::String (saveMs / baselineMs, 3) << " x baseline; " << out.getSize() / 1024 << " KiB written)\n"
                  << "resident before load:  " << juce::String (rssBefore, 1) << " MB\n"
                  << "resident after load:   " << juce::String (rssLoaded, 1) << " MB\n"
                  << "peak resident:         " << juce::String (peakMegabytes(), 1) << " MB (target < 150 MB)\n";
        grid.reset();

        const double sfzMs = timeSfzImport (makeSfzInstrument (cache));
        if (sfzMs < 0.0)
            return 1;
        std::cout << "SFZ import:            " << juce::String (sfzMs, 1) << " ms ("
                  << juce::String (sfzMs / baselineMs, 2) << " x baseline, "
                  << juce::String (sfzMs / loadMs, 2) << " x the .sml load)\n";
    }
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
