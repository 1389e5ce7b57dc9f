#pragma once

#include <juce_core/juce_core.h>

/** Reading and writing the editor's XML documents (instruments, the master-filter
    file) with limits that hostile files cannot get past.

    The reader is a strict, non-recursive parser of the XML the editor writes:
    elements, attributes, text, CDATA, comments, processing instructions, the five
    predefined entities and character references. It refuses, with the line number:
    nesting deeper than maxDepth, document type declarations (their entities could
    expand without bound), names and characters XML does not allow, unknown
    entities, mismatched tags and anything after the root element. Bytes that are
    not valid UTF-8 are read as Latin-1 (every byte one character, so nothing is
    lost), and said so in the notes. Of an attribute given twice the first is kept.

    The writer gives well-formed XML whatever the strings in the tree hold:
    characters XML cannot carry become U+FFFD.
*/
namespace InstrumentXml
{
    /** Deeper documents are refused before any of their elements is built. */
    constexpr int maxDepth = 256;
    /** Larger files are refused before they are read into memory. */
    constexpr juce::int64 maxFileBytes = (juce::int64) 256 << 20;

    struct Outcome
    {
        std::unique_ptr<juce::XmlElement> root; // null when refused
        juce::String error; // why it was refused
        juce::StringArray notes; // what was read differently from the bytes
    };

    /** Reads a regular file (FIFOs, devices and folders are refused unopened). */
    Outcome readFile (const juce::File& file);
    Outcome readBytes (const void* data, size_t numBytes);

    /** The document as text: an XML declaration, then the element, well-formed. */
    juce::String toText (const juce::XmlElement& root);

    /** True for the characters XML 1.0 documents may contain. */
    bool isXmlChar (juce::juce_wchar c) noexcept;
}
