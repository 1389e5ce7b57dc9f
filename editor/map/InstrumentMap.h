#pragma once

#include <juce_core/juce_core.h>
#include "../model/InstrumentFile.h"

struct ZoneParameters;

/** What the instrument document needs from the map that holds its zones: the
    regions to save, in map order, and a way to rebuild the zones from loaded
    regions. The document knows nothing of zone components. */
class InstrumentMap
{
public:
    virtual ~InstrumentMap() = default;

    /** The instrument's groups, in the order a save writes them. */
    virtual juce::Array<InstrumentFile::Group> getGroups() const = 0;

    virtual int getNumRegions() const = 0;
    /** A copy of the region of the zone at this index with its current sound
        parameters and its "GROUP_ID"; null for a zone that has no region. */
    virtual std::unique_ptr<juce::XmlElement> createRegionCopy (int index) = 0;

    /** Removes every zone and group and everything that could bring one back
        (undo history): a load or a new document starts from an empty map with
        only its own groups. */
    virtual void clearRegions (const juce::Array<InstrumentFile::Group>& groups = {}) = 0;

    /** Puts a zone for a loaded region on the map: the sample, its ranges, its root
        key (the middle of the key range when the region names none), its sound
        parameters and its group. Returns the parameters its sound plays with, or
        null when no sound could be made (the sample cannot be read). */
    virtual const ZoneParameters* addRegion (const juce::XmlElement& region) = 0;

    /** Called before a load adds its first region. */
    virtual void regionsLoading() { }
    /** Called once a load has added all its regions. */
    virtual void regionsLoaded() { }

    /** Bracket a load: what the zones play is handed on once, at the end,
        instead of at every region. */
    virtual void beginRegionBatch() { }
    virtual void endRegionBatch() { }
};
