// A writer process for the registry store tests, run in a sandbox:
//   zelvo_registry_writer generations SIZE   rewrites one large value forever,
//                                            each generation uniform ("g;g;g;...")
//   zelvo_registry_writer distinct PREFIX N  writes PREFIX_0 .. PREFIX_N-1, one write each
#include "platform/TRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ostrel;

int main(int argc, char** argv)
{
    const std::string key = "SOFTWARE\\Tervanis\\Crash";
    if (argc == 3 && std::string(argv[1]) == "generations") {
        const size_t size = std::strtoul(argv[2], nullptr, 10);
        std::string current = TRegistry::readString(TRegistry::Root::LocalMachine, key, "Big");
        long generation = current.empty() ? 0 : std::strtol(current.c_str(), nullptr, 10);
        for (;;) {
            std::string unit = std::to_string(++generation) + ";";
            std::string value;
            while (value.size() < size) value += unit;
            if (!TRegistry::write(TRegistry::Root::LocalMachine, key, "Big", {TRegistry::Type::String, value})) return 1;
        }
    }
    if (argc == 4 && std::string(argv[1]) == "distinct") {
        const int n = std::atoi(argv[3]);
        for (int i = 0; i < n; ++i)
            if (!TRegistry::write(TRegistry::Root::CurrentUser, key, std::string(argv[2]) + "_" + std::to_string(i),
                                  {TRegistry::Type::Number, std::to_string(i)}))
                return 1;
        return 0;
    }
    std::fprintf(stderr, "usage: zelvo_registry_writer generations SIZE | distinct PREFIX N\n");
    return 2;
}
