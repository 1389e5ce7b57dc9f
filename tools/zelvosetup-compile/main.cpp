// zelvosetup-compile SOURCE OUT: turns a readable setup script into the
// stored form; `cat ZelvoMapSetup OUT > setup` makes a setup program.
// zelvosetup-compile --language SOURCE OUT: checks a message translation file
// for appending to oqa.lib.
#include "../../setup/platform/TFileSystem.h"
#include "TScriptSourceCompiler.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool language = argc == 4 && std::strcmp(argv[1], "--language") == 0;
    if (argc != 3 && !language) {
        std::fprintf(stderr, "usage: zelvosetup-compile SOURCE OUT\n       zelvosetup-compile --language SOURCE OUT\n");
        return 2;
    }
    const char* sourcePath = argv[argc - 2];
    const char* outPath = argv[argc - 1];
    std::string source;
    if (!ostrel::readWholeFile(sourcePath, source)) {
        std::fprintf(stderr, "%s: cannot be read\n", sourcePath);
        return 1;
    }
    std::string stored;
    try {
        stored = language ? ostrel::TScriptSourceCompiler::compileLanguageFile(source)
                          : ostrel::TScriptSourceCompiler::compileToStored(source);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", sourcePath, e.what());
        return 1;
    }
    if (!ostrel::writeFileAtomically(outPath, stored, 0644)) {
        std::fprintf(stderr, "%s: cannot be written\n", outPath);
        return 1;
    }
    return 0;
}
