#include "ZoneParameters.h"
#include <charconv>
#include <cstdlib>

#include <cmath>
#include <limits>

namespace
{
    const char* const shapeNames[] = { "sine", "rectangle", "triangle", "sawtooth", "random" };

    constexpr double maxFrame = (double) std::numeric_limits<int>::max();

    /** The values an opcode may take, in the units its attribute holds. What lies
        outside is brought to the nearest end when read: the editor's knobs and the
        engine's arithmetic are built for these ranges, not for any number text can
        spell. */
    struct OpcodeRange
    {
        const char* name;
        double lowest, highest, fallback;
        bool integral;
    };

    namespace Opcodes
    {
        const OpcodeRange lokey { "lokey", 0, 127, 0, true }, hikey { "hikey", 0, 127, 127, true };
        const OpcodeRange lovel { "lovel", 1, 127, 1, true }, hivel { "hivel", 1, 127, 127, true };
        const OpcodeRange keycenter { "pitch_keycenter", 0, 127, 0, true };
        const OpcodeRange loopStart { "loop_start", 0, maxFrame, 0, true }, loopEnd { "loop_end", 0, maxFrame, 0, true };
        const OpcodeRange xfade { "xfade", 0, maxFrame, 0, true }, offset { "offset", 0, maxFrame, 0, true };
        const OpcodeRange tune { "tune", -9600, 9600, 0, true };
        const OpcodeRange keytrack { "pitch_keytrack", -1200, 1200, 100, true };
        const OpcodeRange veltrack { "pitch_veltrack", -9600, 9600, 0, true };
        const OpcodeRange bendUp { "bend_up", -9600, 9600, 200, true }, bendDown { "bend_down", -9600, 9600, 200, true };
        const OpcodeRange delay { "delay", 0, 100, 0, false };
        const OpcodeRange volume { "volume", -144, 6, 0, false };
        const OpcodeRange pan { "pan", -100, 100, 0, false };
        const OpcodeRange vel2attack { "ampeg_vel2attack", -100, 100, 0, false };
        const OpcodeRange ampDelay { "ampeg_delay", 0, 100, 0, false }, attack { "ampeg_attack", 0, 100, 0, false };
        const OpcodeRange hold { "ampeg_hold", 0, 100, 0, false }, decay { "ampeg_decay", 0, 100, 0.5, false };
        const OpcodeRange sustain { "ampeg_sustain", 0, 100, 100, false }, release { "ampeg_release", 0, 100, 0.3, false };
        const OpcodeRange ampVeltrack { "amp_veltrack", -1000, 1000, 100, false };

        struct Lfo { OpcodeRange delay, fade, freq, depth; };
        const Lfo pitchLfo { { "pitchlfo_delay", 0, 100, 0, false }, { "pitchlfo_fade", 0, 100, 0, false },
                             { "pitchlfo_freq", 0, 100, 0, false }, { "pitchlfo_depth", -1200, 1200, 0, false } };
        const Lfo ampLfo { { "amplfo_delay", 0, 100, 0, false }, { "amplfo_fade", 0, 100, 0, false },
                           { "amplfo_freq", 0, 100, 0, false }, { "amplfo_depth", -20, 20, 0, false } };

        const OpcodeRange* const all[] = {
            &lokey, &hikey, &lovel, &hivel, &keycenter, &loopStart, &loopEnd, &xfade, &offset,
            &tune, &keytrack, &veltrack, &bendUp, &bendDown, &delay, &volume, &pan,
            &vel2attack, &ampDelay, &attack, &hold, &decay, &sustain, &release, &ampVeltrack,
            &pitchLfo.delay, &pitchLfo.fade, &pitchLfo.freq, &pitchLfo.depth,
            &ampLfo.delay, &ampLfo.fade, &ampLfo.freq, &ampLfo.depth };
    }

    /** The number the text begins with, 0 when it begins with none. The
        framework's parser overflows on long exponents, so this reads the text
        with the standard library, independently of the locale. */
    double leadingNumber (const juce::String& text)
    {
        const std::string utf8 = text.toStdString();
        const char* first = utf8.c_str();
        const char* last = first + utf8.size();
        if (first != last && *first == '+')
            ++first;
        double v = 0.0;
        const auto [end, error] = std::from_chars (first, last, v);
        if (error == std::errc::result_out_of_range)
            v = std::strtod (std::string (first, end).c_str(), nullptr);   // +-HUGE_VAL or 0, as the magnitude says
        else if (error != std::errc())
            v = 0.0;
        return v;
    }

