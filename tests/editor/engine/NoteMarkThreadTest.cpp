// Notes arrive on a MIDI thread while the map changes size and range on the
// message thread. Run under ThreadSanitizer, this shows that the two share
// nothing but the marks' velocities.
#include <gtest/gtest.h>
#include "TestInstrument.h"
#include <thread>

using namespace zelvotest;

TEST (NoteMarks, NotesFromAnotherThreadWhileTheMapIsResizedAndZoomed)
{
    TestInstrument inst;
    std::atomic<bool> stop { false };
    std::thread midi ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            const int note = 36 + i % 48;
            inst.keyboard.noteOn (1, note, (float) (1 + i % 127) / 127.0f);
            if (i % 3 == 0)
                inst.keyboard.noteOff (1, note, 0.0f);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
    });

    for (int step = 0; step < 30; ++step)
    {
        inst.grid.setSize (600 + (step % 7) * 100, 300 + (step % 5) * 50);
        inst.grid.getCoordinateSystem().setRange (step % 12, 128.0 - step % 9, 0.0, 127.0 - step % 4);
        inst.grid.getNoteMark (60 + step % 12);
        if (step % 10 == 0)
            pumpMessages (1);
    }
    stop = true;
    midi.join();
    inst.keyboard.allNotesOff (1);
    pumpMessages (5);

    // Marks follow the map as it is now: a held note's row comes from the
    // current coordinate system, not the one the note was played under.
    inst.grid.setSize (1152, 508);
    inst.grid.getCoordinateSystem().setRange (0.0, 128.0, 0.0, 127.0);
    inst.keyboard.noteOn (1, 61, 0.5f);
    const int row = inst.grid.getNoteMark (61);
    inst.grid.setSize (1152, 254);
    inst.grid.getCoordinateSystem().setRange (0.0, 128.0, 0.0, 127.0);
    EXPECT_GT (row, 1);
    EXPECT_NEAR (inst.grid.getNoteMark (61), row / 2, 1);
    inst.keyboard.noteOff (1, 61, 0.0f);
    EXPECT_EQ (inst.grid.getNoteMark (61), 0);
}
