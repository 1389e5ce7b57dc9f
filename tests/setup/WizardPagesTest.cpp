// Wizard pages in real windows (run under xvfb-run): built from form files,
// bound to variables, driven by clicks on their controls.
#include "PageClicks.h"
#include "SetupTestSupport.h"
#include "engine/TInterpreter.h"
#include "ui/TJuceMessageBox.h"
#include "ui/TCopyMedia.h"
#include "ui/TDialogPool.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Runs `action` on the message thread once the current modal loop pumps.
void later(std::function<void()> action) { juce::MessageManager::callAsync(std::move(action)); }

// Repeats `check` on the message thread until it returns true.
void whenReady(std::function<bool()> check)
{
    // Each retry is a new posted message after a 5 ms sleep, so the modal loop keeps handling
    // other messages between checks instead of blocking in one.
    later([check] {
        if (!check()) {
            juce::Thread::sleep(5);
            whenReady(check);
        }
    });
}

void click(TPoolTemplate& page, const std::string& control)
{
    TPageControl* c = page.find(control);
    ASSERT_NE(c, nullptr) << control;
    // As a mouse click would, but at once: Button::triggerClick only posts one.
    if (!c->component().isEnabled()) return;
    if (auto* t = dynamic_cast<juce::ToggleButton*>(&c->component()))
        t->setToggleState(t->getRadioGroupId() != 0 || !t->getToggleState(), juce::sendNotificationSync);
    else if (auto* b = dynamic_cast<juce::Button*>(&c->component())) b->onClick();
    else if (c->onClick) c->onClick(*c);
}

class WizardPages : public ::testing::Test {
protected:
    // Each test gets a temporary support folder, variables behind the page environment, and a
    // dialog pool refreshing every 40 ms.
    void SetUp() override
    {
        if (!TJuceMessageBox::displayAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TJuceMessageBox::initialise();
        environment.supportFolder = folder.path();
        // Logs each write as 'NAME=value (origin)' so tests can tell which control event wrote
        // what, then updates the variable or defines it.
        environment.define = [this](const std::string& n, const std::string& v, const std::string& origin) {
            writes.push_back(upperCased(n) + "=" + v + " (" + origin + ")");
            if (variables.exists(n)) variables.set(n, v);
            else variables.define(n, v);
        };
        // Counts cancel confirmations and answers each with answerYes, set per test.
        environment.confirmCancel = [this] {
            ++cancelQuestions;
            return answerYes;
        };
        pool = std::make_unique<TDialogPool>(environment);
        pool->setRefreshInterval(40);
    }
    void TearDown() override { pool.reset(); }

    // Writes a form file and, when rules are given, its '.dfm.oqaf' companion; returns the form
    // path for build.
    std::string form(const std::string& name, const std::string& text, const std::string& rules = {})
    {
        writeFile(folder / (name + ".dfm"), text);
        if (!rules.empty()) writeFile(folder / (name + ".dfm.oqaf"), rules);
        return folder / (name + ".dfm");
    }

    TempFolder folder;
    TVariableManager variables;
    TPageEnvironment environment{variables};
    std::unique_ptr<TDialogPool> pool;
    std::vector<std::string> writes;
    bool answerYes = false;
    int cancelQuestions = 0;
};

// Each control's Hint names its bound variable; Next has Tag 1 and starts disabled.
const char* kBoundPage = R"(object details: TPoolTemplate
  Caption = '$TITLE$ Setup'
  ClientWidth = 420
  ClientHeight = 260
  object UserName: TEdit
    Left = 16
    Top = 16
    Width = 200
    Height = 22
    Hint = username
  end
  object Company: TEdit
    Left = 16
    Top = 44
    Width = 200
    Height = 22
    Hint = COMPANY
    Text = 'from the form'
  end
  object Personal: TCheckBox
    Left = 16
    Top = 72
    Width = 200
    Height = 20
    Caption = '&Personalized'
    Hint = PERSONALIZED
  end
  object Everyone: TRadioButton
    Left = 16
    Top = 96
    Width = 120
    Height = 20
    Caption = 'Everyone'
    Hint = ALLUSERS
  end
  object OnlyMe: TRadioButton
    Left = 140
    Top = 96
    Width = 120
    Height = 20
    Caption = 'Only me'
    Hint = JUSTME
  end
  object Notes: TMemo
    Left = 16
    Top = 120
    Width = 200
    Height = 60
    Hint = NOTES
    OnChange = NotesEdited
  end
  object Level: TTrackBar
    Left = 230
    Top = 16
    Width = 150
    Height = 24
    Max = 10
    Hint = LEVEL
  end
  object Kinds: TListBox
    Left = 230
    Top = 48
    Width = 150
    Height = 70
    MultiSelect = True
    Items = ('Typical' 'Custom' 'Full')
    Hint = KINDS
  end
  object Next: TButton
    Left = 320
    Top = 220
    Width = 80
    Height = 25
    Caption = '&Next >'
    Tag = 1
    Enabled = False
  end
end
)";

