#include "ZoneParameters.h"
#include <charconv>
#include <cstring>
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

        const OpcodeRange seqLength { "seq_length", 1, 100, 1, true }, seqPosition { "seq_position", 1, 100, 1, true };
        const OpcodeRange loRand { "lorand", 0, 1, 0, false }, hiRand { "hirand", 0, 1, 1, false };
        const OpcodeRange transpose { "transpose", -127, 127, 0, true };
        const OpcodeRange rtDecay { "rt_decay", 0, 200, 0, false };
        const OpcodeRange end { "end", -1, maxFrame, -1, true };
        const OpcodeRange xfinLoVel { "xfin_lovel", 0, 127, 0, true }, xfinHiVel { "xfin_hivel", 0, 127, 0, true };
        const OpcodeRange xfoutLoVel { "xfout_lovel", 0, 127, 127, true }, xfoutHiVel { "xfout_hivel", 0, 127, 127, true };
        const OpcodeRange xfinLoKey { "xfin_lokey", 0, 127, 0, true }, xfinHiKey { "xfin_hikey", 0, 127, 0, true };
        const OpcodeRange xfoutLoKey { "xfout_lokey", 0, 127, 127, true }, xfoutHiKey { "xfout_hikey", 0, 127, 127, true };
        const OpcodeRange cutoff { "cutoff", -1, 100000, -1, false }, resonance { "resonance", 0, 40, 0, false };
        const OpcodeRange group { "group", 0, maxFrame, 0, true }, offBy { "off_by", 0, maxFrame, 0, true };
        const OpcodeRange polyphony { "polyphony", 0, 256, 0, true };
        const OpcodeRange swLoKey { "sw_lokey", -1, 127, -1, true }, swHiKey { "sw_hikey", -1, 127, -1, true };
        const OpcodeRange swLast { "sw_last", -1, 127, -1, true }, swDefault { "sw_default", -1, 127, -1, true };
        const OpcodeRange amplitude { "amplitude", 0, 100, 100, false };

        struct Lfo
        {
            OpcodeRange delay, fade, freq, depth;
        };
        const Lfo pitchLfo { { "pitchlfo_delay", 0, 100, 0, false }, { "pitchlfo_fade", 0, 100, 0, false }, { "pitchlfo_freq", 0, 100, 0, false }, { "pitchlfo_depth", -1200, 1200, 0, false } };
        const Lfo ampLfo { { "amplfo_delay", 0, 100, 0, false }, { "amplfo_fade", 0, 100, 0, false }, { "amplfo_freq", 0, 100, 0, false }, { "amplfo_depth", -20, 20, 0, false } };

        const OpcodeRange* const all[] = {
            &lokey, &hikey, &lovel, &hivel, &keycenter, &loopStart, &loopEnd, &xfade, &offset,
            &tune, &keytrack, &veltrack, &bendUp, &bendDown, &delay, &volume, &pan,
            &vel2attack, &ampDelay, &attack, &hold, &decay, &sustain, &release, &ampVeltrack,
            &pitchLfo.delay, &pitchLfo.fade, &pitchLfo.freq, &pitchLfo.depth,
            &ampLfo.delay, &ampLfo.fade, &ampLfo.freq, &ampLfo.depth,
            &seqLength, &seqPosition, &loRand, &hiRand, &transpose, &rtDecay, &end,
            &xfinLoVel, &xfinHiVel, &xfoutLoVel, &xfoutHiVel, &xfinLoKey, &xfinHiKey, &xfoutLoKey, &xfoutHiKey,
            &cutoff, &resonance, &group, &offBy, &polyphony, &swLoKey, &swHiKey, &swLast, &swDefault, &amplitude
        };

        /** The opcodes whose values are names, each name standing for its index. */
        struct Choice
        {
            const char* name;
            std::vector<const char*> values;
            int fallback;
        };
        const Choice trigger { "trigger", { "attack", "release", "first", "legato" }, 0 };
        const Choice loopMode { "loop_mode", { "", "no_loop", "one_shot", "loop_continuous", "loop_sustain" }, 0 };
        const Choice filterType { "fil_type", { "lpf_2p", "hpf_2p", "bpf_2p", "lpf_1p", "hpf_1p" }, 0 };
        const Choice xfVelCurve { "xf_velcurve", { "power", "gain" }, 0 }, xfKeyCurve { "xf_keycurve", { "power", "gain" }, 0 };
        const Choice levelLaw { "level_law", { "editor", "sfz" }, 0 };
    }

    int readChoice (const juce::XmlElement& e, const Opcodes::Choice& choice)
    {
        const auto text = e.getStringAttribute (choice.name).trim();
        int i = 0;
        for (auto* value : choice.values)
        {
            if (*value != 0 && text.equalsIgnoreCase (value))
                return i;
            ++i;
        }
        // Other spellings players accept.
        if (choice.name == Opcodes::trigger.name && text.equalsIgnoreCase ("release_key"))
            return (int) TriggerMode::release;
        if (choice.name == Opcodes::loopMode.name && text.equalsIgnoreCase ("loop_none"))
            return (int) LoopMode::noLoop;
        return choice.fallback;
    }

    /** A choice is written where the element has it or the zone leaves the default. */
    void writeChoice (juce::XmlElement& e, const Opcodes::Choice& choice, int value)
    {
        if (value == choice.fallback && ! e.hasAttribute (choice.name))
            return;
        if (value == choice.fallback && readChoice (e, choice) == choice.fallback)
            return; // an unknown or empty spelling of the default stays as it was
        const auto* name = choice.values[(size_t) juce::jlimit (0, (int) choice.values.size() - 1, value)];
        e.setAttribute (choice.name, name);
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
            v = std::strtod (std::string (first, end).c_str(), nullptr); // +-HUGE_VAL or 0, as the magnitude says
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
        lfo.fade = readDouble (e, ranges.fade);
        lfo.freq = readDouble (e, ranges.freq);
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

juce::Range<double> opcodeRange (const juce::String& opcode)
{
    for (auto* range : Opcodes::all)
        if (opcode == range->name)
            return { range->lowest, range->highest };
    return {};
}

juce::StringArray opcodeChoices (const juce::String& opcode)
{
    juce::StringArray names;
    for (auto* choice : { &Opcodes::trigger, &Opcodes::loopMode, &Opcodes::filterType, &Opcodes::xfVelCurve,
                          &Opcodes::xfKeyCurve, &Opcodes::levelLaw })
        if (opcode == choice->name)
            for (auto* value : choice->values)
                names.add (value);
    return names;
}

juce::String formatOpcodeDouble (double value)
{
    if (value == 0.0)
        return "0"; // also folds -0 into 0
    char text[40];
    std::snprintf (text, sizeof (text), "%.9g", value);
    return text;
}

void ZoneParameters::readFrom (const juce::XmlElement& e)
{
    using namespace Opcodes;
    lowKey = readInt (e, lokey);
    highKey = readInt (e, hikey);
    lowVelocity = readInt (e, lovel);
    highVelocity = readInt (e, hivel);
    loopStart = readInt (e, Opcodes::loopStart);
    loopEnd = readInt (e, Opcodes::loopEnd);
    offset = readInt (e, Opcodes::offset);
    // Without a root key the zone plays from the middle of its keys, where the
    // map shows the root.
    rootKey = e.hasAttribute (keycenter.name) ? readInt (e, keycenter) : middleRootKey (lowKey.get(), highKey.get());
    tune = readInt (e, Opcodes::tune);
    pitchKeytrack = readInt (e, keytrack);
    pitchVeltrack = readInt (e, veltrack);
    bendUp = readInt (e, Opcodes::bendUp);
    bendDown = readInt (e, Opcodes::bendDown);
    crossfade = limitCrossfade (readInt (e, xfade), loopStart.get(), loopEnd.get());

    delay = readDouble (e, Opcodes::delay);
    volume = readDouble (e, Opcodes::volume);
    pan = readDouble (e, Opcodes::pan);
    ampVelToAttack = readDouble (e, vel2attack);
    ampDelay = readDouble (e, Opcodes::ampDelay);
    ampAttack = readDouble (e, attack);
    ampHold = readDouble (e, hold);
    ampDecay = readDouble (e, decay);
    ampSustain = readDouble (e, sustain) * 0.01;
    ampRelease = readDouble (e, release);
    ampVeltrack = readDouble (e, Opcodes::ampVeltrack);

    readLfo (e, "pitchlfo", Opcodes::pitchLfo, pitchLfo);
    readLfo (e, "amplfo", Opcodes::ampLfo, ampLfo);

    seqLength = readInt (e, Opcodes::seqLength);
    seqPosition = readInt (e, Opcodes::seqPosition);
    loRand = readDouble (e, Opcodes::loRand);
    hiRand = readDouble (e, Opcodes::hiRand);
    transpose = readInt (e, Opcodes::transpose);
    rtDecay = readDouble (e, Opcodes::rtDecay);
    end = readInt (e, Opcodes::end);
    xfinLoVel = readInt (e, Opcodes::xfinLoVel);
    xfinHiVel = readInt (e, Opcodes::xfinHiVel);
    xfoutLoVel = readInt (e, Opcodes::xfoutLoVel);
    xfoutHiVel = readInt (e, Opcodes::xfoutHiVel);
    xfinLoKey = readInt (e, Opcodes::xfinLoKey);
    xfinHiKey = readInt (e, Opcodes::xfinHiKey);
    xfoutLoKey = readInt (e, Opcodes::xfoutLoKey);
    xfoutHiKey = readInt (e, Opcodes::xfoutHiKey);
    cutoff = readDouble (e, Opcodes::cutoff);
    resonance = readDouble (e, Opcodes::resonance);
    group = readInt (e, Opcodes::group);
    offBy = readInt (e, Opcodes::offBy);
    polyphony = readInt (e, Opcodes::polyphony);
    swLoKey = readInt (e, Opcodes::swLoKey);
    swHiKey = readInt (e, Opcodes::swHiKey);
    swLast = readInt (e, Opcodes::swLast);
    swDefault = readInt (e, Opcodes::swDefault);
    amplitude = readDouble (e, Opcodes::amplitude);

    trigger = readChoice (e, Opcodes::trigger);
    loopMode = readChoice (e, Opcodes::loopMode);
    filterType = readChoice (e, Opcodes::filterType);
    xfVelCurve = readChoice (e, Opcodes::xfVelCurve);
    xfKeyCurve = readChoice (e, Opcodes::xfKeyCurve);
    levelLaw = readChoice (e, Opcodes::levelLaw);
    generator = (int) generatorFromSampleName (e.getStringAttribute ("sample"));

    readVelocityCurve (e);
    readControllers (e);

    headerVolume = 0.0;
    for (auto* name : { "group_volume", "master_volume", "global_volume" })
        if (e.hasAttribute (name))
            headerVolume += readValue (e.getStringAttribute (name), Opcodes::volume, nullptr);
}

void ZoneParameters::readVelocityCurve (const juce::XmlElement& e)
{
    // Points at the velocities given, straight lines between them; the curve
    // runs from 0 at velocity 0 to 1 at 127 unless points say otherwise.
    std::array<double, 128> points;
    points.fill (-1.0);
    bool any = false;
    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        const auto& name = e.getAttributeName (i);
        if (! name.startsWith ("amp_velcurve_"))
            continue;
        const auto number = name.substring (13);
        if (! number.containsOnly ("0123456789") || number.isEmpty() || number.length() > 3)
            continue;
        const int velocity = number.getIntValue();
        if (velocity > 127)
            continue;
        const double value = leadingNumber (e.getAttributeValue (i));
        if (! std::isfinite (value))
            continue;
        points[(size_t) velocity] = juce::jlimit (0.0, 1.0, value);
        any = true;
    }
    if (! any)
    {
        velocityCurve = nullptr;
        return;
    }
    if (points[0] < 0) points[0] = 0.0;
    if (points[127] < 0) points[127] = 1.0;

    auto curve = std::make_shared<VelocityCurve>();
    int last = 0;
    for (int v = 1; v < 128; ++v)
    {
        if (points[(size_t) v] < 0)
            continue;
        for (int k = last; k <= v; ++k)
            (*curve)[(size_t) k] = (float) (points[(size_t) last]
                                            + (points[(size_t) v] - points[(size_t) last]) * (k - last) / (double) (v - last));
        last = v;
    }
    velocityCurve = std::move (curve);
}

