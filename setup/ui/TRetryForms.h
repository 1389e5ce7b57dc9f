#pragma once

#include "../engine/TMessageTable.h"
#include "TDownloader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ostrel {

// The forms that ask whether a failed download or extraction is tried again.
// A form with a timeout answers by itself once it has been shown that long
// unanswered, so an unattended setup does not wait for ever.
class TRetryForm : public juce::DocumentWindow, private juce::Timer {
public:
    static constexpr int standardTimeoutMs = 60000;

    ~TRetryForm() override;
    // Shows the form centred and waits for an answer; true for Yes / OK.
    bool run();
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    void closeButtonPressed() override { finish(false); }
    juce::Button* button(const juce::String& name) const;
    juce::TextEditor* edit(const juce::String& name) const;

protected:
    TRetryForm(const TMessageTable& texts, const std::string& caption, int width, int height, bool timed);
    juce::Label& addLabel(const std::string& text, juce::Rectangle<int> bounds, bool info = false);
    juce::TextEditor& addEdit(const juce::String& name, const std::string& caption, juce::Rectangle<int> bounds);
    juce::ToggleButton& addChoice(const juce::String& name, const std::string& text, juce::Rectangle<int> bounds, bool on);
    void addButtons(const std::string& yes, const std::string& no);
    virtual void timedOut() { finish(true); }
    void finish(bool yes);
    juce::Component& content() { return *content_; }
    const TMessageTable& texts_;

private:
    void timerCallback() override;
    template <typename T> T* own(T* component)
    {
        owned_.add(component);
        return component;
    }
    std::unique_ptr<juce::Component> content_;
    juce::OwnedArray<juce::Component> owned_;
    int timeoutMs_ = 0;
    int result_ = -1;
};

// "Retry Download?" with optional proxy settings: Yes retries, No ends the setup.
class ToqaProxy : public TRetryForm {
public:
    ToqaProxy(const TMessageTable& texts, const TProxySettings& current);
    TProxySettings proxy() const;

private:
    std::unique_ptr<juce::GroupComponent> groupBox_;
};

// "Retry Download?": resume the broken download or fetch a new copy.
class ToqaProxyEx : public TRetryForm {
public:
    explicit ToqaProxyEx(const TMessageTable& texts);
    bool resume() const;
};

// "Retry Extraction?": a fresh copy or another extraction; unanswered, it
// chooses the fresh copy.
class ToqaExtract : public TRetryForm {
public:
    explicit ToqaExtract(const TMessageTable& texts);
    bool downloadFresh() const;

private:
    void timedOut() override;
};

} // namespace ostrel
