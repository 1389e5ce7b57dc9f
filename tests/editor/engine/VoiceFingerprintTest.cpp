// Renders a set of instruments offline through the audition engine and compares
// each render, bit for bit, with a fingerprint recorded from the voice as it
// plays today. A change to the voice's code that is meant to leave the sound
// alone (a reorganisation, a faster path) must leave these untouched; a change
// that is meant to alter the sound re-records the fingerprints it alters.
//
// The fingerprints hold for this toolchain's floating-point code generation (the
// project's RelWithDebInfo build on Debian 12, x86-64). On a failure the message
// gives the new values in the table's own form.
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace zelvotest;

namespace
{
    // At 48 kHz the stereo source plays at its own rate, while the mono 44.1 kHz source must be
    // resampled.
    constexpr double outputRate = 48000.0;
    // 480 divides 24000 exactly, so the render loop makes 50 full blocks and never needs a shorter
    // last one.
    constexpr int renderFrames = 24000, blockFrames = 480;

    // One MIDI event at an absolute frame in the render; Rig::render turns it into a
    // block-relative event.
    struct Event
    {
        int frame;
        enum Kind
        {
            on,
            off,
            wheel
        } kind;
        // For wheel events the value is a 14-bit position: 0, 8192 (centre) and 16383 are used
        // below.
        int value; // note, or wheel position
        // Only note-on messages use this; note-offs are built without a velocity.
        float velocity = 1.0f;
    };

    // One render to check. The fields are listed in the same order the table in cases() fills
    // them.
    struct Case
    {
        const char* name;
        // Selects the 44.1 kHz mono source instead of the 48 kHz stereo one.
        bool monoFile;
        juce::String region;
        // Filter elements handed to regionXml next to the region attributes; an empty string means
        // no filters.
        const char* filters;
        std::vector<Event> events;
        // Channel count of the render buffer; 1 exercises mono output.
        int outputChannels;
        std::uint64_t hash;
        // middle is taken from channel 0 only, while peak is taken over all channels.
        float middle, peak; // the left sample at frame 12000 and the largest magnitude
    };

    // Each attribute fragment starts with a space because it is appended straight after the root
    // attribute.
    const char* const loop = " loop_start='8000' loop_end='16000' xfade='1000'";
    const char* const twoFilters = "<filter type='lowpass' freq='3000' gain='1'/><filter type='highpass' freq='120' gain='1'/>";
    const char* const otherFilters = "<filter type='lowshelf' freq='300' q='0.7' gain='2'/><filter type='highshelf' freq='5000' q='0.9' gain='0.5'/>"
                                     "<filter type='bandpass' freq='1200' q='2' gain='1.8'/>";
    const char* const fourFilters = "<filter type='lowpass' freq='8000' gain='1'/><filter type='highpass' freq='40' gain='1'/>"
                                    "<filter type='lowshelf' freq='200' q='0.7' gain='1.5'/><filter type='highshelf' freq='6000' q='0.7' gain='0.8'/>";
    const char* const bothLfos = " pitchlfo_freq='5' pitchlfo_depth='20' amplfo_freq='3' amplfo_depth='2' amplfo_shape='triangle'";

    // Note i (48 + i) starts at frame 700 * i with velocity 0.5 + 0.03 * i. When released is true,
    // every third note (i = 0, 3, …, 15, six in all) stops at 12000 + 500 * i; for example, note
    // 63 starts at 10500 and stops at 19500, both within the 24000 frames.
    std::vector<Event> sixteenNotes (bool released)
    {
        std::vector<Event> events;
        for (int i = 0; i < 16; ++i)
        {
            events.push_back ({ 700 * i, Event::on, 48 + i, 0.5f + 0.03f * (float) i });
            if (released && i % 3 == 0)
                events.push_back ({ 12000 + 500 * i, Event::off, 48 + i });
        }
        return events;
    }

