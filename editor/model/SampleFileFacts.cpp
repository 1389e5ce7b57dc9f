#include "SampleFileFacts.h"
#include "ReadableFile.h"

SampleFileFacts SampleFileFacts::fromMetadata (const juce::StringPairArray& metadata)
{
    SampleFileFacts facts;
    const auto unity = metadata.getValue ("MidiUnityNote", {});
    if (unity.isNotEmpty() && unity.containsOnly ("0123456789"))
        facts.unityNote = juce::jlimit (0, 127, unity.getIntValue());

    // The chunk names the last frame of the loop; a loop here ends after it.
    if (metadata.getValue ("NumSampleLoops", "0").getIntValue() > 0)
    {
        const auto start = metadata.getValue ("Loop0Start", {}).getLargeIntValue();
        const auto last = metadata.getValue ("Loop0End", {}).getLargeIntValue();
        if (start >= 0 && last >= start && last < std::numeric_limits<int>::max())
        {
            facts.loopStart = (int) start;
            facts.loopEnd = (int) last + 1;
        }
    }
    return facts;
}

SampleFileFacts SampleFileFacts::read (const juce::File& sample)
{
    // A FIFO or device would block the open; a folder is no sample.
    if (! ReadableFile::isRegular (sample))
        return {};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (sample));
    return reader != nullptr ? fromMetadata (reader->metadataValues) : SampleFileFacts();
}
