/*
 * Builds the live JUCE component for one control of a wizard page from its parsed TFormObject, and
 * lets the page read and write it through named properties and one text value. The constructor
 * looks the form kind up in a case-insensitive table, creates the matching component in
 * createComponent, records typed pointers to it in Views, applies the inherited font, and then
 * replays every form property through setProperty. Afterwards getProperty and setProperty handle
 * properties as forms spell them, while value and setValue exchange the control's content as text,
 * with list items joined by "$NEWLINE$". Changes reach the page through onChange, and clicks
 * through onClick.
 */
#include "TPageControl.h"

#include "../text/TText.h"
#include "TComponentTree.h"
#include "TSetupLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstring>
#include <map>

namespace ostrel {

namespace {

using Kind = TPageControl::Kind;

// Kinds compare ignoring case, and several names map to one Kind, such as the three button kinds.
// A kind missing here makes the TPageControl constructor throw.
const std::map<std::string, Kind, bool (*)(const std::string&, const std::string&)>& kindTable()
{
    static const auto less = +[](const std::string& a, const std::string& b) { return compareIgnoringCase(a, b) < 0; };
    static const std::map<std::string, Kind, bool (*)(const std::string&, const std::string&)> table(
        {{"TLabel", Kind::Label},
         {"TStaticText", Kind::StaticText},
         {"TEdit", Kind::Edit},
         {"TMaskEdit", Kind::MaskEdit},
         {"TComboBox", Kind::ComboBox},
         {"TCheckBox", Kind::CheckBox},
         {"TRadioButton", Kind::RadioButton},
         {"TListBox", Kind::ListBox},
         {"TCheckListBox", Kind::CheckListBox},
         {"TTrackBar", Kind::TrackBar},
         {"TTreeView", Kind::TreeView},
         {"TMemo", Kind::Memo},
         {"TRichEdit", Kind::RichEdit},
         {"TImage", Kind::Image},
         {"TShape", Kind::Shape},
         {"TButton", Kind::Button},
         {"TBitBtn", Kind::Button},
         {"TSpeedButton", Kind::Button},
         {"TProgressBar", Kind::ProgressBar},
         {"TFolderTree", Kind::FolderTree},
         {"TShellTree", Kind::FolderTree},
         {"TDirectoryListBox", Kind::FolderTree},
         {"TFolderList", Kind::FolderList},
         {"TShellList", Kind::FolderList},
         {"TFileListBox", Kind::FolderList},
         {"TComponentTree", Kind::ComponentTree},
         {"THtmlView", Kind::HtmlView},
         {"TMovieView", Kind::MovieView},
         {"TBevel", Kind::Bevel},
         {"TGroupBox", Kind::GroupBox},
         {"TPanel", Kind::Panel}},
        less);
    return table;
}

bool same(const std::string& a, const char* b) { return equalsIgnoringCase(a, b); }
const char* truth(bool v) { return v ? "True" : "False"; }
// Accepts "-1" as well as "true" in any case, unlike TFormObject::flag.
bool isTrue(const std::string& s) { return same(s, "true") || s == "-1"; }

// Splits on "\n" without dropping empty pieces. "" gives no lines, "a\n\nb" gives "a", "" and "b",
// and a trailing newline adds an empty last line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t from = 0;
    for (;;) {
        size_t nl = text.find('\n', from);
        out.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) return out;
        from = nl + 1;
    }
}

std::string joined(const std::vector<std::string>& items, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// The search resumes after the inserted text, so a replacement that contains from is not replaced
// again.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// Items of a list: a row text, its tick and selection.
class TItemList : public juce::Component, private juce::ListBoxModel {
public:
    // The list box draws its rows from items through this ListBoxModel. ticked runs parallel to
    // items, and tick boxes are drawn only when ticks_ is set.
    explicit TItemList(bool ticks) : ticks_(ticks)
    {
        box_.setModel(this);
        box_.setRowHeight(20);
        box_.setColour(juce::ListBox::outlineColourId, juce::Colour(0xff7a7a7a));
        box_.setOutlineThickness(1);
        addAndMakeVisible(box_);
    }
    std::vector<std::string> items;
    std::vector<bool> ticked;
    std::function<void()> changed;

    // Replacing the items clears every tick, so callers must set ticks afterwards, as
    // setTickedItems does.
    void setItems(const std::vector<std::string>& v)
    {
        items = v;
        ticked.assign(v.size(), false);
        box_.updateContent();
        repaint();
    }
    void setMultiSelect(bool on) { box_.setMultipleSelectionEnabled(on); }
    int selectedIndex() const { return box_.getSelectedRow(); }
    void select(int row) { box_.selectRow(row, false, true); }
    std::vector<std::string> selectedItems() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < int(items.size()); ++i)
            if (box_.isRowSelected(i)) out.push_back(items[size_t(i)]);
        return out;
    }
    std::vector<std::string> tickedItems() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < items.size(); ++i)
            if (ticked[i]) out.push_back(items[i]);
        return out;
    }
    // Every row whose text is in wanted is turned on, duplicates included. With asTicks every tick
    // is set, clearing unwanted ones. Otherwise the selection is replaced without notification, so
    // changed is not called.
    void selectOnly(const std::vector<std::string>& wanted, bool asTicks)
    {
        juce::SparseSet<int> rows;
        for (size_t i = 0; i < items.size(); ++i) {
            bool on = std::find(wanted.begin(), wanted.end(), items[i]) != wanted.end();
            if (asTicks) ticked[i] = on;
            else if (on) rows.addRange({int(i), int(i) + 1});
        }
        if (!asTicks) box_.setSelectedRows(rows, juce::dontSendNotification);
        box_.repaint();
    }
    void resized() override { box_.setBounds(getLocalBounds()); }