    std::vector<Case> cases()
    {
        // Every case shares this key centre; r appends the case's own attributes to it.
        const juce::String root = "pitch_keycenter='60'";
        auto r = [&] (const juce::String& extra) { return root + extra; };

        return {
            { "root note, ratio 1", false, r (""), "", { { 0, Event::on, 60 } }, 2, 0xb9972e1efd735bb8ull, 0.0141677866f, 0.0899963379f },
            { "below the root, looped", false, r (loop), "", { { 100, Event::on, 53, 0.8f } }, 2, 0x8fd32710d9a3a9edull, -0.0244914778f, 0.072234869f },
            { "above the root, looped, released", false, r (loop), "", { { 0, Event::on, 67 }, { 15000, Event::off, 67 } }, 2, 0x5351cb354bd5a27eull, 0.0282869879f, 0.0899681672f },
            { "mono file at 44.1 kHz, tuned, panned", true, r (" tune='-30' pan='-40'"), "", { { 0, Event::on, 61, 0.7f } }, 2, 0x8df1e731845a193cull, 0.036247272f, 0.0882645175f },
            { "every envelope stage, start delay, offset", false, r (" delay='0.01' offset='500' ampeg_delay='0.02' ampeg_attack='0.05' ampeg_hold='0.03' ampeg_decay='0.1'"
                                                                     " ampeg_sustain='40' ampeg_release='0.08' ampeg_vel2attack='0.02' amp_veltrack='60'"),
              "",
              { { 0, Event::on, 62, 0.6f }, { 16000, Event::off, 62 } },
              2,
              0xf6e18a18fb87be88ull,
              -0.0171934161f,
              0.0681409016f },
            { "pitch bend up, down and back", false, r (juce::String (loop) + " bend_up='300' bend_down='700'"), "", { { 0, Event::on, 60 }, { 5000, Event::wheel, 16383 }, { 12000, Event::wheel, 0 }, { 18000, Event::wheel, 8192 } }, 2, 0x11a3b61f3478cd11ull, -0.0146457674f, 0.0899871886f },
            { "pitch oscillator with delay and fade", false, r (juce::String (loop) + " pitchlfo_freq='5.5' pitchlfo_depth='35' pitchlfo_delay='0.05' pitchlfo_fade='0.1'"), "", { { 0, Event::on, 64 } }, 2, 0x2891fd7b4107685eull, 0.0391869806f, 0.0899700969f },
            { "amplitude oscillator, attack and release", false, r (" amplfo_freq='4' amplfo_depth='6' amplfo_shape='triangle' amplfo_delay='0.02' amplfo_fade='0.05'"
                                                                    " ampeg_attack='0.03' ampeg_release='0.1'"),
              "",
              { { 0, Event::on, 57 }, { 14000, Event::off, 57 } },
              2,
              0x9e584052e5f68f5full,
              -0.0556273572f,
              0.176286459f },
            { "rectangle pitch, sawtooth amplitude", false, r (juce::String (loop) + " pitchlfo_shape='rectangle' pitchlfo_freq='7' pitchlfo_depth='50'"
                                                                                     " amplfo_shape='sawtooth' amplfo_freq='2' amplfo_depth='3'"),
              "",
              { { 0, Event::on, 59 } },
              2,
              0xee068c47458e7d01ull,
              0.0359542184f,
              0.126631036f },
            { "random shapes", false, r (juce::String (loop) + " pitchlfo_shape='random' pitchlfo_freq='9' pitchlfo_depth='40'"
                                                               " amplfo_shape='random' amplfo_freq='11' amplfo_depth='4'"),
              "",
              { { 0, Event::on, 66 } },
              2,
              0x898931844785d4d3ull,
              -0.0369797498f,
              0.138701811f },
            { "low and high pass at the root", false, r (""), twoFilters, { { 0, Event::on, 60 } }, 2, 0x2cf3fd1ea8449216ull, 0.0268609449f, 0.0853734985f },
            { "shelves and band, transposed, released", false, r (loop), otherFilters, { { 0, Event::on, 65 }, { 9000, Event::off, 65 } }, 2, 0x6e25a96f90bc27bfull, -0.0816801712f, 0.134676784f },
            { "both oscillators and four filters", false, r (juce::String (loop) + bothLfos), fourFilters, { { 0, Event::on, 55, 0.9f } }, 2, 0xcfe5e3495367c351ull, 0.0562912822f, 0.128840327f },
            { "mono output, filters, pan", false, r (juce::String (loop) + " pan='70'"), otherFilters, { { 0, Event::on, 63 }, { 20000, Event::off, 63 } }, 1, 0xb9210f46d83a8be9ull, -0.163436919f, 0.259965539f },
            { "mono output, both oscillators", true, r (juce::String (loop) + bothLfos), "", { { 0, Event::on, 58 } }, 1, 0x51bc20189958d08bull, -0.1175984f, 0.224769041f },
            { "sixteen voices, plain", false, r (juce::String (loop) + " ampeg_release='0.05'"), "", sixteenNotes (true), 2,
              0x837ba8c244367f4bull, 0.0187261123f, 0.440829962f },
            { "sixteen voices, oscillators and filters", false, r (juce::String (loop) + bothLfos), fourFilters,
              sixteenNotes (true), 2,
              0x333771c105581cdaull, 0.0895336568f, 0.571547449f },
        };
    }

