// How long the message thread stops answering while the browser lists a folder
// of 10,000 files, while the preview reads the waveform of a 10-minute stereo
// file, and while File > Open loads an instrument of 10,000 zones in one group
// into the map and the instrument tree on screen (against the same zones without
// a group: the longest gap and the load time as ratios, grouped to ungrouped).
// A timer ticks every millisecond on the message thread; the figure is the
// longest gap between two ticks while the work runs, against the longest gap of
// an idle message loop measured in the same run (the baseline). The goal is that
// no gap exceeds 50 ms.
//
//   bench_message_thread_stalls [--quick]     (--quick: 2,000 files and zones, 1 minute)

#include <juce_gui_basics/juce_gui_basics.h>
#include "browser/MapperFileBrowserComponent.h"
#include "browser/SamplePreviewComponent.h"
#include "browser/SampleTreeView.h"
#include "map/SampleMapPanel.h"
#include "TestFixtures.h"
#include <iostream>

namespace
{
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    /** Records the longest gap between its ticks. */
    struct GapRecorder : juce::Timer
    {
        double last = 0.0, longest = 0.0;
        int ticks = 0;

        void start()
        {
            last = juce::Time::getMillisecondCounterHiRes();
            longest = 0.0;
            ticks = 0;
            startTimer (1);
        }
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longest = juce::jmax (longest, now - last);
            last = now;
            ++ticks;
        }
    };

    /** Runs the message loop until done() or the limit; returns the longest gap. */
    double longestGapWhile (GapRecorder& recorder, const std::function<bool()>& done, int limitMs)
    {
        recorder.start();
        const auto t0 = juce::Time::getMillisecondCounter();
        while (! done() && juce::Time::getMillisecondCounter() - t0 < (juce::uint32) limitMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // One more stretch so that work posted at the very end is counted too.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        recorder.stopTimer();
        return recorder.longest;
    }

    void writeLongStereoWav (const juce::File& f, int seconds)
    {
        f.deleteFile();
        auto stream = f.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0));
        stream.release();
        juce::AudioBuffer<float> block (2, 44100);
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            block.setSample (0, i, 0.5f * std::sin ((float) i * 0.03f));
            block.setSample (1, i, 0.3f * std::sin ((float) i * 0.011f));
        }
        for (int s = 0; s < seconds; ++s)
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
}

namespace
{
    /** count zones on one sample, all in one group or in none. */
    juce::File makeInstrument (const juce::File& folder, const juce::File& sample, int count, bool grouped)
    {
        const juce::String groupId ("0123456789abcdef0123456789abcdef");
        juce::XmlElement root ("Instrument");
        // Prepended from the last: appending walks the whole list every time.
        for (int i = count; --i >= 0;)
        {
            const int key = i % 128, layer = (i / 128) % 127;
            auto r = createDefaultRegion (sample.getFullPathName(), key, key, layer + 1, layer + 1, key);
            if (grouped)
                r->setAttribute ("GROUP_ID", groupId);
            root.prependChildElement (r.release());
        }
        if (grouped)
        {
            auto* g = new juce::XmlElement ("Group");
            g->setAttribute ("GROUP_NAME", "Layer");
            g->setAttribute ("GROUP_ID", groupId);
            root.prependChildElement (g);
        }
        auto file = folder.getChildFile ((grouped ? "grouped-" : "plain-") + juce::String (count) + ".sml");
        root.writeTo (file);
        return file;
    }

    struct LoadFigures
    {
        double longestGapMs = -1.0, loadMs = -1.0;
    };

    /** File > Open's load into a map and tree on screen, as in the editor's window:
        in slices (async) or at once; the longest gap while it runs and its time. */
    LoadFigures loadOnScreen (GapRecorder& recorder, const juce::File& instrument, int zones, bool async)
    {
        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds (model, &synth);
        juce::MidiKeyboardState keyboard;
        SampleTreeView tree;
        SampleMapPanel panel (model, sounds, keyboard, &tree);
        tree.setGrid (&panel.getGrid());
        juce::Component window;
        window.addAndMakeVisible (tree);
        window.addAndMakeVisible (panel);
        tree.setBounds (0, 0, 256, 420);
        panel.setBounds (256, 0, 896, 450);
        window.setSize (1152, 450);
        window.addToDesktop (0);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        auto& document = panel.getGrid().getDocument();
        LoadFigures f;
        bool done = false, ok = false;
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        if (async)
        {
            document.loadFromAsync (instrument, false, [&] (juce::Result r) {
                ok = r.wasOk();
                done = true;
                f.loadMs = juce::Time::getMillisecondCounterHiRes() - t0;
            });
            f.longestGapMs = longestGapWhile (
                recorder, [&] { return done; }, 120000);
        }
        else
        {
            // Started from the message loop, so that the gap recorder sees it.
            juce::MessageManager::callAsync ([&] {
                ok = document.loadFrom (instrument, false, false).wasOk();
                done = true;
                f.loadMs = juce::Time::getMillisecondCounterHiRes() - t0;
            });
            f.longestGapMs = longestGapWhile (
                recorder, [&] { return done; }, 120000);
        }
        if (! ok || panel.getGrid().getNumZones() != zones)
            f = {};

        panel.getGrid().clearMap();
        tree.setGrid (nullptr);
        return f;
    }
}

