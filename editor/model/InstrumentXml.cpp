/*
 * Reads instrument documents with a strict XML parser that uses no recursion, and writes trees
 * back using only characters XML allows. readFile checks that the file can be read and is not too
 * large. readBytes then drops a UTF-8 byte order mark, refuses bytes with a NUL, decodes strict
 * UTF-8 (or falls back to Latin-1) and hands the code points to Parser. Parser walks the text once
 * by position, keeping a stack of OpenElement entries whose children are linked when their end tag
 * arrives; the first failure sets the Outcome's error with a line number, and later failures leave
 * it as it is. Oddities that do not stop the read go into the Outcome's notes, which addNote caps,
 * and toText cleans a copy of a tree when it holds a character XML does not allow.
 */
#include "InstrumentXml.h"
#include "ReadableFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace InstrumentXml
{
    // True for the characters XML allows in a document: tab, line feed, carriage return and the
    // ranges from space upwards, leaving out the surrogate block and U+FFFE and U+FFFF. Written
    // text, CDATA, character references and the cleaning before a write all go through it.
    bool isXmlChar (juce::juce_wchar c) noexcept
    {
        const auto u = (juce::uint32) c;
        return u == 0x9 || u == 0xa || u == 0xd
            || (u >= 0x20 && u <= 0xd7ff) || (u >= 0xe000 && u <= 0xfffd) || (u >= 0x10000 && u <= 0x10ffff);
    }

    namespace
    {
        using Text = std::basic_string<juce::juce_wchar>;

        // Past this count the notes end in one closing remark, so a document that repeats
        // attributes many times does not make a note for each.
        constexpr int maxNotes = 20;

        // Adds notes until maxNotes are held, then adds the marker once; after that the size is
        // maxNotes + 1 and further calls do nothing.
        void addNote (juce::StringArray& notes, const juce::String& note)
        {
            if (notes.size() < maxNotes)
                notes.add (note);
            else if (notes.size() == maxNotes)
                notes.add ("(further notes left out)");
        }

        //==============================================================================
        /** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. */
        bool decodeUtf8 (const juce::uint8* s, size_t n, Text& out)
        {
            out.clear();
            // Reserving n is enough, since each byte yields at most one code point.
            out.reserve (n);
            for (size_t i = 0; i < n;)
            {
                const juce::uint32 b = s[i];
                if (b < 0x80)
                {
                    out.push_back ((juce::juce_wchar) b);
                    ++i;
                    continue;
                }

                int extra;
                juce::uint32 c, minimum;
                // The lead byte's high bits give the sequence length and its low bits the first
                // payload bits: 0xC3 matches 110xxxxx, so one continuation byte follows and c
                // starts at 3. A stray continuation byte, or a lead byte of 0xF8 and above, fails.
                if ((b & 0xe0) == 0xc0)
                {
                    extra = 1;
                    c = b & 0x1f;
                    minimum = 0x80;
                }
                else if ((b & 0xf0) == 0xe0)
                {
                    extra = 2;
                    c = b & 0x0f;
                    minimum = 0x800;
                }
                else if ((b & 0xf8) == 0xf0)
                {
                    extra = 3;
                    c = b & 0x07;
                    minimum = 0x10000;
                }
                else
                    return false;

                // The whole sequence must fit: with i at n - 2 and extra 2, the last continuation
                // byte would sit at n, past the end.
                if (i + (size_t) extra >= n)
                    return false;
                for (int k = 1; k <= extra; ++k)
                {
                    const juce::uint32 cont = s[i + (size_t) k];
                    if ((cont & 0xc0) != 0x80)
                        return false;
                    // Each continuation byte adds six payload bits: 0xC3 0xA9 gives (3 << 6) |
                    // 0x29 = 0xE9.
                    c = (c << 6) | (cont & 0x3f);
                }
                // minimum refuses overlong forms: 0xC0 0x80 decodes to 0, below 0x80. The other
                // tests refuse code points above U+10FFFF and UTF-16 surrogates.
                if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
                    return false;
                out.push_back ((juce::juce_wchar) c);
                i += (size_t) extra + 1;
            }
            return true;
        }

        // Maps each byte to the code point of the same value. This cannot fail, so it is the
        // fallback for bytes that are not strict UTF-8.
        void decodeLatin1 (const juce::uint8* s, size_t n, Text& out)
        {
            out.assign (n, 0);
            for (size_t i = 0; i < n; ++i)
                out[i] = (juce::juce_wchar) s[i];
        }

        // The characters that may start an XML name; digits, '-', '.' and the combining ranges
        // that isNameChar adds may only follow the first.
        bool isNameStart (juce::juce_wchar c) noexcept
        {
            const auto u = (juce::uint32) c;
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':'
                || (u >= 0xc0 && u <= 0xd6) || (u >= 0xd8 && u <= 0xf6) || (u >= 0xf8 && u <= 0x2ff)
                || (u >= 0x370 && u <= 0x37d) || (u >= 0x37f && u <= 0x1fff) || (u >= 0x200c && u <= 0x200d)
                || (u >= 0x2070 && u <= 0x218f) || (u >= 0x2c00 && u <= 0x2fef) || (u >= 0x3001 && u <= 0xd7ff)
                || (u >= 0xf900 && u <= 0xfdcf) || (u >= 0xfdf0 && u <= 0xfffd) || (u >= 0x10000 && u <= 0xeffff);
        }

        bool isNameChar (juce::juce_wchar c) noexcept
        {
            const auto u = (juce::uint32) c;
            return isNameStart (c) || u == '-' || u == '.' || (u >= '0' && u <= '9') || u == 0xb7
                || (u >= 0x300 && u <= 0x36f) || (u >= 0x203f && u <= 0x2040);
        }

        // Only these four count as space; other Unicode spaces are content.
        bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

        // The decoded text holds one code point per juce_wchar, so the span is read as UTF-32.
        juce::String toString (const juce::juce_wchar* start, const juce::juce_wchar* end)
        {
            return juce::String (juce::CharPointer_UTF32 (start), juce::CharPointer_UTF32 (end));
        }

        //==============================================================================
        /** One open element: its children wait here until it closes, then are linked
            in one pass (appending one by one walks the whole child list each time). */
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            // Children wait here, not in the element, until its end tag is read.
            std::vector<std::unique_ptr<juce::XmlElement>> children;

            // Prepends the children from last to first so that they end up in document order, each
            // one going to the front of the list. The element is handed over and this entry is
            // left empty.
            std::unique_ptr<juce::XmlElement> close()
            {
                for (auto i = children.size(); i-- > 0;)
                    element->prependChildElement (children[i].release());
                children.clear();
                return std::move (element);
            }
        };

        // Keeps references to the decoded text and the outcome, so both must outlive it. root is
        // set only when an element closes, or closes itself, with no element open.
        class Parser
        {
        public:
            Parser (const Text& t, Outcome& o) : text (t), outcome (o) { }

            // A document is optional space, comments and processing instructions, then one root
            // element, then only more of the same. Anything else fails, and the first error is the
            // one kept.
            void parseDocument()
            {
                if (! skipMisc())
                    return;
                if (atEnd() || text[pos] != '<')
                {
                    fail (atEnd() ? "no root element" : "text before the root element");
                    return;
                }
                if (! parseElements())
                    return;
                if (skipMisc() && ! atEnd())
                    fail ("content after the root element");
            }

            std::unique_ptr<juce::XmlElement> root;

        private:
            const Text& text;
            Outcome& outcome;
            // Index of the next code point to read.
            size_t pos = 0;
            // Elements whose start tag has been read but not their end tag, innermost last.
            std::vector<OpenElement> open;

            bool atEnd() const noexcept { return pos >= text.size(); }
            // Reads past the end as 0, which matches nothing the parser looks for, so lookahead
            // needs no bounds check.
            juce::juce_wchar at (size_t i) const noexcept { return i < text.size() ? text[i] : 0; }

            // Compares the ASCII string s with the text at pos without moving; a string that runs
            // past the end fails on the 0 that at returns.
            bool startsWith (const char* s) const noexcept
            {
                for (size_t i = 0; s[i] != 0; ++i)
                    if (at (pos + i) != (juce::juce_wchar) (unsigned char) s[i])
                        return false;
                return true;
            }

            // Counts line feeds from the start on each call; fail calls it only for the first
            // error.
            int lineAt (size_t p) const
            {
                int line = 1;
                for (size_t i = 0; i < p && i < text.size(); ++i)
                    line += text[i] == '\n' ? 1 : 0;
                return line;
            }

            // Keeps only the first error, and returns false so that callers can write return fail
            // (...).
            bool fail (const juce::String& what)
            {
                if (outcome.error.isEmpty())
                    outcome.error = what + " (line " + juce::String (lineAt (pos)) + ")";
                return false;
            }

            bool skipSpace()
            {
                const auto before = pos;
                while (! atEnd() && isSpace (text[pos]))
                    ++pos;
                // True when any space was skipped; readAttributes relies on this to require space
                // before each attribute.
                return pos > before;
            }

            /** Moves past the next occurrence of terminator; fails when there is none. */
            bool skipPast (const char* terminator, const char* what)
            {
                const auto start = pos;
                for (; ! atEnd(); ++pos)
                    if (startsWith (terminator))
                    {
                        pos += std::strlen (terminator);
                        return true;
                    }
                // Goes back to where the construct began, so the error names the line it starts on
                // rather than the end of the text.
                pos = start;
                return fail (juce::String ("unterminated ") + what);
            }

            /** Space, comments and processing instructions (the XML declaration among them). */
            bool skipMisc()
            {
                for (;;)
                {
                    skipSpace();
                    // The order of the tests matters: "<!--" is checked before the bare "<!" that
                    // refuses a document type declaration, or every comment would fail.
                    if (startsWith ("<?"))
                    {
                        if (! skipPast ("?>", "processing instruction"))
                            return false;
                    }
                    else if (startsWith ("<!--"))
                    {
                        if (! skipPast ("-->", "comment"))
                            return false;
                    }
                    else if (startsWith ("<!"))
                        return fail ("document type declarations are not read");
                    else
                        return true;
                }
            }

            // Fails without moving and without setting an error when the first character cannot
            // start a name; callers report it themselves.
            bool readName (juce::String& name)
            {
                const auto start = pos;
                if (atEnd() || ! isNameStart (text[pos]))
                    return false;
                while (! atEnd() && isNameChar (text[pos]))
                    ++pos;
                name = toString (text.data() + start, text.data() + pos);
                return true;
            }

            bool readEntity (Text& out)
            {
                // Looks at most 12 characters ahead for the ';'. A longer name, or no ';', fails
                // as an '&' that starts no entity.
                const auto start = ++pos; // past '&'
                while (! atEnd() && text[pos] != ';' && pos - start < 12)
                    ++pos;
                if (at (pos) != ';')
                    return fail ("'&' that starts no entity");
                const Text name (text.data() + start, text.data() + pos);
                ++pos;

                static const struct
                {
                    const char* name;
                    char value;
                } predefined[] = {
                    { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }
                };
                for (auto& p : predefined)
                    if (name == Text (p.name, p.name + std::strlen (p.name)))
                    {
                        out.push_back ((juce::juce_wchar) p.value);
                        return true;
                    }

                // A character reference: '#' followed by decimal digits, or "#x" followed by hex
                // digits, so "&#65;" and "&#x41;" both give 'A'. An upper-case 'X' is not taken as
                // hex and fails as a digit.
                if (name.size() >= 2 && name[0] == '#')
                {
                    const bool hex = name[1] == 'x';
                    juce::uint64 value = 0;
                    size_t digits = 0;
                    for (size_t i = hex ? 2 : 1; i < name.size(); ++i, ++digits)
                    {
                        const int d = juce::CharacterFunctions::getHexDigitValue (name[i]);
                        // getHexDigitValue accepts letters, so a decimal reference refuses digits
                        // above 9 here.
                        if (d < 0 || (! hex && d > 9))
                            return fail ("malformed character reference");
                        value = value * (hex ? 16u : 10u) + (juce::uint64) d;
                    }
                    // The 12-character scan limits the digits, so value cannot overflow before
                    // this check. "&#x;" has no digits and fails; "&#0;" names a character XML
                    // does not allow and fails too.
                    if (digits == 0 || value > 0x10ffff || ! isXmlChar ((juce::juce_wchar) value))
                        return fail ("character reference to a character XML does not allow");
                    out.push_back ((juce::juce_wchar) value);
                    return true;
                }
                return fail ("unknown entity &" + toString (name.data(), name.data() + name.size()) + ";");
            }

            bool checkChar (juce::juce_wchar c)
            {
                if (isXmlChar (c))
                    return true;
                // Shows the code point as at least four upper-case hex digits, such as U+0001.
                return fail ("character U+" + juce::String::toHexString ((int) c).paddedLeft ('0', 4).toUpperCase()
                             + " that XML does not allow");
            }

            bool readAttributeValue (Text& value)
            {
                // The opening quote has already been checked to be ' or ", and only the same quote
                // ends the value, so the other may appear inside it.
                const auto quote = text[pos++];
                for (;;)
                {
                    if (atEnd())
                        return fail ("unterminated attribute value");
                    const auto c = text[pos];
                    if (c == quote)
                    {
                        ++pos;
                        return true;
                    }
                    if (c == '<') return fail ("'<' in an attribute value");
                    if (c == '&')
                    {
                        if (! readEntity (value))
                            return false;
                        continue;
                    }
                    if (! checkChar (c))
                        return false;
                    // Line ends and tabs in a value read as spaces; written ones are references.
                    value.push_back (isSpace (c) ? (juce::juce_wchar) ' ' : c);
                    ++pos;
                }
            }

            bool readAttributes (juce::XmlElement& e, bool& selfClosing)
            {
                // Names already given in this tag, searched linearly for each attribute.
                std::vector<juce::Identifier> seen;
                for (;;)
                {
                    // Space is required before each attribute name but not before > or />, so <a
                    // x='1'y='2'> fails as an illegal character.
                    const bool spaced = skipSpace();
                    if (startsWith ("/>"))
                    {
                        pos += 2;
                        selfClosing = true;
                        return true;
                    }
                    if (startsWith (">"))
                    {
                        ++pos;
                        selfClosing = false;
                        return true;
                    }
                    if (atEnd())
                        return fail ("unterminated tag <" + e.getTagName() + ">");

                    juce::String name;
                    if (! spaced || ! readName (name))
                        return fail ("illegal character in tag <" + e.getTagName() + ">");
                    skipSpace();
                    if (at (pos) != '=')
                        return fail ("expected '=' after attribute " + name);
                    ++pos;
                    skipSpace();
                    if (at (pos) != '"' && at (pos) != '\'')
                        return fail ("expected a quoted value for attribute " + name);

                    Text value;
                    if (! readAttributeValue (value))
                        return false;

                    const juce::Identifier id (name);
                    // The value has been read either way, so pos moves past a repeated attribute,
                    // and only a note records that it was dropped.
                    if (std::find (seen.begin(), seen.end(), id) != seen.end())
                    {
                        addNote (outcome.notes, "attribute " + name + " of <" + e.getTagName() + "> given twice: the first is kept");
                        continue;
                    }
                    seen.push_back (id);
                    e.setAttribute (id, toString (value.data(), value.data() + value.size()));
                }
            }

            void addChild (std::unique_ptr<juce::XmlElement> child)
            {
                // With nothing open, the element is the outermost one. Text and CDATA are read
                // only while an element is open, so they never become the root.
                if (open.empty())
                    root = std::move (child);
                else
                    open.back().children.push_back (std::move (child));
            }

            bool readStartTag()
            {
                ++pos; // '<'
                juce::String name;
                if (! readName (name))
                    return fail ("tag name missing");

                auto element = std::make_unique<juce::XmlElement> (name);
                bool selfClosing = false;
                if (! readAttributes (*element, selfClosing))
                    return false;

                if (selfClosing)
                {
                    addChild (std::move (element));
                    return true;
                }
                // A self-closing element adds no level, so only elements left open count toward
                // maxDepth; depth costs entries on this stack, not calls.
                if ((int) open.size() >= maxDepth)
                    return fail ("elements nested deeper than " + juce::String (maxDepth) + " levels");
                open.push_back ({ std::move (element), {} });
                return true;
            }

            bool readEndTag()
            {
                pos += 2; // "</"
                juce::String name;
                if (! readName (name))
                    return fail ("tag name missing");
                skipSpace();
                if (at (pos) != '>')
                    return fail ("unterminated tag </" + name + ">");
                ++pos;
                // An end tag must name the innermost open element. open is not empty here, because
                // parseElements reads end tags only while an element is open.
                if (name != open.back().element->getTagName())
                    return fail ("</" + name + "> closes <" + open.back().element->getTagName() + ">");

                // Links the children, pops the entry, then files the element under its parent, or
                // as root when it was the outermost.
                auto closed = open.back().close();
                open.pop_back();
                addChild (std::move (closed));
                return true;
            }

            // Text up to the next '<', with entities resolved and each "\r\n" or lone '\r' read as
            // '\n'. A run of space characters alone is dropped, but text with any entity is kept
            // even when it resolves to space.
            bool readText()
            {
                Text content;
                bool significant = false;
                while (! atEnd() && text[pos] != '<')
                {
                    const auto c = text[pos];
                    if (c == '&')
                    {
                        if (! readEntity (content))
                            return false;
                        significant = true;
                        continue;
                    }
                    if (! checkChar (c))
                        return false;
                    ++pos;
                    if (c == '\r')
                    {
                        if (at (pos) != '\n')
                            content.push_back ('\n');
                        continue;
                    }
                    significant = significant || ! isSpace (c);
                    content.push_back (c);
                }
                if (significant)
                    addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (
                        toString (content.data(), content.data() + content.size()))));
                return true;
            }

            bool readCData()
            {
                // The content is taken verbatim, with no entities or line-end changes, and is kept
                // even when empty or only space.
                pos += 9; // "<![CDATA["
                const auto start = pos;
                for (; ! atEnd(); ++pos)
                {
                    if (startsWith ("]]>"))
                    {
                        addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (
                            toString (text.data() + start, text.data() + pos))));
                        pos += 3;
                        return true;
                    }
                    if (! checkChar (text[pos]))
                        return false;
                }
                return fail ("unterminated CDATA section");
            }

            /** The root element and everything inside it, without recursion. */
            bool parseElements()
            {
                // parseDocument has checked only that text[pos] is '<'; "</x>" as a root, for
                // example, fails here as a missing tag name.
                if (! readStartTag())
                    return false;

                // Runs until the root's end tag empties the stack; whatever follows the root is
                // left to parseDocument.
                while (! open.empty())
                {
                    if (atEnd())
                        return fail ("<" + open.back().element->getTagName() + "> is not closed");

                    bool ok;
                    if (text[pos] != '<')
                        ok = readText();
                    else if (startsWith ("</"))
                        ok = readEndTag();
                    else if (startsWith ("<!--"))
                        ok = skipPast ("-->", "comment");
                    else if (startsWith ("<?"))
                        ok = skipPast ("?>", "processing instruction");
                    else if (startsWith ("<![CDATA["))
                        ok = readCData();
                    else if (startsWith ("<!"))
                        ok = fail ("declarations inside elements are not read");
                    else
                        ok = readStartTag();
                    if (! ok)
                        return false;
                }
                return true;
            }
        };

        //==============================================================================
        bool isClean (const juce::String& s)
        {
            for (auto p = s.getCharPointer(); ! p.isEmpty();)
                if (! isXmlChar (p.getAndAdvance()))
                    return false;
            return true;
        }

        // Copies s with each character XML does not allow replaced by U+FFFD, the Unicode
        // replacement character, so that readBytes can read the written text back.
        juce::String cleaned (const juce::String& s)
        {
            juce::String out;
            out.preallocateBytes (s.getNumBytesAsUTF8());
            for (auto p = s.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                out += juce::String::charToString (isXmlChar (c) ? c : (juce::juce_wchar) 0xfffd);
            }
            return out;
        }

        bool isCleanTree (const juce::XmlElement& e)
        {
            if (e.isTextElement())
                return isClean (e.getText());
            for (int i = 0, count = e.getNumAttributes(); i < count; ++i)
                if (! isClean (e.getAttributeValue (i)))
                    return false;
            for (auto* child : e.getChildIterator())
                if (! isCleanTree (*child))
                    return false;
            return true;
        }

        // Text elements are rewritten whole; of the attributes, only those holding a disallowed
        // character are rewritten.
        void cleanTree (juce::XmlElement& e)
        {
            if (e.isTextElement())
            {
                e.setText (cleaned (e.getText()));
                return;
            }
            for (int i = 0, count = e.getNumAttributes(); i < count; ++i)
                if (! isClean (e.getAttributeValue (i)))
                    e.setAttribute (e.getAttributeName (i), cleaned (e.getAttributeValue (i)));
            for (auto* child : e.getChildIterator())
                cleanTree (*child);
        }
    }

    //==============================================================================
    Outcome readBytes (const void* data, size_t numBytes)
    {
        Outcome outcome;
        auto bytes = static_cast<const juce::uint8*> (data);

        // Drops a UTF-8 byte order mark, which would otherwise be read as text before the root
        // element.
        if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        {
            bytes += 3;
            numBytes -= 3;
        }
        // A NUL is a character XML does not allow under either decoding, so the bytes are refused
        // before any decoding; UTF-16 text of ASCII characters is full of them.
        if (std::memchr (bytes, 0, numBytes) != nullptr)
        {
            outcome.error = "it holds NUL bytes: not a text document (UTF-16 is not read)";
            return outcome;
        }

        Text text;
        // Latin-1 is the fallback because every byte sequence decodes in it. The note warns that
        // characters beyond ASCII may be read differently from what was meant.
        if (! decodeUtf8 (bytes, numBytes, text))
        {
            decodeLatin1 (bytes, numBytes, text);
            addNote (outcome.notes, "the text is not valid UTF-8: it was read as Latin-1");
        }

        Parser parser (text, outcome);
        parser.parseDocument();
        // The root is moved out only when no error was set, so a partial tree from a failed read
        // is discarded with the parser. Notes are returned in both cases.
        if (outcome.error.isEmpty())
            outcome.root = std::move (parser.root);
        return outcome;
    }

    Outcome readFile (const juce::File& file)
    {
        Outcome outcome;
        auto readable = ReadableFile::check (file);
        if (readable.failed())
        {
            outcome.error = readable.getErrorMessage();
            return outcome;
        }
        // The size is checked before loading, so an oversized file is never read into memory;
        // maxFileBytes >> 20 states the limit in whole megabytes.
        if (file.getSize() > maxFileBytes)
        {
            outcome.error = file.getFullPathName() + " is larger than "
                + juce::String (maxFileBytes >> 20) + " MB: not read";
            return outcome;
        }

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
        {
            outcome.error = "cannot read " + file.getFullPathName();
            return outcome;
        }
        return readBytes (data.getData(), data.getSize());
    }

    juce::String toText (const juce::XmlElement& root)
    {
        // A tree with only allowed characters is written as it is. Otherwise a copy is cleaned, so
        // the caller's tree keeps its values.
        if (isCleanTree (root))
            return root.toString();

        juce::XmlElement copy (root);
        cleanTree (copy);
        return copy.toString();
    }
}
