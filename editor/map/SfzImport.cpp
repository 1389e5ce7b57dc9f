#include "SfzImport.h"
#include "SampleMapGrid.h"
#include "DropZoneUndoableAction.h"
#include "../model/SfzReader.h"
#include "../model/SfzWriter.h"

namespace
{
    /** A zone made from a region element the way a document load makes it. */
    SampleZone* createZone (SampleMapGrid& grid, const juce::XmlElement& region)
    {
        const int lo = region.getIntAttribute ("lokey", 0);
        const int hi = region.getIntAttribute ("hikey", 127);
        const int loVel = region.getIntAttribute ("lovel", 0);
        const int hiVel = region.getIntAttribute ("hivel", 127);
        const int root = region.hasAttribute ("pitch_keycenter") ? region.getIntAttribute ("pitch_keycenter")
                                                                  : AZone (lo, hi, loVel, hiVel).getRootKey();
        auto* zone = new SampleZone (&grid, region.getStringAttribute ("sample"), root, lo, hi, loVel, hiVel, &region);
        zone->setGroup (region.getStringAttribute ("GROUP_ID"));
        return zone;
    }
}

void SfzImport::addToMap (SampleMapGrid& grid, SfzInstrument& instrument)
{
    if (auto* tree = grid.getInstrumentTree())
        for (auto& g : instrument.groups)
            tree->addGroup (g.id, g.name);

    juce::Array<SampleZone*> zones;
    for (auto* region : instrument.regions)
        zones.add (createZone (grid, *region));

    auto& undo = grid.getUndoManager();
    undo.beginNewTransaction (undoDescription);
    undo.perform (new DropZoneUndoableAction (grid, zones), undoDescription);
    undo.beginNewTransaction();
}

juce::Result SfzImport::importFile (SampleMapGrid& grid, const juce::File& sfzFile)
{
    SfzInstrument instrument;
    auto result = SfzReader::readFile (sfzFile, instrument);
    if (result.wasOk())
        addToMap (grid, instrument);
    return result;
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
        showFailure ("Import failed", importFile (grid, chooser.getResult()));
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
