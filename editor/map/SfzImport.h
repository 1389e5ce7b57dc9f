#pragma once

#include <juce_core/juce_core.h>

class SampleMapGrid;
class SfzImportReport;
struct SfzInstrument;

/** SFZ files in and out of the open instrument. */
namespace SfzImport
{
    static constexpr const char* undoDescription = "'import SFZ file.'";

    /** Reads an SFZ file into the map as one undo step: its groups join the
        instrument's groups, its regions become zones (a zone whose sample cannot
        be read stays silent, as in a document load). On failure the message names
        the file and line and the map is untouched. report (if given) receives
        what the editor does not play as the file means it. */
    juce::Result importFile (SampleMapGrid& grid, const juce::File& sfzFile, SfzImportReport* report = nullptr);

    /** The same for an instrument already read; values brought into the range
        that plays are added to its report. */
    void addToMap (SampleMapGrid& grid, SfzInstrument& instrument);

    /** How many lines of a report the dialog after an import shows. */
    static constexpr int maxReportLines = 40;

    /** The dialog after an import: the report, when there is anything to say. */
    void showReport (const SfzImportReport& report);

    /** Writes the open instrument as an SFZ file (atomically). */
    juce::Result exportFile (SampleMapGrid& grid, const juce::File& sfzFile);

    /** The File menu's commands: choose a file, then import or export it; a
        failure is shown in a message box, and so is the report of an import. */
    void importWithDialog (SampleMapGrid& grid);
    void exportWithDialog (SampleMapGrid& grid);
}
