#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "../model/InstrumentModel.h"
#include "../model/ZoneParameters.h"
#include "../engine/StreamingSamplerSound.h"
#include "ZoneDragger.h"
#include "ZoneResizableBorderComponent.h"
#include "ZoneBoundsConstrainer.h"

class SampleMapGrid;

/** One zone of the instrument drawn on the key x velocity map: a view of the
    zone's record in the map's instrument model. It keeps nothing of the zone
    itself; what it shows and plays comes from the record and the sound made
    of it, and every edit made through it is a model operation. A zone that
    is not (yet) in the model, such as the preview of a drop, shows a record
    of its own.
*/
class SampleZone : public juce::Button
{
public:
    SampleZone (SampleMapGrid* map, juce::ValueTree record);
    ~SampleZone() override;

    SampleMapGrid* getMap() const noexcept { return map; }
    const juce::ValueTree& getRecord() const noexcept { return record; }
    /** True while the record is one of the model's zones. */
    bool isInInstrument() const;

    InstrumentModel::Ranges getRanges() const { return InstrumentModel::getRanges (record); }
    int getRootKey() const { return getRanges().rootKey; }
    int getLowKey() const { return getRanges().lowKey; }
    int getHighKey() const { return getRanges().highKey; }
    int getLowVelocity() const { return getRanges().lowVelocity; }
    int getHighVelocity() const { return getRanges().highVelocity; }
    int getKeySpan() const { return getHighKey() - getLowKey() + 1; }
    int getVelocitySpan() const { return juce::jmax (1, getHighVelocity() - getLowVelocity()); }
    int getRootOffset() const { return getRootKey() - getLowKey(); }
    /** The key the map and the tree know the zone by while its record lives. */
    juce::String getIdText() const;

    /** Gives the zone new ranges: moved, the root key keeps its offset from the
        low key; resized, it stays where it is. */
    void setRanges (int lowKey, int highKey, int lowVelocity, int highVelocity);
    /** Moves the root key outside the history, as the root marker's drag does. */
    void setRootKey (int);

    juce::File getSampleFile() const;
    juce::String getSamplePath() const { return record.getProperty ("sample").toString(); }
    /** Points the zone at another sample file; its ranges and sound parameters stay. */
    void setSample (const juce::String& samplePath);

    /** The region element as the record holds it. */
    std::unique_ptr<juce::XmlElement> createRegion() const { return InstrumentModel::createRegion (record); }
    /** The sound made of the record; null for a zone whose sample cannot be read. */
    StreamingSamplerSound* getSound() const;
    /** Edits the zone's sound parameters outside the history (the knobs and
        panels edit through the model, as undo steps). */
    void editParameters (const std::function<void (ZoneParameters&)>& edit);

    /** The record changed: the zone shows it. */
    void recordChanged();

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

    juce::String getGroupId() const { return record.getProperty ("GROUP_ID").toString(); }
    /** Files the zone under a group of the instrument (empty: none). */
    void setGroup (const juce::String& groupIdentifier);

    /** Gives the zone the ranges of its rectangle on the map; during a press this
        joins the press's one undo step. */
    void updateRangesFromBounds();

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
    juce::Rectangle<int> boundsAtMouseDown;
    juce::ValueTree record;
    juce::Font labelFont { 12.0f, juce::Font::plain }; // keeps its typeface once found

    /** The record that plays, or one read from the region of a silent zone. */
    ZoneParameters currentParameters() const;
    void paintCrossfades (juce::Graphics&, const ZoneParameters&);
    void paintStackBadge (juce::Graphics&, const juce::String& text);
    bool isTopOfStack() const;

    bool isFromOwnFrame (const juce::MouseEvent& e) const noexcept { return e.eventComponent == &frame; }
    void updateCursor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleZone)
};
