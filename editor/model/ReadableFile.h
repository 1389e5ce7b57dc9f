#pragma once

#include <juce_core/juce_core.h>

/** Every file the editor reads is checked here first: opening a FIFO blocks until
    a writer appears, a device can be endless, a folder is no document. Only
    regular files (links followed) pass. */
namespace ReadableFile
{
    /** Ok for an existing regular file; otherwise a message that names the file
        and says what it is instead. */
    juce::Result check (const juce::File& file);

    bool isRegular (const juce::File& file);
}
