/*
 * Exercises the instrument XML reader and writer. readBytes and readFile must refuse malformed,
 * too deeply nested, entity-declaring or non-regular input with a null root and a readable error.
 * They must accept the varied forms that hand-written and tool-written files use, keep the first
 * of duplicate attributes, and read bytes that are not valid UTF-8 as Latin-1, each with one note.
 * toText output is checked by an independent well-formedness checker, read back, and compared with
 * the framework's own toString for an ordinary tree.
 */
#include <gtest/gtest.h>
#include "model/InstrumentXml.h"
#include "XmlChecker.h"
#include "TestFixtures.h"

#include <sys/stat.h>

using namespace zelvotest;

namespace
{
    // Passes the length explicitly, so embedded NUL bytes, as in the NUL case below, reach the
    // reader instead of ending the input early.
    InstrumentXml::Outcome read (const std::string& bytes)
    {
        return InstrumentXml::readBytes (bytes.data(), bytes.size());
    }

    // Builds depth opening <a> tags followed by as many closing tags, a well-formed document whose
    // only trouble is its nesting; depth 3 gives <a><a><a></a></a></a>.
    std::string nested (int depth)
    {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s;
    }
}

TEST (InstrumentXml, RefusesWhatIsNotPlainWellFormedXmlWithAClearReason)
{
    struct Case
    {
        std::string text;
        const char* error;
    } cases[] = {
        { nested (InstrumentXml::maxDepth + 1), "nested deeper than 256 levels" },
        { nested (30000), "nested deeper than 256 levels" },
        { std::string (200000, '<'), "tag name missing" },
        { "<!DOCTYPE a [<!ENTITY x \"<a><a>\">]><a>&x;</a>", "document type declarations are not read" },
        { "<a>&unknown;</a>", "unknown entity &unknown;" },
        { "<a>&#1;</a>", "character reference to a character XML does not allow" },
        { "<a v='&#xD800;'/>", "character reference to a character XML does not allow" },
        { "<a>&#99999999999;</a>", "character reference to a character XML does not allow" },
        { "<a>\x01</a>", "character U+0001 that XML does not allow" },
        { "<a><b></a></b>", "</a> closes <b>" },
        { "<a/><b/>", "content after the root element" },
        { std::string ("<a v='x\0y'/>", 12), "NUL bytes" },
        { "<a v='x/><b/>", "'<' in an attribute value" },
        { "<a v='x", "unterminated attribute value" },
        { "<1a/>", "tag name missing" },
        { "<a 1v='x'/>", "illegal character in tag <a>" },
        { "<a v=x/>", "expected a quoted value for attribute v" },
        { "<a>", "<a> is not closed" },
        { "<a><!-- no end </a>", "unterminated comment" },
        { "", "no root element" },
        { "hello", "text before the root element" },
        { "<a>\n\n<b c='1'd='2'/></a>", "(line 3)" },
    };
    // Failure output cuts the input to 60 characters because several cases are hundreds of
    // thousands of bytes long.
    for (auto& c : cases)
    {
        auto outcome = read (c.text);
        EXPECT_EQ (outcome.root, nullptr) << c.text.substr (0, 60);
        EXPECT_TRUE (outcome.error.contains (c.error)) << c.text.substr (0, 60) << " -> " << outcome.error;
    }
}

TEST (InstrumentXml, ReadsWhatTheEditorAndOtherToolsWrite)
{
    // maxDepth itself is accepted while maxDepth + 1 is refused in the test above, so the limit is
    // inclusive.
    auto deepest = read (nested (InstrumentXml::maxDepth));
    EXPECT_NE (deepest.root, nullptr) << deepest.error;

    // One document combines the declaration, CRLF, comments before and after the root, both quote
    // styles, spaces around '=', the predefined entities, decimal and hex character references, a
    // processing instruction, CDATA and multibyte UTF-8; none of it may raise a note.
    auto outcome = read ("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- made by hand -->\n"
                         "<Instrument a='1' b = \"x &amp; &lt;y&gt; &quot;z&quot; &apos;\" c='line\nbreak&#10;kept'>"
                         "<?editor note?><Region sample='/s/caf\xc3\xa9.wav'/><![CDATA[<raw> & text]]>"
                         "  some &#x263A; text  </Instrument>\n<!-- after -->\n");
    ASSERT_NE (outcome.root, nullptr) << outcome.error;
    EXPECT_TRUE (outcome.notes.isEmpty()) << outcome.notes.joinIntoString ("; ");
    auto& root = *outcome.root;
    EXPECT_EQ (root.getTagName(), "Instrument");
    EXPECT_EQ (root.getStringAttribute ("b"), "x & <y> \"z\" '");
    EXPECT_EQ (root.getStringAttribute ("c"), "line break\nkept"); // a literal line end in a value reads as a space
    // The comments and the processing instruction give no element, so the children are the Region,
    // the CDATA text and the trailing text, in that order.
    ASSERT_EQ (root.getNumChildElements(), 3);
    EXPECT_EQ (root.getChildElement (0)->getStringAttribute ("sample"), juce::String (juce::CharPointer_UTF8 ("/s/caf\xc3\xa9.wav")));
    // CDATA content is taken verbatim, so the markup characters inside it stay as written.
    EXPECT_EQ (root.getChildElement (1)->getText(), "<raw> & text");
    // Surrounding spaces in text content are kept, and the hex character reference is expanded
    // into the string.
    EXPECT_EQ (root.getChildElement (2)->getText(), juce::String (juce::CharPointer_UTF8 ("  some \xe2\x98\xba text  ")));
}

