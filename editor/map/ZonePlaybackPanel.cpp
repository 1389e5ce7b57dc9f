/*
 * Builds a panel of per-zone playback values from a table of specs, one per Field in enum order,
 * each giving a caption, an SFZ opcode, a reader and a writer for ZoneParameters, and an optional
 * text for the opcode's off value. Fields whose opcode has a list of choices get a combo box, the
 * rest an editable label. Values are read from the zones that have a sound: equal values show as
 * one, differing ones as mixed. An edit goes through the model's editParameters as one undo step
 * named after the opcode, and every change message, edit or timer tick re-reads all fields.
 */
#include "ZonePlaybackPanel.h"

namespace
{
    // One row of the panel; read and write are plain function pointers, so a row holds no state
    // and the table can be a constant array.
    struct FieldSpec
    {
        const char* caption;
        const char* opcode;
        double (*read) (const ZoneParameters&);
        void (*write) (ZoneParameters&, double);
        const char* emptyText; // what a value that switches the opcode off shows (null: none)
    };

    // Reads a ZoneParameters member through its get() and widens it to double, so every row can
    // share one reader type.
    template <auto member>
    double readField (const ZoneParameters& p) { return (double) (p.*member).get(); }

    // Casts the double back to the type the member's get() returns before assigning, so an int
    // member drops the fraction: 2.9 becomes 2.
    template <auto member>
    void writeField (ZoneParameters& p, double v)
    {
        using Value = decltype ((p.*member).get());
        (p.*member) = (Value) v;
    }

// Expands to the reader and writer instances for one member, filling both function-pointer slots
// of a row.
#define ZONE_FIELD(member) readField<&ZoneParameters::member>, writeField<&ZoneParameters::member>

