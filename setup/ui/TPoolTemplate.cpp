/*
 * A wizard page window built from a form file. The constructor creates one TPageControl per form
 * child, depth first, orders tab focus by layout and loads bind rules from the ".oqaf" file beside
 * the form. prepare fills the controls from setup variables and support files before the page
 * shows. Later changes write variables back, refresh the disk-space texts and reapply the rules;
 * clicks on tagged buttons set result_ or open folder browsers. runModal pumps the message loop
 * until result_ leaves Waiting, and runProgress adds a worker that the timer starts and polls.
 * Return, Escape and Alt+letter map onto the default, cancel and mnemonic controls.
 */
#include "TPoolTemplate.h"

#include "../platform/TMessageBox.h"
#include "TSetupLookAndFeel.h"
#include "TWindowPlacement.h"

#include <fstream>
#include <sstream>

namespace ostrel {

namespace {

// The page's content component only fills its background with the colour from the form's Color
// property.
class PageContent : public juce::Component {
public:
    juce::Colour colour;
    void paint(juce::Graphics& g) override { g.fillAll(colour); }
};

std::string fileText(const std::string& path)
{
    // An unreadable file gives an empty string; callers only reach this after an existence check.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// An HTML page as plain text: this build has no web view.
std::string withoutTags(const std::string& html)
{
    std::string out;
    bool inTag = false;
    // Everything from '<' to the next '>' is dropped, so "<p>Hi</p>" gives "Hi". Entities stay as
    // written.
    for (char c : html) {
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        else if (!inTag) out += c;
    }
    return out;
}

} // namespace

// Lets the bind rules read and write control properties by control name. An unknown name reads as
// false, and a write to it is ignored. An Access lives only for the duration of one applyRules
// call.
class TPoolTemplate::Access : public TPropertyAccess {
public:
    explicit Access(const TPoolTemplate& page) : page_(page) { }
    bool get(const std::string& control, const std::string& property, std::string& value) const override
    {
        TPageControl* c = page_.find(control);
        return c && c->getProperty(property, value);
    }
    void set(const std::string& control, const std::string& property, const std::string& value) override
    {
        if (TPageControl* c = page_.find(control)) c->setProperty(property, value);
    }

private:
    const TPoolTemplate& page_;
};

TPoolTemplate::TPoolTemplate(const std::string& formFile, TPageEnvironment& environment) :
    juce::DocumentWindow("", juce::Colour(0xfff0f0f0), juce::DocumentWindow::closeButton, false), environment_(environment),
    hint_(formFile)
{
    setLookAndFeel(&TSetupLookAndFeel::instance());
    std::unique_ptr<TFormObject> form = loadForm(formFile);
    name_ = form->name;
    rawCaption_ = form->text("Caption");
    auto content = std::make_unique<PageContent>();
    content->colour = TPageControl::colourFromText(form->text("Color"), juce::Colour(0xfff0f0f0));
    // ClientWidth falls back to Width and then to 500; the height falls back likewise, ending at
    // 360.
    content->setSize(form->number("ClientWidth", form->number("Width", 500)),
                     form->number("ClientHeight", form->number("Height", 360)));
    try {
        addControls(*form, TFormFont().within(*form), *content);
    } catch (const TFormError& e) {
        // Controls report the line; the page knows the file.
        throw TFormError(formFile, e.line, e.reason);
    }
    // The page keeps ownership of the content; the window only borrows it through
    // setContentNonOwned, which also sizes the window to fit it.
    content_ = std::move(content);
    // The desktop draws the frame: the window manager moves and closes the
    // page like any other window.
    setUsingNativeTitleBar(true);
    setContentNonOwned(content_.get(), true);
    setResizable(false, false);
    // Focus order can only be set once every control exists, because it sorts all of them by
    // position.
    orderFocusByLayout();
    rules_ = TBindRules::load(formFile + ".oqaf");
}

void TPoolTemplate::placeAt(juce::Point<int> topLeft)
{
    // Clearing centredIn_ stops keepPlace from re-centring a page that was given an explicit
    // position.
    centredIn_ = {};
    placement_ = topLeft;
    setTopLeftPosition(topLeft);
}

void TPoolTemplate::placeCentred(juce::Rectangle<int> area, juce::BorderSize<int> frame)
{
    centredIn_ = area;
    // placement_ is the position that keepPlace and standsCentred compare against.
    placement_ = centredClient(area, getWidth(), getHeight(), frame);
    setTopLeftPosition(placement_);
}

juce::BorderSize<int> TPoolTemplate::frameSize() const { return frameOf(*this); }

// While the page is settling, a centred page counts as centred even if the window manager has
// moved it meanwhile.
bool TPoolTemplate::standsCentred() const { return !centredIn_.isEmpty() && (settling_ || getScreenPosition() == placement_); }

// A window placed before the window manager framed it lands offset by its
// frame, and a centred one is centred without it; once the frame is known,
// the page is put where it belongs, so that pages neither sit low nor creep
// down the screen. Checked while the page's loop runs its first moments;
// false once the page has settled.
bool TPoolTemplate::keepPlace(TSettling& settling)
{
    const auto frame = frameSize();
    // The placement is recomputed only once a frame is known; an empty frame means the window
    // manager has not framed the page yet.
    if (!centredIn_.isEmpty() && !frame.isEmpty()) placement_ = centredClient(centredIn_, getWidth(), getHeight(), frame);
    return settling.keep(*this, placement_);
}

void TPoolTemplate::addToDisplay()
{
    if (!isOnDesktop()) addToDesktop(getDesktopWindowStyleFlags());
}

TPoolTemplate::~TPoolTemplate()
{
    // The timer is stopped and the content detached before members go away; the look-and-feel is
    // reset last, since the window uses it until then.
    stopTimer();
    clearContentComponent();
    setLookAndFeel(nullptr);
}

void TPoolTemplate::addControls(const TFormObject& parent, const TFormFont& font, juce::Component& into)
{
    // Controls are created depth first, so controls_ holds each parent before its children. The
    // focus order and the first-match lookup in find follow this order.
    for (const auto& child : parent.children) {
        auto control = std::make_unique<TPageControl>(*child, environment_, font);
        // A form may hide a control until a rule shows it.
        into.addChildComponent(control->component());
        control->component().setVisible(child->flag("Visible", true));
        connect(*control);
        // The reference is taken before the move; it stays valid because only the owning pointer
        // moves, not the control.
        TPageControl& added = *control;
        controls_.push_back(std::move(control));
        // Children receive the parent's font, so nested panels inherit it.
        addControls(*child, added.formFont(), added.component());
    }
}

void TPoolTemplate::connect(TPageControl& control)
{
    // The handlers capture `this`; the page owns every control, so no control outlives its page.
    control.onChange = [this](TPageControl& c) { controlChanged(c); };
    control.onClick = [this](TPageControl& c) { controlClicked(c); };
}

TPageControl* TPoolTemplate::find(const std::string& name) const
{
    // Names match case-insensitively, and with duplicate names the first control in creation order
    // wins.
    for (const auto& c : controls_)
        if (equalsIgnoringCase(c->name(), name)) return c.get();
    return nullptr;
}

void TPoolTemplate::prepare()
{
    // filling_ makes controlChanged ignore the changes made while filling, so they are neither
    // written back nor followed by rules control by control.
    filling_ = true;
    if (environment_.loadComponents) environment_.loadComponents();
    const TVariableManager& vars = environment_.variables;
    setName(vars.expand(rawCaption_));
    const std::string target = normalisedFolder(vars.expand(vars.get("TARGETDIR")));
    // The remainder is computed once per prepare and reused by browseTarget. With target
    // /opt/Vendor/App and only /opt on disk, it is "Vendor/App".
    targetRemainder_ = missingRemainder(target, [](const std::string& f) { return juce::File(f).isDirectory(); });
    for (const auto& c : controls_) {
        if (!c->rawCaption().empty()) c->setCaption(vars.expand(c->rawCaption()));
        const std::string var = c->variable();
        // A variable whose value is exactly "$QELNNX$" leaves the control with its form value.
        if (c->isInput() && !var.empty() && vars.exists(var) && vars.get(var) != "$QELNNX$") c->setValue(vars.get(var));
        if (c->isFolderView() && c->tag() == 1) c->setFolder(target);
        fillComponentList(*c);
        fillTextView(*c);
    }
    // Texts are refreshed first. Then progress is refreshed with its cache cleared, so it cannot
    // be skipped as unchanged. The rules run last, so they see every filled value.
    refreshTexts();
    lastProgress_.clear();
    refreshProgress();
    applyRules();
    filling_ = false;
}

void TPoolTemplate::fillComponentList(TPageControl& c)
{
    if (!environment_.components) return;
    if (TComponentTree* tree = c.componentTree()) tree->show(environment_.components);
    if (c.kind() == TPageControl::Kind::CheckListBox && c.tag() == 1) {
        std::vector<std::string> names, ticked;
        for (const TSetupComponent& component : *environment_.components) {
            // Invisible components are neither listed nor changed when the list is written back.
            if (!component.visible) continue;
            names.push_back(component.name);
            if (component.selected) ticked.push_back(component.name);
        }
        c.setTickedItems(names, ticked);
    }
}

void TPoolTemplate::fillTextView(TPageControl& c)
{
    using Kind = TPageControl::Kind;
    const std::string& dir = environment_.supportFolder;
    const std::string active = environment_.variables.get("LANGUAGE");
    // A non-empty LANGUAGE variable overrides the environment's language.
    const std::string& lang = active.empty() ? environment_.language : active;
    auto firstOf = [&](std::vector<std::string> names) -> std::string {
        for (const std::string& n : names)
            if (juce::File(dir + n).existsAsFile()) return dir + n;
        return {};
    };
    const bool rich = c.kind() == Kind::RichEdit;
    if ((c.kind() == Kind::Memo || rich) && (c.tag() == 1 || c.tag() == 2)) {
        const std::string base = c.tag() == 1 ? "readme" : "license";
        std::vector<std::string> names;
        // A rich edit with Tag 1 and language German tries readme.German.rtf, readme.rtf,
        // readme.German.txt and readme.txt in that order; a memo tries only the .txt pair.
        if (rich) names = {base + "." + lang + ".rtf", base + ".rtf"};
        names.push_back(base + "." + lang + ".txt");
        names.push_back(base + ".txt");
        const std::string path = firstOf(names);
        c.setProperty("Text", path.empty()
                                  ? "Add a " + base + (rich ? ".rtf or " + base + ".rtf, or " + base + "." : ".") + ".txt or " +
                                        base + ".txt file to your project as a support file/creative to display it here."
                                  : fileText(path));
    } else if (c.kind() == Kind::HtmlView) {
        const std::string path = firstOf({"index." + lang + ".htm", "index.htm"});
        c.setProperty("Text", path.empty() ? "Add an index.htm file to your project to display it here, along with any "
                                             "other additional support/linked files."
                                           : withoutTags(fileText(path)));
    } else if (c.kind() == Kind::MovieView) {
        const std::string path = firstOf({"movie." + lang + ".swf", "movie.swf"});
        // A movie is never played: the caption is either the hint or the environment's
        // unableToPlay text.
        c.setCaption(path.empty() ? "Add a movie.swf file to your project to display it here." : environment_.unableToPlay);
    }
}

void TPoolTemplate::controlChanged(TPageControl& c)
{
    if (filling_) return;
    writeVariable(c);
    const bool componentList = c.componentTree() || (c.kind() == TPageControl::Kind::CheckListBox && c.tag() == 1);
    // storeComponents is called only after a component tree or a Tag 1 check-list changed.
    if (componentList && environment_.storeComponents) environment_.storeComponents();
    // Texts come before rules because holdForSpace, run by applyRules, reads the required_ and
    // available_ values that refreshTexts sets.
    refreshTexts();
    applyRules();
}

void TPoolTemplate::writeVariable(TPageControl& c)
{
    using Kind = TPageControl::Kind;
    // A Tag 1 folder view writes TARGETDIR and still falls through, so a variable bound to it is
    // written as well.
    if (c.isFolderView() && c.tag() == 1) environment_.write("TARGETDIR", c.folder(), c.origin());
    if (c.kind() == Kind::CheckListBox && c.tag() == 1 && environment_.components) {
        // Ticking an item selects its component.
        const std::vector<std::string> ticked = c.tickedItems();
        for (TSetupComponent& component : *environment_.components)
            if (component.visible) component.selected = std::find(ticked.begin(), ticked.end(), component.name) != ticked.end();
        // A Tag 1 check-list only updates the component selection; it writes no variable of its
        // own.
        return;
    }
    if (c.kind() == Kind::RadioButton) {
        // The button turned on writes for the whole page; the ones the group
        // turned off report too, but have nothing to add.
        if (c.value() != "TRUE") return;
        for (const auto& other : controls_)
            if (other->kind() == Kind::RadioButton && !other->variable().empty())
                environment_.write(other->variable(), other->value(), c.origin());
        return;
    }
    if (c.variable().empty()) return;
    std::string value = c.value();
    // A Tag 1 tree view writes its selected path rather than its value.
    if (c.kind() == Kind::TreeView && c.tag() == 1) value = c.treePath();
    environment_.write(c.variable(), value, c.origin());
}

void TPoolTemplate::controlClicked(TPageControl& c)
{
    // A running progress page closes only when its worker ends.
    const bool running = workerRunning();
    // Tags 1, 2 and 5 set Next, Back and Custom, which ends runModal's loop; they are ignored
    // while a worker runs. Tag 3 asks to cancel; Tags 4 and 6 open folder browsers.
    switch (c.tag()) {
    case 1:
        if (!running) result_ = Next;
        break;
    case 2:
        if (!running) result_ = Back;
        break;
    case 3: requestCancel(c); break;
    case 4: browseTarget(); break;
    case 5:
        if (!running) {
            custom_ = c.name();
            result_ = Custom;
        }
        break;
    case 6: browseCustom(c); break;
    default: break;
    }
    // The rules run after every click, even one that changed nothing.
    applyRules();
}

void TPoolTemplate::requestCancel(TPageControl& c)
{
    const bool yes =
        environment_.confirmCancel
            ? environment_.confirmCancel()
            : TMessageBox::current().ask(environment_.caption, environment_.cancelQuestion, TMessageBox::Icon::Question,
                                         TMessageBox::Buttons::YesNo, TMessageBox::Answer::No) == TMessageBox::Answer::Yes;
    if (!yes) return;
    cancelRequested_ = true;
    c.component().setEnabled(false);
    // With a worker running, the page stays open. The worker is told to cancel and
    // QELN_thCancelled is set, and the page ends once timerCallback sees the worker finish.
    if (workerRunning()) {
        environment_.write("QELN_thCancelled", "TRUE", "Cancel State");
        worker_->cancel();
    } else result_ = Cancel;
}

void TPoolTemplate::browseTarget()
{
    const std::string target = normalisedFolder(environment_.variables.expand(environment_.variables.get("TARGETDIR")));
    std::string chosen;
    // Without a browser, or when the user cancels it, nothing changes.
    if (!environment_.browseFolder || !environment_.browseFolder(target, chosen)) return;
    const std::string folder = targetAfterBrowse(target, chosen, targetRemainder_);
    // Each Edit or MaskEdit with Tag 2 gets the new folder and writes its own variable. The texts
    // follow because the target may now lie on another volume.
    for (const auto& c : controls_)
        if (c->tag() == 2 && (c->kind() == TPageControl::Kind::Edit || c->kind() == TPageControl::Kind::MaskEdit)) {
            c->setValue(folder);
            writeVariable(*c);
        }
    refreshTexts();
}

void TPoolTemplate::browseCustom(TPageControl& c)
{
    // The folder variable is named after the control's upper-cased name, and the browser starts at
    // its current value.
    const std::string var = upperCased(c.name());
    std::string chosen;
    if (!environment_.browseFolder || !environment_.browseFolder(environment_.variables.get(var), chosen)) return;
    environment_.write(var, normalisedFolder(chosen), "SetCustomDirectoryEditText");
}

void TPoolTemplate::refreshTexts()
{
    const std::string target = normalisedFolder(environment_.variables.expand(environment_.variables.get("TARGETDIR")));
    juce::File existing(target.empty() ? "/" : target);
    while (!existing.isDirectory() && existing.getParentDirectory() != existing) existing = existing.getParentDirectory();
    const long long freeBytes = existing.getBytesFreeOnVolume();
    // The required size comes from the component list when there is one, else from requiredSpace,
    // else it is 0.
    const long long required = environment_.components      ? TComponentSelection::requiredBytes(*environment_.components)
                               : environment_.requiredSpace ? environment_.requiredSpace()
                                                            : 0;
    required_ = required;
    available_ = freeBytes;
    showsSpace_ = false;
    const TSetupComponent* chosen = nullptr;
    for (const auto& c : controls_)
        if (c->componentTree() && c->componentTree()->selectedComponent()) chosen = c->componentTree()->selectedComponent();
    for (const auto& c : controls_) {
        if (c->kind() != TPageControl::Kind::StaticText) continue;
        if (c->tag() == 2) {
            std::string text = chosen ? chosen->description : std::string();
            // Each "$NEWLINE$" (9 characters) becomes a line break.
            for (size_t at; (at = text.find("$NEWLINE$")) != std::string::npos;) text.replace(at, 9, "\n");
            c->setCaption(text);
        } else if (c->tag() == 3) c->setCaption(chosen ? sizeText(chosen->size, environment_.units) : std::string());
        else if (c->tag() == 4) {
            c->setCaption(sizeText(required, environment_.units));
            // showsSpace_ is set only by a Tag 4 or Tag 6 text, and only then can holdForSpace
            // disable Next.
            showsSpace_ = true;
        } else if (c->tag() == 5) c->setCaption(sizeText(freeBytes, environment_.units));
        else if (c->tag() == 6) {
            // With 500 MiB free and 600 MiB required, the balance is -104,857,600 bytes, shown as
            // "-102,400 KB".
            c->setCaption(sizeText(freeBytes - required, environment_.units));
            showsSpace_ = true;
        }
    }
}

void TPoolTemplate::applyRules()
{
    // What the space held back is the rules' to decide again first.
    for (TPageControl* c : heldForSpace_) c->component().setEnabled(true);
    heldForSpace_.clear();
    Access access(*this);
    rules_.apply(access);
    holdForSpace();
}

// While the selection does not fit on the target's file system the page's
// Next buttons stay disabled and a static text with Tag 7 says why (it shows
// its own caption again once the selection fits).
void TPoolTemplate::holdForSpace()
{
    const bool short_ = showsSpace_ && required_ > available_;
    for (const auto& c : controls_) {
        if (c->kind() == TPageControl::Kind::StaticText && c->tag() == 7) {
            c->setCaption(short_ ? "Not enough disk space: " + sizeText(required_, environment_.units) + " required, " +
                                       sizeText(available_, environment_.units) + " available on the destination."
                                 : environment_.variables.expand(c->rawCaption()));
            c->component().setColour(juce::Label::textColourId, short_ ? juce::Colour(0xffc42b1c) : juce::Colours::black);
        }
        // Only buttons that are enabled after the rules are held. A button the rules disabled is
        // therefore never re-enabled when the space hold is released.
        if (short_ && c->kind() == TPageControl::Kind::Button && c->tag() == 1 && c->component().isEnabled()) {
            c->component().setEnabled(false);
            heldForSpace_.push_back(c.get());
        }
    }
}

void TPoolTemplate::refreshProgress()
{
    const TVariableManager& vars = environment_.variables;
    std::string text = vars.get("PROGRESSTEXT"), position = vars.get("PROGRESS");
    // PROGRESS is a percentage: "50" gives 0.5, and text that is not a number gives 0.
    double fraction = std::atof(position.c_str()) / 100.0;
    if (worker_) {
        TPageWorker::Progress p = worker_->progress();
        const long long span = p.maximum - p.minimum;
        // The worker's position is mapped onto its range: minimum 0, maximum 200 and position 50
        // give 0.25. An empty or inverted range gives 0.
        fraction = span > 0 ? double(p.position - p.minimum) / double(span) : 0.0;
        position = std::to_string(p.position);
        if (!p.text.empty()) text = p.text;
    }
    if (upperCased(vars.get("PROGRESSMODE")) == "MARQUEE") fraction = -1.0; // JUCE draws a running bar
    // An unchanged text and position skip the update, except in marquee mode, where the fraction
    // is -1 and the bar is always set.
    if (text == lastProgressText_ && position == lastProgress_ && fraction >= 0) return;
    lastProgressText_ = text;
    lastProgress_ = position;
    for (const auto& c : controls_) {
        if (c->tag() != 1) continue;
        // The fraction is capped at 1; the -1 of marquee mode passes through unchanged.
        if (c->kind() == TPageControl::Kind::ProgressBar) c->setProgress(std::min(1.0, fraction));
        else if (c->kind() == TPageControl::Kind::Label) c->setCaption(text);
    }
}

void TPoolTemplate::timerCallback()
{
    // The timer is re-armed on each tick. The first tick after a worker is set only starts it, so
    // a finish is reported on a later tick.
    startTimer(refreshMs_);
    if (worker_ && !started_) {
        // Both flags are reset before the worker starts, so rules and texts never see the previous
        // run's values.
        environment_.write("QELN_thCancelled", "FALSE", "Progress");
        environment_.write("QELN_thFinished", "FALSE", "Progress");
        started_ = true;
        worker_->start();
        return;
    }
    if (!isMinimised()) refreshProgress();
    if (workerRunning() && worker_->finished()) {
        environment_.write("QELN_thFinished", "TRUE", "Progress");
        refreshProgress();
        // The final refresh comes before the result, so the bar shows the end state before the
        // loop exits.
        result_ = Finished;
    }
}

int TPoolTemplate::runModal(std::string& custom)
{
    result_ = Waiting;
    cancelRequested_ = false;
    addToDisplay();
    setVisible(true);
    toFront(true);
    repaint();
    focusFirstControl();
    startTimer(refreshMs_);
    TSettling settling;
    settling_ = true;
    juce::uint32 nextProgress = 0;
    while (result_ == Waiting) {
        // The loop runs the dispatch loop in 10 ms slices, so it can check result_, the progress
        // and the settling between them.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        // The bar follows the worker five times a second; the refresh timer
        // keeps its one-second beat for starting and finishing the worker.
        if (workerRunning() && juce::Time::getMillisecondCounter() >= nextProgress && !isMinimised()) {
            nextProgress = juce::Time::getMillisecondCounter() + 200;
            refreshProgress();
        }
        // Settling continues until keepPlace reports that the page has settled.
        if (settling_ && !keepPlace(settling)) {
            // Whatever the window manager did meanwhile, the page is drawn whole.
            settling_ = false;
            repaint();
        }
    }
    // Still settling when it ends so soon: the pool asks where it stands
    // before hiding it.
    custom = custom_;
    // The result is Next, Back, Custom, Cancel or Finished, whichever ended the loop.
    return result_;
}

void TPoolTemplate::showModeless()
{
    // This prepares the page like runModal but returns at once, with no loop and no settling.
    result_ = Waiting;
    cancelRequested_ = false;
    addToDisplay();
    setVisible(true);
    toFront(true);
    focusFirstControl();
    startTimer(refreshMs_);
}

void TPoolTemplate::hidePage()
{
    stopTimer();
    settling_ = false;
    setVisible(false);
}

int TPoolTemplate::runProgress(TPageWorker& worker)
{
    // worker_ is set before the loop, so the first timer tick starts the worker. The caller gets
    // the worker's own result code, not the page's result.
    worker_ = &worker;
    started_ = false;
    std::string ignored;
    runModal(ignored);
    worker_ = nullptr;
    started_ = false;
    return worker.resultCode();
}

void TPoolTemplate::closeButtonPressed()
{
    // With mayClose_ set, the close button cancels directly. Otherwise it presses an enabled
    // cancel button; failing that, an enabled default button when no worker runs; failing both, it
    // only raises the page.
    if (mayClose_) {
        result_ = Cancel;
        return;
    }
    TPageControl* cancel = cancelButton();
    if (cancel && cancel->component().isEnabled()) press(*cancel);
    else if (TPageControl* next = defaultButton(); next && next->component().isEnabled() && !workerRunning()) press(*next);
    else toFront(true);
}

namespace {

// Visible and enabled, and so are the panels it lies on (the window itself
// may still be hidden).
bool usable(TPageControl& c)
{
    // The walk goes up to the window but excludes it, so a page that is still hidden does not make
    // its controls unusable.
    for (juce::Component* p = &c.component(); p && !dynamic_cast<juce::ResizableWindow*>(p); p = p->getParentComponent())
        if (!p->isVisible() || !p->isEnabled()) return false;
    return true;
}

} // namespace

TPageControl* TPoolTemplate::defaultButton() const
{
    TPageControl* next = nullptr;
    for (const auto& c : controls_) {
        if (c->kind() != TPageControl::Kind::Button) continue;
        // A button marked as default wins at once; otherwise the first Button with Tag 1 is
        // chosen.
        if (c->isDefault()) return c.get();
        if (!next && c->tag() == 1) next = c.get();
    }
    return next;
}

TPageControl* TPoolTemplate::cancelButton() const
{
    TPageControl* cancel = nullptr;
    for (const auto& c : controls_) {
        if (c->kind() != TPageControl::Kind::Button) continue;
        // A button marked as cancel wins at once; otherwise the first Button with Tag 3 is chosen.
        if (c->isCancel()) return c.get();
        if (!cancel && c->tag() == 3) cancel = c.get();
    }
    return cancel;
}

void TPoolTemplate::press(TPageControl& c)
{
    if (auto* button = dynamic_cast<juce::Button*>(&c.component())) {
        // Hidden or disabled buttons, including those on hidden or disabled panels, are ignored;
        // other components are never pressed.
        if (!usable(c)) return;
        if (button->getWantsKeyboardFocus()) button->grabKeyboardFocus();
        // A radio button that is on stays on.
        if (c.kind() == TPageControl::Kind::RadioButton && button->getToggleState()) return;
        button->triggerClick();
    }
}

bool TPoolTemplate::pressMnemonic(juce::juce_wchar letter)
{
    for (size_t i = 0; i < controls_.size(); ++i) {
        TPageControl& c = *controls_[i];
        if (c.mnemonic() != letter || !usable(c)) continue;
        if (c.kind() != TPageControl::Kind::Label) {
            press(c);
            return true;
        }
        // A label's letter takes the focus to its control: the one it names,
        // else the next one in the tab order.
        juce::Component* target = nullptr;
        if (TPageControl* named = c.focusControl().empty() ? nullptr : find(c.focusControl())) target = &named->component();
        const int after = c.component().getExplicitFocusOrder();
        // This search runs only when the label names no control. It picks the usable, focusable
        // control with the smallest focus order above the label's own.
        for (size_t k = 0; !c.focusControl().size() && k < controls_.size(); ++k) {
            juce::Component& v = controls_[k]->component();
            if (v.getExplicitFocusOrder() <= after || !v.getWantsKeyboardFocus() || !usable(*controls_[k])) continue;
            if (!target || v.getExplicitFocusOrder() < target->getExplicitFocusOrder()) target = &v;
        }
        if (target) target->grabKeyboardFocus();
        return true;
    }
    return false;
}

bool TPoolTemplate::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    // Return and Escape without modifiers are always consumed, even when the page has no matching
    // button.
    if (key.isKeyCode(juce::KeyPress::returnKey) && !mods.isAnyModifierKeyDown()) {
        if (TPageControl* next = defaultButton()) press(*next);
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::escapeKey) && !mods.isAnyModifierKeyDown()) {
        if (TPageControl* cancel = cancelButton()) press(*cancel);
        return true;
    }
    if (mods.isAltDown() && !mods.isCtrlDown()) {
        juce::juce_wchar letter = key.getTextCharacter();
        // When the key gives no printable character, its key code stands in for the letter before
        // it is lower-cased.
        if (letter < ' ') letter = juce::juce_wchar(key.getKeyCode());
        return pressMnemonic(juce::CharacterFunctions::toLowerCase(letter));
    }
    return false;
}

