#pragma once

#include "TFormFile.h"
#include "TPageEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace ostrel {

class TComponentTree;

// A control's font as the form gives it; a control that names no font
// takes its parent's, as the form designer's own controls do.
struct TFormFont {
    int points = 8;
    std::string name, style, colour;
    TFormFont within(const TFormObject& object) const;
    juce::Font font() const;
};

// One control of a wizard page, made from its form object: the JUCE
// component, the page conventions it carries (Hint = bound variable, Tag)
// and its properties by name, for the form file and the bind rules alike.
class TPageControl {
public:
    enum class Kind {
        Label,
        StaticText,
        Edit,
        MaskEdit,
        ComboBox,
        CheckBox,
        RadioButton,
        ListBox,
        CheckListBox,
        TrackBar,
        TreeView,
        Memo,
        RichEdit,
        Image,
        Shape,
        Button,
        ProgressBar,
        FolderTree,
        FolderList,
        ComponentTree,
        HtmlView,
        MovieView,
        Bevel,
        GroupBox,
        Panel
    };

    // Throws TFormError for a kind this system does not know.
    TPageControl(const TFormObject& object, const TPageEnvironment& environment, const TFormFont& parentFont = {});
    ~TPageControl();

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    int tag() const { return tag_; }
    // The bound variable, upper-cased; empty for none.
    std::string variable() const;
    // The handler name that writes the variable ("Edit1Change", "CheckBox1Click").
    const std::string& origin() const { return origin_; }
    juce::Component& component() { return *component_; }

    bool isInput() const;
    // Buttons, labels, images and shapes act by their Tag when clicked.
    bool actsOnClick() const;
    bool isFolderView() const { return kind_ == Kind::FolderTree || kind_ == Kind::FolderList; }
    // Buttons marked Default / Cancel in the form: Enter and Esc press them.
    bool isDefault() const { return isDefault_; }
    bool isCancel() const { return isCancel_; }
    // The lower-case letter marked with "&" in the caption, 0 for none.
    juce::juce_wchar mnemonic() const { return mnemonic_; }
    // The control named by FocusControl (labels), empty for none.
    const std::string& focusControl() const { return focusControl_; }
    const TFormFont& formFont() const { return font_; }

    // Properties by name (case-insensitive): Caption, Text, Enabled, Visible,
    // Checked, ItemIndex, Position, Left, Top, Width, Height, Items, ...
    bool getProperty(const std::string& property, std::string& value) const;
    void setProperty(const std::string& property, const std::string& value);

    // The text written into the bound variable after a change.
    std::string value() const;
    // Shows a variable's value ("$NEWLINE$" as line breaks for texts).
    void setValue(const std::string& value);

    // The caption as the form gave it; pages expand its variables on showing.
    const std::string& rawCaption() const { return rawCaption_; }
    void setCaption(const std::string& caption);

    void setProgress(double fraction) { progress_ = fraction; } // < 0: marquee
    double progress() const { return progress_; }
    void setFolder(const std::string& folder);
    // Tree views: the selected node's path of texts from the root, joined by "\".
    std::string treePath() const;
    // The component tree of a component-tree control, else null.
    TComponentTree* componentTree() const;
    // Check-list boxes: the ticked items; setting replaces items and ticks.
    std::vector<std::string> tickedItems() const;
    void setTickedItems(const std::vector<std::string>& items, const std::vector<std::string>& ticked);
    std::string folder() const;

    // Called on user changes and clicks; the page connects them.
    std::function<void(TPageControl&)> onChange, onClick;

    // "&Next" -> "Next" ("&&" keeps one "&").
    static std::string withoutAccelerator(const std::string& caption);
    // Where the marked letter stands in the caption without its marks; -1 for none.
    static int acceleratorIndex(const std::string& caption);
    static juce::Colour colourFromText(const std::string& text, juce::Colour fallback);

private:
    struct Views;
    void createComponent(const TFormObject& object);
    void applyFont();
    void changed();

    const TPageEnvironment& environment_;
    std::string name_, hint_, origin_, rawCaption_;
    Kind kind_;
    int tag_ = 0;
    bool isDefault_ = false, isCancel_ = false;
    juce::juce_wchar mnemonic_ = 0;
    std::string focusControl_;
    TFormFont font_;
    double progress_ = 0;
    std::unique_ptr<juce::Component> component_;
    std::unique_ptr<Views> views_;
    std::unique_ptr<juce::MouseListener> clicks_;
};

} // namespace ostrel