private:
    int getNumRows() override { return int(items.size()); }
    // The tick box is 13 pixels square at x 4, and the text starts at 22 when ticks are shown.
    // listBoxItemClicked uses the same 22-pixel boundary.
    void paintListBoxItem(int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        if (row < 0 || row >= int(items.size())) return;
        if (selected) g.fillAll(juce::Colour(0xffcce4f7));
        int x = 4;
        if (ticks_) {
            getLookAndFeel().drawTickBox(g, *this, 4, (h - 13) / 2, 13, 13, ticked[size_t(row)], isEnabled(), false, false);
            x = 22;
        }
        g.setColour(isEnabled() ? juce::Colours::black : juce::Colours::grey);
        g.setFont(juce::Font(14.0f));
        g.drawText(items[size_t(row)], x, 0, w - x - 2, h, juce::Justification::centredLeft, true);
    }
    // Only a click left of x 22, over the tick box, toggles the tick. Clicks elsewhere just select
    // through the list box.
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override
    {
        if (ticks_ && row >= 0 && row < int(items.size()) && e.x < 22) {
            ticked[size_t(row)] = !ticked[size_t(row)];
            box_.repaintRow(row);
            if (changed) changed();
        }
    }
    void selectedRowsChanged(int) override
    {
        if (changed) changed();
    }

    bool ticks_;
    juce::ListBox box_;
};

// A tree node from an indented item list; two blanks per level.
class TTextNode : public juce::TreeViewItem {
public:
    explicit TTextNode(std::string text) : text_(std::move(text)) { }
    const std::string& text() const { return text_; }
    // Shows an expander only when the node really has children.
    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    void paintItem(juce::Graphics& g, int w, int h) override
    {
        if (isSelected()) g.fillAll(juce::Colour(0xffcce4f7));
        g.setColour(juce::Colours::black);
        g.setFont(juce::Font(14.0f));
        g.drawText(text_, 2, 0, w - 4, h, juce::Justification::centredLeft, true);
    }
    // Reports only a node becoming selected, so moving the selection calls changed once and not
    // also for the node losing it.
    void itemSelectionChanged(bool on) override
    {
        if (on && changed) changed();
    }
    std::function<void()> changed;

private:
    std::string text_;
};

// A vector drawing takes precedence over a bitmap and is always centred with its proportions kept;
// stretch applies only to bitmaps.
class TPicture : public juce::Component {
public:
    juce::Image image;
    std::unique_ptr<juce::Drawable> drawing;
    bool stretch = false;
    void paint(juce::Graphics& g) override
    {
        auto area = getLocalBounds().toFloat();
        if (drawing) drawing->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
        else if (image.isValid())
            g.drawImage(image, area, stretch ? juce::RectanglePlacement::stretchToFit : juce::RectanglePlacement::centred);
    }
};

// Shape names are accepted with or without the "st" prefix. Any other name, including the default,
// draws a rectangle.
class TShape : public juce::Component {
public:
    std::string shape = "rectangle";
    juce::Colour brush = juce::Colours::white, pen = juce::Colours::black;
    void paint(juce::Graphics& g) override
    {
        // Inset by half a pixel so the 1-pixel outline stays inside the bounds.
        auto r = getLocalBounds().toFloat().reduced(0.5f);
        g.setColour(brush);
        if (same(shape, "ellipse") || same(shape, "stEllipse")) g.fillEllipse(r);
        else if (same(shape, "roundrect") || same(shape, "stRoundRect")) g.fillRoundedRectangle(r, 6.0f);
        else g.fillRect(r);
        g.setColour(pen);
        if (same(shape, "ellipse") || same(shape, "stEllipse")) g.drawEllipse(r, 1.0f);
        else if (same(shape, "roundrect") || same(shape, "stRoundRect")) g.drawRoundedRectangle(r, 6.0f, 1.0f);
        else g.drawRect(r, 1.0f);
    }
};

// "topline" or "bsTopLine" draws a dark line with a white one beneath it along the top. Every
// other shape draws a plain frame.
class TBevel : public juce::Component {
public:
    std::string shape = "frame";
    void paint(juce::Graphics& g) override
    {
        if (same(shape, "topline") || same(shape, "bsTopLine")) {
            g.setColour(juce::Colour(0xffa0a0a0));
            g.fillRect(0, 0, getWidth(), 1);
            g.setColour(juce::Colours::white);
            g.fillRect(0, 1, getWidth(), 1);
        } else {
            g.setColour(juce::Colour(0xffa0a0a0));
            g.drawRect(getLocalBounds(), 1);
        }
    }
};

class TPanel : public juce::Component {
public:
    juce::Colour colour = juce::Colours::transparentBlack;
    void paint(juce::Graphics& g) override { g.fillAll(colour); }
};

// Passes selection changes and double-clicks on to the owning control. Both functions must be set
// before the listener is attached, since they are called unchecked.
class FolderListener : public juce::FileBrowserListener {
public:
    std::function<void()> selected;
    std::function<void(const juce::File&)> opened;
    void selectionChanged() override { selected(); }
    void fileClicked(const juce::File&, const juce::MouseEvent&) override { }
    void fileDoubleClicked(const juce::File& f) override { opened(f); }
    void browserRootChanged(const juce::File&) override { }
};

