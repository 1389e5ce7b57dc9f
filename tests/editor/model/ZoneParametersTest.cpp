/*
 * Tests the region parameter helpers: createDefaultRegion builds a Region element with a fixed
 * attribute order, ZoneParameters reads attributes into fields with defaults and limits and writes
 * them back, normaliseRegion rewrites out-of-range attribute text and returns one note per change,
 * and the shape and number helpers map between names, numbers and text. Several tests round-trip
 * through readFrom and writeTo to show that writing keeps the existing attribute order, appends
 * new attributes at the end and leaves some attributes as they were read.
 */
#include <gtest/gtest.h>
#include "model/ZoneParameters.h"

namespace
{
    // Attribute names in element order, so tests can compare order as well as presence.
    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }

    // parseXML gives null on malformed text and callers dereference the result at once, so every
    // literal passed here must be well-formed.
    std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        return juce::parseXML (juce::String (text));
    }
}

// Only sample and pitch_keycenter of the arguments are checked; offset and ampeg_delay are left
// out, which is why a later writeTo appends offset at the end.
TEST (ZoneParameters, DefaultRegionAttributesInOrder)
{
    auto r = createDefaultRegion ("/s/a.wav", 60, 62, 1, 127, 61);
    const juce::StringArray expected {
        "sample", "lokey", "hikey", "lovel", "hivel", "pitch_keycenter",
        "loop_start", "loop_end", "xfade", "tune", "delay", "volume", "pan",
        "ampeg_vel2attack", "ampeg_attack", "ampeg_hold",
        "ampeg_decay", "ampeg_sustain", "ampeg_release", "amp_veltrack",
        "pitchlfo_shape", "pitchlfo_delay", "pitchlfo_fade", "pitchlfo_freq", "pitchlfo_depth",
        "amplfo_shape", "amplfo_delay", "amplfo_fade", "amplfo_freq", "amplfo_depth",
        "bend_up", "bend_down", "pitch_keytrack", "pitch_veltrack"
    };
    EXPECT_EQ (attributeNames (*r), expected);
    EXPECT_FALSE (r->hasAttribute ("offset"));
    EXPECT_FALSE (r->hasAttribute ("ampeg_delay"));

    EXPECT_EQ (r->getStringAttribute ("sample"), "/s/a.wav");
    EXPECT_EQ (r->getStringAttribute ("pitch_keycenter"), "61");
    EXPECT_EQ (r->getStringAttribute ("ampeg_decay"), "0.5");
    EXPECT_EQ (r->getStringAttribute ("ampeg_sustain"), "100");
    EXPECT_EQ (r->getStringAttribute ("ampeg_release"), "0.3");
    EXPECT_EQ (r->getStringAttribute ("pitchlfo_shape"), "sine");
    EXPECT_EQ (r->getStringAttribute ("bend_down"), "200");
    EXPECT_EQ (r->getStringAttribute ("pitch_keytrack"), "100");
}

TEST (ZoneParameters, MissingAttributesGiveTableDefaults)
{
    ZoneParameters p;
    // Set before reading so the 0 expected below shows readFrom overwrites a field even when its
    // attribute is missing.
    p.volume = 7.0;
    p.readFrom (*parse ("<Region sample='x'/>"));
    EXPECT_EQ (p.lowKey, 0);
    EXPECT_EQ (p.highKey, 127);
    EXPECT_EQ (p.lowVelocity, 1);
    EXPECT_EQ (p.highVelocity, 127);
    EXPECT_EQ (p.rootKey, 64);
    EXPECT_EQ (p.pitchKeytrack, 100); // the middle of keys 0..127, as the map shows it
    EXPECT_EQ (p.bendUp, 200);
    EXPECT_EQ (p.bendDown, 200);
    EXPECT_EQ (p.volume, 0.0);
    EXPECT_EQ (p.ampDecay, 0.5);
    // Sustain is a fraction in the record, 1.0, where the element writes 100.
    EXPECT_EQ (p.ampSustain, 1.0);
    EXPECT_EQ (p.ampRelease, 0.3);
    EXPECT_EQ (p.ampVeltrack, 100.0);
    EXPECT_EQ (p.pitchLfo.shape, 0);
}

TEST (ZoneParameters, NumbersAreReadAsLeadingValuesAndIntegersTruncate)
{
    ZoneParameters p;
    // Only a leading number is read: "-3.5dB" gives -3.5, "abc" and "x" give 0, a leading blank
    // before 64 is accepted, and 12.7 truncates to 12 for an integer field.
    p.readFrom (*parse ("<Region tune='12.7' bend_up='abc' volume='-3.5dB' pan='x' pitch_keycenter=' 64'/>"));
    EXPECT_EQ (p.tune, 12);
    EXPECT_EQ (p.bendUp, 0);
    EXPECT_DOUBLE_EQ (p.volume, -3.5);
    EXPECT_EQ (p.pan, 0.0);
    EXPECT_EQ (p.rootKey, 64);

    juce::XmlElement out ("Region");
    p.writeTo (out);
    // writeTo writes the truncated integer, not the text that was read.
    EXPECT_EQ (out.getStringAttribute ("tune"), "12");
}

