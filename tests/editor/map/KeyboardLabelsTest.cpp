// The keyboard under the map names its keys as sample names and SFZ files name
// notes (C4 = 60): a sample called "Piano_C3.wav" lands on the key labelled C3.
#include <gtest/gtest.h>
#include "MapHost.h"
#include "model/AutoMapper.h"
#include "model/SfzReader.h"

using namespace zelvotest;

TEST (KeyboardLabels, EveryLabelledKeyIsTheKeyItsNoteNameMeans)
{
    MapHost host (1200, 600);
    auto& keyboard = host.panel->getKeyboard();
    int labelled = 0;
    for (int key = 0; key < 128; ++key)
    {
        const auto label = keyboard.getWhiteNoteText (key); // what the keyboard draws on the key
        if (label.isEmpty())
            continue;
        ++labelled;
        EXPECT_EQ (AutoMapper::rootKeyFromName ("Piano_" + label), key) << label;
        EXPECT_EQ (SfzReader::parseKey (label), key) << label;
    }
    EXPECT_EQ (labelled, 11);
}
