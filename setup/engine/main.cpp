// ZelvoMapSetup: the generic setup engine. Everything product-specific is in
// the script appended to this program's file.
#include "../platform/TSystem.h"
#include "TStartup.h"

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::setlocale(LC_TIME, "");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string self = ostrel::TSystem::executablePath();
    return ostrel::TStartup().run(self.empty() ? std::string(argv[0]) : self, arguments);
}
