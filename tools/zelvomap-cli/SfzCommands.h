#pragma once

#include <juce_core/juce_core.h>

/** zelvomap-cli import-sfz IN.sfz OUT.sml
    zelvomap-cli export-sfz IN.sml OUT.sfz

    The editor's own SFZ import and export, without a window: import reads the SFZ
    file into an empty map and saves it as an instrument document; export loads
    the document and writes it as SFZ. Errors go to standard error with a non-zero
    exit code, and nothing is written then. args[0] is the command's name. */
int runSfzCommand (const juce::StringArray& args);
