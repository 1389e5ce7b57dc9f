#pragma once

#include <juce_core/juce_core.h>

class SampleMapGrid;
struct SfzInstrument;

/** SFZ files in and out of the open instrument. */
namespace SfzImport
{
    static constexpr const char* undoDescription = "'import SFZ file.'";

    /** Reads an SFZ file into the map as one undo step: its groups join the
        instrument's groups, its regions become zones (a zone whose sample cannot
        be read stays silent, as in a document load). On failure the message names
        the file and line and the map is untouched. */
    juce::Result importFile (SampleMapGrid& grid, const juce::File& sfzFile);

    /** The same for an instrument already read. */
    void addToMap (SampleMapGrid& grid, SfzInstrument& instrument);

    /** Writes the open instrument as an SFZ file (atomically). */
    juce::Result exportFile (SampleMapGrid& grid, const juce::File& sfzFile);

    /** The File menu's commands: choose a file, then import or export it; a
        failure is shown in a message box. */
    void importWithDialog (SampleMapGrid& grid);
    void exportWithDialog (SampleMapGrid& grid);
}
