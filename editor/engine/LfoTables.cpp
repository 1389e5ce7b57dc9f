#include "LfoTables.h"
#include <juce_core/juce_core.h>
#include <cmath>

const LfoTables& LfoTables::get()
{
    static const LfoTables instance;
    return instance;
}

LfoTables::LfoTables()
{
    buildFixedShapes();
    fillRandom (juce::Random::getSystemRandom());
}

LfoTables::LfoTables (juce::int64 seed)
{
    buildFixedShapes();
    reseedRandom (seed);
}

void LfoTables::reseedRandom (juce::int64 seed)
{
    juce::Random random (seed);
    fillRandom (random);
}

void LfoTables::fillRandom (juce::Random& random)
{
    for (int i = 0; i < size; ++i)
        tables[4][(size_t) i] = (double) (juce::uint32) random.nextInt() / 4294967295.0;
}

void LfoTables::buildFixedShapes()
{
    for (int i = 0; i < size; ++i)
    {
        const double x = (double) i;
        tables[0][(size_t) i] = std::sin (2.0 * juce::MathConstants<double>::pi * x / size);
        tables[1][(size_t) i] = i <= size / 2 ? 1.0 : -1.0;
        tables[2][(size_t) i] = i < size / 2 ? 4.0 * x / size - 1.0
                                             : 4.0 * (size - x) / size - 1.0;
        tables[3][(size_t) i] = 2.0 * x / size - 1.0;
    }
}
