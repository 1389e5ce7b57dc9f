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
    auto& random = juce::Random::getSystemRandom();

    for (int i = 0; i < size; ++i)
    {
        const double x = (double) i;
        tables[0][(size_t) i] = std::sin (2.0 * juce::MathConstants<double>::pi * x / size);
        tables[1][(size_t) i] = i <= size / 2 ? 1.0 : -1.0;
        tables[2][(size_t) i] = i < size / 2 ? 4.0 * x / size - 1.0
                                             : 4.0 * (size - x) / size - 1.0;
        tables[3][(size_t) i] = 2.0 * x / size - 1.0;
        tables[4][(size_t) i] = (double) (juce::uint32) random.nextInt() / 4294967295.0;
    }
}
