/*
 * Checks that SFZ text, once imported, renders audio as the format defines. A table of cases pairs
 * an SFZ snippet with the notes to play, a render length and the measurements the output must
 * show. The fixture's SetUp writes sine files into a temporary folder before each test, and
 * runCase imports, renders and then measures each check. Separate tests cover round robins, seeded
 * random layers and record handling: generator sample names, opcode round trips through
 * ZoneParameters, and the findPlayed lookup that feeds the import report.
 */
#include <gtest/gtest.h>
#include "SfzPlaybackSupport.h"
#include "model/SfzOpcodes.h"

using namespace zelvotest;
using namespace sfzplay;

namespace
{
    /** What a render must show: a pitch, a component's level, where the sound
        starts or ends. Levels are in dB per channel; silent means below -60 dB. */
    struct Check
    {
        // Selects the measurement runCase makes, and so which fields count. pitch and level use
        // the from/to window and frequency. start and end compare the sound's edges with expected
        // seconds. endWithin treats from/to as inclusive bounds on the end time. loud looks only
        // at the window's peak.
        enum What
        {
            pitch,
            level,
            start,
            end,
            endWithin,
            loud
        } what;
        double from = 0, to = 0; // the window, seconds
        double frequency = 0; // the pitch expected, or the component measured
        // A level at or below silent turns the near-equality test into "under -60 dB".
        double expected = 0; // dB, or seconds
        // Only Level sets a channel, so every other check reads channel 0; the pan cases use
        // channel 1 for the side that pan=100 favours.
        int channel = 0;
    };

    // This is a sentinel far below any level a real expectation could ask for. runCase treats any
    // expected value at or below it as a silence test rather than a dB match.
    constexpr double silent = -400.0;

    // These build Checks by aggregate initialisation in field order: what, from, to, frequency,
    // expected, channel. Keep them in step if fields are reordered.
    Check Pitch (double from, double to, double hz) { return { Check::pitch, from, to, hz, 0, 0 }; }
    Check Level (double from, double to, double hz, double db, int ch = 0) { return { Check::level, from, to, hz, db, ch }; }
    Check Start (double seconds) { return { Check::start, 0, 0, 0, seconds, 0 }; }
    Check End (double seconds) { return { Check::end, 0, 0, 0, seconds, 0 }; }
    Check EndWithin (double from, double to) { return { Check::endWithin, from, to, 0, 0, 0 }; }
    Check Loud (double from, double to) { return { Check::loud, from, to, 0, 0, 0 }; }

    // The reference level of a plain region at full velocity. Every level expectation is written
    // as P plus the gain in dB that the opcodes under test should add.
    const double P = plainLevelDb();
    // Turns a linear gain into dB so that expectations read as P + db (gain); for example db (0.5)
    // is about -6.02.
    double db (double gain) { return toDb (gain); }

    /** The gain of the two-pole sections at f for a cutoff, Q from resonance in
        dB, through the bilinear transform (the analog response at the warped
        frequency). */
    double twoPole (const char* type, double f, double cutoff, double resonanceDb)
    {
        // The bilinear-prewarped frequency ratio. With f=440 and cutoff=220 the tangents are
        // nearly linear at audio rates, so w comes out close to 2.
        const double w = std::tan (juce::MathConstants<double>::pi * f / rate) / std::tan (juce::MathConstants<double>::pi * cutoff / rate);
        // Q comes from resonance in dB: 0 dB gives q=1 and 6 dB gives about 1.995. At w=1 the term
        // d equals 1/q, so the low pass gains exactly q. That is why the resonance case, with
        // cutoff=440, expects P + 6.
        const double q = std::pow (10.0, resonanceDb / 20.0);
        const double d = std::sqrt ((1 - w * w) * (1 - w * w) + (w / q) * (w / q));
        const juce::String t (type);
        // Worked example with w≈2 and q=1: d = sqrt(9 + 4) ≈ 3.61, so the low pass gain is about
        // 0.277, roughly -11.1 dB below P.
        if (t == "lpf_2p") return 1 / d;
        if (t == "hpf_2p") return w * w / d;
        if (t == "bpf_2p") return (w / q) / d;
        // Any type string not matched above falls through to this first-order low pass.
        return 1 / std::sqrt (1 + w * w); // lpf_1p
    }

    // One table row. name labels failures through SCOPED_TRACE, sfz is imported as written, notes
    // play for seconds, and every check is then tested against that one render.
    struct Case
    {
        const char* name;
        juce::String sfz;
        std::vector<Note> notes;
        double seconds;
        std::vector<Check> checks;
    };

