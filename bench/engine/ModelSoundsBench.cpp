// What an edit costs the sounds of a large instrument: a move of one zone of
// 1,408 (a library's size) with the sounds following the model, against
// making every zone's sound again from its record and handing the engine the
// new set, as a publish that rebuilt everything would, in the same run.
// Prints the medians, the sounds made per move and the ratio; asserts nothing.
#include "engine/ModelSounds.h"
#include "TestFixtures.h"
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace zelvotest;

namespace
{
    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }

    template <typename Function>
    double millisecondsOf (Function&& f)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }
}

int main()
{
    TempFolder temp;
    juce::StringArray samples;
    for (auto* name : { "Piano_C4_p.wav", "Piano_C4_f.wav", "Snare_rr1.wav", "Snare_rr2.wav", "Pad_A3.wav" })
    {
        auto f = temp.getFile (name);
        if (! writeRampWav (f, 20000))
            return 1;
        samples.add (f.getFullPathName());
    }
    juce::String body;
    for (int i = 0; i < 1408; ++i)
        body << "<Region sample=\"" << samples[i % samples.size()] << "\" lokey=\"" << i % 128 << "\" hikey=\"" << i % 128
             << "\" lovel=\"" << 1 + (i / 128) * 11 << "\" hivel=\"" << 11 + (i / 128) * 11 << "\" ampeg_release=\"0.2\"/>";
    auto file = temp.getFile ("large.sml");
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>" + body + "</Instrument>\n");

    InstrumentModel model;
    SamplerEngine engine;
    ModelSounds sounds (model, &engine);
    const double load = millisecondsOf ([&] { model.load (file); });
    if (engine.getNumSounds() != 1408)
        return 1;

    std::vector<double> moves;
    const int builtBefore = sounds.getNumSoundsBuilt();
    for (int i = 0; i < 200; ++i)
        moves.push_back (millisecondsOf ([&] { model.moveZones ({ model.getZone (700) }, 0, i % 2 == 0 ? 1 : -1); }));
    const double builtPerMove = (sounds.getNumSoundsBuilt() - builtBefore) / 200.0;

    std::vector<double> rebuilds;
    for (int i = 0; i < 20; ++i)
        rebuilds.push_back (millisecondsOf ([&] {
            std::vector<StreamingSamplerSound::Ptr> all;
            for (int z = 0; z < model.getNumZones(); ++z)
                if (auto sound = ModelSounds::createSound (*InstrumentModel::createRegion (model.getZone (z))))
                    all.push_back (sound);
            engine.setSounds (std::move (all));
        }));

    std::printf ("load of 1408 zones with their sounds: %.1f ms\n", load);
    std::printf ("move of one zone: median %.3f ms, %.2f sounds made per move\n", median (moves), builtPerMove);
    std::printf ("every sound made again (baseline): median %.3f ms\n", median (rebuilds));
    std::printf ("ratio baseline/move: %.0fx\n", median (rebuilds) / median (moves));
    return 0;
}