    /** The leading number of the text (so "-3.5dB" is -3.5), within the range;
        integers truncate toward zero. note (if given) says what was changed. */
    double readValue (const juce::String& text, const OpcodeRange& range, juce::String* note)
    {
        const auto trimmed = text.trim();
        double v = leadingNumber (trimmed);
        juce::String why;

        const bool notANumber = std::isnan (v) || (v == 0.0 && ! trimmed.containsAnyOf ("0123456789"));
        if (std::isnan (v))
            v = 0.0;
        const double limited = juce::jlimit (range.lowest, range.highest, v);
        if (notANumber)
            why = "is not a number";
        else if (limited != v)
            why = "is out of range";
        v = limited;

        if (range.integral)
            v = std::trunc (v);
        if (note != nullptr && why.isNotEmpty())
            *note = juce::String (range.name) + " \"" + text + "\" " + why + ": "
                  + (range.integral ? juce::String ((int) v) : formatOpcodeDouble (v)) + " used";
        return v;
    }

    double readDouble (const juce::XmlElement& e, const OpcodeRange& range)
    {
        return e.hasAttribute (range.name) ? readValue (e.getStringAttribute (range.name), range, nullptr) : range.fallback;
    }

    int readInt (const juce::XmlElement& e, const OpcodeRange& range)
    {
        return (int) readDouble (e, range);
    }

    void setDouble (juce::XmlElement& e, const char* name, double v)
    {
        e.setAttribute (name, formatOpcodeDouble (v));
    }

    void readLfo (const juce::XmlElement& e, const char* prefix, const Opcodes::Lfo& ranges, LfoParameters& lfo)
    {
        lfo.shape = (int) lfoShapeFromName (e.getStringAttribute (juce::String (prefix) + "_shape"));
        lfo.delay = readDouble (e, ranges.delay);
        lfo.fade  = readDouble (e, ranges.fade);
        lfo.freq  = readDouble (e, ranges.freq);
        lfo.depth = readDouble (e, ranges.depth);
    }

    void writeLfo (juce::XmlElement& e, const char* prefix, const LfoParameters& lfo)
    {
        const juce::String p (prefix);
        e.setAttribute (p + "_shape", lfoShapeName (lfo.shape));
        setDouble (e, (p + "_delay").toRawUTF8(), lfo.delay);
        setDouble (e, (p + "_fade").toRawUTF8(), lfo.fade);
        setDouble (e, (p + "_freq").toRawUTF8(), lfo.freq);
        setDouble (e, (p + "_depth").toRawUTF8(), lfo.depth);
    }
}

LfoShape lfoShapeFromName (const juce::String& name)
{
    auto n = name.trim();
    for (int i = 1; i < 5; ++i)
        if (n.equalsIgnoreCase (shapeNames[i]))
            return (LfoShape) i;
    return LfoShape::sine;
}

juce::String lfoShapeName (int shapeNumber)
{
    return shapeNames[(shapeNumber >= 1 && shapeNumber <= 4) ? shapeNumber : 0];
}

juce::String formatOpcodeDouble (double value)
{
    if (value == 0.0)
        return "0";   // also folds -0 into 0
    char text[40];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

void ZoneParameters::readFrom (const juce::XmlElement& e)
{
    using namespace Opcodes;
    lowKey        = readInt (e, lokey);
    highKey       = readInt (e, hikey);
    lowVelocity   = readInt (e, lovel);
    highVelocity  = readInt (e, hivel);
    loopStart     = readInt (e, Opcodes::loopStart);
    loopEnd       = readInt (e, Opcodes::loopEnd);
    offset        = readInt (e, Opcodes::offset);
    // Without a root key the zone plays from the middle of its keys, where the
    // map shows the root.
    rootKey       = e.hasAttribute (keycenter.name) ? readInt (e, keycenter) : middleRootKey (lowKey.get(), highKey.get());
    tune          = readInt (e, Opcodes::tune);
    pitchKeytrack = readInt (e, keytrack);
    pitchVeltrack = readInt (e, veltrack);
    bendUp        = readInt (e, Opcodes::bendUp);
    bendDown      = readInt (e, Opcodes::bendDown);
    crossfade     = limitCrossfade (readInt (e, xfade), loopStart.get(), loopEnd.get());

    delay          = readDouble (e, Opcodes::delay);
    volume         = readDouble (e, Opcodes::volume);
    pan            = readDouble (e, Opcodes::pan);
    ampVelToAttack = readDouble (e, vel2attack);
    ampDelay       = readDouble (e, Opcodes::ampDelay);
    ampAttack      = readDouble (e, attack);
    ampHold        = readDouble (e, hold);
    ampDecay       = readDouble (e, decay);
    ampSustain     = readDouble (e, sustain) * 0.01;
    ampRelease     = readDouble (e, release);
    ampVeltrack    = readDouble (e, Opcodes::ampVeltrack);

    readLfo (e, "pitchlfo", Opcodes::pitchLfo, pitchLfo);
    readLfo (e, "amplfo", Opcodes::ampLfo, ampLfo);
}

int ZoneParameters::limitCrossfade (int crossfade, int loopStart, int loopEnd) noexcept
{
    // A crossfade can reach no further back than the file start and no longer
    // than the loop itself; without a loop there is none.
    return juce::jmax (0, juce::jmin (crossfade, loopStart, loopEnd - loopStart));
}

void ZoneParameters::limitToSample (juce::int64 lengthInFrames)
{
    const int end = (int) juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), lengthInFrames);
    offset = juce::jlimit (0, end, offset.get());
    loopEnd = juce::jlimit (0, end, loopEnd.get());
    loopStart = juce::jlimit (0, loopEnd.get(), loopStart.get());
    crossfade = limitCrossfade (crossfade.get(), loopStart.get(), loopEnd.get());
}

