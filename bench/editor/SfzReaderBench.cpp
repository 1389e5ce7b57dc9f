// The SFZ reader on hostile shapes of text: one header of 100,000 opcodes
// against one of 10,000, with distinct names (a region keeps the first
// SfzReader::maxOpcodesPerRegion of them and reports the rest), and with one
// name set again and again. Linear reading gives a ratio near 10x; the figure
// is the ratio, both sides measured in this run (best of five each).
//
// Then nested #defines of growing depth, each name doubling the one before:
// the time to refuse them stays flat once their text would pass the limit.
//
//   bench_sfz_reader

#include "model/SfzReader.h"

#include <iostream>
#include <string>

namespace
{
    double secondsToRead (const juce::String& text, bool expectSuccess)
    {
        double best = 1.0e9;
        for (int round = 0; round < 5; ++round)
        {
            SfzInstrument inst;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto result = SfzReader::readText (text, juce::File::getSpecialLocation (juce::File::tempDirectory),
                                                     "bench.sfz", inst);
            best = juce::jmin (best, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
            if (result.wasOk() != expectSuccess)
                std::cerr << "unexpected: " << result.getErrorMessage() << "\n";
        }
        return best;
    }

    juce::String oneHeader (int numOpcodes, bool distinctNames)
    {
        std::string text ("<region> sample=a.wav");
        for (int i = 0; i < numOpcodes; ++i)
            text += (i % 8 == 0 ? "\n" : " ") + (distinctNames ? "op" + std::to_string (i) : std::string ("cutoff"))
                + "=" + std::to_string (i);
        return juce::String::fromUTF8 (text.c_str(), (int) text.size()) + "\n";
    }

    juce::String nestedDefines (int depth)
    {
        juce::String text ("#define $D0 ab\n");
        for (int i = 1; i <= depth; ++i)
            text << "#define $D" << i << " $D" << i - 1 << "$D" << i - 1 << "\n";
        return text << "<region> sample=a.wav group_label=$D" << depth << "\n";
    }
}

int main()
{
    for (bool distinct : { true, false })
    {
        const double small = secondsToRead (oneHeader (10000, distinct), true);
        const double large = secondsToRead (oneHeader (100000, distinct), true);
        std::cout << "one header, " << (distinct ? "distinct opcodes" : "one opcode set again") << ": 10,000 in "
                  << small * 1000.0 << " ms, 100,000 in " << large * 1000.0 << " ms; ratio " << large / small
                  << "x (linear: ~10x)\n";
    }

    const double shallow = secondsToRead (nestedDefines (16), true);
    for (int depth : { 24, 40, 60 })
    {
        const double deep = secondsToRead (nestedDefines (depth), depth < 24);
        std::cout << "nested #defines, depth " << depth << " (" << nestedDefines (depth).length() << " bytes): "
                  << deep * 1000.0 << " ms, " << deep / shallow << "x depth 16 (" << shallow * 1000.0 << " ms)\n";
    }
    return 0;
}
