#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace ostrel {

// A component of the setup as the component tree shows it.
struct TSetupComponent {
    std::string name, parent, description;
    long long size = 0;
    bool visible = true, selected = false, installed = false;
};

// The component tree's selection rules, on a list of components that name
// their parents.
class TComponentSelection {
public:
    enum class Choice {
        Install,                  // the node and all its ancestors
        InstallEntireFeature,     // the node, its visible descendants and its ancestors
        EntireFeatureUnavailable, // off: the node and its visible descendants
        DoNotInstall,             // the same, under the menu's other name
        DoNotInstallOnly          // off: the node alone
    };
    static void apply(std::vector<TSetupComponent>& components, size_t node, Choice choice);
    // Bytes the selected, visible components need beyond what is installed.
    static long long requiredBytes(const std::vector<TSetupComponent>& components);
};

// The tree of components with its popup menu; each node shows whether its
// component is selected.
class TComponentTree : public juce::TreeView {
public:
    TComponentTree();
    ~TComponentTree() override;
    void show(std::vector<TSetupComponent>* components);
    // The component of the selected node, or null.
    const TSetupComponent* selectedComponent() const;
    void choose(size_t component, TComponentSelection::Choice choice);
    void popupMenuFor(size_t component);
    std::function<void()> onChange;

    // The menu texts, in menu order (translated texts replace the first three).
    std::vector<std::string> menuTexts{
        "Will be &installed on local hard drive", "&Entire feature will be installed on local hard drive",
        "Entire feature will be &unavailable", "Do &Not Install Component or Sub Components", "Do Not Install Component &Only"};

private:
    class Node;
    void rebuild();
    std::vector<TSetupComponent>* components_ = nullptr;
    std::unique_ptr<juce::TreeViewItem> root_;
};

} // namespace ostrel
