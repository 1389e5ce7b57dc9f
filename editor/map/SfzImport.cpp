/*
 * Reads SFZ files into the map's instrument and writes the instrument back out as SFZ. An import
 * reads the whole file with SfzReader first, and only a successful read reaches addToMap, which
 * hands the instrument to the model. An export turns the document's instrument XML into SFZ text
 * with SfzWriter. The dialog commands exist only where JUCE allows modal loops; elsewhere they do
 * nothing.
 */
#include "SfzImport.h"
#include "SampleMapGrid.h"
#include "../model/SfzReader.h"
#include "../model/SfzWriter.h"
#include "../model/InstrumentModel.h"

void SfzImport::addToMap (SampleMapGrid& grid, SfzInstrument& instrument)
{
    // The model brings the values to what plays, reports what it changed and
    // makes the import one undo step; the map draws the new records.
    grid.beginUnreadableReport();
    grid.getModel().importSfz (instrument);
    grid.finishUnreadableReport();
}

juce::Result SfzImport::importFile (SampleMapGrid& grid, const juce::File& sfzFile, SfzImportReport* report)
{
    SfzInstrument instrument;
    // On a failed read nothing reaches the map and the caller's report is left as it was.
    auto result = SfzReader::readFile (sfzFile, instrument);
    if (result.wasOk())
    {
        addToMap (grid, instrument);
        // The move comes after addToMap because the import writes into the instrument's report as
        // well.
        if (report != nullptr)
            *report = std::move (instrument.report);
    }
    return result;
}

void SfzImport::showReport (const SfzImportReport& report)
{
    // An empty report opens no box at all, and a long one is cut to maxReportLines lines.
    if (! report.isEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, SfzImportReport::title,
                                                report.createText (maxReportLines));
}

juce::Result SfzImport::exportFile (SampleMapGrid& grid, const juce::File& sfzFile)
{
    auto instrument = grid.getDocument().createInstrumentXml();
    return SfzWriter::write (*instrument, sfzFile);
}

namespace
{
    // Does nothing on success, so callers may pass any result to it.
    void showFailure (const juce::String& title, const juce::Result& result)
    {
        if (result.failed())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, result.getErrorMessage());
    }
}

void SfzImport::importWithDialog (SampleMapGrid& grid)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser ("Import SFZ", {}, "*.sfz");
    if (chooser.browseForFileToOpen())
    {
        SfzImportReport report;
        const auto result = importFile (grid, chooser.getResult(), &report);
        showFailure ("Import failed", result);
        // After a failure only the warning is shown, never the report.
        if (result.wasOk())
            showReport (report);
    }
#else
    juce::ignoreUnused (grid);
#endif
}

void SfzImport::exportWithDialog (SampleMapGrid& grid)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    const auto document = grid.getDocument().getFile();
    // Proposes the document's own name with an .sfz extension; an unsaved document (an empty File)
    // leaves the chooser at its default place.
    juce::FileChooser chooser ("Export SFZ", document != juce::File() ? document.withFileExtension (".sfz") : juce::File(), "*.sfz");
    // The true asks before overwriting a file. The extension is forced, so a name typed without
    // .sfz still gets it.
    if (chooser.browseForFileToSave (true))
        showFailure ("Export failed", exportFile (grid, chooser.getResult().withFileExtension (".sfz")));
#else
    juce::ignoreUnused (grid);
#endif
}
