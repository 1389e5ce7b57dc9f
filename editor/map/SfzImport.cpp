#include "SfzImport.h"
#include "SampleMapGrid.h"
#include "DropZoneUndoableAction.h"
#include "../model/SfzReader.h"
#include "../model/SfzWriter.h"
#include "../model/InstrumentModel.h"

namespace
{
    /** A zone made from a region element the way a document load makes it:
        values brought to what plays, the root key the sound plays with. */
    std::unique_ptr<SampleZone> createZone (SampleMapGrid& grid, juce::XmlElement& region, SfzImportReport& report)
    {
        InstrumentModel::prepareImportedRegion (region, report);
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
    if (auto* tree = grid.getInstrumentTree())
        for (auto& g : instrument.groups)
            tree->addGroup (g.id, g.name);

    std::vector<std::unique_ptr<SampleZone>> zones;
    zones.reserve ((size_t) instrument.regions.size());
    for (auto* region : instrument.regions)
        zones.push_back (createZone (grid, *region, instrument.report));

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