    // Reorders its arguments into Note's field order {at, key, velocity, length}. By default a
    // note starts at 0, is held for 0.5 s and plays at velocity 127.
    const Note held (int key, double at = 0.0, double length = 0.5, int velocity = 127) { return { at, key, velocity, length }; }

    std::vector<Case> opcodeCases()
    {
        // vel64 is velocity 64 normalised, about 0.504. vel96 follows a straight line from the
        // curve point 0.5 at velocity 64 to 1.0 at 127: 96 is 32 of those 63 steps, giving about
        // 0.754.
        const double vel64 = 64.0 / 127.0, vel96 = 0.5 + 0.5 * 32.0 / 63.0;
        // In the expectations, the plain End (0.501) is the 0.5 s hold plus a 1 ms release.
        // rt_decay=6 after 0.5 s held gives -3 dB. The four volumes -1, -2, -3 and -4 add to -10.
        // Velocity 60 and key 65 sit midway through their fades, giving -3.0103 dB for equal power
        // and -6.0206 dB for the gain curve. A full pan gives +3.0103 dB on one side because the
        // centre sits at -3 dB per channel. end=22049 names the last of 22050 frames, half a
        // second at the 100-frames-per-cycle rate of 441 Hz.
        return {
            { "plain region: SFZ defaults (no decay, a release of 1 ms) and level",
              "<region> sample=s440.wav key=69",
              { held (69) },
              1.0,
              { Pitch (0.1, 0.45, 440), Level (0.1, 0.45, 440, P), Level (0.1, 0.45, 440, P, 1), End (0.501) } },
            { "transpose", "<region> sample=s440.wav key=69 transpose=12", { held (69) }, 1.0, { Pitch (0.1, 0.45, 880), Level (0.1, 0.45, 880, P) } },
            { "tune", "<region> sample=s440.wav key=69 tune=-100", { held (69) }, 1.0, { Pitch (0.1, 0.45, 440 * std::pow (2.0, -1.0 / 12)) } },
            { "octave_offset moves the incoming notes",
              "<control> octave_offset=1\n<region> sample=s440.wav key=69",
              { held (57), held (69, 0.6, 0.3) },
              1.0,
              { Pitch (0.1, 0.45, 440), Level (0.1, 0.45, 440, P), Level (0.65, 0.85, 440, silent) } },
            { "note_offset",
              "<control> note_offset=-2\n<region> sample=s440.wav key=69",
              { held (71) },
              1.0,
              { Pitch (0.1, 0.45, 440), Level (0.1, 0.45, 440, P) } },
            { "pitch_keycenter=sample takes the file's unity note",
              "<region> sample=s440u57.wav pitch_keycenter=sample",
              { held (57, 0, 0.3), held (69, 0.4, 0.3) },
              1.0,
              { Pitch (0.05, 0.28, 440), Pitch (0.45, 0.68, 880) } },
            { "volume", "<region> sample=s440.wav key=69 volume=-6", { held (69) }, 1.0, { Level (0.1, 0.45, 440, P - 6) } },
            { "amplitude", "<region> sample=s440.wav key=69 amplitude=50", { held (69) }, 1.0, { Level (0.1, 0.45, 440, P + db (0.5)) } },
            { "velocity squared at amp_veltrack=100", "<region> sample=s440.wav key=69", { held (69, 0, 0.5, 64) }, 1.0, { Level (0.1, 0.45, 440, P + db (vel64 * vel64)) } },
            { "amp_veltrack=50", "<region> sample=s440.wav key=69 amp_veltrack=50", { held (69, 0, 0.5, 64) }, 1.0, { Level (0.1, 0.45, 440, P + db (0.5 + 0.5 * vel64 * vel64)) } },
            { "amp_velcurve_N points, straight between",
              "<region> sample=s440.wav key=69 amp_velcurve_64=0.5",
              { held (69, 0, 0.3, 64), held (69, 0.4, 0.3, 96) },
              1.0,
              { Level (0.05, 0.28, 440, P + db (0.5)), Level (0.45, 0.68, 440, P + db (vel96)) } },
            { "pan=100", "<region> sample=s440.wav key=69 pan=100", { held (69) }, 1.0, { Level (0.1, 0.45, 440, silent, 0), Level (0.1, 0.45, 440, P + 3.0103, 1) } },
            { "pan=-50, constant power",
              "<region> sample=s440.wav key=69 pan=-50",
              { held (69) },
              1.0,
              { Level (0.1, 0.45, 440, db (0.62 * std::sin (0.375 * juce::MathConstants<double>::pi)), 0),
                Level (0.1, 0.45, 440, db (0.62 * std::sin (0.125 * juce::MathConstants<double>::pi)), 1) } },
            { "loop_mode=one_shot plays the whole sample", "<region> sample=s440.wav key=69 loop_mode=one_shot", { held (69, 0, 0.1) }, 1.5, { End (1.0), Level (0.5, 0.9, 440, P) } },
            { "end", "<region> sample=s440.wav key=69 end=22049", { held (69, 0, 0.8) }, 1.0, { End (0.5) } },
            { "loop_mode=no_loop with loop points", "<region> sample=s440.wav key=69 loop_mode=no_loop loop_start=1000 loop_end=2000", { held (69, 0, 1.5) }, 2.0, { End (1.0) } },
            { "loop_continuous without points plays the file's loop",
              "<region> sample=s441loop.wav key=69 loop_mode=loop_continuous",
              { held (69, 0, 1.5) },
              2.0,
              { End (1.501), Pitch (1.1, 1.45, 441), Level (1.1, 1.45, 441, P) } },
            { "loop_end names the loop's last frame: one cycle of 100 frames",
              "<region> sample=s441.wav key=69 loop_mode=loop_continuous loop_start=1000 loop_end=1099",
              { held (69, 0, 1.5) },
              2.0,
              { Pitch (1.1, 1.45, 441), Level (1.1, 1.45, 441, P) } },
            { "a file's loop plays when the region says nothing",
              "<region> sample=s441loop.wav key=69",
              { held (69, 0, 1.5) },
              2.0,
              { End (1.501), Level (1.1, 1.45, 441, P) } },
            { "loop_sustain loops while the key is held",
              "<region> sample=s441loop.wav key=69 loop_mode=loop_sustain",
              { held (69, 0, 1.5) },
              2.0,
              { End (1.501) } },
            // The loop is left at a loop end: at the first after the release
            // by the format, here at most a ring's read-ahead (16384 frames)
            // and one loop (10000) later; then the sample's rest, 33100 frames.
            { "loop_sustain lets go of the loop at the release",
              "<region> sample=s441loop.wav key=69 loop_mode=loop_sustain ampeg_release=5",
              { held (69, 0, 0.5) },
              3.0,
              { EndWithin ((31000 + 33100) / rate - 0.01, (22050 + 16384 + 10000 + 33100) / rate + 0.01),
                Level (2.1, 2.9, 441, silent) } },
            { "ampeg_release", "<region> sample=s440.wav key=69 ampeg_release=0.2", { held (69) }, 1.0, { End (0.7) } },
            { "trigger=release plays from the note-off, the whole sample",
              "<region> sample=s440.wav key=69 trigger=release",
              { held (69, 0, 0.3) },
              1.5,
              { Start (0.3), End (1.3), Level (0.4, 0.6, 440, P) } },
            { "rt_decay lowers a release trigger by the time held",
              "<region> sample=s440.wav key=69 trigger=release rt_decay=6",
              { held (69, 0, 0.5) },
              1.7,
              { Level (0.6, 0.9, 440, P - 3) } },
            { "trigger=first and trigger=legato",
              "<region> sample=s440.wav lokey=60 hikey=70 pitch_keytrack=0 trigger=first\n"
              "<region> sample=s660.wav lokey=60 hikey=70 pitch_keytrack=0 trigger=legato",
              { held (60, 0, 1.0), held (62, 0.3, 0.4) },
              1.2,
              { Level (0.05, 0.25, 440, P), Level (0.05, 0.25, 660, silent), Level (0.4, 0.65, 660, P) } },
            { "velocity crossfade, equal power",
              "<region> sample=s440.wav key=69 amp_veltrack=0 xfout_lovel=40 xfout_hivel=80\n"
              "<region> sample=s660.wav key=69 amp_veltrack=0 pitch_keycenter=69 xfin_lovel=40 xfin_hivel=80",
              { held (69, 0, 0.3, 60), held (69, 0.4, 0.3, 90), held (69, 0.8, 0.3, 30) },
              1.2,
              { Level (0.05, 0.28, 440, P - 3.0103), Level (0.05, 0.28, 660, P - 3.0103),
                Level (0.45, 0.68, 440, silent), Level (0.45, 0.68, 660, P),
                Level (0.85, 1.08, 440, P), Level (0.85, 1.08, 660, silent) } },
            { "velocity crossfade, xf_velcurve=gain",
              "<region> sample=s440.wav key=69 amp_veltrack=0 xf_velcurve=gain xfout_lovel=40 xfout_hivel=80",
              { held (69, 0, 0.3, 60) },
              0.5,
              { Level (0.05, 0.28, 440, P - 6.0206) } },
            { "key crossfades and xf_keycurve",
              "<region> sample=s440.wav lokey=0 hikey=127 pitch_keytrack=0 xfin_lokey=60 xfin_hikey=70\n"
              "<region> sample=s660.wav lokey=0 hikey=127 pitch_keytrack=0 xfout_lokey=60 xfout_hikey=70 xf_keycurve=gain",
              { held (65, 0, 0.3) },
              0.5,
              { Level (0.05, 0.28, 440, P - 3.0103), Level (0.05, 0.28, 660, P - 6.0206) } },
            { "cutoff, lpf_2p", "<region> sample=s440.wav key=69 cutoff=220 fil_type=lpf_2p", { held (69) }, 1.0, { Level (0.2, 0.45, 440, P + db (twoPole ("lpf_2p", 440, 220, 0))) } },
            { "cutoff alone is a two-pole low pass", "<region> sample=s440.wav key=69 cutoff=220", { held (69) }, 1.0, { Level (0.2, 0.45, 440, P + db (twoPole ("lpf_2p", 440, 220, 0))) } },
            { "resonance", "<region> sample=s440.wav key=69 cutoff=440 resonance=6", { held (69) }, 1.0, { Level (0.2, 0.45, 440, P + 6) } },
            { "cutoff, hpf_2p", "<region> sample=s440.wav key=69 cutoff=1320 fil_type=hpf_2p", { held (69) }, 1.0, { Level (0.2, 0.45, 440, P + db (twoPole ("hpf_2p", 440, 1320, 0))) } },
            { "cutoff, bpf_2p", "<region> sample=s440.wav key=69 cutoff=880 fil_type=bpf_2p", { held (69) }, 1.0, { Level (0.2, 0.45, 440, P + db (twoPole ("bpf_2p", 440, 880, 0))) } },
            { "cutoff, lpf_1p", "<region> sample=s440.wav key=69 cutoff=220 fil_type=lpf_1p", { held (69) }, 1.0, { Level (0.2, 0.45, 440, P + db (twoPole ("lpf_1p", 440, 220, 0))) } },
            { "group and off_by: a note chokes the other group",
              "<region> sample=s440.wav key=60 pitch_keycenter=60 group=1 off_by=2\n"
              "<region> sample=s660.wav key=62 pitch_keycenter=62 group=2",
              { held (60, 0, 1.0), held (62, 0.3, 0.6) },
              1.2,
              { Level (0.05, 0.28, 440, P), Level (0.35, 0.85, 440, silent), Level (0.35, 0.85, 660, P) } },
            { "polyphony of a group",
              "<region> sample=s440.wav lokey=60 hikey=62 pitch_keytrack=0 group=1 polyphony=1",
              { held (60, 0, 0.9), held (62, 0.3, 0.6) },
              1.2,
              { Level (0.35, 0.85, 440, P) } },
            { "set_cc default of an amplitude controller",
              "<control> set_cc30=64\n<region> sample=s440.wav key=69 amplitude_oncc30=100",
              { held (69) },
              1.0,
              { Level (0.1, 0.45, 440, P + db (64.0 / 127.0)) } },
            { "an amplitude controller no one sets stays at 0",
              "<region> sample=s440.wav key=69 amplitude_oncc30=100",
              { held (69) },
              1.0,
              { End (0.0) } },
            { "pan controller at its default",
              "<control> set_cc20=127\n<region> sample=s440.wav key=69 pan_oncc20=-100",
              { held (69) },
              1.0,
              { Level (0.1, 0.45, 440, P + 3.0103, 0), Level (0.1, 0.45, 440, silent, 1) } },
            { "set_hdcc: a controller default as a fraction",
              "<control> set_hdcc30=0.5\n<region> sample=s440.wav key=69 amplitude_oncc30=100",
              { held (69) },
              1.0,
              { Level (0.1, 0.45, 440, P + db (0.5)) } },
            { "group_volume, master_volume and global_volume add to the region's",
              "<global> global_volume=-1\n<master> master_volume=-2\n<group> group_volume=-3\n<region> sample=s440.wav key=69 volume=-4",
              { held (69) },
              1.0,
              { Level (0.1, 0.45, 440, P - 10) } },
            { "volume controller at its default",
              "<control> set_cc31=127\n<region> sample=s440.wav key=69 volume_oncc31=-12",
              { held (69) },
              1.0,
              { Level (0.1, 0.45, 440, P - 12) } },
            { "release time controller at its default",
              "<control> set_cc32=127\n<region> sample=s440.wav key=69 ampeg_release_oncc32=0.3",
              { held (69, 0, 0.4) },
              1.0,
              { End (0.7) } },
            { "keyswitches: sw_default, then the last switch pressed",
              "<region> sample=s440.wav key=69 sw_lokey=24 sw_hikey=25 sw_last=24 sw_default=24\n"
              "<region> sample=s660.wav key=69 sw_lokey=24 sw_hikey=25 sw_last=25 sw_default=24",
              { held (69, 0, 0.3), held (25, 0.35, 0.05), held (69, 0.5, 0.3) },
              1.0,
              { Level (0.05, 0.28, 440, P), Level (0.05, 0.28, 660, silent),
                Level (0.55, 0.78, 660, P), Level (0.55, 0.78, 440, silent) } },
            { "keyswitch ranges: a switch moves only the zones whose range holds it",
              "<region> sample=s440.wav key=69 sw_lokey=24 sw_hikey=25 sw_last=24 sw_default=24\n"
              "<region> sample=s660.wav key=69 sw_lokey=24 sw_hikey=25 sw_last=25 sw_default=24\n"
              "<region> sample=s440.wav key=72 pitch_keycenter=72 sw_lokey=36 sw_hikey=37 sw_last=36 sw_default=36\n"
              "<region> sample=s660.wav key=72 pitch_keycenter=72 sw_lokey=36 sw_hikey=37 sw_last=37 sw_default=36",
              { held (37, 0, 0.05), held (69, 0.1, 0.3), held (72, 0.5, 0.3) },
              1.0,
              { Level (0.15, 0.38, 440, P), Level (0.15, 0.38, 660, silent),
                Level (0.55, 0.78, 660, P), Level (0.55, 0.78, 440, silent) } },
            { "*sine sounds the note's pitch", "<region> sample=*sine key=69", { held (69) }, 1.0, { Pitch (0.1, 0.45, 440), Level (0.1, 0.45, 440, P), End (0.501) } },
            { "*sine follows the key", "<region> sample=*sine lokey=0 hikey=127", { held (81) }, 1.0, { Pitch (0.1, 0.45, 880), Level (0.1, 0.45, 880, P) } },
            { "*saw", "<region> sample=*saw key=69", { held (69) }, 1.0, { Pitch (0.1, 0.45, 440) } },
            { "*square", "<region> sample=*square key=69", { held (69) }, 1.0, { Pitch (0.1, 0.45, 440) } },
            { "*triangle", "<region> sample=*triangle key=69", { held (69) }, 1.0, { Pitch (0.1, 0.45, 440), Level (0.1, 0.45, 440, P + db (8.0 / (juce::MathConstants<double>::pi * juce::MathConstants<double>::pi))) } },
            { "*noise", "<region> sample=*noise key=69", { held (69) }, 1.0, { Loud (0.1, 0.45), End (0.501) } },
            { "*silence", "<region> sample=*silence key=69", { held (69) }, 1.0, { End (0.0) } },
        };
    }

