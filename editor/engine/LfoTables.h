#pragma once

#include <array>
#include <cstddef>
#include <juce_core/juce_core.h>

/** The five oscillator shapes shared by every voice: 2048 entries each. The four
    fixed shapes are worked out when the program is compiled (the sine correctly
    rounded, the same on every machine) and live in its read-only data, whose
    pages cost nothing until an oscillator reads them; the random shape is drawn
    at run time.

    The random table is unipolar (0 to 1) while the other four swing from -1 to 1.
    The process-wide set draws it from the process-wide random generator; an
    engine that must play the same twice (an offline render) keeps a set of its
    own drawn from a seed. */
class LfoTables
{
public:
    static constexpr int size = 2048;
    using Table = std::array<double, size>;

    /** Builds the tables on the first call; safe from any thread. */
    static const LfoTables& get();

    /** A set whose random table is drawn from a generator with this seed. */
    explicit LfoTables (juce::int64 seed);

    /** Draws the random table again from a generator with this seed (not while
        a voice reads it). */
    void reseedRandom (juce::int64 seed);

    /** Shape numbers outside 0..4 play the sine. */
    const Table& table (int shape) const noexcept
    {
        return shape == randomShape ? random : fixedShapes[(shape >= 0 && shape < randomShape) ? shape : 0];
    }

    /** Linear interpolation between neighbouring entries; the phase is in table entries. */
    static double lookup (const Table& t, double phase) noexcept
    {
        const auto i = (long long) phase;
        const double fraction = phase - (double) i;
        const double a = t[(std::size_t) (i & (size - 1))];
        const double b = t[(std::size_t) ((i + 1) & (size - 1))];
        return a + (b - a) * fraction;
    }

private:
    static constexpr int randomShape = 4;
    static const std::array<Table, randomShape> fixedShapes;

    LfoTables();
    void fillRandom (juce::Random&);
    Table random;
};