int main (int argc, char** argv)
{
    const bool quick = argc > 1 && juce::String (argv[1]) == "--quick";
    const int numFiles = quick ? 2000 : 10000;
    const int seconds = quick ? 60 : 600;

    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;
    {
        zelvotest::TempFolder temp;
        auto folder = temp.getFile ("many");
        folder.createDirectory();
        for (int i = 0; i < numFiles; ++i)
            folder.getChildFile ("Sample " + juce::String (i).paddedLeft ('0', 5) + (i % 3 == 0 ? ".txt" : ".wav")).create();
        auto longFile = temp.getFile ("long.wav");
        writeLongStereoWav (longFile, seconds);

        juce::Component window;
        MapperFileBrowserComponent browser { FileSystemRoots::Sources {} };
        SamplePreviewComponent preview (browser);
        window.addAndMakeVisible (browser);
        window.addAndMakeVisible (preview);
        browser.setBounds (0, 0, 256, 381);
        preview.setBounds (0, 381, 256, 30);
        window.setSize (256, 411);
        window.addToDesktop (0);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // the root row is built

        GapRecorder recorder;
        const double idle = longestGapWhile (
            recorder, [] { return false; }, 3000);

        browser.getDirectoryList().setDirectory (folder, true, true);
        const double scan = longestGapWhile (
            recorder, [&] {
                return ! browser.isListing() && browser.getDirectoryList().getNumFiles() > 0;
            },
            120000);
        const int listed = browser.getDirectoryList().getNumFiles();

        preview.loadFile (longFile);
        const double thumb = longestGapWhile (
            recorder, [&] { return preview.getThumbnail().isFullyLoaded(); }, 120000);
        window.removeFromDesktop();

        const auto sample = temp.getFile ("zone.wav");
        zelvotest::writeRampWav (sample, 20000);
        const int zones = numFiles;
        const auto groupedFile = makeInstrument (temp.get(), sample, zones, true);
        const auto plainFile = makeInstrument (temp.get(), sample, zones, false);
        // Taken in turns, best of three: a busy moment of the machine falls on both alike.
        LoadFigures grouped, plain;
        auto keepBest = [] (LoadFigures& best, const LoadFigures& f) {
            if (f.loadMs < 0.0)
                return false;
            best.longestGapMs = best.longestGapMs < 0.0 ? f.longestGapMs : juce::jmin (best.longestGapMs, f.longestGapMs);
            best.loadMs = best.loadMs < 0.0 ? f.loadMs : juce::jmin (best.loadMs, f.loadMs);
            return true;
        };
        for (int run = 0; run < 3; ++run)
            if (! keepBest (plain, loadOnScreen (recorder, plainFile, zones, true))
                || ! keepBest (grouped, loadOnScreen (recorder, groupedFile, zones, true)))
            {
                std::cerr << "the load of " << zones << " zones failed\n";
                return 1;
            }
        const auto atOnce = loadOnScreen (recorder, groupedFile, zones, false);

        std::cout << "message thread, longest gap between 1 ms timer ticks:\n"
                  << "  idle baseline:                         " << juce::String (idle, 1) << " ms\n"
                  << "  listing " << numFiles << " files (" << listed << " listed): " << juce::String (scan, 1)
                  << " ms  (ratio to baseline " << juce::String (scan / juce::jmax (0.1, idle), 2) << ")\n"
                  << "  waveform of " << seconds / 60 << " min stereo:            " << juce::String (thumb, 1)
                  << " ms  (ratio to baseline " << juce::String (thumb / juce::jmax (0.1, idle), 2) << ")\n"
                  << "  loading " << zones << " zones in one group, on screen (best of three):\n"
                  << "    longest gap " << juce::String (grouped.longestGapMs, 1) << " ms  (ratio to baseline "
                  << juce::String (grouped.longestGapMs / juce::jmax (0.1, idle), 2) << "; "
                  << juce::String (grouped.longestGapMs / juce::jmax (0.1, plain.longestGapMs), 2) << " x without the group)\n"
                  << "    load time   " << juce::String (grouped.loadMs, 1) << " ms  ("
                  << juce::String (grouped.loadMs / juce::jmax (0.1, plain.loadMs), 2) << " x without the group)\n"
                  << "  the same zones without a group: longest gap " << juce::String (plain.longestGapMs, 1)
                  << " ms, load time " << juce::String (plain.loadMs, 1) << " ms\n"
                  << "  (loading the grouped instrument at once, in one piece: longest gap "
                  << juce::String (atOnce.longestGapMs, 1) << " ms)\n"
                  << "  goal: no gap above 50 ms\n";
    }
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