    // temp lives as long as each test, so the files written in SetUp, and any that a test adds,
    // exist only for that test.
    class SfzOpcodes : public ::testing::Test
    {
    protected:
        TempFolder temp;

        void SetUp() override
        {
            // s440u57 carries unity note 57, so pitch_keycenter=sample plays 440 Hz at key 57 and
            // 880 Hz at key 69. s441loop carries a file loop from frame 1000 to 10999, which the
            // loop cases rely on when the region names no points.
            const SineFile files[] = {
                { "s440.wav", 440 }, { "s660.wav", 660 }, { "s441.wav", 441 }, { "s440u57.wav", 440, 1.0, 57 },
                // 441 Hz is 100 frames a cycle: a loop of whole cycles.
                { "s441loop.wav", 441, 1.0, 69, 1000, 10999 }
            };
            // A failed write stops SetUp, so no case runs against a missing sample.
            for (auto& f : files)
                ASSERT_TRUE (writeSine (temp.getFile (f.name), f));
        }

        // Imports the SFZ relative to the temp folder, so the sample names resolve to the files
        // written in SetUp. It renders once and evaluates every check on that buffer. SCOPED_TRACE
        // adds the case name to each failure, since all table cases share one TEST_F.
        void runCase (const Case& c)
        {
            SCOPED_TRACE (c.name);
            const auto out = render (importSounds (c.sfz, temp.get()), c.notes, c.seconds);
            for (auto& k : c.checks)
            {
                switch (k.what)
                {
                    case Check::pitch:
                    {
                        const double f = frequencyOf (out, k.channel, k.from, k.to);
                        // Pitch must agree within 5 cents of the expected frequency, measured on
                        // the check's channel over its window.
                        EXPECT_NEAR (cents (f, k.frequency), 0.0, 5.0) << "pitch " << f << " Hz, " << k.frequency << " Hz meant";
                        break;
                    }
                    case Check::level:
                    {
                        const double measured = toDb (amplitudeAt (out, k.channel, k.frequency, k.from, k.to));
                        // Silence is tested as an upper bound, because a component that is absent
                        // has no dB value to match.
                        if (k.expected <= silent)
                            EXPECT_LT (measured, -60.0) << k.frequency << " Hz in channel " << k.channel << " should be silent";
                        else
                            EXPECT_NEAR (measured, k.expected, 1.0) << k.frequency << " Hz in channel " << k.channel;
                        break;
                    }
                    // Start and end must fall within 10 ms of the expected seconds.
                    case Check::start: EXPECT_NEAR (soundStart (out), k.expected, 0.010) << "start"; break;
                    case Check::end: EXPECT_NEAR (soundEnd (out), k.expected, 0.010) << "end"; break;
                    case Check::endWithin:
                        // Both bounds are inclusive.
                        EXPECT_TRUE (soundEnd (out) >= k.from && soundEnd (out) <= k.to) << "end " << soundEnd (out);
                        break;
                    // Used for *noise, where no single frequency component can be measured: the
                    // window's peak must simply exceed -20 dB.
                    case Check::loud: EXPECT_GT (peakDb (out, k.channel, k.from, k.to), -20.0); break;
                }
            }
        }
    };
}