void ZoneParameters::readControllers (const juce::XmlElement& e)
{
    controllers = ControllerOffsets();
    const auto controllerValue = [&] (int cc) {
        // Players start channel volume and pan at these when nothing sets them.
        const double fallback = cc == 7 ? 100.0 : (cc == 10 ? 64.0 : 0.0);
        // set_hdccN gives the value as a fraction of the controller's range.
        const auto name = "set_cc" + juce::String (cc), fraction = "set_hdcc" + juce::String (cc);
        const double v = e.hasAttribute (name) ? leadingNumber (e.getStringAttribute (name))
            : e.hasAttribute (fraction)        ? 127.0 * leadingNumber (e.getStringAttribute (fraction))
                                               : fallback;
        return juce::jlimit (0.0, 127.0, std::isfinite (v) ? v : 0.0) / 127.0;
    };

    struct Target
    {
        const char* prefix;
        double* offset;
        bool multiplies;
    };
    auto& c = controllers;
    const Target targets[] = {
        { "amplitude", &c.amplitudeFactor, true }, { "volume", &c.volume, false }, { "gain", &c.volume, false }, { "pan", &c.pan, false }, { "ampeg_delay", &c.delay, false }, { "ampeg_attack", &c.attack, false }, { "ampeg_hold", &c.hold, false }, { "ampeg_decay", &c.decay, false }, { "ampeg_sustain", &c.sustain, false }, { "ampeg_release", &c.release, false }
    };

    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        const auto& name = e.getAttributeName (i);
        if (! name.contains ("_cc") && ! name.contains ("_oncc"))
            continue;
        for (auto& t : targets)
        {
            const juce::String prefix (t.prefix);
            if (! name.startsWith (prefix))
                continue;
            auto rest = name.substring (prefix.length());
            if (rest.startsWith ("_oncc"))
                rest = rest.substring (5);
            else if (rest.startsWith ("_cc"))
                rest = rest.substring (3);
            else
                continue;
            if (rest.isEmpty() || rest.length() > 3 || ! rest.containsOnly ("0123456789") || rest.getIntValue() > 127)
                continue;
            const double depth = leadingNumber (e.getAttributeValue (i));
            if (! std::isfinite (depth))
                continue;
            const double v = controllerValue (rest.getIntValue());
            if (t.multiplies)
                *t.offset *= juce::jlimit (0.0, 100.0, v * depth) / 100.0; // each controller scales the level
            else
                *t.offset += v * depth;
            break;
        }
    }
}

