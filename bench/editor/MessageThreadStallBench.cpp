// How long the message thread stops answering while the browser lists a folder
// of 10,000 files and the preview reads the waveform of a 10-minute stereo file.
// A timer ticks every millisecond on the message thread; the figure is the
// longest gap between two ticks while the work runs, against the longest gap of
// an idle message loop measured in the same run (the baseline). The goal is that
// no gap exceeds 50 ms.
//
//   bench_message_thread_stalls [--quick]     (--quick: 2,000 files, 1 minute)

#include <juce_gui_basics/juce_gui_basics.h>
#include "browser/MapperFileBrowserComponent.h"
#include "browser/SamplePreviewComponent.h"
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

        void start()  { last = juce::Time::getMillisecondCounterHiRes(); longest = 0.0; ticks = 0; startTimer (1); }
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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);   // the root row is built

        GapRecorder recorder;
        const double idle = longestGapWhile (recorder, [] { return false; }, 3000);

        browser.getDirectoryList().setDirectory (folder, true, true);
        const double scan = longestGapWhile (recorder, [&]
        {
            return ! browser.isListing() && browser.getDirectoryList().getNumFiles() > 0;
        }, 120000);
        const int listed = browser.getDirectoryList().getNumFiles();

        preview.loadFile (longFile);
        const double thumb = longestGapWhile (recorder, [&] { return preview.getThumbnail().isFullyLoaded(); }, 120000);

        std::cout << "message thread, longest gap between 1 ms timer ticks:\n"
                  << "  idle baseline:                         " << juce::String (idle, 1) << " ms\n"
                  << "  listing " << numFiles << " files (" << listed << " listed): " << juce::String (scan, 1)
                  << " ms  (ratio to baseline " << juce::String (scan / juce::jmax (0.1, idle), 2) << ")\n"
                  << "  waveform of " << seconds / 60 << " min stereo:            " << juce::String (thumb, 1)
                  << " ms  (ratio to baseline " << juce::String (thumb / juce::jmax (0.1, idle), 2) << ")\n"
                  << "  goal: no gap above 50 ms\n";
    }
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
