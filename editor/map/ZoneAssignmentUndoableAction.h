#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SampleMapGrid;
class SampleZone;

/** The sample file or the group of several zones set to one value, undone and
    redone as one step: each zone gets back what it had before. */
class ZoneAssignmentUndoableAction : public juce::UndoableAction
{
public:
    enum class What
    {
        sample,
        group
    };

    static constexpr const char* sampleDescription = "'change sample.'";
    static constexpr const char* groupDescription = "'change group.'";

    ZoneAssignmentUndoableAction (SampleMapGrid&, What, const juce::Array<SampleZone*>& zones,
                                  const juce::String& newValue);

    bool perform() override;
    bool undo() override;

private:
    SampleMapGrid& grid;
    const What what;
    juce::Array<juce::Component::SafePointer<SampleZone>> zones;
    juce::StringArray before;
    const juce::String after;

    static juce::String valueOf (const SampleZone&, What);
    bool apply (const std::function<juce::String (int)>& valueForZone);
};
