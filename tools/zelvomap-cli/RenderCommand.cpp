#include "RenderCommand.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "map/SampleMapGrid.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"

#include <iostream>

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "zelvomap-cli render: " << message << "\n";
        return 1;
    }

    juce::File argumentFile (const juce::String& arg)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    /** The map with the editor's geometry, playing through the audition engine. */
    struct RenderInstrument
    {
        TestHarness harness;
        InstrumentGroupList groups;
        SampleMapGrid grid { harness, harness.getKeyboardState(), &groups };

        RenderInstrument()  { grid.setSize (1152, 127 * 4); }

        juce::Result load (const juce::File& file)
        {
            if (! file.existsAsFile())
                return juce::Result::fail ("cannot read " + file.getFullPathName() + ": no such file");

            juce::XmlDocument parser (file);
            auto root = parser.getDocumentElement (true);
            if (root == nullptr || ! root->hasTagName ("Instrument"))
                return juce::Result::fail (file.getFullPathName() + " is not an instrument");

            auto result = grid.getDocument().loadFrom (file, false, false);
            if (result.failed())
                return juce::Result::fail ("cannot load " + file.getFullPathName() + ": " + result.getErrorMessage());

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            return juce::Result::ok();
        }
    };

    bool readSong (const juce::File& file, juce::MidiMessageSequence& song, juce::String& error)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            error = "cannot read " + file.getFullPathName() + ": " + (file.exists() ? in.getStatus().getErrorMessage() : "no such file");
            return false;
        }
        juce::MidiFile midi;
        if (! midi.readFrom (in) || midi.getNumTracks() == 0)
        {
            error = file.getFullPathName() + " is not a MIDI file";
            return false;
        }
        midi.convertTimestampTicksToSeconds();
        for (int t = 0; t < midi.getNumTracks(); ++t)
            song.addSequence (*midi.getTrack (t), 0.0);
        song.sort();
        return true;
    }

    bool parseOption (const juce::StringArray& args, int& i, double& value, double minimum, juce::String& error)
    {
        if (i + 1 >= args.size() || ! args[i + 1].containsOnly ("0123456789.") || args[i + 1].getDoubleValue() < minimum)
        {
            error = args[i] + " needs a number" + (minimum > 0 ? " above 0" : " of at least 0");
            return false;
        }
        value = args[++i].getDoubleValue();
        return true;
    }
}

int runRenderCommand (const juce::StringArray& args)
{
    juce::StringArray files;
    double rate = 44100.0, block = 512.0, tail = 2.0;

    for (int i = 1; i < args.size(); ++i)
    {
        juce::String error;
        if (args[i] == "--rate")
        {
            if (! parseOption (args, i, rate, 1000.0, error)) return fail (error);
        }
        else if (args[i] == "--block")
        {
            if (! parseOption (args, i, block, 1.0, error)) return fail (error);
        }
        else if (args[i] == "--tail")
        {
            if (! parseOption (args, i, tail, 0.0, error)) return fail (error);
        }
        else if (args[i].startsWith ("--"))
            return fail ("unknown option " + args[i]);
        else
            files.add (args[i]);
    }
    if (files.size() != 3)
        return fail ("usage: zelvomap-cli render INSTRUMENT.sml SONG.mid OUT.wav [--rate HZ] [--block FRAMES] [--tail SECONDS]");

    const auto instrumentFile = argumentFile (files[0]), songFile = argumentFile (files[1]), outFile = argumentFile (files[2]);
    if (outFile.isDirectory())
        return fail ("cannot write " + outFile.getFullPathName() + ": it is a folder");
    if (! outFile.getParentDirectory().isDirectory())
        return fail ("cannot write " + outFile.getFullPathName() + ": its folder does not exist");

    juce::MidiMessageSequence song;
    juce::String error;
    if (! readSong (songFile, song, error))
        return fail (error);

    // The random oscillator shape is drawn when the first voice is made; a fixed
    // seed makes two bounces of the same input identical.
    juce::Random::getSystemRandom().setSeed (0x5a17e11);

    RenderInstrument instrument;
    auto loaded = instrument.load (instrumentFile);
    if (loaded.failed())
        return fail (loaded.getErrorMessage());

    const int blockSize = juce::jlimit (1, 1 << 16, (int) block);
    auto& harness = instrument.harness;
    harness.prepareToPlay (blockSize, rate);

    juce::TemporaryFile temp (outFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! stream->openedOk())
            return fail ("cannot write " + outFile.getFullPathName() + ": " + stream->getStatus().getErrorMessage());
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        if (writer == nullptr)
            return fail ("cannot write " + outFile.getFullPathName() + ": no WAV writer for this rate");
        stream.release();
    }

    const double end = song.getEndTime() + tail;
    const auto totalFrames = (juce::int64) std::ceil (end * rate);
    OfflineRenderer renderer (harness);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int next = 0;

    for (juce::int64 done = 0; done < totalFrames; done += blockSize)
    {
        const int n = (int) juce::jmin<juce::int64> (blockSize, totalFrames - done);
        midi.clear();
        for (; next < song.getNumEvents(); ++next)
        {
            const auto& m = song.getEventPointer (next)->message;
            const auto at = (juce::int64) std::llround (m.getTimeStamp() * rate);
            if (at >= done + n)
                break;
            if (! m.isMetaEvent() && ! m.isSysEx())
                midi.addEvent (m, (int) juce::jmax<juce::int64> (0, at - done));
        }
        renderer.renderBlock (buffer, 0, n, midi);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return fail ("cannot write " + outFile.getFullPathName() + ": disk full?");
    }

    if (renderer.getRingTimeouts() > 0)
        return fail ("a sample file could not be streamed (" + juce::String (renderer.getRingTimeouts())
                     + " waits timed out); nothing written");

    writer.reset();
    if (! temp.overwriteTargetFileWithTemporary())
        return fail ("cannot write " + outFile.getFullPathName());
    return 0;
}
