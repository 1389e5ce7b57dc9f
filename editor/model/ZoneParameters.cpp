#include "ZoneParameters.h"
#include <charconv>
#include <cstring>
#include <cstdlib>

#include <cmath>
#include <limits>

namespace
{
    using Saved = OpcodeSpec::Saved;

    const OpcodeSpec& row (const char* name)
    {
        const auto* found = OpcodeTable::find (name);
        jassert (found != nullptr);
        return *found;
    }

    /** A word is written where the element has it or the zone leaves the default. */
    void writeWord (juce::XmlElement& e, const OpcodeSpec& spec, int value)
    {
        const int fallback = (int) spec.fallback;
        if (value == fallback && ! e.hasAttribute (spec.name))
            return;
        if (value == fallback && spec.numberOfWord (e.getStringAttribute (spec.name)) == fallback)
            return; // an unknown or empty spelling of the default stays as it was
        e.setAttribute (spec.name, spec.words[juce::jlimit (0, spec.words.size() - 1, value)]);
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
    double readValue (const juce::String& text, const OpcodeSpec& range, juce::String* note)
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

        if (range.isIntegral())
            v = std::trunc (v);
        if (note != nullptr && why.isNotEmpty())
            *note = range.name + " \"" + text + "\" " + why + ": " + range.textOf (v) + " used";
        return v;
    }

    double readDouble (const juce::XmlElement& e, const OpcodeSpec& range)
    {
        return e.hasAttribute (range.name) ? readValue (e.getStringAttribute (range.name), range, nullptr) : range.fallback;
    }

    /** The record's value of a row, as the element holds it. */
    double elementValue (const ZoneParameters& p, const OpcodeSpec& spec)
    {
        const double field = spec.get (p);
        return spec.percentOfFraction ? field * 100.0 : field;
    }

    /** Both oscillators know the same shapes. */
    const OpcodeSpec& lfoShapes() { return row ("pitchlfo_shape"); }
}

LfoShape lfoShapeFromName (const juce::String& name)
{
    return (LfoShape) lfoShapes().numberOfWord (name);
}

juce::String lfoShapeName (int shapeNumber)
{
    return lfoShapes().wordOf (shapeNumber);
}

juce::Range<double> opcodeRange (const juce::String& opcode)
{
    const auto* spec = OpcodeTable::find (opcode);
    if (spec == nullptr || ! spec->hasField() || ! spec->isNumeric())
        return {};
    return { spec->lowest, spec->highest };
}

juce::StringArray opcodeChoices (const juce::String& opcode)
{
    const auto* spec = OpcodeTable::find (opcode);
    return spec != nullptr && spec->hasField() && spec->type == OpcodeSpec::Type::word ? spec->words : juce::StringArray();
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
    // One pass over the element's attributes, each found in the table by its
    // name: a region holds a few dozen, the table has many more rows, and an
    // element finds an attribute by comparing names one by one.
    const auto& rows = OpcodeTable::rows();
    std::vector<const juce::String*> written (rows.size(), nullptr);
    for (int i = 0, count = e.getNumAttributes(); i < count; ++i)
        if (const auto* spec = OpcodeTable::find (e.getAttributeName (i)))
        {
            auto& value = written[(size_t) (spec - rows.data())];
            if (value == nullptr) // the first of two alike is the one read
                value = &e.getAttributeValue (i);
        }

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto& spec = rows[r];
        if (! spec.hasField())
            continue;
        const auto* text = written[r];
        double v;
        if (spec.type == OpcodeSpec::Type::word)
            v = spec.numberOfWord (text != nullptr ? *text : juce::String());
        else
        {
            v = text != nullptr ? readValue (*text, spec, nullptr) : spec.fallback;
            if (spec.percentOfFraction)
                v *= 0.01;
        }
        spec.set (*this, v);
    }

    // Without a root key the zone plays from the middle of its keys, where the
    // map shows the root.
    if (! e.hasAttribute (row ("pitch_keycenter").name))
        rootKey = middleRootKey (lowKey.get(), highKey.get());
    crossfade = limitCrossfade (crossfade.get(), loopStart.get(), loopEnd.get());
    generator = (int) generatorFromSampleName (e.getStringAttribute ("sample"));

    readVelocityCurve (e);
    readControllers (e);

    headerVolume = 0.0;
    for (auto& spec : OpcodeTable::rows())
        if (spec.headerLevel && e.hasAttribute (spec.name))
            headerVolume += readValue (e.getStringAttribute (spec.name), spec, nullptr);
}