TEST_F(WizardPages, ShowingFillsControlsAndEveryChangeWritesItsVariable)
{
    // The rules enable Next only while Personal is checked, so Personal must be clicked before
    // Next can end the page.
    pool->build("3", form("details", kBoundPage,
                          "IF (Personal.Checked = True)  THEN  Next.Enabled := True;\r\n"
                          "IF (Personal.Checked = False)  THEN  Next.Enabled := False;\r\n"));
    variables.define("TITLE", "ZelvoMap");
    variables.define("USERNAME", "Ann");
    variables.define("COMPANY", "$QELNNX$"); // no value: the form's text stays
    variables.define("PERSONALIZED", "FALSE");
    variables.define("ALLUSERS", "TRUE");
    variables.define("JUSTME", "FALSE");
    // $NEWLINE$ stands for a line break: the memo shows 'one\ntwo' and writes 'a$NEWLINE$b' back.
    variables.define("NOTES", "one$NEWLINE$two");
    variables.define("LEVEL", "7");
    variables.define("KINDS", "Custom$NEWLINE$Full");

    std::string seen;
    pool->onShown = [&](TPoolTemplate& page) {
        // Deferred so reads and clicks happen inside show's modal loop, after the page is filled.
        later([&] {
            auto text = [&](const char* c, const char* p) {
                std::string v;
                page.find(c)->getProperty(p, v);
                return v;
            };
            seen = page.getName().toStdString() + "|" + text("UserName", "Text") + "|" + text("Company", "Text") + "|" +
                   text("Everyone", "Checked") + "|" + text("Notes", "Text") + "|" + text("Level", "Position") + "|" +
                   text("Next", "Enabled") + "|" + text("Next", "Caption");
            click(page, "Personal");
            click(page, "OnlyMe");
            auto& edit = dynamic_cast<juce::TextEditor&>(page.find("UserName")->component());
            // Passing true fires the editor's change callback, which writes USERNAME.
            edit.setText("Bea", true);
            dynamic_cast<juce::TextEditor&>(page.find("Notes")->component()).setText("a\nb", true);
            dynamic_cast<juce::Slider&>(page.find("Level")->component()).setValue(3);
            click(page, "Next");
        });
    };
    std::string custom;
    EXPECT_EQ(pool->show("3", true, custom), TDialogHost::Next);
    // Everyone reads True from ALLUSERS, and Next is still disabled because PERSONALIZED was
    // FALSE.
    EXPECT_EQ(seen, "ZelvoMap Setup|Ann|from the form|True|one\ntwo|7|False|Next >");
    EXPECT_EQ(variables.get("PERSONALIZED"), "TRUE");
    EXPECT_EQ(variables.get("ALLUSERS"), "FALSE");
    EXPECT_EQ(variables.get("JUSTME"), "TRUE");
    EXPECT_EQ(variables.get("USERNAME"), "Bea");
    EXPECT_EQ(variables.get("NOTES"), "a$NEWLINE$b");
    EXPECT_EQ(variables.get("LEVEL"), "3");
    EXPECT_EQ(variables.get("KINDS"), "Custom$NEWLINE$Full"); // untouched lists write nothing
    auto wrote = [&](const std::string& w) { return std::find(writes.begin(), writes.end(), w) != writes.end(); };
    // The origin names the handler: a control's click event, or for Notes the OnChange handler
    // declared in the form.
    EXPECT_TRUE(wrote("PERSONALIZED=TRUE (PersonalClick)"));
    // Choosing OnlyMe also writes FALSE to the other radio button's variable, attributed to
    // OnlyMe's click.
    EXPECT_TRUE(wrote("ALLUSERS=FALSE (OnlyMeClick)")) << ::testing::PrintToString(writes);
    EXPECT_TRUE(wrote("NOTES=a$NEWLINE$b (NotesEdited)"));
    // show returns with the page hidden.
    EXPECT_FALSE(pool->page("3")->isVisible());
}

