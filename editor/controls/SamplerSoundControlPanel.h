#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

/** The strip of floating windows that hold the parameter controls.

    Each control lives in a frameless window of its own that the user drags by
    the control. Where the windows stood is kept in the settings under
    "SamplerControlPositions" (one "Control" element per window with its name,
    the identifier made from the name, and its x and y in the panel) and applied
    when the windows are placed; a window is always placed wholly inside the panel
    where the panel is large enough, so that a position stored with a larger
    window never strands it out of reach.
*/
class SamplerSoundControlPanel : public juce::MultiDocumentPanel
{
public:
    static constexpr const char* positionsKey = "SamplerControlPositions";

    SamplerSoundControlPanel();
    ~SamplerSoundControlPanel() override;

    /** Adds a control in a window of its own; the panel owns it from here on. */
    void addControl (std::unique_ptr<juce::Component> control);

    /** Settings to restore the window positions from now and to store them into
        when the panel is destroyed. */
    void setPositionStore (juce::PropertySet* settings);

    /** Moves a control's window, kept inside the panel. */
    void placeWindow (juce::Component& window, juce::Point<int> topLeft);

    /** The window that holds a control. */
    juce::Component* getWindowOf (juce::Component* control) const;

    /** The identifier stored for a control's name. */
    static juce::String identifierFor (const juce::String& name);

    /** The positions element as stored. */
    std::unique_ptr<juce::XmlElement> createPositionsXml() const;

    void resized() override;
    void activeDocumentChanged() override;
    juce::MultiDocumentPanelWindow* createNewDocumentWindow() override;
    bool tryToCloseDocument (juce::Component*) override { return true; }
    void tryToCloseDocumentAsync (juce::Component*, std::function<void (bool)> callback) override { callback (true); }

private:
    juce::PropertySet* store = nullptr;
    bool placed = false;

    void placeAll();
    void placeInRows();
    bool restoreStoredPositions();
    void savePositions();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerSoundControlPanel)
};
