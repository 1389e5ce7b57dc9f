#include "RenderCommand.h"
#include "CommandInstrument.h"
#include "CliCommon.h"
#include "SongReader.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include "engine/SamplerEngine.h"
#include "engine/OfflineRenderer.h"
#include "model/AtomicFile.h"
#include "model/InstrumentXml.h"

#include <csignal>
#include <functional>
#include <vector>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{
    int renderFail (const juce::String& message)
    {
        std::cerr << "zelvomap-cli render: " << message << "\n";
        return 1;
    }

    juce::String formatNumber (double v)
    {
        char text[40];
        std::snprintf (text, sizeof (text), "%g", v);
        return text;
    }

    /** One numeric option: its name, its bounds and what the number means. */
    struct NumberOption
    {
        const char* name;
        double minimum, maximum;
        const char* unit;
        bool integral;
        double value;
    };

    /** Plain decimal numbers only ("12", "0.5"): no sign, exponent, "inf" or
        trailing text, so that a typing error is never read as some other number. */
    bool isPlainNumber (const juce::String& text)
    {
        int digits = 0, points = 0;
        for (auto c : text)
        {
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == '.')
                ++points;
            else
                return false;
        }
        return digits > 0 && points <= 1 && text.length() <= 32;
    }

    bool parseOption (const juce::StringArray& args, int& i, NumberOption& option, juce::String& error)
    {
        const auto text = i + 1 < args.size() ? args[i + 1] : juce::String();
        const double v = text.getDoubleValue();
        const bool ok = isPlainNumber (text) && v >= option.minimum && v <= option.maximum
            && (! option.integral || ! text.containsChar ('.'));
        if (! ok)
        {
            error = juce::String (option.name) + " needs a number " + (option.integral ? "(whole) " : "")
                + "of " + option.unit + " from " + formatNumber (option.minimum) + " to " + formatNumber (option.maximum)
                + (i + 1 < args.size() ? ", not \"" + text + "\"" : juce::String());
            return false;
        }
        option.value = v;
        ++i;
        return true;
    }

    //==============================================================================
    /** Removes the render's temporary file when the process is interrupted or
        terminated; the handler uses only what is safe in a signal handler. */
    class SignalCleanup
    {
    public:
        explicit SignalCleanup (const juce::File& temp)
        {
            const auto path = temp.getFullPathName();
            if ((size_t) path.getNumBytesAsUTF8() >= sizeof (pathToRemove))
                return;
            std::strcpy (pathToRemove, path.toRawUTF8());
            armed = 1;
            for (int s : signals)
                std::signal (s, onSignal);
        }

        ~SignalCleanup()
        {
            armed = 0;
            for (int s : signals)
                std::signal (s, SIG_DFL);
        }

    private:
        static constexpr int signals[] = { SIGINT, SIGTERM, SIGHUP };
        static inline char pathToRemove[4096] {};
        static inline volatile std::sig_atomic_t armed = 0;

        static void onSignal (int s)
        {
            if (armed)
                ::unlink (pathToRemove);
            std::signal (s, SIG_DFL);
            std::raise (s);
        }
    };

    //==============================================================================
    struct RenderSettings
    {
        NumberOption rate { "--rate", 8000.0, 384000.0, "hertz", false, 44100.0 };
        NumberOption block { "--block", 1.0, 65536.0, "frames", true, 512.0 };
        NumberOption tail { "--tail", 0.0, 3600.0, "seconds", false, 2.0 };
        NumberOption maxLength { "--max-length", 0.001, 1.0e6, "seconds", false, 3600.0 };
        juce::StringArray files;
        juce::String filters; // a master-filter file, when asked for

        /** Empty when the command line is usable, else the message. */
        juce::String parse (const juce::StringArray& args)
        {
            for (int i = 1; i < args.size(); ++i)
            {
                juce::String error;
                bool matched = false;
                for (auto* option : { &rate, &block, &tail, &maxLength })
                {
                    if (args[i] == option->name)
                    {
                        matched = true;
                        if (! parseOption (args, i, *option, error))
                            return error;
                        break;
                    }
                }
                if (matched)
                    continue;
                if (args[i] == "--filters")
                {
                    if (i + 1 >= args.size())
                        return "--filters needs a master-filter file";
                    filters = args[++i];
                    continue;
                }
                if (args[i].startsWith ("--"))
                    return "unknown option " + args[i];
                files.add (args[i]);
            }
            if (files.size() != 3)
                return "usage: zelvomap-cli render INSTRUMENT.sml SONG.mid OUT.wav [--rate HZ] [--block FRAMES] [--tail SECONDS]"
                       " [--max-length SECONDS] [--filters SOUNDS.xml]";
            return {};
        }
    };

    //==============================================================================
    /** Writes a stereo 32-bit float WAV file of a length known in advance, byte
        for byte as the framework's writer lays it out (a RIFF header padded for
        a later RF64 one, a plain float format chunk), but with the header
        written once, up front, and the frames interleaved in one pass: the
        framework's per-sample conversion costs a long render of one note as
        much as a tenth of its time. Files of 4 GiB and more (RF64) are left to
        the framework's writer. */
    class StereoFloatWav
    {
    public:
        static bool fits (juce::int64 frames) noexcept { return frames >= 0 && frames * bytesPerFrame < 0x100000000LL; }

        StereoFloatWav (juce::OutputStream& s, double sampleRate, juce::int64 frames) : stream (s)
        {
            const auto dataBytes = (juce::uint32) (frames * bytesPerFrame);
            const auto id = [this] (const char* name) { stream.write (name, 4); };
            id ("RIFF");
            stream.writeInt ((int) (dataBytes + 96));
            id ("WAVE");
            id ("JUNK");
            stream.writeInt (52);
            stream.writeRepeatedByte (0, 52);
            id ("fmt ");
            stream.writeInt (16);
            stream.writeShort (3); // IEEE float
            stream.writeShort (2);
            stream.writeInt ((int) sampleRate);
            stream.writeInt ((int) ((double) bytesPerFrame * sampleRate));
            stream.writeShort ((short) bytesPerFrame);
            stream.writeShort (32);
            id ("data");
            stream.writeInt ((int) dataBytes);
        }

        bool write (const juce::AudioBuffer<float>& buffer, int numFrames)
        {
            interleaved.resize ((size_t) numFrames * 2);
            const float* left = buffer.getReadPointer (0);
            const float* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);
            for (int i = 0; i < numFrames; ++i)
            {
                interleaved[(size_t) (2 * i)] = left[i];
                interleaved[(size_t) (2 * i + 1)] = right[i];
            }
            static_assert (juce::ByteOrder::isBigEndian() == false, "the frames are written in the machine's order");
            return stream.write (interleaved.data(), interleaved.size() * sizeof (float));
        }

    private:
        static constexpr int bytesPerFrame = 8;
        juce::OutputStream& stream;
        std::vector<float> interleaved;
    };

    using FrameSink = std::function<bool (const juce::AudioBuffer<float>&, int)>;

    bool writeSong (const juce::MidiMessageSequence& song, OfflineRenderer& renderer, const FrameSink& writer,
                    int blockSize, double rate, juce::int64 totalFrames)
    {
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
            if (! writer (buffer, n))
                return false;
        }
        return true;
    }
}

