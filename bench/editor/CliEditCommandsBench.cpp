// What zelvomap-cli's editing commands cost, against info on the same instrument
// in the same run: a library of 12 notes x 3 layers x 2 round robins (72 zones,
// every zone piled on the same keys), and the same library as an SFZ file.
//
//   info        load the instrument and list it: the baseline
//   automap     load, place every zone by its sample's name, save
//   import-sfz  read the SFZ file, save the instrument
//   export-sfz  load the instrument, write it as SFZ
//
// Each is run many times in turn; medians of wall-clock and CPU time are
// printed with their ratio to info's. Given another zelvomap-cli (an earlier
// build), its runs are interleaved with this build's and printed beside them.
//
//   bench_cli_edit_commands [RUNS] [OTHER_ZELVOMAP_CLI]

#include "TestFixtures.h"
#include "ProcessTiming.h"

#include <iostream>

using namespace benchtiming;

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? juce::jmax (3, juce::String (argv[1]).getIntValue()) : 20;
    zelvotest::TempFolder temp;
    juce::StringArray programs { zelvotest::programFolder().getChildFile ("zelvomap-cli").getFullPathName() };
    if (argc > 2)
        programs.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).getFullPathName());

    juce::String regions, sfz ("<control> default_path=samples/\n");
    const char* notes[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const char* layers[] = { "p", "mf", "f" };
    for (int n = 0; n < 12; ++n)
    {
        sfz << "<group> key=" << (48 + n) << " seq_length=2\n";
        for (int l = 0; l < 3; ++l)
            for (int rr = 1; rr <= 2; ++rr)
            {
                const auto name = juce::String ("Piano_") + notes[n] + "3_" + layers[l] + "_rr" + juce::String (rr) + ".wav";
                auto f = temp.getFile ("samples").getChildFile (name);
                f.getParentDirectory().createDirectory();
                zelvotest::writeRampWav (f, 4410);
                regions << "<Region sample=\"" << f.getFullPathName() << "\" lokey=\"100\" hikey=\"102\" lovel=\"1\" hivel=\"127\"/>";
                sfz << "<region> sample=" << name << " lovel=" << (1 + 42 * l) << " hivel=" << (42 + 42 * l) << " seq_position=" << rr << "\n";
            }
    }
    auto sml = temp.getFile ("library.sml");
    sml.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>" + regions + "</Instrument>\n");
    auto sfzFile = temp.getFile ("library.sfz");
    sfzFile.replaceWithText (sfz);

    const auto out = [&] (const char* name) { return temp.getFile (name).getFullPathName(); };
    struct Command
    {
        const char* name;
        juce::StringArray args;
    };
    const Command commands[] = {
        { "info", { "info", sml.getFullPathName() } },
        { "automap", { "automap", sml.getFullPathName(), out ("placed.sml") } },
        { "import-sfz", { "import-sfz", sfzFile.getFullPathName(), out ("imported.sml") } },
        { "export-sfz", { "export-sfz", sml.getFullPathName(), out ("exported.sfz") } },
    };
    constexpr int numCommands = (int) std::size (commands);

    std::vector<std::vector<double>> wall ((size_t) (numCommands * programs.size())), cpu (wall.size());
    for (int i = 0; i < runs; ++i)
    {
        for (int p = 0; p < programs.size(); ++p)
        {
            for (int k = 0; k < numCommands; ++k)
            {
                auto args = commands[k].args;
                args.insert (0, programs[p]);
                const auto r = run (args, 0);
                if (r.wallMs < 0)
                {
                    std::cerr << "a run failed: " << args.joinIntoString (" ") << "\n";
                    return 1;
                }
                wall[(size_t) (p * numCommands + k)].push_back (r.wallMs);
                cpu[(size_t) (p * numCommands + k)].push_back (r.cpuMs);
            }
        }
    }

    std::cout << "runs: " << runs << " (medians), 72 zones\n";
    for (int p = 0; p < programs.size(); ++p)
    {
        std::cout << programs[p] << "\n";
        for (auto [what, v] : { std::pair { "wall clock", &wall }, std::pair { "CPU", &cpu } })
        {
            const double info = median ((*v)[(size_t) (p * numCommands)]);
            std::cout << " " << what << ":\n";
            for (int k = 0; k < numCommands; ++k)
            {
                const double m = median ((*v)[(size_t) (p * numCommands + k)]);
                std::cout << "  " << juce::String (commands[k].name).paddedRight (' ', 11) << juce::String (m, 2) << " ms ("
                          << juce::String (m / info, 2) << " x info)\n";
            }
        }
    }
    return 0;
}
