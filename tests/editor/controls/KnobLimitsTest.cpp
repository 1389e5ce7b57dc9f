#include <gtest/gtest.h>
#include "controls/ParameterControls.h"
#include "model/OpcodeTable.h"

// A knob that shows more than its opcode holds would offer values a save
// brings back clamped; one bound to another field than its opcode's row would
// edit one value and save another.
TEST (KnobLimits, EveryKnobEditsAnOpcodeOfTheTableWithinTheOpcodesRange)
{
    const auto knobs = parameterKnobs();
    ASSERT_FALSE (knobs.empty());
    for (auto& knob : knobs)
    {
        SCOPED_TRACE (knob.opcode);
        const auto* row = OpcodeTable::find (knob.opcode);
        ASSERT_NE (row, nullptr);
        ASSERT_TRUE (row->hasField());
        EXPECT_LT (knob.minimum, knob.maximum);
        EXPECT_GE (knob.minimum, row->lowest);
        EXPECT_LE (knob.maximum, row->highest);
        if (! std::isnan (knob.skewMidpoint))
        {
            EXPECT_GT (knob.skewMidpoint, knob.minimum);
            EXPECT_LT (knob.skewMidpoint, knob.maximum);
        }

        // A value inside the knob's range, distinct from every default.
        const double shown = knob.fromKnob (knob.minimum + (knob.maximum - knob.minimum) * 0.75);
        ZoneParameters p;
        knob.writeField (p, shown);
        EXPECT_EQ (row->get (p), knob.readField (p));
        EXPECT_EQ (row->get (p), shown);
    }
}