// Runs every table case in turn. The checks use EXPECT, so one failing case still lets the later
// ones run and report.
TEST_F (SfzOpcodes, EachPlaysAsTheFormatDefines)
{
    for (auto& c : opcodeCases())
        runCase (c);
}

// Four files at distinct frequencies sit at seq_position 1 to 4 in a group of seq_length 4. Six
// notes are played, so the last two wrap back to positions 1 and 2.
TEST_F (SfzOpcodes, RoundRobinsCycleInOrder)
{
    const double frequencies[] = { 300, 400, 500, 600 };
    juce::String sfz = "<group> key=60 pitch_keytrack=0 seq_length=4\n";
    for (int i = 0; i < 4; ++i)
    {
        // The names are rr1.wav to rr4.wav, written into the same temp folder the SFZ is imported
        // from.
        const juce::String name = "rr" + juce::String (i + 1) + ".wav";
        ASSERT_TRUE (writeSine (temp.getFile (name), { name.toRawUTF8(), frequencies[i] }));
        sfz << "<region> sample=" << name << " seq_position=" << (i + 1) << "\n";
    }

    std::vector<Note> notes;
    // Notes start every 0.25 s and last 0.2 s, so no two overlap and each window hears a single
    // voice.
    for (int n = 0; n < 6; ++n)
        notes.push_back (held (60, 0.25 * n, 0.2));
    const auto out = render (importSounds (sfz, temp.get()), notes, 1.6);

    for (int n = 0; n < 6; ++n)
    {
        // The window runs from 0.02 s to 0.18 s into each note, clear of its onset and of its 1 ms
        // release.
        const double from = 0.25 * n + 0.02, to = 0.25 * n + 0.18;
        for (int i = 0; i < 4; ++i)
        {
            const double level = toDb (amplitudeAt (out, 0, frequencies[i], from, to));
            // Note n must play position n % 4 + 1; for example note 5 plays rr2, at P, and every
            // other file must stay below -60 dB.
            if (i == n % 4)
                EXPECT_NEAR (level, P, 1.0) << "note " << n << " should play round robin " << i + 1;
            else
                EXPECT_LT (level, -60.0) << "note " << n << " plays round robin " << i + 1 << " as well";
        }
    }
}