Generator generatorFromSampleName (const juce::String& sample)
{
    static const char* const names[] = { "", "*sine", "*saw", "*square", "*triangle", "*noise", "*silence" };
    const auto text = sample.trim();
    if (! text.startsWithChar ('*'))
        return Generator::none;
    for (int i = 1; i < 7; ++i)
        if (text.equalsIgnoreCase (names[i]))
            return (Generator) i;
    if (text.equalsIgnoreCase ("*tri"))
        return Generator::triangle;
    return Generator::silence; // a generator this player does not know sounds as nothing
}

double sfzVelocityFactor (const ZoneParameters& p, int velocity) noexcept
{
    velocity = juce::jlimit (0, 127, velocity);
    const double curve = p.velocityCurve != nullptr ? (double) (*p.velocityCurve)[(size_t) velocity]
                                                    : (velocity * velocity) / (127.0 * 127.0);
    const double track = p.ampVeltrack.get() * 0.01;
    const double offset = track >= 0 ? 1.0 : 0.0;
    return juce::jmax (0.0, (offset - track) + track * curve);
}

namespace
{
    double crossfadeCurve (double ramp, CrossfadeCurve curve) noexcept
    {
        return curve == CrossfadeCurve::power ? std::sqrt (ramp) : ramp;
    }
}

