#include <gtest/gtest.h>
#include "engine/VoiceEnvelope.h"
#include "model/ZoneParameters.h"
#include <cstring>
#include <vector>

namespace
{
    struct Stages
    {
        double delay, attack, hold, decay, sustain, release, velToAttack;
    };

    ZoneParameters parameters (const Stages& s)
    {
        ZoneParameters p;
        p.ampDelay = s.delay;
        p.ampAttack = s.attack;
        p.ampHold = s.hold;
        p.ampDecay = s.decay;
        p.ampSustain = s.sustain;
        p.ampRelease = s.release;
        p.ampVelToAttack = s.velToAttack;
        return p;
    }

    /** The levels of one note, frame by frame or in pieces: released at
        releaseAt, until the note ends or frames have passed. */
    std::vector<float> levels (const ZoneParameters& p, int releaseAt, int frames, bool inPieces)
    {
        VoiceEnvelope env;
        env.start (p, 0.7, 1000.0);
        std::vector<float> out;
        const int pieces[] = { 1, 7, 3, 64, 2, 19 };
        for (int done = 0, piece = 0; done < frames; ++piece)
        {
            int n = juce::jmin (frames - done, inPieces ? pieces[piece % 6] : 1);
            if (done < releaseAt)
                n = juce::jmin (n, releaseAt - done);
            else if (done == releaseAt)
                env.beginRelease();

            float block[64];
            int sounding = n;
            if (inPieces)
            {
                sounding = env.fill (block, n);
            }
            else
            {
                double v = 0;
                if (env.next (v) == VoiceEnvelope::Frame::ended)
                    sounding = 0;
                block[0] = (float) v;
            }
            out.insert (out.end(), block, block + sounding);
            if (sounding < n)
                break;
            done += n;
        }
        return out;
    }
}

// The voice fills its envelope a stage at a time; those levels must be the
// frame-by-frame levels, bit for bit, wherever the blocks are cut, and the note
// must end on the same frame.
TEST (VoiceEnvelope, FillingInPiecesGivesTheFrameByFrameLevels)
{
    const Stages cases[] = {
        { 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0 }, // full level at once, ends right after release
        { 0.005, 0.02, 0.01, 0.03, 0.4, 0.025, 0.01 }, // every stage, released while sustaining
        { 0.0, 0.05, 0.0, 0.1, 0.2, 0.013, 0.0 }, // released during the attack
        { 0.03, 0.0, 0.0, 0.0, 0.8, 0.02, 0.0 }, // released during the delay
        { 0.0, 0.001, 0.002, 0.2, 0.0, 0.04, -0.001 }, // released during the decay towards silence
    };
    const int releaseAt[] = { 5, 90, 17, 12, 40 };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto p = parameters (cases[i]);
        const auto byFrame = levels (p, releaseAt[i], 400, false);
        const auto byPiece = levels (p, releaseAt[i], 400, true);
        ASSERT_EQ (byPiece.size(), byFrame.size()) << "case " << i;
        EXPECT_LT (byFrame.size(), 400u) << "case " << i << ": the release ends the note";
        EXPECT_EQ (std::memcmp (byPiece.data(), byFrame.data(), byFrame.size() * sizeof (float)), 0) << "case " << i;
    }
}
