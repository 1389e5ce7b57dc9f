#pragma once

#include "engine/ModelSounds.h"

/** Loads an instrument document for a command: a file that is not an
    instrument is an error here rather than an empty map. What the load
    changed (values brought into range, offsets and loops beyond the end of
    their samples) and the samples that cannot be read are told on standard
    error, as the editor tells them when it opens the file. The sounds must
    follow the model already: the load brings them up to date. */
juce::Result loadCommandInstrument (InstrumentModel& model, const ModelSounds& sounds, const juce::File& file);