double crossfadeInGain (int value, int lo, int hi, CrossfadeCurve curve) noexcept
{
    if (value < lo)
        return 0.0;
    if (value < hi && hi > lo)
        return crossfadeCurve ((value - lo) / (double) (hi - lo), curve);
    return 1.0;
}

double crossfadeOutGain (int value, int lo, int hi, CrossfadeCurve curve) noexcept
{
    if (value > hi)
        return 0.0;
    if (value > lo && hi > lo)
        return crossfadeCurve (1.0 - (value - lo) / (double) (hi - lo), curve);
    return 1.0;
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
    // A loop that names its last frame ends on the sample's last at most.
    const int lastLoopEnd = levelLaw.get() == (int) LevelLaw::sfz ? juce::jmax (0, end - 1) : end;
    loopEnd = juce::jlimit (0, lastLoopEnd, loopEnd.get());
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
    // Loop points the sample file gave are the file's, not the zone's: an
    // export must not make them the zone's own.
    if (! (fileLoopEnd >= 0 && loopStart.get() == fileLoopStart && loopEnd.get() == fileLoopEnd))
    {
        e.setAttribute ("loop_start", loopStart.get());
        e.setAttribute ("loop_end", loopEnd.get());
    }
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
    writeSfzFields (e);
}

void ZoneParameters::writeSfzFields (juce::XmlElement& e) const
{
    // Only where a zone sets them, so that documents of zones that do not
    // look as they always have.
    using namespace Opcodes;
    const auto setInt = [&] (const OpcodeRange& range, int v) {
        if (e.hasAttribute (range.name) || v != (int) range.fallback)
            e.setAttribute (range.name, v);
    };
    const auto setNumber = [&] (const OpcodeRange& range, double v) {
        if (e.hasAttribute (range.name) || v != range.fallback)
            setDouble (e, range.name, v);
    };
    setInt (Opcodes::seqLength, seqLength);
    setInt (Opcodes::seqPosition, seqPosition);
    setNumber (Opcodes::loRand, loRand);
    setNumber (Opcodes::hiRand, hiRand);
    setInt (Opcodes::transpose, transpose);
    setNumber (Opcodes::rtDecay, rtDecay);
    setInt (Opcodes::end, end);
    setInt (Opcodes::xfinLoVel, xfinLoVel);
    setInt (Opcodes::xfinHiVel, xfinHiVel);
    setInt (Opcodes::xfoutLoVel, xfoutLoVel);
    setInt (Opcodes::xfoutHiVel, xfoutHiVel);
    setInt (Opcodes::xfinLoKey, xfinLoKey);
    setInt (Opcodes::xfinHiKey, xfinHiKey);
    setInt (Opcodes::xfoutLoKey, xfoutLoKey);
    setInt (Opcodes::xfoutHiKey, xfoutHiKey);
    setNumber (Opcodes::cutoff, cutoff);
    setNumber (Opcodes::resonance, resonance);
    setInt (Opcodes::group, group);
    setInt (Opcodes::offBy, offBy);
    setInt (Opcodes::polyphony, polyphony);
    setInt (Opcodes::swLoKey, swLoKey);
    setInt (Opcodes::swHiKey, swHiKey);
    setInt (Opcodes::swLast, swLast);
    setInt (Opcodes::swDefault, swDefault);
    setNumber (Opcodes::amplitude, amplitude);
    writeChoice (e, Opcodes::trigger, trigger);
    writeChoice (e, Opcodes::loopMode, loopMode);
    // A filter type chosen before its cutoff is kept for when the cutoff comes.
    writeChoice (e, Opcodes::filterType, filterType);
    writeChoice (e, Opcodes::xfVelCurve, xfVelCurve);
    writeChoice (e, Opcodes::xfKeyCurve, xfKeyCurve);
    writeChoice (e, Opcodes::levelLaw, levelLaw);
}

std::unique_ptr<juce::XmlElement> createSfzDefaultRegion (const juce::String& samplePath)
{
    // The format's whole keyboard and velocity range, root key 60; a release of
    // a millisecond (none at all would click).
    auto r = createDefaultRegion (samplePath, 0, 127, 0, 127, 60);
    r->setAttribute ("ampeg_decay", "0");
    r->setAttribute ("ampeg_release", "0.001");
    r->setAttribute (Opcodes::levelLaw.name, "sfz");
    return r;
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