// Tags choose the result: 1 Next, 2 Back, 3 Cancel, 5 a custom result named after the control, for
// a label as well as a button.
const char* kButtonsPage = R"(object buttons: TPoolTemplate
  ClientWidth = 300
  ClientHeight = 120
  object Back: TButton
    Tag = 2
    Left = 10
    Top = 80
    Width = 60
    Height = 25
  end
  object Cancel: TButton
    Tag = 3
    Left = 80
    Top = 80
    Width = 60
    Height = 25
  end
  object Next: TButton
    Tag = 1
    Left = 150
    Top = 80
    Width = 60
    Height = 25
  end
  object Repair: TButton
    Tag = 5
    Left = 220
    Top = 80
    Width = 60
    Height = 25
  end
  object MoreLink: TLabel
    Tag = 5
    Left = 10
    Top = 10
    Width = 100
    Height = 16
    Caption = 'More'
  end
end
)";

TEST_F(WizardPages, ButtonsSetTheResultByTheirTag)
{
    pool->build("1", form("buttons", kButtonsPage));
    struct Case {
        std::vector<const char*> clicks;
        bool yes;
        int result;
        const char* custom;
        int questions;
    };
    const Case cases[] = {
        {{"Next"}, false, TDialogHost::Next, "", 0},
        {{"Back"}, false, TDialogHost::Back, "", 0},
        {{"Cancel", "Back"}, false, TDialogHost::Back, "", 1}, // No keeps the page up
        {{"Cancel"}, true, TDialogHost::Cancel, "", 1},
        {{"Repair"}, false, TDialogHost::Custom, "Repair", 0},
        {{"MoreLink"}, false, TDialogHost::Custom, "MoreLink", 0},
    };
    for (const Case& c : cases) {
        answerYes = c.yes;
        cancelQuestions = 0;
        // Replaced per case; it captures c by reference, which stays valid while show runs.
        pool->onShown = [&](TPoolTemplate& page) {
            later([&] {
                for (const char* name : c.clicks) click(page, name);
            });
        };
        std::string custom;
        EXPECT_EQ(pool->show("1", true, custom), c.result) << c.clicks[0];
        if (c.result == TDialogHost::Custom) {
            EXPECT_EQ(custom, c.custom);
        }
        EXPECT_EQ(cancelQuestions, c.questions) << c.clicks[0];
    }
}

// Minimal form text carrying only a client size, for placement tests.
std::string sizedPage(const char* name, int w, int h)
{
    return "object " + std::string(name) + ": TPoolTemplate\n  ClientWidth = " + std::to_string(w) +
           "\n  ClientHeight = " + std::to_string(h) + "\nend\n";
}

TEST_F(WizardPages, EqualSizedPagesKeepTheirPlaceALargerOneIsCentred)
{
    pool->build("1", form("first", sizedPage("first", 400, 300)));
    pool->build("2", form("second", sizedPage("second", 400, 300)));
    pool->build("3", form("third", sizedPage("third", 520, 380)));
    std::string custom;
    // A non-modal show returns NotModal at once and leaves the page up for inspection.
    EXPECT_EQ(pool->show("1", false, custom), TDialogHost::NotModal);
    TPoolTemplate& first = *pool->page("1");
    const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    // The first page is centred on the primary display's work area, within one pixel.
    EXPECT_LE(first.getBounds().getCentre().getDistanceFrom(centre), 1);
    first.setTopLeftPosition(37, 41); // the user moved it

    pool->show("2", false, custom);
    EXPECT_FALSE(first.isVisible());
    // A page of equal size takes the place where the user left the previous one.
    EXPECT_EQ(pool->page("2")->getPosition(), juce::Point<int>(37, 41));

    pool->show("3", false, custom);
    // A larger page is centred again instead.
    EXPECT_LE(pool->page("3")->getBounds().getCentre().getDistanceFrom(centre), 1);
    pool->hideCurrent();
    EXPECT_FALSE(pool->page("3")->isVisible());
}

TEST_F(WizardPages, TheCloseBoxEndsOnlyAPageThatMayClose)
{
    pool->build("1", form("buttons", kButtonsPage));
    pool->onShown = [&](TPoolTemplate& page) {
        later([&] {
            // The first press is refused while the page may not close; after setMayClose(true) the
            // same press ends it with Cancel.
            page.closeButtonPressed();
            EXPECT_EQ(page.result(), TPoolTemplate::Waiting);
            EXPECT_TRUE(page.isVisible());
            page.setMayClose(true);
            page.closeButtonPressed();
        });
    };
    std::string custom;
    EXPECT_EQ(pool->show("1", true, custom), TDialogHost::Cancel);
}

