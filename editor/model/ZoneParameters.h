#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

/** A parameter field that the message thread writes while the audio and loader
    threads read it. Each access is one whole aligned load or store; relaxed
    order is enough because readers only need some recent value, never an
    ordering with other fields. */
template <typename T>
class RelaxedValue
{
public:
    RelaxedValue (T initial = T()) noexcept : value (initial) {}
    RelaxedValue (const RelaxedValue& other) noexcept : value (other.get()) {}
    RelaxedValue& operator= (const RelaxedValue& other) noexcept  { set (other.get()); return *this; }
    RelaxedValue& operator= (T newValue) noexcept                 { set (newValue); return *this; }

    T get() const noexcept         { return value.load (std::memory_order_relaxed); }
    void set (T v) noexcept        { value.store (v, std::memory_order_relaxed); }
    operator T() const noexcept    { return get(); }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free, "parameter fields must be lock-free");
};

/** Low-frequency oscillator shapes, by the numbers stored in the parameter record. */
enum class LfoShape : int { sine = 0, rectangle = 1, triangle = 2, sawtooth = 3, random = 4 };

/** Reads a shape name: trimmed, any case; an empty or unknown name is sine. */
LfoShape lfoShapeFromName (const juce::String& name);
/** The name written for a shape number; numbers outside 1..4 are written as "sine". */
juce::String lfoShapeName (int shapeNumber);

struct LfoParameters
{
    RelaxedValue<int> shape { (int) LfoShape::sine };
    RelaxedValue<double> delay { 0.0 }, fade { 0.0 }, freq { 0.0 }, depth { 0.0 };
};

/** Every sound parameter of a zone under its opcode, as the zone's sound plays it.

    The region element of a zone is this record's saved form: readFrom() takes the
    values out of an element, writeTo() puts them back (the refresh before saving).
*/
struct ZoneParameters
{
    RelaxedValue<int> lowKey { 0 }, highKey { 127 }, lowVelocity { 0 }, highVelocity { 127 };
    RelaxedValue<int> loopStart { 0 }, loopEnd { 0 }, crossfade { 0 }, offset { 0 };
    RelaxedValue<int> rootKey { 0 }, tune { 0 }, pitchKeytrack { 100 }, pitchVeltrack { 0 };
    RelaxedValue<int> bendUp { 200 }, bendDown { 200 };
    RelaxedValue<double> delay { 0.0 }, volume { 0.0 }, pan { 0.0 };
    RelaxedValue<double> ampVelToAttack { 0.0 }, ampDelay { 0.0 }, ampAttack { 0.0 }, ampHold { 0.0 };
    RelaxedValue<double> ampDecay { 0.5 };
    RelaxedValue<double> ampSustain { 1.0 };      // a fraction; the element holds percent
    RelaxedValue<double> ampRelease { 0.3 };
    RelaxedValue<double> ampVeltrack { 100.0 };   // percent
    LfoParameters pitchLfo, ampLfo;

    /** Takes every opcode from a region element; a missing attribute gives the
        default (a missing root key the middle of the key range), non-numeric text
        gives 0, and every value is brought into its opcode's range. Filters are
        not part of the record. */
    void readFrom (const juce::XmlElement& region);

    /** Brings offset and loop points within a sample of this many frames. */
    void limitToSample (juce::int64 lengthInFrames);

    static int limitCrossfade (int crossfade, int loopStart, int loopEnd) noexcept;

    /** Writes the record into a region element: existing attributes are replaced in
        place, missing ones appended. "ampeg_delay" and "filter" children are left
        as they are. */
    void writeTo (juce::XmlElement& region) const;

    bool isLooping() const noexcept  { return loopEnd.get() > loopStart.get(); }
};

/** The root key of a zone that names none: the middle of its key range (keys
    clamped to 0..127 first). */
inline int middleRootKey (int lowKey, int highKey) noexcept
{
    const int lo = juce::jlimit (0, 127, lowKey), hi = juce::jlimit (0, 127, highKey);
    return juce::jlimit (0, 127, lo + (hi - lo + 1) / 2);
}

/** Rewrites, in place, every numeric opcode of a region element whose text would
    not play as written (out of range, infinite, not a number) to the value that
    plays, and gives a missing root key its value. Returns one line per changed
    value, such as: pan "inf" is out of range: 100 used. */
juce::StringArray normaliseRegion (juce::XmlElement& region);

/** Doubles in documents: the shortest form with at most 9 significant digits. */
juce::String formatOpcodeDouble (double value);

/** Builds the region element a new zone starts with (attribute order matters: it
    is the order a saved document shows). */
std::unique_ptr<juce::XmlElement> createDefaultRegion (const juce::String& samplePath,
                                                       int lowKey, int highKey,
                                                       int lowVelocity, int highVelocity,
                                                       int rootKey);
