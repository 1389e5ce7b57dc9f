/*
 * Runs the zelvomap-cli automap command on instrument documents that the test writes into a
 * temporary folder, then judges the result by the summary the command prints and by the XML it
 * saves. The first test piles twelve note-named ramp WAVs onto the same keys and adds one WAV with
 * no note name. It expects chromatic roots from 48 up, key ranges that touch end to end from 0 to
 * 127, and the unnamed zone left where it was. It also expects a missing input to fail. The second
 * test gives every file the same unity note in its WAV chunk and runs several --middle-c choices,
 * some valid and some not.
 */
#include <gtest/gtest.h>
#include "TestFixtures.h"

using namespace zelvotest;

// The command-line auto-map runs the editor's own placement over a whole document.
TEST (AutoMapCommand, TwelveNamedNotesBecomeAdjacentZonesOverTheWholeKeyboard)
{
    TempFolder temp;
    const auto cli = programFolder().getChildFile ("zelvomap-cli");
    ASSERT_TRUE (cli.existsAsFile());

    // These are in chromatic order, so under the default reading the file at index i gets root 48
    // + i.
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
    // This file carries no note name, so it goes last and on keys 5 to 7, where the check below
    // can see that it was not moved.
    regions << "<Region sample=\"" << noName.getFullPathName() << "\" lokey=\"5\" hikey=\"7\" lovel=\"1\" hivel=\"127\"/>";

    auto in = temp.getFile ("in.sml");
    auto out = temp.getFile ("out.sml");
    in.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>" + regions + "</Instrument>");

    juce::String output;
    ASSERT_EQ (runProcess ({ cli.getFullPathName(), "automap", in.getFullPathName(), out.getFullPathName() }, output), 0) << output;
    // The count is 12 of 13 because noise.wav has no root to place it by.
    EXPECT_TRUE (output.contains ("placed 12 of 13 zones")) << output;

    auto xml = juce::parseXML (out);
    ASSERT_NE (xml, nullptr);
    // expectedLow chains the zones together: each zone's lokey must be one past the hikey of the
    // zone before it, and the first zone starts at 0.
    int expectedLow = 0, index = 0;
    for (auto* r : xml->getChildWithTagNameIterator ("Region"))
    {
        // index counts Regions from zero before the increment, so the thirteenth Region, the
        // unnamed one, is the one that meets 12.
        if (index++ == 12)
        {
            EXPECT_EQ (r->getIntAttribute ("lokey"), 5) << "a zone without a root stays where it was";
            break;
        }
        // After the increment index is 1-based. The second Region, "C#", therefore gets 48 + 2 - 1
        // = 49.
        const int root = 48 + index - 1;
        EXPECT_EQ (r->getIntAttribute ("pitch_keycenter"), root);
        EXPECT_EQ (r->getIntAttribute ("lokey"), expectedLow) << r->getStringAttribute ("sample");
        // Each zone ends on its own root, except B3 (root 59), which stretches to the top key. So
        // C3 covers 0 to 48, C#3 covers only 49, and B3 covers 59 to 127.
        EXPECT_EQ (r->getIntAttribute ("hikey"), root == 59 ? 127 : root);
        EXPECT_EQ (r->getIntAttribute ("lovel"), 1);
        EXPECT_EQ (r->getIntAttribute ("hivel"), 127);
        // The next lokey is taken from the hikey actually saved, so one wrong zone is reported
        // once instead of shifting every later expectation.
        expectedLow = r->getIntAttribute ("hikey") + 1;
    }
    EXPECT_EQ (index, 13);

    // A missing input must give a nonzero exit status and name the file in the output.
    EXPECT_NE (runProcess ({ cli.getFullPathName(), "automap", temp.getFile ("missing.sml").getFullPathName(),
                             out.getFullPathName() },
                           output),
               0);
    EXPECT_TRUE (output.contains ("missing.sml")) << output;
}

// A library that names middle C "C3" and stamps unity note 65 on every file: the
// chunks are set aside, --middle-c C3 reads the names an octave higher than the
// default, and the summary says what happened.
TEST (AutoMapCommand, MiddleCChoiceAndChunksThatAllSayTheSameNote)
{
    TempFolder temp;
    const auto cli = programFolder().getChildFile ("zelvomap-cli");
    juce::String regions;
    // There are two notes, each at two dynamics, so p and f become velocity layers on the same
    // keys.
    for (auto name : { "Sax_C3_p", "Sax_C3_f", "Sax_G3_p", "Sax_G3_f" })
    {
        auto f = temp.getFile (juce::String (name) + ".wav");
        juce::StringPairArray meta;
        // Each file gets the same MIDI unity note of 65 through the WAV metadata, which clashes
        // with the C and G in the names.
        meta.set ("MidiUnityNote", "65");
        meta.set ("NumSampleLoops", "0");
        auto stream = f.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 1, 16, meta, 0));
        ASSERT_NE (writer, nullptr);
        // On success the writer owns the stream, so the unique_ptr lets go of it here.
        stream.release();
        juce::AudioBuffer<float> silence (1, 300);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, 300);
        // Destroying the writer finishes the file before the CLI reads it.
        writer.reset();
        regions << "<Region sample=\"" << f.getFullPathName() << "\" lokey=\"0\" hikey=\"127\" lovel=\"1\" hivel=\"127\"/>";
    }
    auto in = temp.getFile ("in.sml");
    in.replaceWithText ("<Instrument>" + regions + "</Instrument>");

    struct Case
    {
        juce::StringArray extra;
        int rc;
        int lowestRoot;
    };
    // Each case is the extra arguments, the expected exit status and the root of the first Region.
    // With no option or with C4, "C3" reads as 48, and with C3 it reads as 60. C5 and a missing
    // value must exit with 2.
    const Case cases[] = {
        { {}, 0, 48 },
        { { "--middle-c", "C4" }, 0, 48 },
        { { "--middle-c", "C3" }, 0, 60 },
        { { "--middle-c", "C5" }, 2, -1 },
        { { "--middle-c" }, 2, -1 },
    };
    for (auto& c : cases)
    {
        auto out = temp.getFile ("out.sml");
        // The old output is removed so the failing cases can prove that nothing was written.
        out.deleteFile();
        juce::StringArray args { cli.getFullPathName(), "automap", in.getFullPathName(), out.getFullPathName() };
        args.addArray (c.extra);
        juce::String output;
        const int rc = runProcess (args, output);
        const auto label = c.extra.joinIntoString (" ");
        if (c.rc != 0)
        {
            EXPECT_NE (rc, 0) << label;
            EXPECT_FALSE (out.exists()) << label;
            continue;
        }
        ASSERT_EQ (rc, 0) << label << output;
        EXPECT_TRUE (output.contains ("placed 4 of 4 zones (0 overlapping, 0 unplaced)")) << output;
        EXPECT_TRUE (output.contains ("unity note 65")) << output;

        auto xml = juce::parseXML (out);
        ASSERT_NE (xml, nullptr);
        auto* first = xml->getChildByName ("Region");
        EXPECT_EQ (first->getIntAttribute ("pitch_keycenter"), c.lowestRoot) << label;
        // The first Region comes from Sax_C3_p, the soft layer, so its velocity range ends at 63,
        // at the split between the two layers.
        EXPECT_EQ (first->getIntAttribute ("hivel"), 63) << label << ": p and f are two layers";
    }
}
