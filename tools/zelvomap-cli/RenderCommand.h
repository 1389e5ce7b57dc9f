#pragma once

#include <juce_core/juce_core.h>

/** zelvomap-cli render INSTRUMENT.sml SONG.mid OUT.wav [--rate HZ] [--block FRAMES] [--tail SECONDS]
                       [--max-length SECONDS] [--filters SOUNDS.xml]

    Bounces a MIDI file through the instrument with the editor's own audition
    engine, voices and loader threads, waiting for the disk instead of dropping
    frames. The output is a stereo 32-bit float WAV file; the same input always
    gives the same file. Master filters come from --filters only: the render
    reads none of the user's files. args[0] is "render". Returns the process exit code. */
int runRenderCommand (const juce::StringArray& args);
