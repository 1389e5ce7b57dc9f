// A person's run of the editor's setup from build/dist, not silent, in a
// sandbox: the real start-up in this process, every page in its window and
// driven by clicks on its buttons (under xvfb-run). The editor is installed,
// the setup runs again in maintenance, and a third run removes it.
#include "InstallerTestSupport.h"
#include "PageClicks.h"
#include "SetupTestSupport.h"
#include "engine/TRegistration.h"
#include "engine/TStartup.h"
#include "platform/TFileSystem.h"
#include "ui/TJuceMessageBox.h"
#include "platform/TRegistry.h"
#include "platform/TShellFolders.h"
#include "ui/TPageTexts.h"
#include "ui/TSetupUi.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

using namespace ostrel;
using namespace ostrel::test;

namespace {

std::string caption(TPoolTemplate& page, const char* name)
{
    juce::Component& c = pageControl(page, name).component();
    if (auto* l = dynamic_cast<juce::Label*>(&c)) return l->getText().toStdString();
    if (auto* b = dynamic_cast<juce::Button*>(&c)) return b->getButtonText().toStdString();
    return c.getName().toStdString();
}

using Action = std::function<void(TPoolTemplate&)>;

// One run of the setup: each showing of a page takes the next action queued
// for that page (none: the page is modeless, or a progress page).
struct SetupRun {
    std::string name;
    std::map<std::string, std::deque<Action>> actions;
    std::vector<std::string> shown;
    std::function<bool(const std::string&, std::string&)> browse;
};

int runSetup(SetupRun& run, TMessageBox& boxes)
{
    TSetupUi ui;
    TMessageBox::setCurrent(&boxes);
    if (run.browse) ui.browseFolder = run.browse;
    ui.onPageShown = [&run](TPoolTemplate& page) {
        run.shown.push_back(page.formName());
        saveSnapshot(page, run.name + "-" + std::to_string(run.shown.size()) + "-" + page.formName());
        auto& queue = run.actions[page.formName()];
        if (queue.empty()) return;
        Action action = queue.front();
        queue.pop_front();
        juce::MessageManager::callAsync([&page, action] { action(page); });
    };
    TStartup startup;
    startup.setUi(&ui);
    const int code = startup.run(ZELVO_DIST "/ZelvoMapSetup", {"ALLUSERS=FALSE"});
    TMessageBox::setCurrent(nullptr);
    return code;
}

class ProductWizard : public SandboxedSystem { };

TEST_F(ProductWizard, APersonInstallsMaintainsAndRemovesTheEditor)
{
    if (!TJuceMessageBox::displayAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string profile = TShellFolders::path(TShellFolders::Folder::Profile);
    const std::string chosen = profile + "Programs";
    makeFolders(chosen);
    const auto before = folderListing(sandbox());
    AnswerNo boxes;

    std::string required, folderShown;
    SetupRun install{"install", {}, {}, [&](const std::string&, std::string& folder) {
                         folder = chosen;
                         return true;
                     }};
    install.actions["welcome"] = {[](TPoolTemplate& p) {
                                      click(p, "Next"); // not yet: the licence is not accepted
                                      click(p, "Accept");
                                      click(p, "Next");
                                  },
                                  [](TPoolTemplate& p) { click(p, "Next"); }};
    install.actions["startinstallation"] = {[](TPoolTemplate& p) { click(p, "Back"); },
                                            [&](TPoolTemplate& p) {
                                                click(p, "Browse");
                                                folderShown = pageControl(p, "Folder").value();
                                                required = caption(p, "Required");
                                                click(p, "Cancel"); // answered No
                                                click(p, "Next");
                                            }};
    bool launchOffered = false;
    TPoolTemplate* progressPage = nullptr;
    std::string installTitle;
    install.actions["progress"] = {[&](TPoolTemplate& p) {
        progressPage = &p;
        installTitle = caption(p, "HeaderTitle");
    }};
    double barAtEnd = -1;
    install.actions["finish"] = {[&](TPoolTemplate& p) {
        launchOffered = pageControl(p, "Launch").component().isVisible();
        if (progressPage) {
            barAtEnd = pageControl(*progressPage, "Bar").progress();
            saveSnapshot(*progressPage, "install-progress-at-end");
        }
        click(p, "Next");
    }};
    ASSERT_EQ(runSetup(install, boxes), 0);
    EXPECT_TRUE(launchOffered);
    EXPECT_EQ(installTitle, "Installing ZelvoMap");
    // The installer's own units, shown as a percent: the bar ends full.
    EXPECT_EQ(barAtEnd, 1.0);
    EXPECT_EQ(install.shown, (std::vector<std::string>{"welcome", "startinstallation", "welcome", "startinstallation", "progress",
                                                       "progress", "finish"}));
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].substr(boxes.asked[0].find('|')), "|Are you sure you want to cancel?");
    // The browse rule keeps the part of the default target that did not exist.
    EXPECT_EQ(folderShown.rfind(chosen + "/", 0), 0u) << folderShown;

