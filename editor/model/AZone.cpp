/*
 * Builds a zone record whose key and velocity values are clamped on every write. Each setter
 * broadcasts one change message, so listeners learn of the update through the broadcaster rather
 * than by polling.
 */
#include "AZone.h"
#include "ZoneParameters.h"

AZone::AZone (int lo, int hi, int loVel, int hiVel)
    : lowKey (clampKey (lo)), highKey (clampKey (hi)),
      lowVelocity (clampVelocity (loVel)), highVelocity (clampVelocity (hiVel))
{
    // The initialiser list has already clamped lowKey and highKey, so the root is derived from
    // in-range values.
    rootKey = middleRootKey (lowKey, highKey);
}

AZone::AZone (int root, int lo, int hi, int loVel, int hiVel)
    : rootKey (clampKey (root)), lowKey (clampKey (lo)), highKey (clampKey (hi)),
      lowVelocity (clampVelocity (loVel)), highVelocity (clampVelocity (hiVel))
{
}

AZone::~AZone()
{
    // Detaches all listeners so that none is called back once the record is gone.
    broadcaster.removeAllChangeListeners();
}

void AZone::setRootKey (int k)
{
    rootKey = clampKey (k);
    broadcaster.sendChangeMessage();
}
void AZone::setLowKey (int k)
{
    lowKey = clampKey (k);
    broadcaster.sendChangeMessage();
}
void AZone::setHighKey (int k)
{
    highKey = clampKey (k);
    broadcaster.sendChangeMessage();
}
void AZone::setLowVelocity (int v)
{
    lowVelocity = clampVelocity (v);
    broadcaster.sendChangeMessage();
}
void AZone::setHighVelocity (int v)
{
    highVelocity = clampVelocity (v);
    broadcaster.sendChangeMessage();
}

// There is no order check here: low may end above high, because the record leaves that rule to the
// map.
void AZone::setRanges (int lo, int hi, int loVel, int hiVel)
{
    setLowKey (lo);
    setHighKey (hi);
    setLowVelocity (loVel);
    setHighVelocity (hiVel);
}