TEST_F(WizardPages, TextViewsLoadTheirFileOrSayWhatIsMissing)
{
    const char* page = R"(object texts: TPoolTemplate
  object Readme: TRichEdit
    Tag = 1
  end
  object Licence: TMemo
    Tag = 2
  end
  object Web: THtmlView
  end
  object Movie: TMovieView
  end
end
)";
    pool->build("1", form("texts", page));
    // With German chosen, license.German.txt wins over license.txt.
    environment.language = "German";
    writeFile(folder / "license.txt", "English licence");
    writeFile(folder / "license.German.txt", "Deutsche Lizenz");
    writeFile(folder / "movie.swf", "FWS");
    TPoolTemplate& p = *pool->page("1");
    // prepare fills the views from the support folder without showing the page; calling it again
    // reloads files that have appeared since.
    p.prepare();
    auto text = [&](const char* c, const char* prop) {
        std::string v;
        p.find(c)->getProperty(prop, v);
        return v;
    };
    EXPECT_EQ(text("Licence", "Text"), "Deutsche Lizenz");
    EXPECT_EQ(text("Readme", "Text"), "Add a readme.rtf or readme.rtf, or readme..txt or readme.txt file to your "
                                      "project as a support file/creative to display it here.");
    EXPECT_EQ(text("Web", "Text"), "Add an index.htm file to your project to display it here, along with any other "
                                   "additional support/linked files.");
    EXPECT_EQ(text("Movie", "Caption"), "Unable to play Flash movie");

    writeFile(folder / "index.htm", "<html><body><p>Hello <b>there</b></p></body></html>");
    writeFile(folder / "readme.rtf", "rich");
    p.prepare();
    // The HTML view shows only the text, with tags removed.
    EXPECT_EQ(text("Web", "Text"), "Hello there");
    EXPECT_EQ(text("Readme", "Text"), "rich");
}

TEST_F(WizardPages, BrowseKeepsTheMissingPartOfTheTargetFolder)
{
    const char* page = R"(object destination: TPoolTemplate
  object Target: TEdit
    Tag = 2
    Hint = TARGETDIR
    Left = 10
    Top = 10
    Width = 300
    Height = 22
  end
  object Browse: TButton
    Tag = 4
    Left = 10
    Top = 40
    Width = 80
    Height = 25
  end
  object DataFolder: TButton
    Tag = 6
    Left = 100
    Top = 40
    Width = 80
    Height = 25
  end
end
)";
    pool->build("1", form("destination", page));
    std::filesystem::create_directories(folder / "opt");
    std::filesystem::create_directories(folder / "media/disk");
    // Only the 'opt' part exists; 'Vendor\App' is the missing part, written with backslashes.
    variables.define("TARGETDIR", folder.path() + "opt\\Vendor\\App");
    variables.define("DATAFOLDER", "");
    std::vector<std::string> startedAt;
    // Stub dialog: records the starting folder and always picks media/disk.
    environment.browseFolder = [&](const std::string& start, std::string& chosen) {
        startedAt.push_back(start);
        chosen = folder.path() + "media/disk";
        return true;
    };
    TPoolTemplate& p = *pool->page("1");
    p.prepare();
    click(p, "Browse");
    // The missing tail Vendor/App is kept under the chosen folder, with / separators.
    EXPECT_EQ(variables.get("TARGETDIR"), folder.path() + "media/disk/Vendor/App");
    std::string shown;
    p.find("Target")->getProperty("Text", shown);
    EXPECT_EQ(shown, folder.path() + "media/disk/Vendor/App");
    // The Tag 6 button stores the chosen folder itself in DATAFOLDER, attributed to
    // SetCustomDirectoryEditText.
    click(p, "DataFolder");
    EXPECT_EQ(variables.get("DATAFOLDER"), folder.path() + "media/disk");
    ASSERT_EQ(startedAt.size(), 2u);
    // Browse started from the whole target, separators turned to /, though only opt exists.
    EXPECT_EQ(startedAt[0], folder.path() + "opt/Vendor/App");
    EXPECT_NE(std::find(writes.begin(), writes.end(), "DATAFOLDER=" + folder.path() + "media/disk (SetCustomDirectoryEditText)"),
              writes.end());
}

const char* kProgressPage = R"(object progress: TPoolTemplate
  ClientWidth = 400
  ClientHeight = 140
  object Status: TLabel
    Tag = 1
    Left = 16
    Top = 16
    Width = 360
    Height = 16
  end
  object Bar: TProgressBar
    Tag = 1
    Left = 16
    Top = 40
    Width = 360
    Height = 18
  end
  object Cancel: TButton
    Tag = 3
    Left = 300
    Top = 100
    Width = 80
    Height = 25
  end
  object Next: TButton
    Tag = 1
    Left = 210
    Top = 100
    Width = 80
    Height = 25
  end
