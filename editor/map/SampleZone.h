#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "../model/AZone.h"
#include "../engine/StreamingSamplerSound.h"
#include "ZoneDragger.h"
#include "ZoneResizableBorderComponent.h"
#include "ZoneBoundsConstrainer.h"

class SampleMapGrid;

/** One sample file mapped onto a rectangle of the key x velocity map.

    The model side holds the sample file, the region element (every sound
    parameter as an attribute), the group and the zone's sound; the component side
    draws the zone and keeps its ranges in step with its rectangle.
*/
class SampleZone : public AZone,
                   public juce::Button,
                   public ZoneChangeListener,
                   public juce::AsyncUpdater
{
public:
    /** A zone for a dropped file: the root key is the middle of the key range. */
    SampleZone (SampleMapGrid* map, const juce::String& samplePath,
                int lowKey, int highKey, int lowVelocity, int highVelocity);

    /** A zone with a given root key: a paste, or a load when region is given (the
        zone keeps a deep copy of it). */
    SampleZone (SampleMapGrid* map, const juce::String& samplePath, int rootKey,
                int lowKey, int highKey, int lowVelocity, int highVelocity,
                const juce::XmlElement* region = nullptr);

    ~SampleZone() override;

    /** A pasted copy: same file, ranges and root key, a new identifier, no group and
        a default region, so its sound parameters start from the defaults. */
    static std::unique_ptr<SampleZone> createCopyForPaste (const SampleZone& source);

    SampleMapGrid* getMap() const noexcept { return map; }
    const juce::File& getSampleFile() const noexcept { return sampleFile; }
    /** Points the zone at another sample file; its ranges and sound parameters
        stay. The sound is not rebuilt here: the map does that, because the tree
        and the engine must follow (SampleMapGrid::changeSample). */
    void setSample (const juce::String& samplePath);

    /** Builds the default region element unless the zone has one. */
    void createRegion();
    juce::XmlElement* getRegion() const noexcept { return region.get(); }
    /** Copies the sound's parameters into the region element and returns it; a zone
        without a sound returns the element as it is. */
    juce::XmlElement* refreshRegion();

    /** Builds the zone's sound from its sample file and region element. */
    StreamingSamplerSound* createSound();
    StreamingSamplerSound* getSound() const noexcept { return sound.get(); }
    void releaseSound() { sound = nullptr; }

    /** Edits the sound's parameter record. The engine plays sounds that never
        change, so the zone takes an edited copy and the map hands the engine
        the new set. Nothing happens for a zone without a sound. */
    void editParameters (const std::function<void (ZoneParameters&)>& edit);

    /** Whether the zone takes turns with others of its range: round robins
        (seq_length above 1) or random layers (lorand/hirand narrower than 0..1). */
    bool takesTurns() const;
    /** Its place among them: seq_position, then lorand. */
    std::pair<int, double> getTurn() const;
    /** What a stacked zone's badge reads: "RR 2/4" (its place in the stack, the
        stack's size), or "4" on a zone too narrow for more; empty when the zone
        is not stacked. */
    juce::String getStackBadgeText() const;
    /** Where a stacked zone draws its round robin count; pressing it steps the stack. */
    juce::Rectangle<int> getStackBadgeArea() const;
    /** The badge's outline and text, on a dark ground. */
    static constexpr juce::uint32 stackBadgeColour = 0xffffd24a;

    const juce::String& getGroupId() const noexcept { return groupId; }
    void setGroup (const juce::String& groupIdentifier);

    /** Sets the ranges from the zone's rectangle on the map. */
    void updateRangesFromBounds();
    /** Root key = low key + root offset, so a moved zone takes its root along. */
    void moveRootWithZone();
    int getStoredRootOffset() const noexcept { return rootOffset; }

    void zoneChanged (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;

    /** On: the zone records its own undo step when a press ends (one zone
        selected). Off while several zones are selected: the map records them. */
    void setSelfRecording (bool on) noexcept { selfRecording = on; }
    bool isSelfRecording() const noexcept { return selfRecording; }

    ZoneResizableBorderComponent& getFrame() noexcept { return frame; }
    ZoneDragger& getDragger() noexcept { return dragger; }
    ZoneBoundsConstrainer& getConstrainer() noexcept { return constrainer; }
    juce::Rectangle<int> getBoundsAtMouseDown() const noexcept { return boundsAtMouseDown; }

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void resized() override;
    void moved() override;
    void visibilityChanged() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    SampleMapGrid* const map;
    ZoneBoundsConstrainer constrainer { *this };
    ZoneResizableBorderComponent frame { this, &constrainer };
    ZoneDragger dragger;
    juce::Rectangle<int> boundsAtMouseDown, boundsAtMouseUp;
    bool selfRecording = false;
    juce::File sampleFile;
    std::unique_ptr<juce::XmlElement> region;
    StreamingSamplerSound::Ptr sound;
    juce::String groupId;
    int rootOffset = 0;
    juce::Font labelFont { 12.0f, juce::Font::plain }; // keeps its typeface once found

    /** The record that plays, or one read from the region of a silent zone. */
    ZoneParameters currentParameters() const;
    void paintCrossfades (juce::Graphics&, const ZoneParameters&);
    void paintStackBadge (juce::Graphics&, const juce::String& text);
    bool isTopOfStack() const;

    bool isFromOwnFrame (const juce::MouseEvent& e) const noexcept { return e.eventComponent == &frame; }
    void updateCursor();
    void init (const juce::String& samplePath, const juce::XmlElement* regionToCopy);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleZone)
};