    // Rows must follow the Field enum's order, because every lookup indexes this array with a
    // Field. The earlier rows spell their accessors as captureless lambdas, which convert to the
    // same function pointers.
    const FieldSpec specs[] = {
        { "RR position", "seq_position",
          [] (const ZoneParameters& p) { return (double) p.seqPosition.get(); },
          [] (ZoneParameters& p, double v) { p.seqPosition = (int) v; }, nullptr },
        { "RR length", "seq_length",
          [] (const ZoneParameters& p) { return (double) p.seqLength.get(); },
          [] (ZoneParameters& p, double v) { p.seqLength = (int) v; }, nullptr },
        { "Trigger", "trigger",
          [] (const ZoneParameters& p) { return (double) p.trigger.get(); },
          [] (ZoneParameters& p, double v) { p.trigger = (int) v; }, nullptr },
        { "Loop mode", "loop_mode",
          [] (const ZoneParameters& p) { return (double) p.loopMode.get(); },
          [] (ZoneParameters& p, double v) { p.loopMode = (int) v; }, nullptr },
        { "Filter", "fil_type",
          [] (const ZoneParameters& p) { return (double) p.filterType.get(); },
          [] (ZoneParameters& p, double v) { p.filterType = (int) v; }, nullptr },
        { "Cutoff (Hz)", "cutoff",
          [] (const ZoneParameters& p) { return p.cutoff.get(); },
          [] (ZoneParameters& p, double v) { p.cutoff = v; }, "off" },
        { "Resonance (dB)", "resonance",
          [] (const ZoneParameters& p) { return p.resonance.get(); },
          [] (ZoneParameters& p, double v) { p.resonance = v; }, nullptr },
        { "Choke group", "group",
          [] (const ZoneParameters& p) { return (double) p.group.get(); },
          [] (ZoneParameters& p, double v) { p.group = (int) v; }, nullptr },
        { "Off by", "off_by",
          [] (const ZoneParameters& p) { return (double) p.offBy.get(); },
          [] (ZoneParameters& p, double v) { p.offBy = (int) v; }, nullptr },
        { "Polyphony", "polyphony", ZONE_FIELD (polyphony), "no limit" },
        { "Transpose", "transpose", ZONE_FIELD (transpose), nullptr },
        { "Amplitude (%)", "amplitude", ZONE_FIELD (amplitude), nullptr },
        { "End (frame)", "end", ZONE_FIELD (end), "sample end" },
        { "Random from", "lorand", ZONE_FIELD (loRand), nullptr },
        { "Random to", "hirand", ZONE_FIELD (hiRand), nullptr },
        { "Release decay", "rt_decay", ZONE_FIELD (rtDecay), nullptr },
        { "Vel fade in from", "xfin_lovel", ZONE_FIELD (xfinLoVel), nullptr },
        { "Vel fade in to", "xfin_hivel", ZONE_FIELD (xfinHiVel), nullptr },
        { "Vel fade out from", "xfout_lovel", ZONE_FIELD (xfoutLoVel), nullptr },
        { "Vel fade out to", "xfout_hivel", ZONE_FIELD (xfoutHiVel), nullptr },
        { "Vel fade curve", "xf_velcurve", ZONE_FIELD (xfVelCurve), nullptr },
        { "Key fade in from", "xfin_lokey", ZONE_FIELD (xfinLoKey), nullptr },
        { "Key fade in to", "xfin_hikey", ZONE_FIELD (xfinHiKey), nullptr },
        { "Key fade out from", "xfout_lokey", ZONE_FIELD (xfoutLoKey), nullptr },
        { "Key fade out to", "xfout_hikey", ZONE_FIELD (xfoutHiKey), nullptr },
        { "Key fade curve", "xf_keycurve", ZONE_FIELD (xfKeyCurve), nullptr },
        { "Switch keys from", "sw_lokey", ZONE_FIELD (swLoKey), "none" },
        { "Switch keys to", "sw_hikey", ZONE_FIELD (swHiKey), "none" },
        { "Switch key", "sw_last", ZONE_FIELD (swLast), "none" },
        { "Default switch", "sw_default", ZONE_FIELD (swDefault), "none" },
    };
#undef ZONE_FIELD
    // Catches a row added or removed without the enum changing too; with 30 fields, both counts
    // must be 30.
    static_assert (std::size (specs) == ZonePlaybackPanel::numFields, "one row per field");

    /** The name a choice shows: the opcode's own value, or "default" for the
        value a zone has when it sets none (a loop mode that follows the loop points). */
    juce::String choiceName (const juce::String& value) { return value.isEmpty() ? juce::String ("default") : value; }
}

// Correct only because specs is kept in Field order.
const char* ZonePlaybackPanel::opcodeOf (Field f) { return specs[f].opcode; }

ZonePlaybackPanel::ZonePlaybackPanel (SampleMapGrid& g) : grid (g)
{
    for (int i = 0; i < numFields; ++i)
    {
        const auto& spec = specs[i];
        captions[i].setText (spec.caption, juce::dontSendNotification);
        captions[i].setJustificationType (juce::Justification::centredRight);
        captions[i].setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (captions[i]);

        // Whether a field is a choice is decided from its opcode, not stored in the spec.
        if (isChoice ((Field) i))
        {
            auto& box = choices[i];
            box.setName (spec.caption);
            // Ids start at 1 because a ComboBox id of 0 means nothing is selected; the item index
            // still equals the position in opcodeChoices, which is what apply writes.
            int id = 1;
            for (auto& value : opcodeChoices (spec.opcode))
                box.addItem (choiceName (value), id++);
            // Only a selected item is applied; an index of -1 means no item is selected, as while
            // the box shows mixed or nothing.
            box.onChange = [this, i] {
                const int index = choices[i].getSelectedItemIndex();
                if (index >= 0)
                    apply ((Field) i, index);
            };
            addAndMakeVisible (box);
        }
        else
        {
            auto& f = numbers[i];
            f.setName (spec.caption);
            // Editable on a single or double click, and text left behind when focus is lost is
            // committed rather than discarded.
            f.setEditable (true, true, false);
            f.setJustificationType (juce::Justification::centred);
            f.setColour (juce::Label::backgroundColourId, juce::Colours::white);
            f.setColour (juce::Label::outlineColourId, juce::Colour (0xff778899));
            f.setColour (juce::Label::textColourId, juce::Colours::black);
            f.addListener (this);
            addAndMakeVisible (f);
        }
    }
    // Two columns of defaultWidth, so 520 wide. The height is 15 rows of 24 pixels plus the 4
    // pixel margin on both sides that resized takes off, 368 in all.
    setSize (2 * defaultWidth, rowsPerColumn * rowHeight + 8);
    grid.addChangeListener (this);
    // Undo changes values without changing the selection.
    startTimer (250);
    // Fills the fields at once instead of waiting for the first message or tick.
    refresh();
}

