#include "SfzImport.h"
#include "SampleMapGrid.h"
#include "DropZoneUndoableAction.h"
#include "../model/SfzReader.h"
#include "../model/SfzWriter.h"
#include "../model/InstrumentModel.h"

namespace
{
    /** A zone drawn from an imported record, as a document load makes one: the
        root key the sound plays with, the record's values as its region. */
    std::unique_ptr<SampleZone> createZone (SampleMapGrid& grid, const juce::XmlElement& region)
    {
        ZoneParameters ranges;
        ranges.readFrom (region);
        auto zone = std::make_unique<SampleZone> (&grid, region.getStringAttribute ("sample"), ranges.rootKey.get(),
                                                  ranges.lowKey.get(), ranges.highKey.get(),
                                                  ranges.lowVelocity.get(), ranges.highVelocity.get(), &region);
        zone->setGroup (region.getStringAttribute ("GROUP_ID"));
        return zone;
    }
}

void SfzImport::addToMap (SampleMapGrid& grid, SfzInstrument& instrument)
{
    // The model brings the values to what plays and reports what it changed;
    // the map draws its records.
    InstrumentModel imported;
    imported.importSfz (instrument);
    if (auto* tree = grid.getInstrumentTree())
        for (auto& g : imported.getGroups())
            tree->addGroup (g.id, g.name);

    std::vector<std::unique_ptr<SampleZone>> zones;
    zones.reserve ((size_t) imported.getNumZones());
    for (int i = 0; i < imported.getNumZones(); ++i)
        zones.push_back (createZone (grid, *InstrumentModel::createRegion (imported.getZone (i))));

    grid.beginUnreadableReport();
    auto& undo = grid.getUndoManager();
    undo.beginNewTransaction (undoDescription);
    undo.perform (new DropZoneUndoableAction (grid, std::move (zones)), undoDescription);
    undo.beginNewTransaction();
    grid.finishUnreadableReport();
}

juce::Result SfzImport::importFile (SampleMapGrid& grid, const juce::File& sfzFile, SfzImportReport* report)
{
    SfzInstrument instrument;
    auto result = SfzReader::readFile (sfzFile, instrument);
    if (result.wasOk())
    {
        addToMap (grid, instrument);
        if (report != nullptr)
            *report = std::move (instrument.report);
    }
    return result;
}

void SfzImport::showReport (const SfzImportReport& report)
{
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
    juce::FileChooser chooser ("Export SFZ", document != juce::File() ? document.withFileExtension (".sfz") : juce::File(), "*.sfz");
    if (chooser.browseForFileToSave (true))
        showFailure ("Export failed", exportFile (grid, chooser.getResult().withFileExtension (".sfz")));
#else
    juce::ignoreUnused (grid);
#endif
}
