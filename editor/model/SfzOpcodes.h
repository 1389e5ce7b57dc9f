#pragma once

#include "OpcodeTable.h"

/** What the editor makes of each SFZ opcode, as the opcode table says: which
    opcodes it plays, and which opcodes belong under <control>.

    Names are written as the format writes them, with "N" standing for a number
    ("amp_velcurve_N" is amp_velcurve_1 to amp_velcurve_127).
*/
namespace SfzOpcodes
{
    /** The table row of an opcode the editor plays. */
    using Played = OpcodeSpec;

    /** The opcode's name with each run of digits written as N: the name the
        tables use ("set_cc64" is "set_ccN", "eq1_freq" is "eqN_freq"). */
    juce::String patternOf (const juce::String& opcode);

    /** The table entry of an opcode, null when the editor does not play it. A
        number in a name (a controller, a velocity) goes up to 127. */
    const Played* findPlayed (const juce::String& opcode);

    /** True when the editor plays the opcode with this value. */
    bool isPlayed (const juce::String& opcode, const juce::String& value);

    /** True when the value is one the table names as partly played: the opcode
        plays, but not with this value. */
    bool isPlayedOnlyInPart (const juce::String& opcode, const juce::String& value);

    /** What the editor leaves out when it plays the opcode with this value;
        empty when it plays it wholly or not at all. */
    juce::String missingPart (const juce::String& opcode, const juce::String& value);

    /** Opcodes that SFZ places under <control> and that an instrument keeps:
        each region carries them, and an export writes them back under <control>. */
    bool isControlOpcode (const juce::String& opcode);
}
