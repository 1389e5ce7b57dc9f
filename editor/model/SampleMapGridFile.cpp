#include "SampleMapGridFile.h"
#include "InstrumentMap.h"
#include "InstrumentTreeModel.h"
#include "AtomicFile.h"

const char* const SampleMapGridFile::saveErrorText = "Error saving file!";
const char* const SampleMapGridFile::noGridErrorText = "Error loading file, MapGrid not found!";

SampleMapGridFile::SampleMapGridFile (InstrumentMap* g)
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

    for (int i = 0; i < grid->getNumRegions(); ++i)
        if (auto region = grid->createRegionCopy (i))
            root->addChildElement (region.release());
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

    grid->clearRegions();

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
                grid->addRegion (*child);
            }
        }
    }

    grid->regionsLoaded();
    return juce::Result::ok();
}