ZonePlaybackPanel::~ZonePlaybackPanel()
{
    // Unregisters so the grid does not call back into a deleted panel.
    grid.removeChangeListener (this);
}

bool ZonePlaybackPanel::isChoice (Field f) const
{
    return ! opcodeChoices (specs[f].opcode).isEmpty();
}

// The zones from the grid's item array that have a sound; zones without one have no parameters to
// read here, so they are neither shown nor edited.
juce::Array<SampleZone*> ZonePlaybackPanel::playingZones() const
{
    juce::Array<SampleZone*> zones;
    for (auto* z : grid.getItemArray())
        if (z->getSound() != nullptr)
            zones.add (z);
    return zones;
}

std::optional<double> ZonePlaybackPanel::sharedValue (Field f) const
{
    const auto zones = playingZones();
    // No zones gives no value, the same result as mixed; getFieldText tells the two apart by
    // checking playingZones first.
    if (zones.isEmpty())
        return {};
    const double first = specs[f].read (zones.getFirst()->getSound()->getParameters());
    // Compares exact doubles against the first zone; any difference at all means mixed.
    for (auto* z : zones)
        if (specs[f].read (z->getSound()->getParameters()) != first)
            return {};
    return first;
}

juce::String ZonePlaybackPanel::getFieldText (Field f) const
{
    if (playingZones().isEmpty())
        return {};
    const auto value = sharedValue (f);
    if (! value)
        return mixedText;
    // A choice value is an index into the opcode's list, so the field shows that entry's name.
    if (isChoice (f))
        return choiceName (opcodeChoices (specs[f].opcode)[(int) *value]);
    const auto range = opcodeRange (specs[f].opcode);
    // Values at or below the range start show the off text, which parse turns back into the range
    // start, so the two round-trip.
    if (specs[f].emptyText != nullptr && *value <= range.getStart())
        return specs[f].emptyText;
    return formatOpcodeDouble (*value);
}

std::optional<double> ZonePlaybackPanel::parse (Field f, const juce::String& text) const
{
    const auto t = text.trim();
    const auto range = opcodeRange (specs[f].opcode);
    if (isChoice (f))
    {
        // The list is searched ignoring case, but only the exact text 'default' is mapped to the
        // empty entry that choiceName shows that way. An unknown name gives no value.
        const int index = opcodeChoices (specs[f].opcode).indexOf (t == "default" ? juce::String() : t, true);
        return index >= 0 ? std::optional<double> (index) : std::nullopt;
    }
    // An empty field or the off text, in any case, means the range start, which switches the
    // opcode off.
    if (specs[f].emptyText != nullptr && (t.isEmpty() || t.equalsIgnoreCase (specs[f].emptyText)))
        return range.getStart();
    // Rejects text that cannot be a number before converting, since getDoubleValue would read
    // 'abc' as 0 rather than fail.
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE") || ! t.containsAnyOf ("0123456789"))
        return {};
    const double v = t.getDoubleValue();
    // Text with a huge exponent can still give a non-finite value; that is refused rather than
    // clamped.
    if (! std::isfinite (v))
        return {};
    // Out-of-range numbers are clamped, not refused: with a range of 0 to 100, '250' gives 100 and
    // '-3' gives 0.
    return juce::jlimit (range.getStart(), range.getEnd(), v);
}