class ClickForwarder : public juce::MouseListener {
public:
    explicit ClickForwarder(std::function<void()> f) : f_(std::move(f)) { }
    // Fires only for a true click on an enabled component. The control attaches it with nested
    // children included, so clicks on child components count too.
    void mouseUp(const juce::MouseEvent& e) override
    {
        if (e.mouseWasClicked() && e.eventComponent && e.eventComponent->isEnabled()) f_();
    }

private:
    std::function<void()> f_;
};

// Keys as a dialog takes them: Enter belongs to the page's default button
// and Alt+letter to the page's mnemonics, whatever has the focus; Space
// presses the focused button or box.
template <typename Button> class TSpacePressed : public Button {
public:
    // Space without modifiers is always consumed, even by a disabled button. Every other key
    // returns false, so Enter, Esc and Alt+letter travel on to the page.
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.isKeyCode(juce::KeyPress::spaceKey) && !key.getModifiers().isAnyModifierKeyDown()) {
            if (this->isEnabled()) this->triggerClick();
            return true;
        }
        return false;
    }
};
using TPageButton = TSpacePressed<juce::TextButton>;
using TPageToggle = TSpacePressed<juce::ToggleButton>;

// An edit that leaves Alt+letter to the page's mnemonics (instead of typing
// the letter) and, unless it takes new lines, Enter to the default button.
class TPageEdit : public juce::TextEditor {
public:
    // Returning false for Alt keys lets the parent's keyPressed see them instead of the edit
    // typing the letter.
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.getModifiers().isAltDown()) return false;
        return juce::TextEditor::keyPressed(key);
    }
};

} // namespace

// Typed pointers into component_. Each pointer is non-null only for the kinds that use it, and the
// property code tests them to tell what the control is. The owning members hold the tree root and
// the folder listing that the component works on.
struct TPageControl::Views {
    juce::Label* label = nullptr;
    juce::TextEditor* editor = nullptr;
    juce::ComboBox* combo = nullptr;
    juce::ToggleButton* toggle = nullptr;
    juce::TextButton* button = nullptr;
    juce::Slider* slider = nullptr;
    TItemList* list = nullptr;
    TComponentTree* components = nullptr;
    juce::TreeView* tree = nullptr;
    std::unique_ptr<juce::TreeViewItem> treeRoot;
    TPicture* picture = nullptr;
    TShape* shape = nullptr;
    TBevel* bevel = nullptr;
    TPanel* panel = nullptr;
    juce::GroupComponent* group = nullptr;
    std::unique_ptr<juce::WildcardFileFilter> folderFilter;
    std::unique_ptr<juce::DirectoryContentsList> folders;
    juce::FileTreeComponent* folderTree = nullptr;
    juce::FileListComponent* folderList = nullptr;
    std::unique_ptr<FolderListener> folderListener;
    // The folder last set by setFolder, which folder() returns while the view has no selection.
    std::string folder;

    // Whichever of the two folder views exists, or null for other kinds.
    juce::DirectoryContentsDisplayComponent* display() const
    {
        if (folderTree) return folderTree;
        return folderList;
    }
};

// Starts from the parent's font and overrides each part the object names. An object with only
// "Font.Size = 10" keeps the parent's name, style and colour.
TFormFont TFormFont::within(const TFormObject& object) const
{
    TFormFont f = *this;
    f.points = object.number("Font.Size", points);
    f.name = object.text("Font.Name", name);
    f.style = object.text("Font.Style", style);
    f.colour = object.text("Font.Color", colour);
    return f;
}

// Example: 9 points become 9 × 96 / 72 = 12 pixels. Style is matched by substring without its
// first letter, so "fsBold", "Bold" and "bold" all set bold.
juce::Font TFormFont::font() const
{
    // Point sizes as a 96-dpi screen shows them.
    int flags = juce::Font::plain;
    if (style.find("old") != std::string::npos) flags |= juce::Font::bold;
    if (style.find("talic") != std::string::npos) flags |= juce::Font::italic;
    if (style.find("nderline") != std::string::npos) flags |= juce::Font::underlined;
    juce::Font f(float(points) * 96.0f / 72.0f, flags);
    // A face this system lacks would fall back anyway; naming it only costs a lookup.
    if (!name.empty() && juce::Font::findAllTypefaceNames().contains(juce::String(name))) f.setTypefaceName(name);
    return f;
}

// The steps run in order: the component must exist before its ID, font and properties are set on
// it.
TPageControl::TPageControl(const TFormObject& object, const TPageEnvironment& environment, const TFormFont& parentFont) :
    environment_(environment), name_(object.name), font_(parentFont.within(object)), views_(std::make_unique<Views>())
{
    auto k = kindTable().find(object.kind);
    // The error carries the object's line in the form file.
    if (k == kindTable().end())
        throw TFormError("form", object.line, "unknown control kind " + object.kind + " (" + object.name + ")");
    kind_ = k->second;
    hint_ = object.text("Hint");
    tag_ = object.number("Tag");
    const bool clicks = kind_ == Kind::CheckBox || kind_ == Kind::RadioButton || kind_ == Kind::Button;
    // origin_ defaults to the control's name plus "Click" for clickable kinds, or "Change" for the
    // rest. An OnChange property overrides it, and OnClick, checked second, wins when both are
    // given. Example: a TCheckBox named Agree gives "AgreeClick".
    origin_ = name_ + (clicks ? "Click" : "Change");
    for (const char* event : {"OnChange", "OnClick"})
        if (const std::string* handler = object.find(event)) origin_ = *handler;
    createComponent(object);
    component_->setComponentID(name_);
    focusControl_ = object.text("FocusControl");
    applyFont();
    for (const auto& [property, value] : object.properties) setProperty(property, value);
    // Buttons already call onClick from their own handler. Labels, images and shapes get a mouse
    // listener that does the same for them and their children.
    if (actsOnClick() && kind_ != Kind::Button) {
        clicks_ = std::make_unique<ClickForwarder>([this] {
            if (onClick) onClick(*this);
        });
        component_->addMouseListener(clicks_.get(), true);
    }
}