TEST (InstrumentXml, DuplicateAttributesKeepTheFirstAndLatin1IsReadAsLatin1)
{
    // The repeated lokey is dropped rather than overwriting the first, leaving two attributes and
    // exactly one note that names lokey.
    auto dup = read ("<Region lokey='10' hikey='20' lokey='99'/>");
    ASSERT_NE (dup.root, nullptr);
    EXPECT_EQ (dup.root->getNumAttributes(), 2);
    EXPECT_EQ (dup.root->getStringAttribute ("lokey"), "10");
    ASSERT_EQ (dup.notes.size(), 1);
    EXPECT_TRUE (dup.notes[0].contains ("lokey")) << dup.notes[0];

    // Declared as UTF-8, written in Latin-1: every byte is kept as its character.
    auto latin = read ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Region sample='/s/caf\xe9 \xff.wav'/>");
    ASSERT_NE (latin.root, nullptr) << latin.error;
    // Each byte is taken as the character of the same value, which the framework string holds in
    // the UTF-8 forms written here.
    EXPECT_EQ (latin.root->getStringAttribute ("sample"), juce::String (juce::CharPointer_UTF8 ("/s/caf\xc3\xa9 \xc3\xbf.wav")));
    ASSERT_EQ (latin.notes.size(), 1);
    EXPECT_TRUE (latin.notes[0].contains ("Latin-1"));

    // Overlong forms and encoded surrogates are not UTF-8 either.
    for (auto* bad : { "<a v='\xc0\xaf'/>", "<a v='\xed\xa0\x80'/>", "<a v='\xf4\x90\x80\x80'/>", "<a v='\xe2\x82'/>" })
    {
        // Each of these still parses to a root, but reading it produces exactly one note instead
        // of an error.
        auto o = read (bad);
        ASSERT_NE (o.root, nullptr) << bad;
        EXPECT_EQ (o.notes.size(), 1) << bad;
    }
}

TEST (InstrumentXml, WrittenTextIsWellFormedForAnIndependentParser)
{
    TempFolder temp;
    juce::XmlElement root ("Instrument");
    auto* region = root.createNewChildElement ("Region");
    // Characters a file name or a typed name can hold but XML cannot carry.
    const juce::juce_wchar awkward[] = { 'a', 1, 0x1f, '"', '<', '&', '\n', 0xfffe, 0x263a, 0x1f600, 0 };
    // The same string goes into an attribute and into text, so both escaping paths of toText are
    // exercised.
    region->setAttribute ("sample", juce::String (juce::CharPointer_UTF32 (awkward)));
    region->addTextElement (juce::String (juce::CharPointer_UTF32 (awkward)));

    const auto text = InstrumentXml::toText (root);
    auto file = temp.getFile ("out.sml");
    ASSERT_TRUE (file.replaceWithText (text));
    // checkWellFormed returns an empty string when the file passes; on failure the written text is
    // printed for diagnosis.
    EXPECT_EQ (checkWellFormed (file), "") << text;

    auto back = InstrumentXml::readFile (file);
    ASSERT_NE (back.root, nullptr) << back.error;
    // Characters XML cannot carry come back as U+FFFD, while the quote, '<', '&' and the line end
    // survive exactly; the line end would read back as a space if written literally.
    const juce::juce_wchar expected[] = { 'a', 0xfffd, 0xfffd, '"', '<', '&', '\n', 0xfffd, 0x263a, 0x1f600, 0 };
    EXPECT_EQ (back.root->getChildElement (0)->getStringAttribute ("sample"), juce::String (juce::CharPointer_UTF32 (expected)));

    // A clean tree is written exactly as the framework writes it.
    juce::XmlElement clean ("Instrument");
    clean.createNewChildElement ("Region")->setAttribute ("sample", "/s/a.wav");
    EXPECT_EQ (InstrumentXml::toText (clean), clean.toString());
}

TEST (InstrumentXml, FilesThatAreNotRegularAreRefusedWithoutOpening)
{
    TempFolder temp;
    auto fifo = temp.getFile ("pipe.sml");
    // Reading a named pipe would wait for a writer, so readFile has to reject it from its file
    // type alone.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        const char* error;
    } cases[] = {
        { fifo, "it is a FIFO" },
        { juce::File ("/dev/zero"), "it is a character device" },
        { temp.get(), "it is a folder" },
        { temp.getFile ("missing.sml"), "no such file" },
    };
    for (auto& c : cases)
    {
        // Each error names the kind of file found; reading /dev/zero would never reach an end.
        auto outcome = InstrumentXml::readFile (c.file);
        EXPECT_EQ (outcome.root, nullptr);
        EXPECT_TRUE (outcome.error.contains (c.error)) << outcome.error;
    }
}
