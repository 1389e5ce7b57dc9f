#include <gtest/gtest.h>
#include "TestInstrument.h"
#include "engine/ModelSounds.h"
#include "model/AtomicFile.h"

using namespace zelvotest;

// What the model saves with its sounds' refresher is byte for byte what the
// map's document saves for the same file: velocity layers, round robins, loops
// and offsets beyond the end of their samples, a generator, a filter child,
// an attribute nobody knows, values a load brings into range and zones whose
// samples cannot be read (missing, not a full path, not audio).
TEST (ModelSoundsSave, RefresherSavesWhatTheEditorSaves)
{
    TempFolder temp;
    auto path = [&] (const char* name) { return temp.getFile (name).getFullPathName(); };
    for (auto* name : { "Piano_C4_p.wav", "Piano_C4_f.wav", "Snare_rr1.wav", "Snare_rr2.wav" })
        ASSERT_TRUE (writeRampWav (temp.getFile (name), 700));
    ASSERT_TRUE (writeLoopedWav (temp.getFile ("Pad_A3.wav"), 2000, 200, 1799));
    temp.getFile ("broken.wav").replaceWithText ("RIFF, but not audio");

    juce::String body = "<Group GROUP_NAME=\"Piano\" GROUP_ID=\"0123456789abcdef0123456789abcdef\"/>"
                        "<Group GROUP_NAME=\"Drums\" GROUP_ID=\"fedcba9876543210fedcba9876543210\"/>";
    body << "<Region sample=\"" << path ("Piano_C4_p.wav") << "\" lokey=\"58\" hikey=\"62\" lovel=\"1\" hivel=\"64\" pitch_keycenter=\"60\""
         << " GROUP_ID=\"0123456789abcdef0123456789abcdef\" ampeg_release=\"0.1\"/>"
         << "<Region sample=\"" << path ("Piano_C4_f.wav") << "\" lokey=\"58\" hikey=\"62\" lovel=\"65\" hivel=\"300\" volume=\"-3\" pan=\"-400\""
         << " GROUP_ID=\"0123456789abcdef0123456789abcdef\"/>";
    for (int i = 1; i <= 2; ++i)
        body << "<Region sample=\"" << path (i == 1 ? "Snare_rr1.wav" : "Snare_rr2.wav") << "\" lokey=\"38\" hikey=\"38\" seq_length=\"2\""
             << " seq_position=\"" << i << "\" GROUP_ID=\"fedcba9876543210fedcba9876543210\" offset=\"99999\"/>";
    body << "<Region sample=\"" << path ("Pad_A3.wav") << "\" lokey=\"45\" hikey=\"46\" loop_mode=\"loop_continuous\"/>"
         << "<Region sample=\"" << path ("Pad_A3.wav") << "\" lokey=\"47\" hikey=\"48\" loop_start=\"100\" loop_end=\"99999\" mine=\"kept\">"
         << "<filter type=\"lpf\" freq=\"1200\"/></Region>"
         << "<Region sample=\"*sine\" lokey=\"80\" hikey=\"84\"/>"
         << "<Region sample=\"" << path ("gone.wav") << "\" lokey=\"70\" hikey=\"72\"/>"
         << "<Region sample=\"relative/Snare_rr1.wav\" lokey=\"30\" hikey=\"34\"/>"
         << "<Region sample=\"" << path ("broken.wav") << "\" lokey=\"73\" hikey=\"75\" lovel=\"10\" hivel=\"20\"/>";
    auto in = temp.getFile ("in.sml");
    in.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>" + body + "</Instrument>\n");

    TestInstrument map;
    ASSERT_TRUE (map.load (in).wasOk());
    auto byMap = temp.getFile ("map.sml");
    ASSERT_EQ (map.saveAs (byMap), juce::FileBasedDocument::savedOk);

    InstrumentModel model;
    ModelSounds sounds (model, nullptr);
    ASSERT_TRUE (model.load (in).wasOk());
    auto byModel = temp.getFile ("model.sml");
    ASSERT_TRUE (model.save (byModel, sounds.getRefresher()).wasOk());

    EXPECT_EQ (byModel.loadFileAsString(), byMap.loadFileAsString());
    // The same notes as the map's load: the file's own, then what the sounds changed.
    auto notes = model.getLoadNotes();
    for (auto& note : sounds.getSampleLimitNotes())
        InstrumentFile::appendNote (notes, note);
    EXPECT_EQ (notes.joinIntoString ("\n"), map.grid.getDocument().getLoadNotes().joinIntoString ("\n"));
}
