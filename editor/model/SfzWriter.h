#pragma once

#include <juce_core/juce_core.h>

/** Writes an instrument as SFZ text.

    The instrument is given in its document form (the root "Instrument" with its
    "Group" and "Region" elements, as a save writes it). Regions without a group
    come first, then one <group> per group, named by group_label, with its
    regions. Every attribute of a region becomes an opcode of the same name (the
    editor's opcodes are SFZ opcodes in SFZ units, but for bend_down, which the
    format writes negative), except that loop points are written only where the
    zone loops (points of no loop would override a sample file's own loop), a
    region that no key plays is written with hikey=-1, and the <control> opcodes
    the regions carry (controller defaults and labels) are written once under
    <control>. Sample paths include any default_path they were read with, so
    none is written; "sample" names the file by a
    path relative to the SFZ file's folder where the two share a folder other
    than the root, else by its absolute path; a separator before a "*" is
    written as a backslash, so that it does not open a comment.
*/
namespace SfzWriter
{
    juce::String createText (const juce::XmlElement& instrument, const juce::File& sfzFile);

    /** Writes the text to the file atomically; the file is untouched on failure. */
    juce::Result write (const juce::XmlElement& instrument, const juce::File& sfzFile);

    /** How a sample is named from an SFZ file in sfzFolder. */
    juce::String samplePath (const juce::File& sample, const juce::File& sfzFolder);
}
