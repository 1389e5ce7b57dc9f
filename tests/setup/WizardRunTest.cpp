// A person's run of a setup built from the editor's pages: the real setup
// start-up in this process, every page shown in its window and driven by
// clicks on its buttons (under xvfb-run).
#include "PageClicks.h"
#include "SetupTestSupport.h"
#include "engine/TStartup.h"
#include "ui/TJuceMessageBox.h"
#include "ui/TSetupUi.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Lists each regular file directly in the product folder as a pair of its file name and contents;
// subfolders are skipped, and the order is whatever the directory iterator yields.
std::vector<std::pair<std::string, std::string>> productResources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZELVO_PRODUCT_DIR))
        if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), readFile(entry.path().string()));
    return files;
}

// Acts on a named control as a click would. A toggle button flips its state and notifies
// synchronously, so its listeners run before the next press; any other button runs its onClick.
void press(TPoolTemplate& page, const char* control)
{
    TPageControl* c = page.find(control);
    ASSERT_NE(c, nullptr) << control;
    // This check lets the welcome step press Next before Accept, and that first press does
    // nothing.
    if (!c->component().isEnabled()) return; // a real click on a disabled button does nothing
    if (auto* t = dynamic_cast<juce::ToggleButton*>(&c->component()))
        t->setToggleState(!t->getToggleState(), juce::sendNotificationSync);
    else if (auto* b = dynamic_cast<juce::Button*>(&c->component())) b->onClick();
}

TEST(WizardRun, APersonClicksThroughEveryPage)
{
    if (!TJuceMessageBox::displayAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TempFolder t;
    makeFolders(t / "sandbox");
    makeFolders(t / "tmp");
    // The folder picker returns this folder, so it must exist before Browse is pressed.
    makeFolders(t / "media/disk");
    makeFolders(t / "opt"); // only the target's last part is missing
    ScopedEnvironment sandbox("OSTREL_SANDBOX", t / "sandbox");
    ScopedEnvironment tmp("TMPDIR", t / "tmp");
    SetupParts parts{compileSource("@title ZelvoMap\n"
                                   "Set Variable | TARGETDIR | " +
                                   t.path() +
                                   "opt\\ZelvoMap\n"
                                   "Wizard Loop\n"
                                   "Display Dialog | welcome | WIZARD | TRUE\n"
                                   "Display Dialog | startinstallation | WIZARD | TRUE\n"
                                   "End\n"
                                   "Set Variable | PROGRESSTITLE | Installing $TITLE$\n"
                                   "Set Variable | PROGRESSINTRO | Please wait.\n"
                                   "Display Dialog | progress | WIZARD | FALSE\n"
                                   "Set Variable | PROGRESS | 100\n"
                                   "Display Dialog | finish | WIZARD | TRUE\n"
                                   "Write to Text File | " +
                                   t.path() + "out.txt | $WIZARD$;$TARGETDIR$;$RUNAPP$\n")};
    // Everything the product folder holds is packed with the compiled script, so the pages are
    // built from it.
    parts.resources = productResources();
    SetupFolder s = makeSetup(t / "app", parts);

    TSetupUi ui;
    AnswerNo boxes;
    TMessageBox::setCurrent(&boxes);
    // Browse always picks media/disk, and the expected target media/disk/ZelvoMap shows the
    // target's last part, ZelvoMap, kept on the chosen folder.
    ui.browseFolder = [&](const std::string&, std::string& chosen) {
        chosen = t.path() + "media/disk";
        return true;
    };
    std::vector<std::string> order;
    std::string script; // what the user does on each showing, in turn
    // Each showing is numbered by its place in the run, so a page shown twice gets a different
    // script each time: step 3 is the second welcome.
    ui.onPageShown = [&](TPoolTemplate& page) {
        order.push_back(page.formName());
        // The snapshot name carries the step number, so the two showings of a page do not
        // overwrite each other.
        saveSnapshot(page, "run-" + std::to_string(order.size()) + "-" + page.formName());
        const size_t step = order.size();
        // The presses are posted rather than made here, so they run only after onPageShown has
        // returned and the page is up. step is captured by value because order keeps growing.
        juce::MessageManager::callAsync([&page, step] {
            switch (step) {
            case 1: // welcome: Next needs the licence accepted
                press(page, "Next");
                press(page, "Accept");
                press(page, "Next");
                break;
            case 2: press(page, "Back"); break; // startinstallation
            case 3: press(page, "Next"); break; // welcome again, still accepted
            case 4:                             // startinstallation: browse, think about cancelling, install
                press(page, "Browse");
                press(page, "Cancel");
                press(page, "Next");
                break;
            case 6: // finish
                press(page, "Launch");
                press(page, "Next");
                break;
            // Step 5, the progress page, gets no clicks: the script keeps running past it to the
            // finish page.
            default: break; // progress is modeless: the script runs on
            }
        });
    };
    TStartup startup;
    startup.setUi(&ui);
    // This runs the real start-up and returns only when the script ends, after the finish page's
    // Next.
    const int code = startup.run(s.program, {});
    // The message-box answerer is a local, so it is unhooked before it goes out of scope.
    TMessageBox::setCurrent(nullptr);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(order,
              (std::vector<std::string>{"welcome", "startinstallation", "welcome", "startinstallation", "progress", "finish"}));
    // The line holds the wizard's last button, the chosen target and the launch flag, in the order
    // the script's last line writes them.
    EXPECT_EQ(readLines(t / "out.txt"), std::vector<std::string>{"NEXT;" + t.path() + "media/disk/ZelvoMap;FALSE"});
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0], "ZelvoMap - Ostrel Wizard|Are you sure you want to cancel?");
}

} // namespace