void ZonePlaybackPanel::setFieldText (Field f, const juce::String& text)
{
    if (isChoice (f))
    {
        // A known name selects its item with a synchronous notification, so onChange applies it
        // before this returns; an unknown name changes nothing.
        if (const auto index = parse (f, text))
            choices[f].setSelectedItemIndex ((int) *index, juce::sendNotificationSync);
        return;
    }
    // The synchronous notification runs labelTextChanged, which parses and applies the text.
    numbers[f].setText (text, juce::sendNotificationSync);
}

void ZonePlaybackPanel::labelTextChanged (juce::Label* label)
{
    // Finds which number label sent the change; the captions never register as listeners.
    for (int i = 0; i < numFields; ++i)
        if (label == &numbers[i])
        {
            if (const auto v = parse ((Field) i, label->getText()))
                apply ((Field) i, *v);
            refresh(); // text that is no value shows what holds again
        }
}

void ZonePlaybackPanel::apply (Field f, double value)
{
    // Edits go through the zones' records in the model rather than through their sounds.
    juce::Array<juce::ValueTree> records;
    for (auto* z : playingZones())
        records.add (z->getRecord());
    const auto write = specs[f].write;
    // The lambda captures the writer and the value by copy; the description has the same form that
    // ZoneParameterUndoableAction::descriptionFor gives.
    grid.getModel().editParameters (records, [write, value] (ZoneParameters& p) { write (p, value); },
                                    "'set " + juce::String (specs[f].opcode) + ".'");
    refresh();
}

void ZonePlaybackPanel::refresh()
{
    // With no zone, every widget is disabled and cleared.
    const bool any = ! playingZones().isEmpty();
    for (int i = 0; i < numFields; ++i)
    {
        const auto text = getFieldText ((Field) i);
        if (isChoice ((Field) i))
        {
            auto& box = choices[i];
            box.setEnabled (any);
            // A box whose list is open is left alone, so a tick does not reset it under the
            // pointer.
            if (box.isPopupActive())
                continue;
            const auto value = sharedValue ((Field) i);
            // Id 0 clears the box. Mixed is shown as free text, which leaves no item selected.
            if (! any)
                box.setSelectedId (0, juce::dontSendNotification);
            else if (! value)
                box.setText (mixedText, juce::dontSendNotification);
            else
                box.setSelectedItemIndex ((int) *value, juce::dontSendNotification);
        }
        else
        {
            numbers[i].setEnabled (any);
            // A label being typed into keeps its text until the edit ends.
            if (! numbers[i].isBeingEdited())
                numbers[i].setText (text, juce::dontSendNotification);
        }
    }
}

void ZonePlaybackPanel::resized()
{
    // Two columns, in the order of the fields: how a zone takes its turn and
    // sounds on the left, its release decay, crossfades and keyswitches on the right.
    auto area = getLocalBounds().reduced (4);
    auto left = area.removeFromLeft (area.getWidth() / 2), right = area;
    for (int i = 0; i < numFields; ++i)
    {
        // The first 15 fields fill the left column from top to bottom, the other 15 the right.
        auto& column = i < rowsPerColumn ? left : right;
        auto row = column.removeFromTop (rowHeight);
        // Captions take a fixed 110 pixels; the field gets the rest of the row, slightly inset.
        captions[i].setBounds (row.removeFromLeft (110));
        (isChoice ((Field) i) ? static_cast<juce::Component&> (choices[i]) : numbers[i]).setBounds (row.reduced (2, 1));
    }
}

void ZonePlaybackPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffdde3e8));
}
