#pragma once

#include <juce_events/juce_events.h>

/** The key and velocity ranges of a zone, with its root key and identifier.

    Every value is clamped when set (keys 0..127, velocities 1..127); every setter
    sends one change message, delivered later on the message thread and coalesced
    with any others sent before delivery. The record does not keep low <= high:
    the zone's rectangle on the map does that.
*/
class AZone
{
public:
    AZone (int lowKey, int highKey, int lowVelocity, int highVelocity);
    AZone (int rootKey, int lowKey, int highKey, int lowVelocity, int highVelocity);
    ~AZone();

    int getRootKey() const noexcept { return rootKey; }
    int getLowKey() const noexcept { return lowKey; }
    int getHighKey() const noexcept { return highKey; }
    int getLowVelocity() const noexcept { return lowVelocity; }
    int getHighVelocity() const noexcept { return highVelocity; }

    void setRootKey (int);
    void setLowKey (int);
    void setHighKey (int);
    void setLowVelocity (int);
    void setHighVelocity (int);

    /** Sets low key, high key, low velocity and high velocity in that order (four
        change messages); the root key stays where it is. */
    void setRanges (int lowKey, int highKey, int lowVelocity, int highVelocity);

    int getKeySpan() const noexcept { return highKey - lowKey + 1; }
    int getVelocitySpan() const noexcept { return juce::jmax (1, highVelocity - lowVelocity); }
    int getRootOffset() const noexcept { return rootKey - lowKey; }

    const juce::Uuid& getUuid() const noexcept { return uuid; }
    /** 32 lower-case hexadecimal digits: the zone's key in the grid and the tree. */
    juce::String getIdText() const { return uuid.toString(); }
    void renewUuid() { uuid = juce::Uuid(); }

    void addChangeListener (juce::ChangeListener* l) { broadcaster.addChangeListener (l); }
    void removeChangeListener (juce::ChangeListener* l) { broadcaster.removeChangeListener (l); }
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept { return broadcaster; }

    static int clampKey (int k) noexcept { return juce::jlimit (0, 127, k); }
    static int clampVelocity (int v) noexcept { return juce::jlimit (1, 127, v); }

private:
    int rootKey, lowKey, highKey, lowVelocity, highVelocity;
    juce::ChangeBroadcaster broadcaster;
    juce::Uuid uuid;

    JUCE_DECLARE_NON_COPYABLE (AZone)
};

/** A ChangeListener that hands the broadcasting object on to one operation. */
class ZoneChangeListener : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override { zoneChanged (source); }
    virtual void zoneChanged (juce::ChangeBroadcaster* source) = 0;
};
