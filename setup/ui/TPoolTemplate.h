#pragma once

#include "../engine/TPageWorker.h"
#include "TBindRules.h"
#include "TPageControl.h"
#include "TPageEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class TSettling;

// A wizard page built at run time from its form file. It talks to the setup
// only through variables: showing fills the controls from them, every user
// change writes them back, buttons set the page result by their Tag.
class TPoolTemplate : public juce::DocumentWindow, private juce::Timer {
public:
    enum Result { Waiting = -1, Finished = 1, Cancel = 2, Next = 6, Back = 7, Custom = 8 };

    // Loads `formFile` and the rules in `formFile` + ".oqaf"; throws
    // TFormError naming the file and line when the form is bad.
    TPoolTemplate(const std::string& formFile, TPageEnvironment& environment);
    ~TPoolTemplate() override;

    const std::string& hint() const { return hint_; }     // the form file
    const std::string& formName() const { return name_; } // the form's own name

    // Fills the controls from the variables and applies the rules.
    void prepare();
    // Shows the page and pumps messages until a button sets a result.
    int runModal(std::string& custom);
    void showModeless();
    void hidePage();
    // Shows the page as a progress page: the first refresh tick starts
    // `worker`; the page closes (result Finished) when the worker ends.
    int runProgress(TPageWorker& worker);

    int result() const { return result_; }
    bool cancelRequested() const { return cancelRequested_; }
    void setMayClose(bool on) { mayClose_ = on; }
    // One second normally; tests shorten it.
    void setRefreshInterval(int milliseconds) { refreshMs_ = milliseconds; }

    TPageControl* find(const std::string& name) const;
    juce::Component& content() { return *content_; }
    // The window manager's close box: the page's Cancel, or where the page
    // offers none (the last page), its default button.
    void closeButtonPressed() override;
    // Enter presses the default button, Esc the Cancel button, Alt+letter a
    // control's mnemonic, whatever control has the focus.
    bool keyPressed(const juce::KeyPress& key) override;
    // Puts the page on the display as a window of its own, in the desktop's
    // frame; showing does it, tests may do it earlier.
    void addToDisplay();
    // Where the page's client area is to stand on the screen; showing keeps
    // it there once the window manager has put its frame round it.
    void placeAt(juce::Point<int> topLeft);
    // In the middle of `area` with the window manager's frame around it: the
    // frame known from an earlier page, else the page's own once it has one.
    void placeCentred(juce::Rectangle<int> area, juce::BorderSize<int> frame);
    // The frame the window manager drew around the page; empty before it did.
    juce::BorderSize<int> frameSize() const;
    // Centred and not moved since, by the person or the window manager: a
    // next page of its size is centred too (with the frame as known then)
    // rather than put where this one stood, which before the frame is known
    // is off by the frame.
    bool standsCentred() const;
    // The window manager gives the window the focus after it is mapped: the
    // page hands it on to its first control.
    void focusGained(FocusChangeType cause) override;

private:
    class Access;
    void addControls(const TFormObject& parent, const TFormFont& font, juce::Component& into);
    void orderFocusByLayout();
    void focusFirstControl();
    bool keepPlace(TSettling& settling);
    juce::Component* firstControl() const;
    TPageControl* defaultButton() const;
    TPageControl* cancelButton() const;
    bool pressMnemonic(juce::juce_wchar letter);
    void press(TPageControl& control);
    void holdForSpace();
    void connect(TPageControl& control);
    void controlChanged(TPageControl& control);
    void controlClicked(TPageControl& control);
    void writeVariable(TPageControl& control);
    void requestCancel(TPageControl& control);
    void browseTarget();
    void browseCustom(TPageControl& control);
    void refreshTexts();
    void applyRules();
    void refreshProgress();
    void fillTextView(TPageControl& control);
    void fillComponentList(TPageControl& control);
    void timerCallback() override;
    bool workerRunning() const { return worker_ && started_; }

    TPageEnvironment& environment_;
    std::string hint_, name_, rawCaption_;
    std::unique_ptr<juce::Component> content_;
    std::vector<std::unique_ptr<TPageControl>> controls_;
    TBindRules rules_;
    int result_ = Waiting;
    std::string custom_;
    bool filling_ = false, mayClose_ = false, cancelRequested_ = false, started_ = false;
    int refreshMs_ = 1000;
    std::string targetRemainder_;
    TPageWorker* worker_ = nullptr;
    std::string lastProgressText_;
    std::string lastProgress_;
    // The target's space as the size texts last showed it; a page that shows
    // the space required offers no Next while it exceeds the space available.
    long long required_ = 0, available_ = 0;
    bool showsSpace_ = false;
    std::vector<TPageControl*> heldForSpace_;
    juce::Point<int> placement_;
    juce::Rectangle<int> centredIn_; // empty: placed at a position
    bool settling_ = false;          // its first moments on the display
};

} // namespace ostrel
