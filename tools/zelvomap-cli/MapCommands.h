#pragma once

#include <juce_core/juce_core.h>

/** automap, import-sfz and export-sfz: the commands that edit an instrument,
    run on the instrument model without any window. */
bool isMapCommand (const juce::String& name);

/** Runs one of them (args[0] names it); returns the exit code. */
int runMapCommand (const juce::StringArray& args);
