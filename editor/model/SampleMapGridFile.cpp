#include "SampleMapGridFile.h"
#include "../map/SampleMapGrid.h"
#include "AtomicFile.h"

const char* const SampleMapGridFile::saveErrorText = "Error saving file!";
const char* const SampleMapGridFile::noGridErrorText = "Error loading file, MapGrid not found!";

SampleMapGridFile::SampleMapGridFile (SampleMapGrid* g)
    : FileBasedDocument (".sml", "*sml", "Open Instrument", "Save Instrument"), grid (g)
{
}

SampleMapGridFile::~SampleMapGridFile() = default;

juce::String SampleMapGridFile::getDocumentTitle()
{
    return title;
}

juce::File SampleMapGridFile::getLastDocumentOpened()
{
    return {};
}

void SampleMapGridFile::setLastDocumentOpened (const juce::File&)
{
}

std::unique_ptr<juce::XmlElement> SampleMapGridFile::createInstrumentXml()
{
    auto root = std::make_unique<juce::XmlElement> ("Instrument");
    if (grid == nullptr)
        return root;

    if (auto* tree = grid->getInstrumentTree())
    {
        for (int i = 0; i < tree->getNumGroups(); ++i)
        {
            const auto group = tree->getGroup (i);
            auto* e = root->createNewChildElement ("Group");
            e->setAttribute ("GROUP_NAME", group.name);
            e->setAttribute ("GROUP_ID", group.id);
        }
    }

    for (auto* zone : grid->getZones())
    {
        auto* region = zone->refreshRegion();
        if (region == nullptr)
            continue;
        auto* copy = new juce::XmlElement (*region);
        if (zone->getGroupId().isNotEmpty())
            copy->setAttribute ("GROUP_ID", zone->getGroupId());
        root->addChildElement (copy);
    }
    return root;
}

juce::Result SampleMapGridFile::saveDocument (const juce::File& file)
{
    auto root = createInstrumentXml();
    // A failed save leaves the previous file as it was.
    if (AtomicFile::replaceContents (file, root->toString()).wasOk())
        return juce::Result::ok();
    return juce::Result::fail (saveErrorText);
}

juce::Result SampleMapGridFile::loadDocument (const juce::File& file)
{
    title = file.getFileName();

    if (grid == nullptr)
        return juce::Result::fail (noGridErrorText);

    // Parse before clearing the map: a file that is not XML must not cost the
    // user the instrument that is open.
    juce::XmlDocument parser (file);
    auto root = parser.getDocumentElement();
    if (root == nullptr)
    {
        auto error = parser.getLastParseError();
        return juce::Result::fail (error.isNotEmpty() ? error : "Error loading file: no XML document found");
    }

    grid->clearMap();

    if (root->hasTagName ("Instrument"))
    {
        for (auto* child : root->getChildIterator())
        {
            if (child->hasTagName ("Group"))
            {
                const auto id = child->getStringAttribute ("GROUP_ID");
                const auto name = child->getStringAttribute ("GROUP_NAME");
                if (id.isNotEmpty() && name.isNotEmpty())
                    if (auto* tree = grid->getInstrumentTree())
                        tree->addGroup (id, name);
            }
            else if (child->hasTagName ("Region"))
            {
                const auto sample = child->getStringAttribute ("sample");
                const int lo = child->getIntAttribute ("lokey", 0);
                const int hi = child->getIntAttribute ("hikey", 127);
                const int loVel = child->getIntAttribute ("lovel", 0);
                const int hiVel = child->getIntAttribute ("hivel", 127);

                std::unique_ptr<SampleZone> zone;
                if (child->hasAttribute ("pitch_keycenter"))
                    zone = std::make_unique<SampleZone> (grid, sample, child->getIntAttribute ("pitch_keycenter"),
                                                         lo, hi, loVel, hiVel, child);
                else
                    zone = std::make_unique<SampleZone> (grid, sample, AZone (lo, hi, loVel, hiVel).getRootKey(),
                                                         lo, hi, loVel, hiVel, child);

                zone->setGroup (child->getStringAttribute ("GROUP_ID"));
                auto* z = zone.release();
                grid->addZone (z);
                grid->updateZoneBounds (grid->indexOfZone (z));
            }
        }
    }

    grid->deselectAll();
    return juce::Result::ok();
}
