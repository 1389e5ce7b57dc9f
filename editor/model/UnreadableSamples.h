#pragma once

#include <juce_core/juce_core.h>

/** Samples that could not be read, gathered over one load, drop or import, so
    that the user hears about them once, with their names and what is wrong. */
class UnreadableSamples
{
public:
    /** Notes a sample whose zone stays silent; a file noted before is not repeated. */
    void add (const juce::String& samplePath);

    bool isEmpty() const noexcept { return paths.isEmpty(); }
    /** One line per sample: its path and why it could not be read. */
    juce::StringArray describe() const;
    /** The whole report for a message box or standard error. */
    juce::String createReport() const;
    void clear() { paths.clear(); }

    /** Why a sample file gives no sound: missing, empty, a folder, not audio. */
    static juce::String reasonFor (const juce::String& samplePath);

    static constexpr const char* title = "Samples cannot be read";

private:
    juce::StringArray paths;
};
