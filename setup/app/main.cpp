// ZelvoMapSetup: the generic setup engine. Everything product-specific is in
// the script appended to this program's file.
#include "../engine/TStartup.h"
#include "../platform/TSystem.h"
#include "../platform/TTerminationSignals.h"
#include "../ui/TJuceMessageBox.h"
#include "../ui/TSetupUi.h"

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // First, before JUCE or a plug-in starts a thread.
    ostrel::TTerminationSignals::install();
    std::setlocale(LC_TIME, "");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string self = ostrel::TSystem::executablePath();
    // Without a display, messages go to standard error.
    static ostrel::TJuceMessageBox boxes;
    ostrel::TSetupUi forms; // gone before JUCE shuts down at exit
    ostrel::TStartup startup;
    if (ostrel::TJuceMessageBox::displayAvailable()) {
        ostrel::TMessageBox::setCurrent(&boxes);
        startup.setUi(&forms);
    } else {
        startup.setDisplayMissing(true);
    }
    return ostrel::TStartup::processExitStatus(startup.run(self.empty() ? std::string(argv[0]) : self, arguments));
}