end
)";

// Data for the copying worker: a few files, one of them large enough to take
// several refresh ticks when each block is slowed down.
void makeMedia(const std::string& source)
{
    std::filesystem::create_directories(source + "/sub");
    writeFile(source + "/small.txt", "small");
    // 48 × 65536 = 3,145,728 bytes, large enough to be watched mid-copy when each block is
    // delayed.
    writeFile(source + "/sub/big.bin", std::string(48 * 65536, 'z'));
}

TEST_F(WizardPages, AProgressPageRunsItsWorkerToTheEndAndTheBarMoves)
{
    pool->build("9", form("progress", kProgressPage));
    makeMedia(folder / "media");
    TCopyMedia copy(folder / "media", folder / "cache");
    copy.setBlockDelayMs(8); // several refresh ticks even on a busy machine
    std::vector<std::string> positions;
    std::string status;
    pool->onShown = [&](TPoolTemplate& page) {
        click(page, "Next"); // ignored while the worker runs
        // Records each distinct bar position until the copy finishes; three or more values prove
        // the bar moved during the run.
        whenReady([&] {
            std::string p;
            page.find("Bar")->getProperty("Position", p);
            if (positions.empty() || positions.back() != p) positions.push_back(p);
            page.find("Status")->getProperty("Caption", status);
            return copy.finished();
        });
    };
    // runProgress returns the worker's result, 0 after a full copy, and sets QELN_thFinished.
    EXPECT_EQ(pool->runProgress("Progress", copy), 0);
    EXPECT_EQ(variables.get("QELN_thFinished"), "TRUE");
    EXPECT_EQ(readFile(folder / "cache/sub/big.bin"), std::string(48 * 65536, 'z'));
    EXPECT_EQ(readFile(folder / "cache/small.txt"), "small");
    EXPECT_GE(positions.size(), 3u) << "the bar did not move: " << ::testing::PrintToString(positions);
    std::string last;
    pool->page("9")->find("Bar")->getProperty("Position", last);
    EXPECT_EQ(last, "100");
    EXPECT_EQ(status.rfind("Copying: ", 0), 0u) << status;
}