    /** FNV-1a over the bits of every sample, channel after channel. */
    std::uint64_t fingerprint (const juce::AudioBuffer<float>& b)
    {
        // The standard 64-bit FNV-1a start value; 0x100000001b3 below is its multiplier.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            const float* x = b.getReadPointer (c);
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                std::uint32_t bits;
                // Copying the bytes reads the float's bit pattern without breaking C++ aliasing
                // rules; -0.0 and 0.0 therefore hash differently.
                std::memcpy (&bits, x + i, sizeof bits);
                for (int k = 0; k < 4; ++k)
                {
                    // Bytes go in least significant first by shifting, so the hash does not depend
                    // on the host's byte order.
                    h ^= (bits >> (8 * k)) & 0xff;
                    h *= 0x100000001b3ull;
                }
            }
        }
        return h;
    }

    // Writes the two source files once and redirects the config folder for the Rig's lifetime;
    // render builds a new harness each time, so no state carries from one render to the next.
    struct Rig
    {
        TempFolder temp;
        juce::String previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        juce::File stereo = temp.getFile ("stereo.wav"), mono = temp.getFile ("mono.wav");

        Rig()
        {
            setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1); // no master filters
            // Two channels at 48 kHz, 16-bit, 30000 frames. Channel 1's slow sine runs 1.25 times
            // faster, and its fast sine is shifted by one radian, so the two channels differ. The
            // peak source level is at most 0.6.
            writeAudioFile (stereo, 2, 48000.0, 16, 30000, [] (int c, int n) {
                return 0.4f * (float) std::sin (0.021 * n * (1.0 + 0.25 * c)) + 0.2f * (float) std::sin (0.29 * n + c);
            });
            // One channel at 44.1 kHz, 24-bit, 20000 frames, with a peak of at most 0.6.
            writeAudioFile (mono, 1, 44100.0, 24, 20000, [] (int, int n) {
                return 0.5f * (float) std::sin (0.017 * n) + 0.1f * (float) std::sin (0.41 * n);
            });
        }
        ~Rig() { setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1); }

        juce::AudioBuffer<float> render (const Case& c)
        {
            TestHarness harness;
            harness.prepareToPlay (blockFrames, outputRate);
            harness.addSound (new StreamingSamplerSound (c.monoFile ? mono : stereo, *regionXml (c.region, c.filters)));

            OfflineRenderer renderer (harness);
            juce::AudioBuffer<float> out (c.outputChannels, renderFrames);
            // Cleared so the fingerprint never depends on whatever the buffer's memory held
            // before.
            out.clear();
            for (int done = 0; done < renderFrames; done += blockFrames)
            {
                juce::MidiBuffer midi;
                for (auto& e : c.events)
                {
                    // Each event goes into the block whose range [done, done + 480) holds its
                    // frame. For example, the wheel event at 5000 lands in the block at 4800,
                    // offset 200.
                    if (e.frame < done || e.frame >= done + blockFrames)
                        continue;
                    const auto m = e.kind == Event::on ? juce::MidiMessage::noteOn (1, e.value, e.velocity)
                        : e.kind == Event::off         ? juce::MidiMessage::noteOff (1, e.value)
                                                       : juce::MidiMessage::pitchWheel (1, e.value);
                    midi.addEvent (m, e.frame - done);
                }
                renderer.renderBlock (out, done, blockFrames, midi);
            }
            // Must be zero in every case for the fingerprint to count.
            EXPECT_EQ (renderer.getRingTimeouts(), 0) << c.name;
            return out;
        }
    };

    // %.9g gives the 9 significant digits that recover a float exactly, and the format matches the
    // table entries, so a failing comparison prints values that can be pasted straight back.
    juce::String describe (std::uint64_t hash, float middle, float peak)
    {
        char text[128];
        std::snprintf (text, sizeof text, "0x%016llxull, %.9gf, %.9gf", (unsigned long long) hash, (double) middle, (double) peak);
        return text;
    }
}

TEST (VoiceFingerprint, RendersMatchTheRecordedSound)
{
    Rig rig;
    for (auto& c : cases())
    {
        const auto out = rig.render (c);
        const auto hash = fingerprint (out);
        // renderFrames / 2 is frame 12000, the frame named in Case::middle.
        const float middle = out.getSample (0, renderFrames / 2);
        // This two-argument overload takes the largest magnitude across all channels.
        const float peak = out.getMagnitude (0, renderFrames);

        // A render that is silent or blows up would fingerprint as well as any.
        EXPECT_GT (peak, 0.01f) << c.name;
        EXPECT_LT (peak, 2.0f) << c.name;

        // Comparing the formatted strings checks all three values at once and shows both lines on
        // a mismatch.
        EXPECT_EQ (describe (hash, middle, peak), describe (c.hash, c.middle, c.peak)) << c.name;
    }
}

TEST (VoiceFingerprint, SameInputRendersTheSameTwice)
{
    // The fingerprints mean something only if a render does not depend on how
    // the loader threads happen to be scheduled.
    Rig rig;
    // The table is built once, so the case found below refers to a vector that outlives the loop.
    const auto all = cases();
    for (auto* name : { "both oscillators and four filters", "sixteen voices, plain", "random shapes" })
    {
        // Each name must match a table entry's name exactly.
        const auto& c = *std::find_if (all.begin(), all.end(), [&] (const Case& k) { return juce::String (k.name) == name; });
        // Both renders use the same Rig but separate harnesses; only the loader threads'
        // scheduling can differ between them.
        EXPECT_EQ (fingerprint (rig.render (c)), fingerprint (rig.render (c))) << name;
    }
}
