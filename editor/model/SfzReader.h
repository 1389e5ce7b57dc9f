#pragma once

#include <juce_core/juce_core.h>
#include "InstrumentFile.h"
#include "SfzImportReport.h"

/** An SFZ instrument in the editor's own terms: the groups it brings and one
    "Region" element per SFZ region, ready to become zones.

    A region element holds "sample" (an absolute path), the opcodes the editor
    plays under their own names and units, every other opcode of the region as an
    attribute of the same name (so that an export writes it back), and "GROUP_ID"
    when the region stood under an SFZ <group>. A region that no key triggers
    (lokey=-1 or hikey=-1: it waits for a controller or a release) is kept on
    the keys it names, or key 0, with "keyless" set, and plays on no key.

    The report lists what the editor will not play as the file means it.
*/
struct SfzInstrument
{
    juce::Array<InstrumentFile::Group> groups;
    juce::OwnedArray<juce::XmlElement> regions;
    SfzImportReport report;
};

/** Reads SFZ text.

    Headers <global>, <master>, <group> and <region> are inherited as the format
    defines: a region takes the opcodes of the global, master and group headers
    above it, each later level overriding the earlier. <control> gives
    default_path, the folder prefix of every later sample, and the controller
    defaults and labels that every later region carries. "#define $NAME value"
    replaces $NAME in the lines after it, and in the values of other names
    (at most maxDefineExpansion characters in all); "#include" reads another file relative
    to the instrument's folder: a regular file, not one already being read (a
    cycle), none under the system's pseudo-file systems (/dev, /proc, /sys). key= sets lokey, hikey and pitch_keycenter; note
    names (c4 = 60, f#3, db2) are accepted wherever keys are. Header and opcode
    names are read in any case. A sample path that names no file is matched to
    one on disk whose path differs only in case, as players find them.

    Read as players read: a line that is no opcode, an unknown header, a value
    that cannot be read or lies out of range is skipped or clamped with a
    warning in the report. A region whose lowest key or velocity lies above its
    highest is refused, as is a header that does not close.

    Every failure and warning names the file and the line; control characters
    from the file are shown escaped. Nothing is returned on failure.
*/
class SfzReader
{
public:
    static constexpr int maxIncludeDepth = 16;
    /** How many #include files one instrument may read in all. */
    static constexpr int maxIncludedFiles = 256;
    /** The largest file (instrument or included) the reader takes, in bytes. */
    static constexpr juce::int64 maxFileSize = 16 * 1024 * 1024;
    /** How many opcodes that the editor does not play one region keeps (the
        rest are dropped and reported). */
    static constexpr int maxOpcodesPerRegion = 512;
    /** How many characters #define names may add to an instrument in all: as
        many as the largest file holds, far more than any library spells with
        them, and little enough to refuse at once. */
    static constexpr juce::int64 maxDefineExpansion = 16 * 1024 * 1024;

    /** Reads an SFZ file; paths in it are relative to the file's folder. */
    static juce::Result readFile (const juce::File& sfzFile, SfzInstrument& result);

    /** Reads the bytes of an SFZ file: UTF-8, else one Latin-1 character per byte. */
    static juce::Result readBytes (const void* data, size_t size, const juce::File& baseFolder,
                                   const juce::String& sourceName, SfzInstrument& result);

    /** Reads SFZ text. Sample paths and #include files are resolved against
        baseFolder; sourceName is the name messages give for the text. */
    static juce::Result readText (const juce::String& text, const juce::File& baseFolder,
                                  const juce::String& sourceName, SfzInstrument& result);

    /** A MIDI key from a number or a note name (c4 = 60, c#4 = db4 = 61, c-1 = 0);
        -1 when the text is neither or lies outside 0..127. */
    static int parseKey (const juce::String& text);

    /** The text with each control character written as \xNN, so that a message
        quoting a file never moves a terminal's cursor or changes its colours. */
    static juce::String escapeControlCharacters (const juce::String& text);
};