// The two regions split the random range at 0.5, so each note should draw exactly one of them. The
// seed passed to render decides which one.
TEST_F (SfzOpcodes, RandomLayersPlayOneAtATimeTheSameForTheSameSeed)
{
    const juce::String sfz = "<region> sample=s440.wav key=69 lorand=0 hirand=0.5\n"
                             "<region> sample=s660.wav key=69 pitch_keycenter=69 lorand=0.5 hirand=1\n";
    std::vector<Note> notes;
    for (int n = 0; n < 12; ++n)
        notes.push_back (held (69, 0.2 * n, 0.15));
    const auto sounds = importSounds (sfz, temp.get());

    // Checks that each note sounds one layer at P with the other silent. It writes "a" for 440 Hz
    // or "b" for 660 Hz into a string, so that whole sequences can be compared.
    const auto layersOf = [&] (const juce::AudioBuffer<float>& out) {
        juce::String layers;
        for (int n = 0; n < 12; ++n)
        {
            const double a = toDb (amplitudeAt (out, 0, 440, 0.2 * n + 0.02, 0.2 * n + 0.14));
            const double b = toDb (amplitudeAt (out, 0, 660, 0.2 * n + 0.02, 0.2 * n + 0.14));
            EXPECT_TRUE ((std::abs (a - P) < 1.0 && b < -60) || (std::abs (b - P) < 1.0 && a < -60))
                << "note " << n << " must play exactly one layer: " << a << " dB, " << b << " dB";
            layers << (a > b ? "a" : "b");
        }
        return layers;
    };

    // Both renders use seed 1; the third uses seed 2.
    const auto first = render (sounds, notes, 2.5, 1);
    const auto again = render (sounds, notes, 2.5, 1);
    const auto other = render (sounds, notes, 2.5, 2);
    // Compares raw float bytes on both channels, so "the same seed" means bit-identical output,
    // not merely the same layers.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (first.getReadPointer (c), again.getReadPointer (c), sizeof (float) * (size_t) first.getNumSamples()), 0)
            << "two renders with one seed differ";

    const auto layers = layersOf (first), otherLayers = layersOf (other);
    // With 12 draws, each layer is expected to appear at least once for seed 1.
    EXPECT_TRUE (layers.contains ("a") && layers.contains ("b")) << layers;
    // The two sequences are expected to differ; for fixed seeds this outcome is deterministic, not
    // a matter of chance at run time.
    EXPECT_NE (layers, otherLayers) << "another seed should draw other layers";
}

