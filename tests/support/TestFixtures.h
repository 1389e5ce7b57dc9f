#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

namespace zelvotest
{
    /** A fresh folder under the system temporary folder, deleted with the object. */
    class TempFolder
    {
    public:
        TempFolder();
        ~TempFolder();
        juce::File getFile (const juce::String& name) const  { return folder.getChildFile (name); }
        const juce::File& get() const noexcept  { return folder; }

    private:
        juce::File folder;
    };

    /** Writes an audio file whose format follows the file extension (.wav, .aif,
        .flac, .ogg). sample (channel, frame) gives each value. */
    bool writeAudioFile (const juce::File& file, int numChannels, double sampleRate, int bitsPerSample,
                         int numFrames, const std::function<float (int, int)>& sample);

    /** A mono 16-bit ramp: frame n holds n / 32768, exact in the file format. */
    bool writeRampWav (const juce::File& file, int numFrames, double sampleRate = 44100.0);
    /** A mono 16-bit silent WAV whose sampler chunk holds one loop from
        loopStart to loopLast, the loop's last frame, as the chunk names it. */
    bool writeLoopedWav (const juce::File& file, int numFrames, int loopStart, int loopLast);

    inline float rampValue (int n) noexcept  { return (float) n / 32768.0f; }

    /** Runs a program and returns its exit code; standard output and error are
        collected into output. */
    int runProcess (const juce::StringArray& args, juce::String& output, int timeoutMs = 60000);

    /** The folder holding the built programs (set by the build). */
    juce::File programFolder();
}
