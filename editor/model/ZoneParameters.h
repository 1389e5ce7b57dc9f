#pragma once

#include "OpcodeTable.h"
#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <memory>

/** A parameter field that the message thread writes while the audio and loader
    threads read it. Each access is one whole aligned load or store; relaxed
    order is enough because readers only need some recent value, never an
    ordering with other fields. */
template <typename T>
class RelaxedValue
{
public:
    RelaxedValue (T initial = T()) noexcept : value (initial) { }
    RelaxedValue (const RelaxedValue& other) noexcept : value (other.get()) { }
    RelaxedValue& operator= (const RelaxedValue& other) noexcept
    {
        set (other.get());
        return *this;
    }
    RelaxedValue& operator= (T newValue) noexcept
    {
        set (newValue);
        return *this;
    }

    T get() const noexcept { return value.load (std::memory_order_relaxed); }
    void set (T v) noexcept { value.store (v, std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free, "parameter fields must be lock-free");
};

/** Low-frequency oscillator shapes, by the numbers stored in the parameter record. */
enum class LfoShape : int
{
    sine = 0,
    rectangle = 1,
    triangle = 2,
    sawtooth = 3,
    random = 4
};

/** Reads a shape name: trimmed, any case; an empty or unknown name is sine. */
LfoShape lfoShapeFromName (const juce::String& name);
/** The name written for a shape number; numbers outside 1..4 are written as "sine". */
juce::String lfoShapeName (int shapeNumber);

/** When a zone starts: with the note (attack), at its note-off (release), only
    when no other key is held (first), only when one is (legato). */
enum class TriggerMode : int
{
    attack = 0,
    release,
    first,
    legato
};
/** How a zone loops. unset follows the loop points (and, for a zone that plays
    by the SFZ format's rules, the sample file's own loop). */
enum class LoopMode : int
{
    unset = 0,
    noLoop,
    oneShot,
    continuous,
    sustain
};
/** A per-zone filter's kind (fil_type); none when the zone sets no cutoff. */
enum class ZoneFilterType : int
{
    lowPass2 = 0,
    highPass2,
    bandPass2,
    lowPass1,
    highPass1
};
/** Crossfade curves: equal power (the square root of the ramp) or equal gain. */
enum class CrossfadeCurve : int
{
    power = 0,
    gain
};
/** Waveforms that need no file (sample=*sine...). */
enum class Generator : int
{
    none = 0,
    sine,
    saw,
    square,
    triangle,
    noise,
    silence
};
/** Which conventions set a zone's level: the editor's (linear velocity law,
    linear pan, the editor's fixed voice level) or the SFZ format's, as SFZ
    players apply them (squared velocity law or amp_velcurve, constant-power
    pan, players' default channel volume). Zones imported from SFZ play by the
    latter; every other zone, and every document saved before, by the former. */
enum class LevelLaw : int
{
    editor = 0,
    sfz
};

/** An amplitude velocity curve (amp_velcurve_N): gain by MIDI velocity 0..127. */
using VelocityCurve = std::array<float, 128>;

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
    RelaxedValue<double> ampSustain { 1.0 }; // a fraction; the element holds percent
    RelaxedValue<double> ampRelease { 0.3 };
    RelaxedValue<double> ampVeltrack { 100.0 }; // percent
    LfoParameters pitchLfo, ampLfo;

    // What real SFZ libraries use beyond the editor's own knobs, each saved
    // under its opcode only where a zone sets it.
    RelaxedValue<int> seqLength { 1 }, seqPosition { 1 }; // round robins
    RelaxedValue<double> loRand { 0.0 }, hiRand { 1.0 }; // random layers: loRand <= r < hiRand
    RelaxedValue<int> transpose { 0 }; // semitones
    RelaxedValue<int> trigger { (int) TriggerMode::attack };
    RelaxedValue<double> rtDecay { 0.0 }; // dB per second since the note-on (release triggers)
    RelaxedValue<int> loopMode { (int) LoopMode::unset };
    RelaxedValue<int> end { -1 }; // the last frame played; -1: the file's end
    RelaxedValue<int> xfinLoVel { 0 }, xfinHiVel { 0 }, xfoutLoVel { 127 }, xfoutHiVel { 127 };
    RelaxedValue<int> xfinLoKey { 0 }, xfinHiKey { 0 }, xfoutLoKey { 127 }, xfoutHiKey { 127 };
    RelaxedValue<int> xfVelCurve { (int) CrossfadeCurve::power }, xfKeyCurve { (int) CrossfadeCurve::power };
    RelaxedValue<double> cutoff { -1.0 }; // Hz; negative: no filter
    RelaxedValue<double> resonance { 0.0 }; // dB
    RelaxedValue<int> filterType { (int) ZoneFilterType::lowPass2 };
    RelaxedValue<int> group { 0 }, offBy { 0 }, polyphony { 0 }; // polyphony 0: no limit
    RelaxedValue<int> swLoKey { -1 }, swHiKey { -1 }, swLast { -1 }, swDefault { -1 };
    RelaxedValue<double> amplitude { 100.0 }; // percent
    RelaxedValue<int> levelLaw { (int) LevelLaw::editor };
    RelaxedValue<int> generator { (int) Generator::none }; // from the sample name, not saved
    /** amp_velcurve_N points made into a whole curve; null without points. */
    std::shared_ptr<const VelocityCurve> velocityCurve;