// Tab follows the page as it reads: row by row from the top, left to right
// within a row. Controls whose middles lie within a few pixels share a row,
// so an edit and the button beside it, one pixel higher, keep their order.
void TPoolTemplate::orderFocusByLayout()
{
    std::vector<TPageControl*> order;
    for (const auto& c : controls_) order.push_back(c.get());
    auto middle = [](TPageControl* c) { return c->component().getBounds().getCentreY(); };
    // The stable sort keeps creation order among controls whose middles are equal.
    std::stable_sort(order.begin(), order.end(), [&](TPageControl* a, TPageControl* b) { return middle(a) < middle(b); });
    for (size_t row = 0; row < order.size();) {
        size_t end = row + 1;
        while (end < order.size() && middle(order[end]) - middle(order[row]) <= 6) ++end;
        std::stable_sort(order.begin() + long(row), order.begin() + long(end),
                         [](TPageControl* a, TPageControl* b) { return a->component().getX() < b->component().getX(); });
        row = end;
    }
    // Focus orders start at 1, following the row-by-row order.
    for (size_t i = 0; i < order.size(); ++i) order[i]->component().setExplicitFocusOrder(int(i) + 1);
}

// The first control a person would use: the first input in tab order that
// takes the focus (a text only to be read is passed over), else the default button.
juce::Component* TPoolTemplate::firstControl() const
{
    TPageControl* first = nullptr;
    for (const auto& c : controls_) {
        juce::Component& v = c->component();
        if (!c->isInput() || !v.getWantsKeyboardFocus() || !usable(*c)) continue;
        if (auto* text = dynamic_cast<juce::TextEditor*>(&v); text && text->isReadOnly()) continue;
        // Of a group of radio buttons, the one chosen.
        if (c->kind() == TPageControl::Kind::RadioButton && c->value() != "TRUE") continue;
        // Among eligible inputs, the one with the smallest focus order wins, regardless of
        // creation order.
        if (!first || v.getExplicitFocusOrder() < first->component().getExplicitFocusOrder()) first = c.get();
    }
    if (!first) first = defaultButton();
    // The fallback default button must itself be usable, or no control is returned.
    return first && usable(*first) ? &first->component() : nullptr;
}

void TPoolTemplate::focusFirstControl()
{
    if (juce::Component* c = firstControl(); c && c->isShowing()) c->grabKeyboardFocus();
}

// The window takes the focus itself when the window manager hands it over
// and no control of it had the focus before: the first control takes it.
void TPoolTemplate::focusGained(FocusChangeType)
{
    if (juce::Component* c = firstControl(); c && c->isShowing()) c->grabKeyboardFocus();
}

} // namespace ostrel