void ZoneParameters::readVelocityCurve (const juce::XmlElement& e)
{
    // Points at the velocities given, straight lines between them; the curve
    // runs from 0 at velocity 0 to 1 at 127 unless points say otherwise.
    static const auto& curvePoint = row ("amp_velcurve_N");
    static const auto prefix = curvePoint.prefix();
    std::array<double, 128> points;
    points.fill (-1.0);
    bool any = false;
    for (int i = 0, count = e.getNumAttributes(); i < count; ++i)
    {
        const auto& name = e.getAttributeName (i);
        if (! name.startsWith (prefix))
            continue;
        const auto number = name.substring (prefix.length());
        if (! number.containsOnly ("0123456789") || number.isEmpty() || number.length() > 3)
            continue;
        const int velocity = number.getIntValue();
        if (velocity > 127)
            continue;
        const double value = leadingNumber (e.getAttributeValue (i));
        if (! std::isfinite (value))
            continue;
        points[(size_t) velocity] = juce::jlimit (curvePoint.lowest, curvePoint.highest, value);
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

double* ZoneParameters::ControllerOffsets::of (OpcodeSpec::Modulates target) noexcept
{
    using M = OpcodeSpec::Modulates;
    switch (target)
    {
        case M::amplitude: return &amplitudeFactor;
        case M::volume: return &volume;
        case M::pan: return &pan;
        case M::ampegDelay: return &delay;
        case M::ampegAttack: return &attack;
        case M::ampegHold: return &hold;
        case M::ampegDecay: return &decay;
        case M::ampegSustain: return &sustain;
        case M::ampegRelease: return &release;
        case M::nothing: break;
    }
    return nullptr;
}

void ZoneParameters::readControllers (const juce::XmlElement& e)
{
    controllers = ControllerOffsets();
    static const auto setValue = row ("set_ccN").prefix(), setFraction = row ("set_hdccN").prefix();
    const auto controllerValue = [&] (int cc) {
        // Players start channel volume and pan at these when nothing sets them.
        const double fallback = cc == 7 ? 100.0 : (cc == 10 ? 64.0 : 0.0);
        // set_hdccN gives the value as a fraction of the controller's range.
        const auto name = setValue + juce::String (cc), fraction = setFraction + juce::String (cc);
        const double v = e.hasAttribute (name) ? leadingNumber (e.getStringAttribute (name))
            : e.hasAttribute (fraction)        ? 127.0 * leadingNumber (e.getStringAttribute (fraction))
                                               : fallback;
        return juce::jlimit (0.0, 127.0, std::isfinite (v) ? v : 0.0) / 127.0;
    };

    for (int i = 0, count = e.getNumAttributes(); i < count; ++i)
    {
        const auto& name = e.getAttributeName (i);
        if (! name.contains ("_cc") && ! name.contains ("_oncc"))
            continue;
        const auto* spec = OpcodeTable::find (OpcodeTable::patternOf (name));
        if (spec == nullptr || spec->modulates == OpcodeSpec::Modulates::nothing)
            continue;
        const auto controller = name.substring (spec->prefix().length());
        if (controller.length() > 3 || controller.getIntValue() > 127)
            continue;
        const double depth = leadingNumber (e.getAttributeValue (i));
        if (! std::isfinite (depth))
            continue;
        const double v = controllerValue (controller.getIntValue());
        auto* offset = controllers.of (spec->modulates);
        if (spec->modulates == OpcodeSpec::Modulates::amplitude)
            *offset *= juce::jlimit (0.0, 100.0, v * depth) / 100.0; // each controller scales the level
        else
            *offset += v * depth;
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
    for (auto& spec : OpcodeTable::rows())
    {
        if (! spec.hasField() || ! spec.isNumeric() || ! region.hasAttribute (spec.name))
            continue;
        juce::String note;
        const double v = readValue (region.getStringAttribute (spec.name), spec, &note);
        if (note.isEmpty())
            continue;
        notes.add (note);
        region.setAttribute (spec.name, spec.textOf (v));
    }

    const auto& rootKey = row ("pitch_keycenter");
    if (! region.hasAttribute (rootKey.name))
        region.setAttribute (rootKey.name, middleRootKey ((int) readDouble (region, row ("lokey")), (int) readDouble (region, row ("hikey"))));
    return notes;
}

void ZoneParameters::writeTo (juce::XmlElement& e) const
{
    // Loop points the sample file gave are the file's, not the zone's: an
    // export must not make them the zone's own.
    const bool loopIsTheFiles = fileLoopEnd >= 0 && loopStart.get() == fileLoopStart && loopEnd.get() == fileLoopEnd;
    for (auto* spec : OpcodeTable::inRefreshOrder())
    {
        if (spec->isLoopPoint && loopIsTheFiles)
            continue;
        const double value = elementValue (*this, *spec);
        if (spec->saved == Saved::always)
            e.setAttribute (spec->name, spec->textOf (value));
        else if (spec->type == OpcodeSpec::Type::word)
            writeWord (e, *spec, (int) value);
        else if (e.hasAttribute (spec->name) || value != spec->fallback)
            e.setAttribute (spec->name, spec->textOf (value));
    }
}

std::unique_ptr<juce::XmlElement> createSfzDefaultRegion (const juce::String& samplePath)
{
    // The format's whole keyboard and velocity range, root key 60, and its
    // defaults where they differ from the editor's.
    auto r = createDefaultRegion (samplePath, 0, 127, 0, 127, 60);
    for (auto& spec : OpcodeTable::rows())
        if (! std::isnan (spec.sfzFallback))
            r->setAttribute (spec.name, spec.textOf (spec.sfzFallback));
    return r;
}

std::unique_ptr<juce::XmlElement> createDefaultRegion (const juce::String& samplePath,
                                                       int lowKey, int highKey,
                                                       int lowVelocity, int highVelocity,
                                                       int rootKey)
{
    // Every field at its opcode's default, then the zone's place.
    static const juce::XmlElement noOpcodes ("Region");
    ZoneParameters p;
    p.readFrom (noOpcodes);
    p.lowKey = lowKey;
    p.highKey = highKey;
    p.lowVelocity = lowVelocity;
    p.highVelocity = highVelocity;
    p.rootKey = rootKey;

    auto r = std::make_unique<juce::XmlElement> ("Region");
    r->setAttribute ("sample", samplePath);
    for (auto* spec : OpcodeTable::inRefreshOrder())
        if (spec->inNewRegion)
            r->setAttribute (spec->name, spec->textOf (elementValue (p, *spec)));
    return r;
}