// The body runs before any member is destroyed, so the tree root, folder listener and click
// forwarder are detached while the component still exists.
TPageControl::~TPageControl()
{
    if (views_->tree) views_->tree->setRootItem(nullptr);
    if (views_->folderListener) views_->display()->removeListener(views_->folderListener.get());
    if (clicks_) component_->removeMouseListener(clicks_.get());
}

void TPageControl::changed()
{
    if (onChange) onChange(*this);
}

// Sets component_ and the Views pointers for the kind. Each change signal is routed to changed(),
// which calls onChange.
void TPageControl::createComponent(const TFormObject& object)
{
    Views& v = *views_;
    switch (kind_) {
    case Kind::Label:
    case Kind::StaticText:
    // Movie views show as plain labels.
    case Kind::MovieView: {
        auto label = std::make_unique<juce::Label>();
        label->setMinimumHorizontalScale(1.0f);
        label->setBorderSize({});
        label->setJustificationType(juce::Justification::topLeft); // as forms place text: from the top

        label->setColour(juce::Label::textColourId, juce::Colours::black);
        v.label = label.get();
        component_ = std::move(label);
        break;
    }
    case Kind::Edit:
    case Kind::MaskEdit:
    case Kind::Memo:
    case Kind::RichEdit:
    case Kind::HtmlView: {
        auto editor = std::make_unique<TPageEdit>();
        // Memo, rich edit and HTML view take several lines and Return; only the HTML view is
        // read-only.
        const bool multi = kind_ == Kind::Memo || kind_ == Kind::RichEdit || kind_ == Kind::HtmlView;
        editor->setMultiLine(multi, true);
        editor->setReturnKeyStartsNewLine(multi);
        // Return and Esc are left unconsumed, so the page still gets them in single-line edits.
        editor->setEscapeAndReturnKeysConsumed(false);
        editor->setScrollbarsShown(multi);
        editor->setReadOnly(kind_ == Kind::HtmlView);
        editor->setIndents(4, multi ? 4 : 3);
        editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::white);
        editor->setColour(juce::TextEditor::textColourId, juce::Colours::black);
        editor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff7a7a7a));
        editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff0078d7));
        editor->setColour(juce::TextEditor::highlightColourId, juce::Colour(0xffcce4f7));
        editor->setColour(juce::CaretComponent::caretColourId, juce::Colours::black);
        if (kind_ == Kind::MaskEdit) {
            const std::string mask = object.text("EditMask");
            // A mask only limits the edit to digits and to as many characters as the mask has:
            // "000-00" allows six digits and no dash.
            if (!mask.empty()) editor->setInputRestrictions(int(mask.size()), "0123456789");
        }
        editor->onTextChange = [this] { changed(); };
        v.editor = editor.get();
        component_ = std::move(editor);
        break;
    }
    case Kind::ComboBox: {
        auto combo = std::make_unique<juce::ComboBox>();
        // The text is editable only for the csDropDown style, which is also taken when Style is
        // absent.
        combo->setEditableText(same(object.text("Style", "csDropDown"), "csDropDown"));
        combo->onChange = [this] { changed(); };
        v.combo = combo.get();
        component_ = std::move(combo);
        break;
    }
    case Kind::CheckBox:
    case Kind::RadioButton: {
        auto toggle = std::make_unique<TPageToggle>();
        toggle->setColour(juce::ToggleButton::textColourId, juce::Colours::black);
        toggle->setColour(juce::ToggleButton::tickColourId, juce::Colours::black);
        toggle->setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
        // JUCE treats group ID 0 as no group, so GroupIndex 0 becomes group 1. Radio buttons with
        // equal GroupIndex exclude each other.
        if (kind_ == Kind::RadioButton) toggle->setRadioGroupId(1 + object.number("GroupIndex"));
        toggle->onClick = [this] { changed(); };
        v.toggle = toggle.get();
        component_ = std::move(toggle);
        break;
    }
    case Kind::Button: {
        auto button = std::make_unique<TPageButton>();
        button->onClick = [this] {
            if (onClick) onClick(*this);
        };
        // The page answers Enter and Esc for these (TPoolTemplate::keyPressed).
        isDefault_ = object.flag("Default");
        isCancel_ = object.flag("Cancel");
        TSetupLookAndFeel::setDefaultButton(*button, isDefault_);
        v.button = button.get();
        component_ = std::move(button);
        break;
    }
    case Kind::TrackBar: {
        auto slider = std::make_unique<juce::Slider>(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        // Whole-number steps from Min to Max, or 0 to 10 when these are unset.
        slider->setRange(object.number("Min", 0), object.number("Max", 10), 1);
        slider->onValueChange = [this] { changed(); };
        v.slider = slider.get();
        component_ = std::move(slider);
        break;
    }
    case Kind::ListBox:
    case Kind::CheckListBox: {
        auto list = std::make_unique<TItemList>(kind_ == Kind::CheckListBox);
        list->setMultiSelect(object.flag("MultiSelect"));
        list->changed = [this] { changed(); };
        v.list = list.get();
        component_ = std::move(list);
        break;
    }
    case Kind::ComponentTree: {
        auto tree = std::make_unique<TComponentTree>();
        tree->onChange = [this] { changed(); };
        v.components = tree.get();
        component_ = std::move(tree);
        break;
    }
    case Kind::TreeView: {
        auto tree = std::make_unique<juce::TreeView>();
        tree->setRootItemVisible(false);
        tree->setDefaultOpenness(true);
        tree->setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
        tree->setColour(juce::TreeView::linesColourId, juce::Colours::grey);
        v.tree = tree.get();
        component_ = std::move(tree);
        break;
    }
    case Kind::Image: {
        auto picture = std::make_unique<TPicture>();
        v.picture = picture.get();
        component_ = std::move(picture);
        break;
    }
    case Kind::Shape: {
        auto shape = std::make_unique<TShape>();
        v.shape = shape.get();
        component_ = std::move(shape);
        break;
    }
    case Kind::ProgressBar: {
        // The bar reads progress_ by reference, so setting Position only updates that member and
        // the bar picks the value up from it.
        auto bar = std::make_unique<juce::ProgressBar>(progress_);
        bar->setPercentageDisplay(false);
        bar->setColour(juce::ProgressBar::backgroundColourId, juce::Colour(0xffe6e6e6));
        bar->setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff06b025));
        component_ = std::move(bar);
        break;
    }
    case Kind::FolderTree:
    case Kind::FolderList: {
        // The filter accepts every name. Only folders are listed because setFolder asks the
        // listing for directories without files, and hidden ones are skipped.
        v.folderFilter = std::make_unique<juce::WildcardFileFilter>("*", "*", "folders");
        // The listing scans on the environment's folder thread, which must be given for these
        // kinds.
        jassert(environment_.folderThread);
        v.folders = std::make_unique<juce::DirectoryContentsList>(v.folderFilter.get(), *environment_.folderThread);
        v.folders->setIgnoresHiddenFiles(true);
        if (kind_ == Kind::FolderTree) {
            auto tree = std::make_unique<juce::FileTreeComponent>(*v.folders);
            tree->setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
            tree->setColour(juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::black);
            tree->setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour(0xffcce4f7));
            v.folderTree = tree.get();
            component_ = std::move(tree);
        } else {
            auto list = std::make_unique<juce::FileListComponent>(*v.folders);
            list->setColour(juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::black);
            list->setColour(juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour(0xffcce4f7));
            list->setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
            v.folderList = list.get();
            component_ = std::move(list);
        }
        v.folderListener = std::make_unique<FolderListener>();
        v.folderListener->selected = [this] { changed(); };
        // A double-click in the list view descends into that folder; in the tree view it is
        // ignored.
        v.folderListener->opened = [this](const juce::File& f) {
            if (views_->folderList) setFolder(f.getFullPathName().toStdString());
        };
        v.display()->addListener(v.folderListener.get());
        break;
    }
    case Kind::Bevel: {
        auto bevel = std::make_unique<TBevel>();
        v.bevel = bevel.get();
        component_ = std::move(bevel);
        break;
    }
    case Kind::GroupBox: {
        auto group = std::make_unique<juce::GroupComponent>();
        group->setColour(juce::GroupComponent::textColourId, juce::Colours::black);
        group->setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xffa0a0a0));
        v.group = group.get();
        component_ = std::move(group);
        break;
    }
    case Kind::Panel: {
        auto panel = std::make_unique<TPanel>();
        v.panel = panel.get();
        component_ = std::move(panel);
        break;
    }
    }
}

