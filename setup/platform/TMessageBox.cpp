/*
 * Supplies the fallback message box and the behaviour that every box shares. The default box
 * prints each message to standard error. Unless a subclass overrides ask, ask shows the text and
 * returns the answer of the set's first button. The five-argument ask passes straight to the
 * four-argument one. current and setCurrent read and swap one module-level pointer.
 */
#include "TMessageBox.h"

#include <cstdio>

namespace ostrel {

namespace {

class ConsoleMessageBox : public TMessageBox {
public:
    void show(const std::string& caption, const std::string& text, Icon) override
    {
        std::string shown = text;
        // CR becomes LF, so engine texts that break lines with CR print as separate lines on the
        // terminal.
        for (char& c : shown)
            if (c == '\r') c = '\n';
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), shown.c_str());
        std::fflush(stderr);
    }
};

ConsoleMessageBox consoleBox;
TMessageBox* currentBox = &consoleBox;

} // namespace

TMessageBox::Answer TMessageBox::ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons)
{
    show(caption, text, icon);
    return firstAnswer(buttons);
}

TMessageBox::Answer TMessageBox::ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons, Answer)
{
    return ask(caption, text, icon, buttons);
}

TMessageBox::Answer TMessageBox::firstAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    case Buttons::RetryCancel: return Answer::Retry;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    // Ok and OkCancel both land here, so their first answer is Ok.
    default: return Answer::Ok;
    }
}

const char* TMessageBox::answerText(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "CANCEL";
    case Answer::Abort: return "ABORT";
    case Answer::Retry: return "RETRY";
    case Answer::Ignore: return "IGNORE";
    case Answer::Yes: return "YES";
    case Answer::No: return "NO";
    }
    return "OK";
}

TMessageBox& TMessageBox::current() { return *currentBox; }
// A null argument falls back to the console box, so current() always has a box to dereference.
void TMessageBox::setCurrent(TMessageBox* box) { currentBox = box ? box : &consoleBox; }

} // namespace ostrel