int runRenderCommand (const juce::StringArray& args)
{
    RenderSettings settings;
    const auto usageError = settings.parse (args);
    if (usageError.isNotEmpty())
        return renderFail (usageError);

    const auto instrumentFile = argumentFile (settings.files[0]), songFile = argumentFile (settings.files[1]);
    const auto outFile = argumentFile (settings.files[2]);
    if (outFile.isDirectory())
        return renderFail ("cannot write " + outFile.getFullPathName() + ": it is a folder");
    if (! AtomicFile::resolveLinks (outFile).getParentDirectory().isDirectory())
        return renderFail ("cannot write " + outFile.getFullPathName() + ": its folder does not exist");

    juce::MidiMessageSequence song;
    auto songRead = SongReader::readFile (songFile, song);
    if (songRead.failed())
        return renderFail (songRead.getErrorMessage());

    const double rate = settings.rate.value;
    const double length = song.getEndTime() + settings.tail.value;
    if (length > settings.maxLength.value)
        return renderFail ("the song lasts " + juce::String (length, 1) + " s with its tail, longer than the limit of "
                           + formatNumber (settings.maxLength.value) + " s (--max-length to change it); nothing written");

    // The sounds go to the engine as the load makes them, as the editor's do.
    InstrumentModel model;
    SamplerEngine engine;
    engine.useLoadersStartedOnDemand();
    ModelSounds sounds (model, &engine);
    auto loaded = loadCommandInstrument (model, sounds, instrumentFile);
    if (loaded.failed())
        return renderFail (loaded.getErrorMessage());
    // Master filters only when asked for: a render depends on nothing but its arguments.
    std::unique_ptr<juce::XmlElement> masterFilters;
    if (settings.filters.isNotEmpty())
    {
        auto read = InstrumentXml::readFile (argumentFile (settings.filters));
        if (read.root == nullptr)
            return renderFail ("cannot read the master filters " + settings.filters + ": " + read.error);
        if (! read.root->hasTagName ("Instrument"))
            return renderFail ("cannot read the master filters " + settings.filters + ": the root element is <"
                               + read.root->getTagName() + ">, not <Instrument>");
        masterFilters = std::move (read.root);
    }

    engine.setMasterFilters (masterFilters.get());

    const int blockSize = (int) settings.block.value;
    engine.prepareToPlay (blockSize, rate);

    AtomicFile::Replacement output (outFile);
    if (output.getStatus().failed())
        return renderFail ("cannot write " + outFile.getFullPathName() + ": " + output.getStatus().getErrorMessage());
    SignalCleanup cleanup (output.getTemporaryFile());

    const auto totalFrames = (juce::int64) std::ceil (length * rate);
    std::unique_ptr<juce::FileOutputStream> plainStream;
    std::unique_ptr<StereoFloatWav> plainWriter;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* fileStream = nullptr; // owned by one of the writers
    {
        auto stream = std::make_unique<juce::FileOutputStream> (output.getTemporaryFile());
        if (! stream->openedOk())
            return renderFail ("cannot write " + outFile.getFullPathName() + ": " + stream->getStatus().getErrorMessage());
        fileStream = stream.get();
        if (StereoFloatWav::fits (totalFrames))
        {
            plainStream = std::move (stream);
            plainWriter = std::make_unique<StereoFloatWav> (*plainStream, rate, totalFrames);
        }
        else
        {
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
            if (writer == nullptr)
                return renderFail ("cannot write " + outFile.getFullPathName() + ": no WAV writer for this rate");
            stream.release();
        }
    }
    const FrameSink sink = [&] (const juce::AudioBuffer<float>& b, int n) {
        return plainWriter != nullptr ? plainWriter->write (b, n) : writer->writeFromAudioSampleBuffer (b, 0, n);
    };

    OfflineRenderer renderer (engine);
    if (! writeSong (song, renderer, sink, blockSize, rate, totalFrames))
        return renderFail ("cannot write " + outFile.getFullPathName() + ": disk full?");

    if (renderer.getStarvedWaits() > 0)
        return renderFail ("a sample file could not be streamed in time (" + juce::String (renderer.getStarvedWaits())
                           + " of " + juce::String (renderer.getRingTimeouts()) + " waits timed out with frames missing); nothing written");
    if (renderer.getRingTimeouts() > 0)
        std::cerr << "zelvomap-cli render: warning: " << renderer.getRingTimeouts()
                  << " waits for the sample readers timed out; every frame arrived in the end\n";

    // The rename still replaces the old file all at once, and a failed or
    // interrupted render leaves it untouched; but a render is not synced to the
    // disk first. It can be made again from the instrument and the song, and the
    // sync would wait for every byte of it to reach the disk, which costs a short
    // render more than the render itself.
    // The writer's last frames and its header reach the file only when it is
    // closed, and the framework ignores a failure then (a full disk, a size
    // limit): the file must be as long as what was written to it.
    const auto writtenBytes = fileStream->getPosition();
    writer.reset();
    plainWriter.reset();
    plainStream.reset();
    if (output.getTemporaryFile().getSize() < writtenBytes)
        return renderFail ("cannot write " + outFile.getFullPathName() + ": disk full?");

    auto committed = output.commit (AtomicFile::Replacement::Durability::unsynced);
    if (committed.failed())
        return renderFail (committed.getErrorMessage());
    return 0;
}
