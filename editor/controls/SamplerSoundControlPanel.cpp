/*
 * Hosts each control as a document of a MultiDocumentPanel in floating-window mode, wrapped in a
 * transparent frameless window that cannot be resized. The first resize to non-empty bounds sets
 * placed and lays the windows out in rows. Any positions found in the store then override that
 * layout, and each later addControl or setPositionStore repeats both steps. The destructor writes
 * the current window positions back to the store, but only after placement has happened.
 */
#include "SamplerSoundControlPanel.h"

namespace
{
    // Zero alpha: panel and window backgrounds are fully transparent.
    const juce::Colour transparentWhite (0x00ffffff);
    // Zero, so the rows touch.
    constexpr int rowGap = 0;
}

SamplerSoundControlPanel::SamplerSoundControlPanel()
{
    setLayoutMode (FloatingWindows);
    // A single control still gets a floating window rather than filling the panel.
    useFullscreenWhenOneDocument (false);
    setBackgroundColour (transparentWhite);
    setOpaque (false);
}

SamplerSoundControlPanel::~SamplerSoundControlPanel()
{
    savePositions();
}

juce::String SamplerSoundControlPanel::identifierFor (const juce::String& name)
{
    // Derived with juce::Uuid's string constructor, so equal names map to equal identifiers.
    return juce::Uuid (name).toString();
}

juce::MultiDocumentPanelWindow* SamplerSoundControlPanel::createNewDocumentWindow()
{
    auto* window = new juce::MultiDocumentPanelWindow (transparentWhite);
    // With no title bar and no buttons, the window moves only through its control's mouseDrag.
    window->setTitleBarHeight (0);
    window->setTitleBarButtonsRequired (0, false);
    return window;
}

void SamplerSoundControlPanel::addControl (std::unique_ptr<juce::Component> control)
{
    // The panel's third argument asks it to delete the control when the document is removed.
    addDocument (control.release(), transparentWhite, true);
    // Called here so the new window is made non-resizable at once.
    activeDocumentChanged();
    if (placed)
        placeAll();
}

void SamplerSoundControlPanel::activeDocumentChanged()
{
    // The windows never resize: the controls have fixed sizes.
    for (int i = 0; i < getNumDocuments(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (getWindowOf (getDocument (i))))
            if (window->isResizable())
            {
                window->setResizable (false, false);
                // The content is sized to the control so the window wraps it exactly.
                window->setContentComponentSize (getDocument (i)->getWidth(), getDocument (i)->getHeight());
            }
}

juce::Component* SamplerSoundControlPanel::getWindowOf (juce::Component* control) const
{
    return control != nullptr ? control->getParentComponent() : nullptr;
}

void SamplerSoundControlPanel::placeWindow (juce::Component& window, juce::Point<int> topLeft)
{
    // Inside the panel where it fits; a panel smaller than the window keeps its
    // top-left corner, where the title strip is.
    const int x = juce::jmax (0, juce::jmin (topLeft.x, getWidth() - window.getWidth()));
    const int y = juce::jmax (0, juce::jmin (topLeft.y, getHeight() - window.getHeight()));
    window.setTopLeftPosition (x, y);
}

void SamplerSoundControlPanel::setPositionStore (juce::PropertySet* settings)
{
    // The pointer is not owned, and the destructor still writes to it.
    store = settings;
    if (placed)
        placeAll();
}

void SamplerSoundControlPanel::resized()
{
    MultiDocumentPanel::resized();
    // Placement waits for real bounds so the rows wrap at the true width, and it happens only
    // once.
    if (! placed && ! getLocalBounds().isEmpty())
    {
        placed = true;
        placeAll();
    }
}

void SamplerSoundControlPanel::placeAll()
{
    // Rows come first so windows with no stored entry still get a place of their own.
    placeInRows();
    restoreStoredPositions();
}

void SamplerSoundControlPanel::placeInRows()
{
    // First start: the windows side by side in rows, in document order, instead
    // of piled on each other.
    int x = 0, y = 0, rowHeight = 0;
    for (int i = 0; i < getNumDocuments(); ++i)
    {
        auto* window = getWindowOf (getDocument (i));
        if (window == nullptr)
            continue;
        // x > 0 keeps a window wider than the panel at the start of a row rather than wrapping
        // forever. Panel 300, windows 120: the third starts at 240, 240 + 120 > 300, so it wraps.
        if (x > 0 && x + window->getWidth() > getWidth())
        {
            x = 0;
            y += rowHeight + rowGap;
            rowHeight = 0;
        }
        placeWindow (*window, { x, y });
        x += window->getWidth();
        rowHeight = juce::jmax (rowHeight, window->getHeight());
    }
}

bool SamplerSoundControlPanel::restoreStoredPositions()
{
    if (store == nullptr)
        return false;
    auto xml = store->getXmlValue (positionsKey);
    // A missing or foreign element leaves the row layout as it stands.
    if (xml == nullptr || ! xml->hasTagName ("ControlPositions"))
        return false;

    for (int i = 0; i < getNumDocuments(); ++i)
    {
        auto* control = getDocument (i);
        auto* window = getWindowOf (control);
        if (window == nullptr)
            continue;
        // Entries are matched by ID; their NAME attribute is not read here.
        const auto id = identifierFor (control->getName());
        // When an identifier is stored twice the last entry wins.
        for (auto* entry : xml->getChildWithTagNameIterator ("Control"))
            if (entry->getStringAttribute ("ID") == id)
                placeWindow (*window, { entry->getIntAttribute ("X"), entry->getIntAttribute ("Y") });
    }
    return true;
}

std::unique_ptr<juce::XmlElement> SamplerSoundControlPanel::createPositionsXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("ControlPositions");
    for (int i = 0; i < getNumDocuments(); ++i)
    {
        auto* control = getDocument (i);
        auto* window = getWindowOf (control);
        if (window == nullptr)
            continue;
        auto* e = xml->createNewChildElement ("Control");
        e->setAttribute ("NAME", control->getName());
        e->setAttribute ("ID", identifierFor (control->getName()));
        e->setAttribute ("X", window->getX());
        e->setAttribute ("Y", window->getY());
    }
    return xml;
}

void SamplerSoundControlPanel::savePositions()
{
    // Positions of a panel that never stood on screen say nothing.
    if (store == nullptr || ! placed)
        return;
    auto xml = createPositionsXml();
    // The XML element is serialised into the property set under positionsKey.
    store->setValue (positionsKey, xml.get());
}
