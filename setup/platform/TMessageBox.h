#pragma once

#include <string>

namespace ostrel {

// Where the engine's message boxes go. Silent runs never call it. Without a
// display the default writes them to standard error and answers with the
// first button of the set.
class TMessageBox {
public:
    enum class Icon { Error, Warning, Information, Question };
    enum class Buttons { AbortRetryIgnore, Ok, OkCancel, RetryCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

    virtual ~TMessageBox() = default;
    virtual void show(const std::string& caption, const std::string& text, Icon icon) = 0;
    // A box with a button set; the answer is the button pressed.
    virtual Answer ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons);
    // The same with the button that Enter presses named (a question whose
    // safe answer is No); boxes without a display take `preferred`.
    virtual Answer ask(const std::string& caption, const std::string& text, Icon icon, Buttons buttons, Answer preferred);

    static TMessageBox& current();
    static void setCurrent(TMessageBox* box); // null restores the default

    // The answer of a button set's first button; the text of an answer ("OK", "CANCEL"...).
    static Answer firstAnswer(Buttons buttons);
    static const char* answerText(Answer answer);
};

} // namespace ostrel
