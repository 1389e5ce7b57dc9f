#include "CommandInstrument.h"
#include "model/InstrumentFile.h"
#include "model/UnreadableSamples.h"

#include <iostream>

juce::Result loadCommandInstrument (InstrumentModel& model, const ModelSounds& sounds, const juce::File& file)
{
    auto result = model.load (file);
    if (result.failed())
        return result;

    // One list with the notes of the reading, so that a hostile file's notes are cut short as one.
    auto notes = model.getLoadNotes();
    for (auto& note : sounds.getSampleLimitNotes())
        InstrumentFile::appendNote (notes, note);

    for (auto& note : notes)
        std::cerr << "zelvomap-cli: " << file.getFileName() << ": " << note << "\n";
    for (auto& path : sounds.getUnreadableSamples())
        std::cerr << "zelvomap-cli: " << file.getFileName() << ": cannot read the sample " << path
                  << " (" << UnreadableSamples::reasonFor (path) << "); its zones stay silent\n";
    return juce::Result::ok();
}