    const std::string uninstallKey = std::string(TRegistration::uninstallKey) + "ZelvoMap";
    const std::string location = TRegistry::readString(TRegistry::Root::CurrentUser, uninstallKey, "InstallLocation");
    EXPECT_EQ(withTrailingSlash(location), withTrailingSlash(folderShown));
    const std::string program = withTrailingSlash(location) + "ZelvoMap";
    ASSERT_TRUE(fileExists(program)) << program;
    // The space the ready page asked for is the installed editor's size.
    EXPECT_EQ(required, sizeText(juce::File(program).getSize()));

    // Maintenance: Modify is chosen, Next repairs the damaged program.
    writeFile(program, "damaged");
    SetupRun maintain{"maintenance", {}, {}, {}};
    maintain.actions["maintenance"] = {[](TPoolTemplate& p) { click(p, "Next"); }};
    maintain.actions["finish"] = {[](TPoolTemplate& p) { click(p, "Next"); }};
    ASSERT_EQ(runSetup(maintain, boxes), 0);
    EXPECT_EQ(maintain.shown, (std::vector<std::string>{"maintenance", "progress", "progress", "finish"}));
    EXPECT_NE(readFile(program), "damaged");
    // Repair chosen on the page: in the folder chosen at install time too.
    writeFile(program, "damaged");
    SetupRun repair{"repair", {}, {}, {}};
    repair.actions["maintenance"] = {[](TPoolTemplate& p) {
        click(p, "Repair");
        click(p, "Next");
    }};
    repair.actions["finish"] = {[](TPoolTemplate& p) { click(p, "Next"); }};
    ASSERT_EQ(runSetup(repair, boxes), 0);
    EXPECT_NE(readFile(program), "damaged");
    EXPECT_FALSE(pathExists(profile + ".local/opt")) << "maintenance moved the editor to the default folder";
    EXPECT_EQ(TRegistry::readString(TRegistry::Root::CurrentUser, uninstallKey, "InstallLocation"), location);

    // Removal: Remove, then Next; the sandbox is as it was.
    SetupRun removal{"remove", {}, {}, {}};
    removal.actions["maintenance"] = {[](TPoolTemplate& p) {
        click(p, "Remove");
        click(p, "Next");
    }};
    std::string removalTitle;
    removal.actions["progress"] = {[&](TPoolTemplate& p) { removalTitle = caption(p, "HeaderTitle"); }};
    removal.actions["finish"] = {[&](TPoolTemplate& p) {
        launchOffered = pageControl(p, "Launch").component().isVisible();
        EXPECT_FALSE(pageControl(p, "Removed").component().isVisible()) << "the form hides it";
        click(p, "Next");
    }};
    ASSERT_EQ(runSetup(removal, boxes), 0);
    EXPECT_EQ(removal.shown, (std::vector<std::string>{"maintenance", "progress", "progress", "finish"}));
    EXPECT_FALSE(launchOffered) << "nothing to launch after a removal";
    EXPECT_EQ(removalTitle, "Removing ZelvoMap");
    EXPECT_FALSE(fileExists(program));
    EXPECT_TRUE(TRegistry::readString(TRegistry::Root::CurrentUser, uninstallKey, "DisplayName").empty());
    // All that stays is the setup's log of the removal in the temporary folder.
    auto after = folderListing(sandbox());
    EXPECT_EQ(after.erase("/tmp/ZelvoMapSetup.log"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(boxes.asked.size(), 1u); // no error box on the way
}

// Cancel on the first page, confirmed: nothing is installed or registered.
TEST_F(ProductWizard, CancelConfirmedOnTheWelcomePageInstallsNothing)
{
    if (!TJuceMessageBox::displayAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct AnswerYes : TMessageBox {
        int asked = 0;
        void show(const std::string&, const std::string&, Icon) override { ++asked; }
        Answer ask(const std::string&, const std::string&, Icon, Buttons) override { return ++asked, Answer::Yes; }
    } boxes;
    const auto before = folderListing(sandbox());
    SetupRun run{"cancel", {}, {}, {}};
    run.actions["welcome"] = {[](TPoolTemplate& p) { click(p, "Cancel"); }};
    EXPECT_EQ(runSetup(run, boxes), 2);
    EXPECT_EQ(run.shown, std::vector<std::string>{"welcome"});
    EXPECT_EQ(boxes.asked, 1);
    EXPECT_EQ(folderListing(sandbox()), before);
    EXPECT_TRUE(
        TRegistry::readString(TRegistry::Root::CurrentUser, std::string(TRegistration::uninstallKey) + "ZelvoMap", "DisplayName")
            .empty());
}

} // namespace
