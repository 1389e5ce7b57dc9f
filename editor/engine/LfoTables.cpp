/*
 * Fills the sine, square, triangle and sawtooth tables at compile time, and the random table from
 * a generator when each set is constructed.
 */
#include "LfoTables.h"
#include <juce_core/juce_core.h>
#include <cmath>

namespace
{
    // Sine, square, triangle and sawtooth, evaluated by the compiler.
    constexpr std::array<LfoTables::Table, 4> makeFixedShapes()
    {
        constexpr int size = LfoTables::size;
        std::array<LfoTables::Table, 4> t {};
        for (int i = 0; i < size; ++i)
        {
            const double x = (double) i;
            t[0][(size_t) i] = std::sin (2.0 * juce::MathConstants<double>::pi * x / size);
            // The midpoint counts as high, so entries 0 to 1024 of 2048 are +1.
            t[1][(size_t) i] = i <= size / 2 ? 1.0 : -1.0;
            // The wave rises from -1 at entry 0 to 1 at entry 1024, then falls back.
            t[2][(size_t) i] = i < size / 2 ? 4.0 * x / size - 1.0
                                            : 4.0 * (size - x) / size - 1.0;
            t[3][(size_t) i] = 2.0 * x / size - 1.0;
        }
        return t;
    }
}

constexpr std::array<LfoTables::Table, 4> LfoTables::fixedShapes = makeFixedShapes();

const LfoTables& LfoTables::get()
{
    // Built on the first call; C++ makes that first construction thread-safe.
    static const LfoTables instance;
    return instance;
}

LfoTables::LfoTables()
{
    fillRandom (juce::Random::getSystemRandom());
}

LfoTables::LfoTables (juce::int64 seed)
{
    reseedRandom (seed);
}

void LfoTables::reseedRandom (juce::int64 seed)
{
    juce::Random r (seed);
    fillRandom (r);
}

void LfoTables::fillRandom (juce::Random& r)
{
    for (int i = 0; i < size; ++i)
        random[(size_t) i] = (double) (juce::uint32) r.nextInt() / 4294967295.0;
}
