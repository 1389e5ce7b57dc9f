/*
 * Shows setup components as a JUCE tree and changes their selection. TComponentSelection holds the
 * rules: a choice may also select ancestors or set visible descendants, and requiredBytes sums the
 * space the selection needs. TComponentTree borrows the caller's component vector and builds one
 * Node per visible component under its parent's node. A popup-menu pick goes through choose, which
 * applies the rule, repaints and calls onChange. Components link to their parent by name, so a
 * parent is found by searching the vector.
 */
#include "TComponentTree.h"

#include "TPageControl.h"

namespace ostrel {

namespace {

using Components = std::vector<TSetupComponent>;

long indexOf(const Components& c, const std::string& name)
{
    // The first component with the name wins, and -1 means no such component, which ends the
    // ancestor walk.
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i].name == name) return long(i);
    return -1;
}

void setAncestors(Components& c, size_t node)
{
    std::vector<bool> seen(c.size(), false); // a parent cycle in bad data must not loop
    for (long p = indexOf(c, c[node].parent); p >= 0 && !seen[size_t(p)]; p = indexOf(c, c[size_t(p)].parent)) {
        seen[size_t(p)] = true;
        c[size_t(p)].selected = true;
    }
}

void setVisibleDescendants(Components& c, size_t node, bool on, std::vector<bool>& seen)
{
    // A hidden child is neither changed nor descended into, so the components beneath it keep
    // their state.
    for (size_t i = 0; i < c.size(); ++i)
        if (!seen[i] && c[i].parent == c[node].name && c[i].visible) {
            seen[i] = true;
            c[i].selected = on;
            setVisibleDescendants(c, i, on, seen);
        }
}

} // namespace

void TComponentSelection::apply(Components& c, size_t node, Choice choice)
{
    if (node >= c.size()) return;
    std::vector<bool> seen(c.size(), false);
    // Marking the node as seen keeps a child that names it again from being revisited.
    seen[node] = true;
    switch (choice) {
    case Choice::Install:
        c[node].selected = true;
        setAncestors(c, node);
        break;
    case Choice::InstallEntireFeature:
        c[node].selected = true;
        setVisibleDescendants(c, node, true, seen);
        setAncestors(c, node);
        break;
    // Both choices clear the node and every visible descendant; DoNotInstallOnly clears the node
    // alone.
    case Choice::EntireFeatureUnavailable:
    case Choice::DoNotInstall:
        c[node].selected = false;
        setVisibleDescendants(c, node, false, seen);
        break;
    case Choice::DoNotInstallOnly: c[node].selected = false; break;
    }
}

long long TComponentSelection::requiredBytes(const Components& c)
{
    long long bytes = 0;
    for (const TSetupComponent& component : c) {
        if (component.visible && component.selected) bytes += component.size;
        // Installed components count against the total whether or not they are visible or
        // selected. A selected, installed component of 10 bytes adds 0.
        if (component.installed) bytes -= component.size;
    }
    return bytes;
}

class TComponentTree::Node : public juce::TreeViewItem {
public:
    Node(TComponentTree& tree, size_t index) : tree_(tree), index_(index) { }
    // The expand arrow shows only for nodes that were given children in rebuild.
    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    void paintItem(juce::Graphics& g, int w, int h) override
    {
        const TSetupComponent& c = (*tree_.components_)[index_];
        if (isSelected()) g.fillAll(juce::Colour(0xffcce4f7));
        // Image 1 for a selected component, image 0 for one left out.
        juce::Rectangle<float> mark(2.0f, (float(h) - 12.0f) / 2.0f, 12.0f, 12.0f);
        g.setColour(c.selected ? juce::Colour(0xff2d7dd2) : juce::Colour(0xffb0b0b0));
        g.fillRoundedRectangle(mark, 2.0f);
        g.setColour(juce::Colours::white);
        if (c.selected) g.drawText(juce::CharPointer_UTF8("\xe2\x9c\x93"), mark, juce::Justification::centred);
        else g.fillRect(mark.reduced(3.0f, 5.0f));
        g.setColour(juce::Colours::black);
        g.setFont(juce::Font(14.0f));
        g.drawText(c.name, 20, 0, w - 22, h, juce::Justification::centredLeft, true);
    }
    void itemClicked(const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu()) tree_.popupMenuFor(index_);
    }
    void itemSelectionChanged(bool on) override
    {
        if (on && tree_.onChange) tree_.onChange();
    }
    size_t index() const { return index_; }

private:
    TComponentTree& tree_;
    size_t index_;
};

TComponentTree::TComponentTree()
{
    setRootItemVisible(false);
    setDefaultOpenness(true);
    setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
}

// Detaching the root first keeps the tree from holding a pointer to root_ while members are
// destroyed.
TComponentTree::~TComponentTree() { setRootItem(nullptr); }

void TComponentTree::show(std::vector<TSetupComponent>* components)
{
    components_ = components;
    rebuild();
}

void TComponentTree::rebuild()
{
    // The old root is detached before root_ is replaced, which deletes it and, through JUCE, the
    // sub-items it owns.
    setRootItem(nullptr);
    root_ = std::make_unique<Node>(*this, 0);
    if (components_) {
        std::vector<Node*> nodes(components_->size(), nullptr);
        for (size_t i = 0; i < components_->size(); ++i)
            if ((*components_)[i].visible) nodes[i] = new Node(*this, i);
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (!nodes[i]) continue;
            const long parent = indexOf(*components_, (*components_)[i].parent);
            // A component whose parent is missing or hidden is placed at the top level.
            juce::TreeViewItem* into = parent >= 0 && nodes[size_t(parent)] ? nodes[size_t(parent)] : root_.get();
            // addSubItem hands ownership of the node to its parent item.
            into->addSubItem(nodes[i]);
        }
    }
    setRootItem(root_.get());
}

const TSetupComponent* TComponentTree::selectedComponent() const
{
    auto* node = dynamic_cast<Node*>(getSelectedItem(0));
    // The Node's index points back into components_, so the returned pointer lasts only as long as
    // that vector.
    return node && components_ ? &(*components_)[node->index()] : nullptr;
}

void TComponentTree::choose(size_t component, TComponentSelection::Choice choice)
{
    if (!components_) return;
    TComponentSelection::apply(*components_, component, choice);
    repaint();
    if (onChange) onChange();
}

void TComponentTree::popupMenuFor(size_t component)
{
    juce::PopupMenu menu;
    // Item ids start at 1 because the callback receives 0 when the menu is dismissed; picked - 1
    // turns an id back into the Choice at the same position.
    for (size_t i = 0; i < menuTexts.size(); ++i) menu.addItem(int(i) + 1, TPageControl::withoutAccelerator(menuTexts[i]));
    menu.showMenuAsync(juce::PopupMenu::Options(), [this, component](int picked) {
        if (picked > 0) choose(component, TComponentSelection::Choice(picked - 1));
    });
}

} // namespace ostrel
