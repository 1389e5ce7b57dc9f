#include "ZoneParameters.h"

namespace
{
    const char* const shapeNames[] = { "sine", "rectangle", "triangle", "sawtooth", "random" };

    int readInt (const juce::XmlElement& e, const char* name, int def)
    {
        return e.hasAttribute (name) ? e.getStringAttribute (name).getIntValue() : def;
    }

    double readDouble (const juce::XmlElement& e, const char* name, double def)
    {
        return e.hasAttribute (name) ? e.getStringAttribute (name).getDoubleValue() : def;
    }

    void setDouble (juce::XmlElement& e, const char* name, double v)
    {
        e.setAttribute (name, formatOpcodeDouble (v));
    }

    void readLfo (const juce::XmlElement& e, const char* prefix, LfoParameters& lfo)
    {
        const juce::String p (prefix);
        lfo.shape = (int) lfoShapeFromName (e.getStringAttribute (p + "_shape"));
        lfo.delay = readDouble (e, (p + "_delay").toRawUTF8(), 0.0);
        lfo.fade  = readDouble (e, (p + "_fade").toRawUTF8(), 0.0);
        lfo.freq  = readDouble (e, (p + "_freq").toRawUTF8(), 0.0);
        lfo.depth = readDouble (e, (p + "_depth").toRawUTF8(), 0.0);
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
    lowKey        = readInt (e, "lokey", 0);
    highKey       = readInt (e, "hikey", 127);
    lowVelocity   = readInt (e, "lovel", 0);
    highVelocity  = readInt (e, "hivel", 127);
    loopStart     = readInt (e, "loop_start", 0);
    loopEnd       = readInt (e, "loop_end", 0);
    offset        = readInt (e, "offset", 0);
    rootKey       = readInt (e, "pitch_keycenter", 0);
    tune          = readInt (e, "tune", 0);
    pitchKeytrack = readInt (e, "pitch_keytrack", 100);
    pitchVeltrack = readInt (e, "pitch_veltrack", 0);
    bendUp        = readInt (e, "bend_up", 200);
    bendDown      = readInt (e, "bend_down", 200);

    // A crossfade can reach no further back than the file start and no longer
    // than the loop itself.
    const int s = loopStart, eEnd = loopEnd;
    crossfade = juce::jmin (readInt (e, "xfade", 0), s, eEnd - s);

    delay          = readDouble (e, "delay", 0.0);
    volume         = readDouble (e, "volume", 0.0);
    pan            = readDouble (e, "pan", 0.0);
    ampVelToAttack = readDouble (e, "ampeg_vel2attack", 0.0);
    ampDelay       = readDouble (e, "ampeg_delay", 0.0);
    ampAttack      = readDouble (e, "ampeg_attack", 0.0);
    ampHold        = readDouble (e, "ampeg_hold", 0.0);
    ampDecay       = readDouble (e, "ampeg_decay", 0.5);
    ampSustain     = readDouble (e, "ampeg_sustain", 100.0) * 0.01;
    ampRelease     = readDouble (e, "ampeg_release", 0.3);
    ampVeltrack    = readDouble (e, "amp_veltrack", 100.0);

    readLfo (e, "pitchlfo", pitchLfo);
    readLfo (e, "amplfo", ampLfo);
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