// A colour that is empty or not recognised falls back to black. Every kind gets the font through
// setFormFont, and labels, editors, toggles and group boxes also take the font or colour directly.
void TPageControl::applyFont()
{
    const juce::Font font = font_.font();
    const juce::Colour colour = colourFromText(font_.colour, juce::Colours::black);
    TSetupLookAndFeel::setFormFont(*component_, font);
    Views& v = *views_;
    if (v.label) {
        v.label->setFont(font);
        v.label->setColour(juce::Label::textColourId, colour);
    }
    if (v.editor) {
        v.editor->setFont(font);
        // applyFontToAllText restyles text the editor already holds; setFont alone affects only
        // text typed later.
        v.editor->applyFontToAllText(font);
    }
    if (v.toggle) v.toggle->setColour(juce::ToggleButton::textColourId, colour);
    if (v.group) v.group->setColour(juce::GroupComponent::textColourId, colour);
}

// The variable name is the Hint, upper-cased.
std::string TPageControl::variable() const { return upperCased(hint_); }

// The kinds whose content a user enters or chooses. Labels, buttons, pictures and layout kinds are
// not included.
bool TPageControl::isInput() const
{
    switch (kind_) {
    case Kind::Edit:
    case Kind::MaskEdit:
    case Kind::ComboBox:
    case Kind::CheckBox:
    case Kind::RadioButton:
    case Kind::ListBox:
    case Kind::CheckListBox:
    case Kind::TrackBar:
    case Kind::TreeView:
    case Kind::Memo:
    case Kind::RichEdit:
    case Kind::FolderTree:
    case Kind::FolderList: return true;
    default: return false;
    }
}