TEST_F(WizardPages, CancelOnARunningProgressPageWaitsForTheWorker)
{
    pool->build("9", form("progress", kProgressPage));
    makeMedia(folder / "media");
    TCopyMedia copy(folder / "media", folder / "cache");
    copy.setBlockDelayMs(20);
    answerYes = true;
    int resultAfterCancel = 0;
    pool->onShown = [&](TPoolTemplate& page) {
        whenReady([&] {
            // Waits for at least 65536 bytes copied, so Cancel lands mid-copy.
            if (copy.progress().position < 65536) return false;
            click(page, "Cancel");
            // Right after the click the page still reports Waiting and Cancel is disabled: the
            // click only asks the worker to stop, and runProgress returns once it has.
            resultAfterCancel = page.result();
            EXPECT_FALSE(page.find("Cancel")->component().isEnabled());
            return true;
        });
    };
    EXPECT_EQ(pool->runProgress("progress", copy), TCopyMedia::UserExit);
    EXPECT_EQ(resultAfterCancel, TPoolTemplate::Waiting); // only the request was recorded
    EXPECT_TRUE(copy.finished());
    EXPECT_EQ(variables.get("QELN_thCancelled"), "TRUE");
    // A cancelled copy leaves neither the big file nor its .part file.
    EXPECT_FALSE(std::filesystem::exists(folder / "cache/sub/big.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder / "cache/sub/big.bin.part"));
}

TEST_F(WizardPages, AModelessPageFollowsProgressVariablesAndRunsAMarquee)
{
    pool->build("9", form("progress", kProgressPage));
    variables.define("PROGRESSTEXT", "Installing ZelvoMap");
    variables.define("PROGRESS", "40");
    variables.define("PROGRESSMODE", "");
    std::string custom;
    EXPECT_EQ(pool->show("9", false, custom), TDialogHost::NotModal);
    TPoolTemplate& page = *pool->page("9");
    auto status = [&] {
        std::string v;
        page.find("Status")->getProperty("Caption", v);
        return v;
    };
    EXPECT_EQ(status(), "Installing ZelvoMap");
    // PROGRESS 40 becomes a bar fraction of 0.4.
    EXPECT_DOUBLE_EQ(page.find("Bar")->progress(), 0.4);

    // The script runs on and changes the variables; the page's timer follows.
    variables.set("PROGRESSTEXT", "Copying new files");
    variables.set("PROGRESS", "75");
    while (status() != "Copying new files") juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_DOUBLE_EQ(page.find("Bar")->progress(), 0.75);
    variables.set("PROGRESSMODE", "marquee");
    while (page.find("Bar")->progress() >= 0) juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    pool->hideCurrent();
}

TEST_F(WizardPages, DisplayDialogShowsPagesUnlessTheSetupIsSilent)
{
    pool->build("0", form("buttons", kButtonsPage)); // keyed by command index
    const std::string stored = compileSource("@title ZelvoMap\n"
                                             "Display Dialog | buttons | WIZARD | TRUE\n");
    for (bool silent : {true, false}) {
        TScriptLists script = parseStoredScript(stored);
        TVariableManager vars;
        TSetupContext context;
        // A silent round sets silence both on the context and on its command line.
        context.silent = silent;
        if (silent) context.commandLine.silent = true;
        context.dialogs = pool.get();
        context.supportFolder = folder.path();
        context.databaseCopy = folder / "setup.msi";
        writeFile(context.databaseCopy, "database");
        int shown = 0;
        pool->onShown = [&](TPoolTemplate& page) {
            ++shown;
            later([&] { click(page, "Back"); });
        };
        TInterpreter run(script, vars, context);
        TInterpreter::Outcome outcome = run.run();
        EXPECT_EQ(outcome.kind, TInterpreter::Outcome::Kind::Finished) << outcome.message;
        EXPECT_EQ(shown, silent ? 0 : 1);
        // A silent run shows nothing and stores NEXT; otherwise the page is ended with Back,
        // giving BACK.
        EXPECT_EQ(vars.get("WIZARD"), silent ? "NEXT" : "BACK");
    }
}

TEST_F(WizardPages, AFormWithAnUnknownControlNamesFileAndLine)
{
    const std::string path = form("bad", "object bad: TPoolTemplate\n  object X: TWhatever\n  end\nend\n");
    try {
        pool->build("1", path);
        FAIL() << "built";
    } catch (const TFormError& e) {
        // The message names the form path, the line of the unknown object, then its kind and name.
        EXPECT_EQ(std::string(e.what()), path + ", line 2: unknown control kind TWhatever (X)");
    }
}

} // namespace

namespace {

// The editor's own pages, filled as the carried script fills them.
class ProductPages : public WizardPages {
protected:
    // Uses the product's own forms as support folder and defines the variables the script would
    // have set, so no page text keeps a $ reference.
    void SetUp() override
    {
        WizardPages::SetUp();
        // The base SetUp may have skipped for lack of a display.
        if (IsSkipped()) return;
        environment.supportFolder = std::string(ZELVO_PRODUCT_DIR) + "/";
        std::filesystem::create_directories(folder / "opt");
        const std::pair<const char*, std::string> values[] = {
            {"TITLE", "ZelvoMap"},
            {"VERSION", "1.0.0.0"},
            {"NEWLINE", "\r\n"},
            {"TARGETDIR", folder.path() + "opt\\ZelvoMap"},
            {"PRELIST", "Previous Version Uninstallation"},
            {"PROGRESSTEXT", "Installing ZelvoMap"},
            {"PROGRESS", "40"},
            {"RUNAPP", "TRUE"},
            {"MODIFY", "FALSE"},
            {"REPAIR", "TRUE"},
            {"REMOVE", "FALSE"},
            {"COMPLETE", "TRUE"},
            {"MINIMUM", "FALSE"},
            {"STARTMENU", "ZelvoMap"},
            {"PROGRESSTITLE", "Installing ZelvoMap"},
            {"PROGRESSINTRO", "Please wait while the Setup Wizard installs ZelvoMap."},
            // What the script and the run set before the finish and failure pages.
            {"DONEWHAT", "installed"},
            {"LOGGED", "/tmp/ZelvoMapSetup.log"},
            {"LASTERROR", "The file /opt/ZelvoMap/ZelvoMap was not installed by this setup and is left as it is: "
                          "move it away and run the setup again"},
            {"FINISHTITLE", "Completing the ZelvoMap Setup Wizard"},
            {"FINISHTEXT", "ZelvoMap has been installed.\r\n\r\nClick Finish to exit the Setup Wizard."}};
        for (const auto& [name, value] : values) variables.define(name, value);
        // 3,074,560 bytes is 3002.5 KB, which the pages show as 3,002 KB.
        environment.requiredSpace = [] { return 3074560LL; };
        environment.components = &components;
    }
    std::vector<TSetupComponent> components{{"ZelvoMap", "", "Description for ZelvoMap", 3074560, true, true}};

    // Sorted stems of every .dfm file in the product folder, so each page gets the same key on
    // every run.
    static std::vector<std::string> pageNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(ZELVO_PRODUCT_DIR))
            if (entry.path().extension() == ".dfm") names.push_back(entry.path().stem().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProductPages, EveryPageBuildsAndKeepsItsControlsInsideAndApart)
{
    const std::vector<std::string> names = pageNames();
    // The pages the product must have at least.
    for (const char* needed : {"prereq", "progressprereq", "welcome", "startinstallation", "maintenance", "progress", "finish"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
    int key = 0;
    for (const std::string& name : names) {
        const std::string k = std::to_string(key++);
        pool->build(k, std::string(ZELVO_PRODUCT_DIR) + "/" + name + ".dfm");
        std::string custom;
        pool->show(k, false, custom);
        TPoolTemplate& page = *pool->page(k);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(150); // folder lists fill, pictures paint
        saveSnapshot(page, name);

        EXPECT_EQ(page.getName(), "ZelvoMap Setup") << name;
        const juce::Rectangle<int> client = page.content().getLocalBounds();
        std::vector<juce::Rectangle<int>> buttons;
        for (auto* child : page.content().getChildren()) {
            // Each child must lie inside the content area; text buttons need a caption, a width
            // within 8 pixels of what their text needs, and no overlap with earlier buttons.
            EXPECT_TRUE(client.contains(child->getBounds())) << name << ": " << child->getComponentID() << " sticks out";
            if (auto* b = dynamic_cast<juce::TextButton*>(child)) {
                EXPECT_FALSE(b->getButtonText().isEmpty()) << name << ": " << b->getComponentID();
                EXPECT_LE(b->getBestWidthForHeight(b->getHeight()), b->getWidth() + 8) << name << ": " << b->getButtonText();
                for (const auto& other : buttons) EXPECT_FALSE(other.intersects(b->getBounds())) << name;
                buttons.push_back(b->getBounds());
            }
            if (auto* label = dynamic_cast<juce::Label*>(child)) {
                // A $ left in a label means a reference was not expanded.
                EXPECT_EQ(label->getText().indexOf("$"), -1) << name << ": unexpanded " << label->getText();
            }
        }
    }
    pool->hideCurrent();
}

TEST_F(ProductPages, TheLicenceMustBeAcceptedBeforeNext)
{
    pool->build("1", std::string(ZELVO_PRODUCT_DIR) + "/welcome.dfm");
    bool nextBefore = true, nextAfter = false;
    std::string licence;
    pool->onShown = [&](TPoolTemplate& page) {
        later([&] {
            page.find("Licence")->getProperty("Text", licence);
            // Next is read before and after Accept; only the accepted licence enables it.
            nextBefore = page.find("Next")->component().isEnabled();
            click(page, "Accept");
            nextAfter = page.find("Next")->component().isEnabled();
            click(page, "Next");
        });
    };
    std::string custom;
    EXPECT_EQ(pool->show("1", true, custom), TDialogHost::Next);
    EXPECT_FALSE(nextBefore);
    EXPECT_TRUE(nextAfter);
    EXPECT_EQ(licence.rfind("ZelvoMap licence agreement", 0), 0u) << licence;
}

TEST_F(ProductPages, ReadyPageShowsTheTargetAndItsSizes)
{
    pool->build("1", std::string(ZELVO_PRODUCT_DIR) + "/startinstallation.dfm");
    TPoolTemplate& page = *pool->page("1");
    page.prepare();
    std::string folderText, required, available;
    page.find("Folder")->getProperty("Text", folderText);
    page.find("Required")->getProperty("Caption", required);
    page.find("Available")->getProperty("Caption", available);
    // TARGETDIR was given with a backslash; the field shows it with /.
    EXPECT_EQ(folderText, folder.path() + "opt/ZelvoMap");
    EXPECT_EQ(required, "3,002 KB");
    // Free space varies by machine, so only the MB unit is checked.
    EXPECT_NE(available.find(" MB"), std::string::npos) << available;
}

} // namespace

namespace {

// Components in tree order with name, parent, description and size in bytes; Extra, with its fifth
// field false, is the hidden child.
std::vector<TSetupComponent> featureTree()
{
    // Program
    //   Help            (hidden child Help/Extra)
    //     Tutorials
    //   Samples
    return {{"Program", "", "The editor$NEWLINE$itself", 3074560},
            {"Help", "Program", "Manuals", 2048},
            {"Tutorials", "Help", "Lessons", 1048576},
            {"Extra", "Help", "", 10, false},
            {"Samples", "Program", "Sounds", 5 * 1048576LL}};
}

// One digit per component in tree order, e.g. '11100' for Program, Help and Tutorials selected.
std::string selection(const std::vector<TSetupComponent>& c)
{
    std::string s;
    for (const auto& x : c) s += x.selected ? '1' : '0';
    return s;
}

TEST(ComponentSelection, MenuChoicesFollowTheTree)
{
    using C = TComponentSelection::Choice;
    struct Case {
        const char* start; // Program Help Tutorials Extra Samples
        size_t node;
        C choice;
        const char* result;
    };
    // For node 1 (Help): DoNotInstall also clears Tutorials and hidden Extra, giving '10011';
    // DoNotInstallOnly clears Help alone, giving '10111'.
    const Case cases[] = {
        {"00000", 2, C::Install, "11100"},              // ancestors come along
        {"00000", 1, C::InstallEntireFeature, "11100"}, // visible descendants too, the hidden one stays
        {"11111", 1, C::EntireFeatureUnavailable, "10011"},
        {"11111", 1, C::DoNotInstall, "10011"},
        {"11111", 1, C::DoNotInstallOnly, "10111"},
        {"11111", 9, C::DoNotInstallOnly, "11111"}, // no such node
    };
    for (const Case& c : cases) {
        auto tree = featureTree();
        for (size_t i = 0; i < tree.size(); ++i) tree[i].selected = c.start[i] == '1';
        TComponentSelection::apply(tree, c.node, c.choice);
        EXPECT_EQ(selection(tree), c.result) << c.start << " node " << c.node;
    }
    auto cyclic = featureTree();
    cyclic[0].parent = "Tutorials"; // bad data: a parent cycle
    // Program's parent set to Tutorials makes the chain loop, yet installing Tutorials still ends
    // and selects the same three.
    TComponentSelection::apply(cyclic, 2, C::Install);
    EXPECT_EQ(selection(cyclic), "11100");

    auto installed = featureTree();
    installed[0].selected = installed[4].selected = true;
    installed[0].installed = true;
    // Installed components add nothing: only Samples' 5 × 1,048,576 bytes count, though Program is
    // selected too.
    EXPECT_EQ(TComponentSelection::requiredBytes(installed), 5 * 1048576LL); // maintenance: the program is there
}

TEST_F(WizardPages, TheComponentTreeShowsDescriptionsAndSizesAndChangesTheSelection)
{
    const char* page = R"(object components: TPoolTemplate
  object Tree: TComponentTree
    Tag = 1
    Left = 10
    Top = 10
    Width = 200
    Height = 150
  end
  object List: TCheckListBox
    Tag = 1
    Left = 220
    Top = 10
    Width = 150
    Height = 100
  end
  object Description: TStaticText
    Tag = 2
    Left = 10
    Top = 170
    Width = 200
    Height = 40
  end
  object Size: TStaticText
    Tag = 3
    Left = 220
    Top = 170
    Width = 150
    Height = 18
  end
  object Required: TStaticText
    Tag = 4
    Left = 220
    Top = 190
    Width = 150
    Height = 18
  end
end
)";
    auto components = featureTree();
    components[0].selected = true;
    // The page works on this vector through the environment, so choices made in the tree show up
    // in components.
    environment.components = &components;
    pool->build("1", form("components", page));
    TPoolTemplate& p = *pool->page("1");
    p.prepare();
    auto caption = [&](const char* c) {
        std::string v;
        p.find(c)->getProperty("Caption", v);
        return v;
    };
    TComponentTree& tree = *p.find("Tree")->componentTree();
    EXPECT_EQ(p.find("List")->tickedItems(), std::vector<std::string>{"Program"});
    EXPECT_EQ(caption("Required"), "3,002 KB");
    tree.getRootItem()->getSubItem(0)->setSelected(true, true);
    // Selecting the first item shows Program's description with $NEWLINE$ turned into a line
    // break.
    EXPECT_EQ(caption("Description"), "The editor\nitself");
    EXPECT_EQ(caption("Size"), "3,002 KB");
    tree.choose(4, TComponentSelection::Choice::Install); // Samples
    EXPECT_TRUE(components[4].selected);
    // 3,074,560 + 5,242,880 = 8,317,440 bytes, or 8122.5 KB, shown as 8,122 KB.
    EXPECT_EQ(caption("Required"), "8,122 KB");
}

} // namespace