TEST (ZoneParameters, CrossfadeIsClampedToLoopStartAndLength)
{
    struct Case
    {
        const char* xml;
        int expected;
    } cases[] = {
        { "<Region loop_start='1000' loop_end='3000' xfade='5000'/>", 1000 },
        { "<Region loop_start='0' loop_end='3000' xfade='5000'/>", 0 },
        { "<Region loop_start='1000' loop_end='1500' xfade='800'/>", 500 },
        { "<Region loop_start='1000' loop_end='3000' xfade='200'/>", 200 },
        { "<Region loop_start='3000' loop_end='1000' xfade='200'/>", 0 }, // no loop, no fade
        { "<Region loop_start='0' loop_end='2147483647' xfade='2147483647'/>", 0 },
        { "<Region loop_start='-5' loop_end='-2147483648' xfade='-9'/>", 0 },
    };
    for (auto& c : cases)
    {
        ZoneParameters p;
        p.readFrom (*parse (c.xml));
        EXPECT_EQ (p.crossfade, c.expected) << c.xml;
    }
}

TEST (ZoneParameters, ShapeNames)
{
    struct Case
    {
        const char* name;
        int shape;
    } cases[] = {
        { "sine", 0 },
        { "rectangle", 1 },
        { " Triangle ", 2 },
        { "SAWTOOTH", 3 },
        { "random", 4 },
        { "square", 0 },
        { "", 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ ((int) lfoShapeFromName (c.name), c.shape) << c.name;

    // Numbers outside 0..4, here 5 and -1, are written as sine.
    const char* written[] = { "sine", "rectangle", "triangle", "sawtooth", "random", "sine", "sine" };
    const int numbers[] = { 0, 1, 2, 3, 4, 5, -1 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (lfoShapeName (numbers[i]), written[i]);
}

TEST (ZoneParameters, SustainIsPercentInTheElementAndFractionInTheRecord)
{
    ZoneParameters p;
    p.readFrom (*parse ("<Region ampeg_sustain='50'/>"));
    EXPECT_DOUBLE_EQ (p.ampSustain, 0.5);
    juce::XmlElement out ("Region");
    p.writeTo (out);
    EXPECT_EQ (out.getStringAttribute ("ampeg_sustain"), "50");

    // 0.333 times 100 is not exactly 33.3 in a double; the shortest form still writes "33.3".
    p.ampSustain = 0.333; // 33.300000000000004 before formatting
    p.writeTo (out);
    EXPECT_EQ (out.getStringAttribute ("ampeg_sustain"), "33.3");
}

TEST (ZoneParameters, DoubleFormatIsShortestWithNineSignificantDigits)
{
    struct Case
    {
        double v;
        const char* text;
    } cases[] = {
        { 0.5, "0.5" },
        { 100.0, "100" },
        { 0.3, "0.3" },
        { 0.0, "0" },
        { -0.0, "0" },
        { 1.0 / 3.0, "0.333333333" },
        { 123456789.0, "123456789" },
        { -12.25, "-12.25" },
        { 0.1 + 0.2, "0.3" },
    };
    for (auto& c : cases)
        EXPECT_EQ (formatOpcodeDouble (c.v), c.text);
}

TEST (ZoneParameters, RefreshReplacesInPlaceAndAppendsOffsetLast)
{
    auto region = createDefaultRegion ("/s/a.wav", 60, 62, 1, 127, 61);
    const auto before = attributeNames (*region);

    ZoneParameters p;
    p.readFrom (*region);
    p.volume = -6.0;
    p.offset = 250;
    // Existing attributes keep their positions; offset, absent from the default region, is the
    // only one added and goes last.
    p.writeTo (*region);

    auto after = attributeNames (*region);
    ASSERT_EQ (after.size(), before.size() + 1);
    EXPECT_EQ (after[after.size() - 1], "offset");
    after.remove (after.size() - 1);
    EXPECT_EQ (after, before);
    EXPECT_EQ (region->getStringAttribute ("volume"), "-6");
    EXPECT_EQ (region->getStringAttribute ("offset"), "250");
}

TEST (ZoneParameters, RefreshLeavesEnvelopeDelayAndFiltersAsRead)
{
    auto region = parse ("<Region sample='a.wav' ampeg_delay='0.123456789012' custom='keep'>"
                         "<filter type='lowpass' freq='1000' q='0.7' gain='1'/></Region>");
    ZoneParameters p;
    p.readFrom (*region);
    EXPECT_DOUBLE_EQ (p.ampDelay, 0.123456789012);
    // Changed in the record, yet writeTo leaves ampeg_delay as read, along with unknown attributes
    // and child filter elements.
    p.ampDelay = 2.0;
    p.writeTo (*region);
    EXPECT_EQ (region->getStringAttribute ("ampeg_delay"), "0.123456789012");
    EXPECT_EQ (region->getStringAttribute ("custom"), "keep");
    ASSERT_EQ (region->getNumChildElements(), 1);
    EXPECT_EQ (region->getChildElement (0)->getStringAttribute ("freq"), "1000");
}

TEST (ZoneParameters, HostileValuesAreBroughtIntoRangeAndReported)
{
    struct Case
    {
        const char* attribute;
        const char* text;
        const char* written;
        bool reported;
    } cases[] = {
        { "pan", "inf", "100", true },
        { "pan", "-1e308", "-100", true },
        { "pan", "nan", "0", true },
        { "volume", "1e30", "6", true },
        { "volume", "-1e30", "-144", true },
        { "hikey", "500", "127", true },
        { "lokey", "-1", "0", true },
        { "lovel", "0", "1", true },
        { "pitch_keycenter", "-1000", "0", true },
        { "tune", "1e308", "9600", true },
        { "tune", "-2147483648", "-9600", true },
        { "pitch_keytrack", "99999", "1200", true },
        { "pitch_veltrack", "-99999", "-9600", true },
        { "bend_up", "2147483647", "9600", true },
        { "offset", "-7", "0", true },
        { "offset", "2147483648", "2147483647", true },
        { "loop_end", "1e20", "2147483647", true },
        { "ampeg_sustain", "250", "100", true },
        { "ampeg_release", "inf", "100", true },
        { "ampeg_attack", "-1", "0", true },
        { "pitchlfo_freq", "1e9", "100", true },
        { "pitchlfo_depth", "-1e9", "-1200", true },
        { "amplfo_depth", "1000", "20", true },
        { "amp_veltrack", "garbage", "0", true },
        { "amp_veltrack", "-1e9", "-1000", true },
        // What plays as written stays as written.
        { "pan", "-50.5", "-50.5", false },
        { "tune", "12.7", "12.7", false },
        { "volume", "-3.5dB", "-3.5dB", false },
        { "hikey", "127", "127", false },
    };
    for (auto& c : cases)
    {
        juce::XmlElement region ("Region");
        // lokey and pitch_keycenter are set first so the other attributes start in range; a case
        // naming one of them overwrites it.
        region.setAttribute ("lokey", 60);
        region.setAttribute ("pitch_keycenter", 60);
        region.setAttribute (c.attribute, c.text);
        const auto notes = normaliseRegion (region);
        EXPECT_EQ (region.getStringAttribute (c.attribute), c.written) << c.attribute << "=" << c.text;
        EXPECT_EQ (notes.size(), c.reported ? 1 : 0) << c.attribute << "=" << c.text;
        if (c.reported && notes.size() == 1)
        {
            EXPECT_TRUE (notes[0].startsWith (juce::String (c.attribute) + " \"" + c.text + "\"")) << notes[0];
        }

        // The record reads the same values from the text before and after.
        juce::XmlElement original ("Region");
        original.setAttribute (c.attribute, c.text);
        juce::XmlElement normalised (original);
        normaliseRegion (normalised);
        ZoneParameters before, after;
        before.readFrom (original);
        after.readFrom (normalised);
        juce::XmlElement a ("Region"), b ("Region");
        before.writeTo (a);
        after.writeTo (b);
        EXPECT_TRUE (a.isEquivalentTo (&b, false)) << c.attribute << "=" << c.text;
    }
}

TEST (ZoneParameters, AMissingRootKeyIsTheMiddleOfTheKeysInRecordAndElement)
{
    struct Case
    {
        const char* keys;
        int root;
    } cases[] = {
        { "lokey='36' hikey='47'", 42 },
        { "lokey='10' hikey='12'", 11 },
        { "", 64 },
        { "lokey='120' hikey='500'", 124 },
        { "lokey='60' hikey='50'", 56 },
    };
    for (auto& c : cases)
    {
        auto region = parse ((juce::String ("<Region ") + c.keys + "/>").toRawUTF8());
        ZoneParameters p;
        p.readFrom (*region);
        EXPECT_EQ (p.rootKey, c.root) << c.keys;
        normaliseRegion (*region);
        EXPECT_EQ (region->getIntAttribute ("pitch_keycenter"), c.root) << c.keys;
    }
}

TEST (ZoneParameters, LoopAndOffsetAreKeptWithinTheSample)
{
    struct Case
    {
        int offset, loopStart, loopEnd, xfade;
        juce::int64 length;
        int o, s, e, x;
    } cases[] = {
        { 2147483647, 0, 0, 0, 44100, 44100, 0, 0, 0 },
        { 100, 1000, 2147483647, 500, 44100, 100, 1000, 44100, 500 },
        { 0, 50000, 60000, 100, 44100, 0, 44100, 44100, 0 },
        { 10, 100, 200, 50, 0, 0, 0, 0, 0 },
        { 10, 100, 200, 50, (juce::int64) 1 << 40, 10, 100, 200, 50 },
    };
    for (auto& c : cases)
    {
        ZoneParameters p;
        p.offset = c.offset;
        p.loopStart = c.loopStart;
        p.loopEnd = c.loopEnd;
        p.crossfade = c.xfade;
        p.limitToSample (c.length);
        EXPECT_EQ (p.offset, c.o);
        EXPECT_EQ (p.loopStart, c.s);
        EXPECT_EQ (p.loopEnd, c.e);
        EXPECT_EQ (p.crossfade, c.x);
    }
}