// A generator name starting with "*" is kept verbatim as the region's sample attribute, while
// ZoneParameters turns it into a Generator value instead of a file path.
TEST (SfzRecord, AGeneratorIsNoFile)
{
    SfzInstrument instrument;
    // The reader takes the SFZ text directly, so no file on disk is read for this test.
    ASSERT_TRUE (SfzReader::readText ("<region> sample=*noise key=69", juce::File ("/tmp"), "g.sfz", instrument).wasOk());
    EXPECT_EQ (instrument.regions[0]->getStringAttribute ("sample"), "*noise");
    ZoneParameters p;
    p.readFrom (*instrument.regions[0]);
    EXPECT_EQ (p.generator.get(), (int) Generator::noise);
}

// Two properties are checked. First, a zone created by createDefaultRegion, read and written back,
// keeps only the classic attribute set and the editor level law. Second, every newer opcode read
// from a region is written back as the identical string.
TEST (SfzRecord, NewOpcodesSurviveTheDocumentAndStayOutOfOldOnes)
{
    // A zone made in the editor writes what it always wrote.
    auto editorZone = createDefaultRegion ("/s/a.wav", 60, 62, 1, 127, 61);
    ZoneParameters p;
    p.readFrom (*editorZone);
    p.writeTo (*editorZone);
    EXPECT_EQ (p.levelLaw.get(), (int) LevelLaw::editor);
    // Each attribute the zone holds after writeTo must belong to the classic list; any new opcode
    // written by default would fail here, by name.
    for (int i = 0; i < editorZone->getNumAttributes(); ++i)
        EXPECT_TRUE (juce::StringArray ({ "sample", "lokey", "hikey", "lovel", "hivel", "pitch_keycenter", "loop_start",
                                          "loop_end", "xfade", "tune", "delay", "offset", "volume", "pan", "ampeg_vel2attack",
                                          "ampeg_attack", "ampeg_hold", "ampeg_decay", "ampeg_sustain", "ampeg_release",
                                          "amp_veltrack", "pitchlfo_shape", "pitchlfo_delay", "pitchlfo_fade", "pitchlfo_freq",
                                          "pitchlfo_depth", "amplfo_shape", "amplfo_delay", "amplfo_fade", "amplfo_freq",
                                          "amplfo_depth", "bend_up", "bend_down", "pitch_keytrack", "pitch_veltrack" })
                         .contains (editorZone->getAttributeName (i)))
            << editorZone->getAttributeName (i);

    // Each field saved under its opcode and read back.
    auto region = juce::parseXML ("<Region sample='/s/a.wav' seq_length='4' seq_position='3' lorand='0.25' hirand='0.5' "
                                  "transpose='-12' trigger='release' rt_decay='3' loop_mode='one_shot' end='999' "
                                  "xfin_lovel='10' xfin_hivel='20' xfout_lovel='30' xfout_hivel='40' xfin_lokey='50' "
                                  "xfin_hikey='55' xfout_lokey='70' xfout_hikey='80' xf_velcurve='gain' xf_keycurve='gain' "
                                  "cutoff='1000' resonance='3' fil_type='hpf_2p' group='2' off_by='3' polyphony='4' "
                                  "sw_lokey='24' sw_hikey='30' sw_last='25' sw_default='26' amplitude='50' level_law='sfz'/>");
    // The input strings, such as '0.25', '-12' and 'gain', must come back unchanged, so writeTo
    // has to preserve both the values and their text form.
    ZoneParameters r;
    r.readFrom (*region);
    // The values are written into a separate default region, so anything found there came from r's
    // writeTo.
    auto written = createDefaultRegion ("/s/a.wav", 0, 127, 1, 127, 60);
    r.writeTo (*written);
    for (auto* name : { "seq_length", "seq_position", "lorand", "hirand", "transpose", "trigger", "rt_decay", "loop_mode",
                        "end", "xfin_lovel", "xfin_hivel", "xfout_lovel", "xfout_hivel", "xfin_lokey", "xfin_hikey",
                        "xfout_lokey", "xfout_hikey", "xf_velcurve", "xf_keycurve", "cutoff", "resonance", "fil_type",
                        "group", "off_by", "polyphony", "sw_lokey", "sw_hikey", "sw_last", "sw_default", "amplitude", "level_law" })
        EXPECT_EQ (written->getStringAttribute (name), region->getStringAttribute (name)) << name;
}

