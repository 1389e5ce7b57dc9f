#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include "SampleMapGrid.h"
#include "RootKeyIndicatorComponent.h"

/** The sample map in the main window: the map over an on-screen keyboard in a
    horizontally scrolling view, with the root key marker over the keyboard. It is
    the command target of Undo, Redo, Copy, Paste and Delete. */
class SampleMapPanel : public juce::Component,
                       public juce::ChangeListener,
                       public juce::ScrollBar::Listener,
                       public juce::ApplicationCommandTarget
{
public:
    SampleMapPanel (InstrumentModel& model, ModelSounds& sounds, juce::MidiKeyboardState& keyboardState, InstrumentTreeModel* tree);
    ~SampleMapPanel() override;

    SampleMapGrid& getGrid() noexcept { return *grid; }
    juce::MidiKeyboardComponent& getKeyboard() noexcept { return *keyboard; }
    juce::Viewport& getView() noexcept { return *view; }
    juce::Component& getContent() noexcept { return *content; }
    RootKeyIndicatorComponent& getMarker() noexcept { return *marker; }
    bool isMarkerDragArmed() const noexcept { return markerDragArmed; }

    /** Auto-map's reading of note names: key 60 is C3 or C4 (octave 3 or 4); the
        keyboard's labels follow. */
    void setMiddleCOctave (int octave);
    /** Told when the user picks the other convention, so that it can be kept. */
    std::function<void (int octave)> onMiddleCOctaveChosen;

    /** Magnification of the map: keys wider (x) and velocity steps taller (y),
        1 to maxZoom each; the map scrolls on both axes. The key and velocity in
        the middle of the view stay there. */
    void setZoom (float x, float y);
    float getZoomX() const noexcept { return zoomX; }
    float getZoomY() const noexcept { return zoomY; }
    /** Zooms the keys so that every zone fits the view, all velocities shown. */
    void zoomToFit();
    static constexpr float maxZoom = 8.0f;

    /** Registers the edit commands with a command manager (the window's). */
    void registerCommands (juce::ApplicationCommandManager&);

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { }
    void scrollBarMoved (juce::ScrollBar*, double) override { }

    static constexpr float whiteKeyWidth = 15.428572f;

private:
    juce::MidiKeyboardState& keyboardState;
    std::unique_ptr<juce::Viewport> view;
    juce::Component* content = nullptr; // owned by the view
    RootKeyIndicatorComponent* marker = nullptr; // child of the content
    std::unique_ptr<SampleMapGrid> grid; // child of the content
    juce::MidiKeyboardComponent* keyboard = nullptr;
    bool markerDragArmed = false;
    float zoomX = 1.0f, zoomY = 1.0f;

    void layOut();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleMapPanel)
};
