#include <gtest/gtest.h>
#include "TestFixtures.h"

using namespace zelvotest;

// The command-line auto-map runs the editor's own placement over a whole document.
TEST (AutoMapCommand, TwelveNamedNotesBecomeAdjacentZonesOverTheWholeKeyboard)
{
    TempFolder temp;
    const auto cli = programFolder().getChildFile ("zelvomap-cli");
    ASSERT_TRUE (cli.existsAsFile());

    const char* notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    juce::String regions;
    for (int i = 0; i < 12; ++i)
    {
        auto f = temp.getFile (juce::String ("Marimba_") + notes[i] + "3_mf.wav");
        ASSERT_TRUE (writeRampWav (f, 300));
        // Every zone starts piled on the same keys.
        regions << "<Region sample=\"" << f.getFullPathName() << "\" lokey=\"100\" hikey=\"102\" lovel=\"1\" hivel=\"127\"/>";
    }
    auto noName = temp.getFile ("noise.wav");
    ASSERT_TRUE (writeRampWav (noName, 300));
    regions << "<Region sample=\"" << noName.getFullPathName() << "\" lokey=\"5\" hikey=\"7\" lovel=\"1\" hivel=\"127\"/>";

    auto in = temp.getFile ("in.sml");
    auto out = temp.getFile ("out.sml");
    in.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>" + regions + "</Instrument>");

    juce::String output;
    ASSERT_EQ (runProcess ({ cli.getFullPathName(), "automap", in.getFullPathName(), out.getFullPathName() }, output), 0) << output;
    EXPECT_TRUE (output.contains ("placed 12 of 13 zones")) << output;

    auto xml = juce::parseXML (out);
    ASSERT_NE (xml, nullptr);
    int expectedLow = 0, index = 0;
    for (auto* r : xml->getChildWithTagNameIterator ("Region"))
    {
        if (index++ == 12)
        {
            EXPECT_EQ (r->getIntAttribute ("lokey"), 5) << "a zone without a root stays where it was";
            break;
        }
        const int root = 48 + index - 1;
        EXPECT_EQ (r->getIntAttribute ("pitch_keycenter"), root);
        EXPECT_EQ (r->getIntAttribute ("lokey"), expectedLow) << r->getStringAttribute ("sample");
        EXPECT_EQ (r->getIntAttribute ("hikey"), root == 59 ? 127 : root);
        EXPECT_EQ (r->getIntAttribute ("lovel"), 1);
        EXPECT_EQ (r->getIntAttribute ("hivel"), 127);
        expectedLow = r->getIntAttribute ("hikey") + 1;
    }
    EXPECT_EQ (index, 13);

    EXPECT_NE (runProcess ({ cli.getFullPathName(), "automap", temp.getFile ("missing.sml").getFullPathName(),
                             out.getFullPathName() }, output), 0);
    EXPECT_TRUE (output.contains ("missing.sml")) << output;
}