// findPlayed returns null for an opcode that is not played. A non-null entry whose partly is set
// marks an opcode that is played only in part. The cases show that amp_velcurve_ accepts 64 and
// 0127 but not 128, and that an oncc name needs a number.
TEST (SfzRecord, TheOpcodesPlayedAreNamedForTheImportReport)
{
    struct Case
    {
        const char* opcode;
        bool honoured;
        bool partly;
    };
    const Case cases[] = {
        { "seq_length", true, false }, { "lorand", true, false }, { "trigger", true, true }, { "loop_mode", true, true }, { "xfin_lovel", true, false }, { "xf_velcurve", true, false }, { "amp_velcurve_64", true, false }, { "amp_velcurve_128", false, false }, { "cutoff", true, false }, { "fil_type", true, false }, { "off_by", true, false }, { "polyphony", true, true }, { "sw_last", true, false }, { "sw_lokey", true, false }, { "set_cc20", true, false }, { "set_hdcc7", true, false }, { "pan_oncc10", true, true }, { "amplitude_cc30", true, true }, { "ampeg_release_oncc64", true, true }, { "tune_oncc1", false, false }, { "group_volume", true, false }, { "octave_offset", true, false }, { "pitch_keycenter", true, false }, { "fileg_attack", false, false }, { "loop_crossfade", false, false }, { "offset_random", false, false }, { "pan_oncc", false, false }, { "level_law", true, false },
        // A number of any length in a name from a file: no overflow on the way to "over 127".
        { "pan_oncc99999999999999999999", false, false },
        { "amp_velcurve_0127", true, false }
    };
    for (auto& c : cases)
    {
        // The table also feeds names with huge numbers; the lookup must reject these without the
        // parsed number overflowing on the way to the above-127 check.
        const auto* entry = SfzOpcodes::findPlayed (c.opcode);
        EXPECT_EQ (entry != nullptr, c.honoured) << c.opcode;
        EXPECT_EQ (entry != nullptr && entry->partly != nullptr, c.partly) << c.opcode;
    }
}
