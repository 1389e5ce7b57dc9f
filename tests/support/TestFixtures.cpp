/*
 * Shared helpers for the test binaries. They cover running the JUCE message loop for a while, a
 * temporary folder that lives as long as its object, writers for small audio files (any basic
 * format, a sample ramp, or a silent WAV with one loop), and a child-process runner that returns
 * the output and the exit code. Each writer deletes the target file first and reports failure as
 * false rather than throwing.
 */
#include "TestFixtures.h"
#include "JuceTestSupport.h"
#include <unistd.h>

namespace zelvotest
{
    void pumpMessages (int milliseconds)
    {
        // Messages are handled only for the given time, so a message posted later than that is
        // still pending when this returns.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    TempFolder::TempFolder()
    {
        // The process id in the name: tests run in parallel processes, and two
        // of them looking for a free name at once would otherwise share a folder
        // (and one would delete it under the other).
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("zelvotest" + juce::String ((int) ::getpid()) + "_", "", false);
        // The folder exists before the test starts, and the destructor removes it with everything
        // in it.
        folder.createDirectory();
    }

    TempFolder::~TempFolder()
    {
        folder.deleteRecursively();
    }

    bool writeAudioFile (const juce::File& file, int numChannels, double sampleRate, int bits,
                         int numFrames, const std::function<float (int, int)>& sample)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The writer is chosen by extension alone. An unknown extension fails before anything on
        // disk is touched.
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        if (format == nullptr)
            return false;

        // JUCE's FileOutputStream appends to an existing file, so without the delete a rerun would
        // write after the old contents.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
        if (writer == nullptr)
            return false;
        // The writer takes ownership of the stream only when it is created. Releasing the stream
        // before the null check would leak it on failure, and releasing it after would free it
        // twice.
        stream.release();

        juce::AudioBuffer<float> buffer (numChannels, numFrames);
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numFrames; ++n)
                buffer.setSample (c, n, sample (c, n));
        return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
    }

    bool writeLoopedWav (const juce::File& file, int numFrames, int loopStart, int loopLast)
    {
        juce::StringPairArray meta;
        // These metadata keys are what JUCE's WAV writer turns into a sampler chunk. The loop end
        // stores the last frame itself, not one past it.
        meta.set ("NumSampleLoops", "1");
        meta.set ("Loop0Start", juce::String (loopStart));
        meta.set ("Loop0End", juce::String (loopLast));
        meta.set ("Loop0Type", "0");
        file.deleteFile();
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 16, meta, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        juce::AudioBuffer<float> frames (1, numFrames);
        // A new AudioBuffer is not guaranteed to be zeroed, so it is cleared to make the file
        // silent.
        frames.clear();
        return writer->writeFromAudioSampleBuffer (frames, 0, numFrames);
    }

    bool writeRampWav (const juce::File& file, int numFrames, double sampleRate)
    {
        return writeAudioFile (file, 1, sampleRate, 16, numFrames,
                               [] (int, int n) { return rampValue (n); });
    }

    int runProcess (const juce::StringArray& args, juce::String& output, int timeoutMs)
    {
        juce::ChildProcess p;
        if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        // Reading all the output first keeps a child that writes a lot from blocking on a full
        // pipe while we wait for it.
        output = p.readAllProcessOutput();
        if (! p.waitForProcessToFinish (timeoutMs))
        {
            p.kill();
            // A return of -1 means the process never started and -2 means it timed out and was
            // killed, so neither can be mistaken for a child's own exit code.
            return -2;
        }
        return (int) p.getExitCode();
    }

    juce::File programFolder()
    {
        return juce::File (ZELVO_PROGRAM_FOLDER);
    }
}