juce::StringArray normaliseRegion (juce::XmlElement& region)
{
    juce::StringArray notes;
    for (auto* range : Opcodes::all)
    {
        if (! region.hasAttribute (range->name))
            continue;
        juce::String note;
        const double v = readValue (region.getStringAttribute (range->name), *range, &note);
        if (note.isEmpty())
            continue;
        notes.add (note);
        if (range->integral)
            region.setAttribute (range->name, (int) v);
        else
            region.setAttribute (range->name, formatOpcodeDouble (v));
    }

    if (! region.hasAttribute (Opcodes::keycenter.name))
        region.setAttribute (Opcodes::keycenter.name,
                             middleRootKey (readInt (region, Opcodes::lokey), readInt (region, Opcodes::hikey)));
    return notes;
}

void ZoneParameters::writeTo (juce::XmlElement& e) const
{
    e.setAttribute ("lokey", lowKey.get());
    e.setAttribute ("hikey", highKey.get());
    e.setAttribute ("lovel", lowVelocity.get());
    e.setAttribute ("hivel", highVelocity.get());
    e.setAttribute ("pitch_keycenter", rootKey.get());
    e.setAttribute ("loop_start", loopStart.get());
    e.setAttribute ("loop_end", loopEnd.get());
    e.setAttribute ("xfade", crossfade.get());
    e.setAttribute ("tune", tune.get());
    setDouble (e, "delay", delay);
    e.setAttribute ("offset", offset.get());
    setDouble (e, "volume", volume);
    setDouble (e, "pan", pan);
    setDouble (e, "ampeg_vel2attack", ampVelToAttack);
    setDouble (e, "ampeg_attack", ampAttack);
    setDouble (e, "ampeg_hold", ampHold);
    setDouble (e, "ampeg_decay", ampDecay);
    setDouble (e, "ampeg_sustain", ampSustain * 100.0);
    setDouble (e, "ampeg_release", ampRelease);
    setDouble (e, "amp_veltrack", ampVeltrack);
    writeLfo (e, "pitchlfo", pitchLfo);
    writeLfo (e, "amplfo", ampLfo);
    e.setAttribute ("bend_up", bendUp.get());
    e.setAttribute ("bend_down", bendDown.get());
    e.setAttribute ("pitch_keytrack", pitchKeytrack.get());
    e.setAttribute ("pitch_veltrack", pitchVeltrack.get());
}

std::unique_ptr<juce::XmlElement> createDefaultRegion (const juce::String& samplePath,
                                                       int lowKey, int highKey,
                                                       int lowVelocity, int highVelocity,
                                                       int rootKey)
{
    auto r = std::make_unique<juce::XmlElement> ("Region");
    r->setAttribute ("sample", samplePath);
    r->setAttribute ("lokey", lowKey);
    r->setAttribute ("hikey", highKey);
    r->setAttribute ("lovel", lowVelocity);
    r->setAttribute ("hivel", highVelocity);
    r->setAttribute ("pitch_keycenter", rootKey);

    for (auto* name : { "loop_start", "loop_end", "xfade", "tune", "delay", "volume", "pan",
                        "ampeg_vel2attack", "ampeg_attack", "ampeg_hold" })
        r->setAttribute (name, "0");

    r->setAttribute ("ampeg_decay", "0.5");
    r->setAttribute ("ampeg_sustain", "100");
    r->setAttribute ("ampeg_release", "0.3");
    r->setAttribute ("amp_veltrack", "100");

    for (auto* prefix : { "pitchlfo", "amplfo" })
    {
        const juce::String p (prefix);
        r->setAttribute (p + "_shape", "sine");
        for (auto* suffix : { "_delay", "_fade", "_freq", "_depth" })
            r->setAttribute (p + suffix, "0");
    }

    r->setAttribute ("bend_up", 200);
    r->setAttribute ("bend_down", 200);
    r->setAttribute ("pitch_keytrack", 100);
    r->setAttribute ("pitch_veltrack", 0);
    return r;
}