    /** What the region's *_onccN opcodes add at the controllers' values of its
        set_ccN opcodes (0 for a controller none sets): not saved, the opcodes
        stay in the region element as they were read. */
    struct ControllerOffsets
    {
        double amplitudeFactor = 1.0, volume = 0, pan = 0;
        double delay = 0, attack = 0, hold = 0, decay = 0, sustain = 0, release = 0; // seconds; sustain in percent

        /** The offset a modulation moves. */
        double* of (OpcodeSpec::Modulates) noexcept;
    };
    ControllerOffsets controllers;

    /** group_volume, master_volume and global_volume together, in dB: each
        header's level on top of the region's own (not saved, the opcodes stay
        in the region element). */
    double headerVolume = 0.0;

    /** The sample file's own loop, when the zone plays it for want of loop
        points of its own (-1: none). Not saved: the zone has no points. */
    int fileLoopStart = -1, fileLoopEnd = -1;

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

private:
    void readVelocityCurve (const juce::XmlElement&);
    void readControllers (const juce::XmlElement&);

public:
    /** The frame after the loop's last. The editor's loop_end is that frame;
        SFZ's names the last frame itself, as zones that play by its rules read it. */
    juce::int64 loopEndExclusive() const noexcept
    {
        return (juce::int64) loopEnd.get() + (levelLaw.get() == (int) LevelLaw::sfz ? 1 : 0);
    }

    /** Whether the stream loops: loop points that a loop mode does not switch off. */
    bool isLooping() const noexcept
    {
        const auto mode = (LoopMode) loopMode.get();
        return loopEnd.get() > loopStart.get() && mode != LoopMode::noLoop && mode != LoopMode::oneShot;
    }

    /** Whether the zone wants a loop it has no points for: the file's loop then plays. */
    bool wantsFileLoop() const noexcept
    {
        const auto mode = (LoopMode) loopMode.get();
        const bool loops = mode == LoopMode::continuous || mode == LoopMode::sustain
            || (mode == LoopMode::unset && levelLaw.get() == (int) LevelLaw::sfz);
        return loops && loopEnd.get() <= loopStart.get();
    }

    /** Whether a note ends where its sample does (or at end), instead of
        sounding on in silence until its release: one-shots, release triggers and
        zones that play by the SFZ format's rules, when they do not loop. */
    bool endsWithSample() const noexcept
    {
        return ! isLooping() && generator.get() == (int) Generator::none
            && (levelLaw.get() == (int) LevelLaw::sfz || loopMode.get() == (int) LoopMode::oneShot
                || trigger.get() == (int) TriggerMode::release || end.get() >= 0);
    }

    /** The frame after the last one the zone plays, for a file of this length. */
    juce::int64 playedLength (juce::int64 fileLength) const noexcept
    {
        return end.get() >= 0 ? juce::jmin (fileLength, (juce::int64) end.get() + 1) : fileLength;
    }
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

/** The generator a sample name stands for ("*sine", "*saw"...), none for a file. */
Generator generatorFromSampleName (const juce::String& sample);

/** The velocity factor of the SFZ format at a MIDI velocity: the curve
    (amp_velcurve, else velocity squared) scaled by amp_veltrack percent. */
double sfzVelocityFactor (const ZoneParameters&, int midiVelocity) noexcept;

/** The gain of a crossfade range at a value (velocity or key): 0 outside it, a
    ramp inside, 1 past it; lo >= hi gives no ramp. */
double crossfadeInGain (int value, int lo, int hi, CrossfadeCurve) noexcept;
double crossfadeOutGain (int value, int lo, int hi, CrossfadeCurve) noexcept;

/** A new region for an imported SFZ region: the format's defaults for what
    the region does not set (no decay, no release to speak of, full sustain)
    and the format's level conventions. */
std::unique_ptr<juce::XmlElement> createSfzDefaultRegion (const juce::String& samplePath);

/** The values a numeric opcode of the record can take (empty for another name). */
juce::Range<double> opcodeRange (const juce::String& opcode);
/** The value names of an opcode whose values are names, by the number the
    record keeps (empty for another opcode); "" stands for a value not set. */
juce::StringArray opcodeChoices (const juce::String& opcode);

/** Doubles in documents: the shortest form with at most 9 significant digits. */
juce::String formatOpcodeDouble (double value);

/** Builds the region element a new zone starts with (attribute order matters: it
    is the order a saved document shows). */
std::unique_ptr<juce::XmlElement> createDefaultRegion (const juce::String& samplePath,
                                                       int lowKey, int highKey,
                                                       int lowVelocity, int highVelocity,
                                                       int rootKey);