bool TPageControl::actsOnClick() const
{
    // Static texts carry Tags 2 to 6 as size and description fields, not as actions.
    return kind_ == Kind::Button || kind_ == Kind::Label || kind_ == Kind::Image || kind_ == Kind::Shape;
}

// "&&" becomes one "&", and any other "&" is dropped: "Save && &Exit" shows as "Save & Exit".
std::string TPageControl::withoutAccelerator(const std::string& caption)
{
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Accepts "#RRGGBB", "$00BBGGRR" with red in the lowest byte, or a named colour in any case.
// Anything else gives fallback, including "#" texts of the wrong length. Example: "$000000FF"
// reads bgr 0xFF, so red is 255 and green and blue are 0.
juce::Colour TPageControl::colourFromText(const std::string& text, juce::Colour fallback)
{
    static const std::map<std::string, juce::uint32> named = {
        {"clwhite", 0xffffffff},      {"clblack", 0xff000000},    {"clbtnface", 0xfff0f0f0}, {"clwindow", 0xffffffff},
        {"clwindowtext", 0xff000000}, {"clgray", 0xff808080},     {"clsilver", 0xffc0c0c0},  {"clnavy", 0xff000080},
        {"clblue", 0xff0000ff},       {"clred", 0xffff0000},      {"clgreen", 0xff008000},   {"clmaroon", 0xff800000},
        {"clhighlight", 0xff0078d7},  {"clgraytext", 0xff6d6d6d}, {"clteal", 0xff008080}};
    if (text.empty()) return fallback;
    if (text[0] == '#' && text.size() == 7)
        return juce::Colour(0xff000000 | juce::uint32(std::strtoul(text.c_str() + 1, nullptr, 16)));
    if (text[0] == '$' && text.size() == 9) { // $00BBGGRR
        auto bgr = juce::uint32(std::strtoul(text.c_str() + 3, nullptr, 16));
        return juce::Colour(juce::uint8(bgr & 0xff), juce::uint8((bgr >> 8) & 0xff), juce::uint8((bgr >> 16) & 0xff));
    }
    auto it = named.find(lowerCased(text));
    return it == named.end() ? fallback : juce::Colour(it->second);
}

// Returns the index, in the shown text that withoutAccelerator produces, of the letter after the
// first single "&". Returns -1 when there is none or the "&" ends the caption. Example: "A&&B&C"
// shows as "A&BC" and gives 3, the "C".
int TPageControl::acceleratorIndex(const std::string& caption)
{
    int shown = 0;
    for (size_t i = 0; i < caption.size(); ++i, ++shown) {
        if (caption[i] != '&') continue;
        if (i + 1 < caption.size() && caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return i + 1 < caption.size() ? shown : -1;
    }
    return -1;
}

void TPageControl::setCaption(const std::string& caption)
{
    const juce::String text(withoutAccelerator(caption));
    Views& v = *views_;
    // Labels, buttons and boxes carry a mnemonic; a text view's "&" is text.
    if (v.label || v.toggle || v.button) {
        const int at = acceleratorIndex(caption);
        // mnemonic_ is the lowercased mnemonic letter, or 0 when the caption has none.
        mnemonic_ = at < 0 ? 0 : juce::CharacterFunctions::toLowerCase(text[at]);
        TSetupLookAndFeel::setMnemonic(*component_, at);
    }
    if (v.label) v.label->setText(text, juce::dontSendNotification);
    else if (v.toggle) v.toggle->setButtonText(text);
    else if (v.button) v.button->setButtonText(text);
    else if (v.group) v.group->setText(text);
    else if (v.editor) v.editor->setText(text, false);
}

// Returns false when the property is unknown or does not apply to this kind, leaving out
// untouched. The tests run in order, so a label's Text is its caption while an editor's Text is
// its content.
bool TPageControl::getProperty(const std::string& p, std::string& out) const
{
    const Views& v = *views_;
    const juce::Component& c = *component_;
    if (same(p, "Enabled")) out = truth(c.isEnabled());
    else if (same(p, "Visible")) out = truth(c.isVisible());
    else if (same(p, "Left")) out = std::to_string(c.getX());
    else if (same(p, "Top")) out = std::to_string(c.getY());
    else if (same(p, "Width")) out = std::to_string(c.getWidth());
    else if (same(p, "Height")) out = std::to_string(c.getHeight());
    else if (same(p, "Tag")) out = std::to_string(tag_);
    else if (same(p, "Hint")) out = hint_;
    else if (same(p, "Name")) out = name_;
    else if (same(p, "Checked") && v.toggle) out = truth(v.toggle->getToggleState());
    else if (same(p, "Position") && v.slider) out = std::to_string(int(v.slider->getValue()));
    else if (same(p, "Position") && kind_ == Kind::ProgressBar) out = std::to_string(int(progress_ * 100));
    else if (same(p, "ItemIndex") && v.combo) out = std::to_string(v.combo->getSelectedItemIndex());
    else if (same(p, "ItemIndex") && v.list) out = std::to_string(v.list->selectedIndex());
    else if ((same(p, "Caption") || same(p, "Text")) && (v.label || v.toggle || v.button || v.group))
        out = v.label    ? v.label->getText().toStdString()
              : v.toggle ? v.toggle->getButtonText().toStdString()
              : v.button ? v.button->getButtonText().toStdString()
                         : v.group->getText().toStdString();
    else if ((same(p, "Text") || same(p, "Lines")) && v.editor) out = v.editor->getText().toStdString();
    else if (same(p, "Text") && v.combo) out = v.combo->getText().toStdString();
    else if (same(p, "Items") && v.list) out = joined(v.list->items, "\n");
    else return false;
    return true;
}

// Receives every form property at construction and later writes from the page. Properties not
// handled for this kind return without repainting. Numbers go through atoi, so a non-number reads
// as 0.
void TPageControl::setProperty(const std::string& p, const std::string& value)
{
    Views& v = *views_;
    juce::Component& c = *component_;
    auto number = [&] { return std::atoi(value.c_str()); };
    if (same(p, "Enabled")) c.setEnabled(isTrue(value));
    else if (same(p, "Visible")) c.setVisible(isTrue(value));
    else if (same(p, "Left")) c.setTopLeftPosition(number(), c.getY());
    else if (same(p, "Top")) c.setTopLeftPosition(c.getX(), number());
    else if (same(p, "Width")) c.setSize(number(), c.getHeight());
    else if (same(p, "Height")) c.setSize(c.getWidth(), number());
    else if (same(p, "Caption") || (same(p, "Text") && !v.editor && !v.combo)) {
        // Text means the caption for every kind except edits and combo boxes. rawCaption_ keeps
        // the "&" marks.
        rawCaption_ = value;
        setCaption(value);
    } else if (same(p, "Text") && v.editor) v.editor->setText(value, false);
    else if (same(p, "Text") && v.combo) v.combo->setText(value, juce::dontSendNotification);
    else if (same(p, "Lines") && v.editor) v.editor->setText(value, false);
    else if (same(p, "ReadOnly") && v.editor) v.editor->setReadOnly(isTrue(value));
    else if (same(p, "PasswordChar") && v.editor && !value.empty()) v.editor->setPasswordCharacter(juce::juce_wchar(value[0]));
    else if (same(p, "Checked") && v.toggle) v.toggle->setToggleState(isTrue(value), juce::dontSendNotification);
    else if (same(p, "Position") && v.slider) v.slider->setValue(number(), juce::dontSendNotification);
    else if (same(p, "Position") && kind_ == Kind::ProgressBar) progress_ = number() / 100.0;
    else if (same(p, "Items") && v.combo) {
        v.combo->clear(juce::dontSendNotification);
        // JUCE item IDs must not be 0, so they count from 1 in item order.
        int id = 1;
        for (const std::string& item : lines(value)) v.combo->addItem(item, id++);
    } else if (same(p, "Items") && v.list) v.list->setItems(lines(value));
    else if (same(p, "Items") && v.tree) {
        // Two leading blanks per level.
        v.tree->setRootItem(nullptr);
        // The depth is the count of leading blanks divided by two, and parents holds the open node
        // at each depth. Example: "a", "  b", "  c", "d" puts b and c under a and d beside a. A
        // line indented more than one level deeper still goes under the line before it. All-blank
        // lines are skipped.
        v.treeRoot = std::make_unique<TTextNode>("");
        std::vector<juce::TreeViewItem*> parents{v.treeRoot.get()};
        for (const std::string& line : lines(value)) {
            size_t depth = line.find_first_not_of(' ') / 2;
            if (depth == std::string::npos / 2) continue;
            // addSubItem hands ownership of the node to its parent item.
            auto node = new TTextNode(line.substr(line.find_first_not_of(' ')));
            node->changed = [this] { changed(); };
            parents.resize(std::min(parents.size(), depth + 1));
            parents.back()->addSubItem(node);
            parents.push_back(node);
        }
        v.tree->setRootItem(v.treeRoot.get());
    } else if (same(p, "ItemIndex") && v.combo) v.combo->setSelectedItemIndex(number(), juce::dontSendNotification);
    else if (same(p, "ItemIndex") && v.list) v.list->select(number());
    else if (same(p, "Color") && v.panel) v.panel->colour = colourFromText(value, v.panel->colour);
    else if (same(p, "Brush.Color") && v.shape) v.shape->brush = colourFromText(value, v.shape->brush);
    else if (same(p, "Pen.Color") && v.shape) v.shape->pen = colourFromText(value, v.shape->pen);
    else if (same(p, "Shape") && v.shape) v.shape->shape = value;
    else if (same(p, "Shape") && v.bevel) v.bevel->shape = value;
    else if (same(p, "Stretch") && v.picture) v.picture->stretch = isTrue(value);
    else if (same(p, "Picture") && v.picture) {
        // Picture names a file joined directly onto supportFolder. ".svg" files become a vector
        // drawing; others load as bitmaps.
        juce::File file(environment_.supportFolder + value);
        if (file.hasFileExtension("svg")) v.picture->drawing = juce::Drawable::createFromImageFile(file);
        else v.picture->image = juce::ImageFileFormat::loadFrom(file);
    } else if (same(p, "Alignment") && v.label)
        v.label->setJustificationType(same(value, "taCenter")         ? juce::Justification::centredTop
                                      : same(value, "taRightJustify") ? juce::Justification::topRight
                                                                      : juce::Justification::topLeft);
    else if (same(p, "Layout") && v.label && same(value, "tlCenter"))
        v.label->setJustificationType(juce::Justification::centredLeft);
    else return;
    c.repaint();
}

// Gives the control's content as text. Multi-line text goes through newlineReferences, selected or
// ticked list items are joined with "$NEWLINE$", toggles go through truthText, and kinds without a
// value give an empty string.
std::string TPageControl::value() const
{
    const Views& v = *views_;
    switch (kind_) {
    case Kind::Edit:
    case Kind::MaskEdit: return v.editor->getText().toStdString();
    case Kind::Memo:
    case Kind::RichEdit: return newlineReferences(v.editor->getText().toStdString(), true);
    case Kind::ComboBox: return v.combo->getText().toStdString();
    case Kind::CheckBox:
    case Kind::RadioButton: return truthText(v.toggle->getToggleState());
    case Kind::ListBox: return joined(v.list->selectedItems(), "$NEWLINE$");
    case Kind::CheckListBox: return joined(v.list->tickedItems(), "$NEWLINE$");
    case Kind::TrackBar: return std::to_string(int(v.slider->getValue()));
    case Kind::TreeView: {
        // Only the first selected node counts; no selection gives "".
        auto* node = dynamic_cast<TTextNode*>(v.tree->getSelectedItem(0));
        return node ? node->text() : std::string();
    }
    case Kind::ComponentTree: {
        const TSetupComponent* c = v.components->selectedComponent();
        return c ? c->name : std::string();
    }
    case Kind::FolderTree:
    case Kind::FolderList: return folder();
    default: return {};
    }
}

// The path of node texts from the root, joined with "\" (tree views with Tag 1).
static std::string nodePath(juce::TreeViewItem* item)
{
    std::string path;
    // The loop stops at the hidden root, which has no parent, so its empty text never joins the
    // path. A node b under a gives "a\b".
    for (; item && item->getParentItem(); item = item->getParentItem()) {
        auto* node = dynamic_cast<TTextNode*>(item);
        path = node->text() + (path.empty() ? "" : "\\" + path);
    }
    return path;
}

void TPageControl::setValue(const std::string& text)
{
    Views& v = *views_;
    switch (kind_) {
    case Kind::Edit:
    // Edits with Tag 2 hold a folder, so their text is normalised as a folder path first.
    case Kind::MaskEdit: v.editor->setText(tag_ == 2 ? normalisedFolder(text) : text, false); break;
    case Kind::Memo:
    case Kind::RichEdit: v.editor->setText(replaced(text, "$NEWLINE$", "\n"), false); break;
    // An exact item text selects that item; otherwise the text is put into the box as typed text.
    case Kind::ComboBox: {
        for (int i = 0; i < v.combo->getNumItems(); ++i)
            if (v.combo->getItemText(i).toStdString() == text) {
                v.combo->setSelectedItemIndex(i, juce::dontSendNotification);
                return;
            }
        v.combo->setText(text, juce::dontSendNotification);
        break;
    }
    case Kind::CheckBox:
    case Kind::RadioButton: v.toggle->setToggleState(isTrue(text), juce::dontSendNotification); break;
    case Kind::ListBox:
    case Kind::CheckListBox: {
        std::vector<std::string> wanted;
        size_t from = 0;
        // Splits on "$NEWLINE$", 9 characters long. "a$NEWLINE$b" gives "a" and "b", and an empty
        // text gives one empty item.
        for (size_t at; (at = text.find("$NEWLINE$", from)) != std::string::npos; from = at + 9)
            wanted.push_back(text.substr(from, at - from));
        wanted.push_back(text.substr(from));
        v.list->selectOnly(wanted, kind_ == Kind::CheckListBox);
        break;
    }
    case Kind::TrackBar: v.slider->setValue(std::atoi(text.c_str()), juce::dontSendNotification); break;
    case Kind::TreeView:
        // Only the root's direct children are compared, and a match is selected without
        // notification.
        if (v.treeRoot)
            for (int i = 0; i < v.treeRoot->getNumSubItems(); ++i)
                if (auto* n = dynamic_cast<TTextNode*>(v.treeRoot->getSubItem(i)); n && n->text() == text)
                    n->setSelected(true, true, juce::dontSendNotification);
        break;
    case Kind::FolderTree:
    case Kind::FolderList: setFolder(text); break;
    default: break;
    }
}

TComponentTree* TPageControl::componentTree() const { return views_->components; }

std::vector<std::string> TPageControl::tickedItems() const
{
    return views_->list ? views_->list->tickedItems() : std::vector<std::string>();
}

// The items go in first because setItems clears all ticks.
void TPageControl::setTickedItems(const std::vector<std::string>& items, const std::vector<std::string>& ticked)
{
    if (!views_->list) return;
    views_->list->setItems(items);
    views_->list->selectOnly(ticked, true);
}

std::string TPageControl::treePath() const { return views_->tree ? nodePath(views_->tree->getSelectedItem(0)) : std::string(); }

// Climbs from the path to the nearest existing directory, stopping at the filesystem root. The
// tree lists the folder's parent, or the root itself at the top, so the chosen folder shows as an
// entry. The list shows the folder's own subfolders.
void TPageControl::setFolder(const std::string& path)
{
    Views& v = *views_;
    if (!v.folders) return;
    juce::File f(normalisedFolder(path));
    while (!f.isDirectory() && f.getParentDirectory() != f) f = f.getParentDirectory();
    v.folder = f.getFullPathName().toStdString();
    if (v.folderTree) {
        v.folders->setDirectory(f.getParentDirectory() == f ? f : f.getParentDirectory(), true, false);
        v.folderTree->refresh();
    } else v.folders->setDirectory(f, true, false);
}

// A selection in the view wins; without one, the folder last set is returned.
std::string TPageControl::folder() const
{
    const Views& v = *views_;
    if (!v.folders) return {};
    juce::File selected = v.display()->getSelectedFile(0);
    return selected == juce::File() ? v.folder : selected.getFullPathName().toStdString();
}

} // namespace ostrel
