#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <unordered_map>
#include "../map/InstrumentTreeModel.h"
#include "../model/InstrumentModel.h"

class SampleMapGrid;
class SampleTreeView;
class GroupNameComponent;

/** Lists entries in insertion order under a text key; the order is meaningful
    (it is the group order of the instrument), so no hashing. */
template <typename Item>
struct OrderedItemMap
{
    juce::StringArray keys;
    juce::Array<Item*> items;

    Item* find (const juce::String& key) const { return items[keys.indexOf (key)]; }
    int indexOf (const juce::String& key) const { return keys.indexOf (key); }
    int size() const noexcept { return keys.size(); }
    void add (const juce::String& key, Item* item)
    {
        keys.add (key);
        items.add (item);
    }
    void remove (const juce::String& key)
    {
        const int i = keys.indexOf (key);
        keys.remove (i);
        items.remove (i);
    }
    void move (int from, int to)
    {
        keys.move (from, to);
        items.move (from, to);
    }
};

/** The root row, "Instrument". */
class SampleTreeViewItem : public juce::TreeViewItem
{
public:
    explicit SampleTreeViewItem (SampleTreeView& v) : view (v) { }
    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return 20; }
    void paintItem (juce::Graphics&, int width, int height) override;

private:
    SampleTreeView& view;
};

/** One group: its identifier, name, position and visibility. */
class TreeViewGroupItem : public juce::TreeViewItem
{
public:
    TreeViewGroupItem (SampleTreeView& v, const juce::String& id, const juce::String& name)
        : view (v), groupId (id), groupName (name) { }

    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return 20; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemDoubleClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::String getUniqueName() const override { return groupId; }

    /** Selects the group and its zones, and nothing else. */
    void selectAlone();
    void selectSubItems (bool shouldBeSelected);
    /** Deselects the row alone, its zones keeping their selection: the map has
        deselected one of them, so the group as a whole is no longer selected. */
    void deselectRowOnly();

    SampleTreeView& view;
    const juce::String groupId;
    juce::String groupName;
    int groupIndex = 0;
    bool groupVisible = true;

private:
    bool rowOnly = false;
};

class SampleZone;

/** One zone of the map. */
class TreeViewSampleItem : public juce::TreeViewItem
{
public:
    TreeViewSampleItem (SampleTreeView& v, SampleZone& z) : view (v), zone (z) { }

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 20; }
    void paintItem (juce::Graphics&, int width, int height) override;
    void itemClicked (const juce::MouseEvent&) override;
    void itemSelectionChanged (bool isNowSelected) override;
    juce::String getUniqueName() const override;

    /** The sample's file name without its extension. */
    juce::String getText() const;

    SampleTreeView& view;
    SampleZone& zone;
};

/** The count of selected zones on a tab. */
class NumberOfSamplesSelectedLabel : public juce::Component
{
public:
    NumberOfSamplesSelectedLabel();
    void setCount (int);
    const juce::String& getText() const noexcept { return text; }
    void paint (juce::Graphics&) override;

private:
    juce::String text { "0" };
    std::unique_ptr<juce::Drawable> tab;
};

/** The instrument as a tree: "Instrument", its groups with their zones, then the
    zones in no group. The groups are the instrument model's: the tree shows them
    in their order and sends the model every change of them (group, ungroup,
    move, rename, remove); only whether a group is shown is the tree's own. It
    mirrors the map's zone selection in both directions. */
class SampleTreeView : public juce::Component,
                       public InstrumentTreeModel,
                       public juce::KeyListener,
                       public juce::Button::Listener,
                       public juce::ChangeListener,
                       private InstrumentModel::Listener
{
public:
    SampleTreeView();
    ~SampleTreeView() override;

    /** Once, after both exist: the view follows the grid's keys and selection
        and the groups of its instrument. */
    void setGrid (SampleMapGrid*);
    SampleMapGrid* getGrid() const noexcept { return grid; }

    // InstrumentTreeModel
    void zoneAdded (SampleZone*) override;
    void zoneRemoved (SampleZone*) override;
    void zoneSampleChanged (SampleZone*) override { tree.repaint(); }
    void zoneGroupChanged (SampleZone*) override;
    void selectItemOfZone (SampleZone*) override;
    void deselectItemOfZone (SampleZone*) override;

    /** The group rows, in the instrument's group order. */
    int getNumGroups() const noexcept { return groupItems.size(); }
    TreeViewGroupItem* getGroupItem (int index) const { return groupItems.items[index]; }
    TreeViewGroupItem* findGroupItem (const juce::String& id) const { return groupItems.find (id); }
    TreeViewSampleItem* findSampleItem (SampleZone*) const;

    juce::TreeView& getTree() noexcept { return tree; }
    SampleTreeViewItem& getRootItem() noexcept { return rootItem; }
    juce::Button& getButton (const juce::String& name) const;
    const NumberOfSamplesSelectedLabel& getCountLabel() const noexcept { return selectedCountLabel; }

    /** Opens the name editor under the header and waits for it (modal). */
    void renameGroup (TreeViewGroupItem&);
    GroupNameComponent* getGroupNameEditor() const noexcept { return groupNameEditor.get(); }

    // called by the items
    void updateSelectionControls();
    void updateVisibilityButton (bool enable, bool toggleState);
    void updateMoveButtons();
    void updateRemoveButton();

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    using juce::KeyListener::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

    static constexpr int headerHeight = 45;
    static constexpr juce::uint32 baseColour = 0xff778899; // light slate grey

private:
    juce::TreeView tree { "Sample Tree View" };
    SampleTreeViewItem rootItem { *this };
    OrderedItemMap<TreeViewGroupItem> groupItems;
    /** The row of every listed zone by its identifier. Their order means nothing,
        and the map looks one up for every zone it selects, adds or takes away:
        hashed, so that a change of many zones in a large instrument does not
        search the whole list for each. */
    std::unordered_map<juce::String, TreeViewSampleItem*> sampleItems;
    NumberOfSamplesSelectedLabel selectedCountLabel;
    juce::DrawableButton groupButton { "Group Samples", juce::DrawableButton::ImageFitted },
        ungroupButton { "Ungroup Samples", juce::DrawableButton::ImageFitted },
        visibilityButton { "Group Visibility", juce::DrawableButton::ImageFitted },
        upButton { "Move Group Up", juce::DrawableButton::ImageFitted },
        downButton { "Move Group Down", juce::DrawableButton::ImageFitted },
        removeButton { "Remove Group", juce::DrawableButton::ImageFitted };
    SampleMapGrid* grid = nullptr;
    std::unique_ptr<GroupNameComponent> groupNameEditor;
    juce::Image headerSnapshot;
    juce::ComponentAnimator animator;

    InstrumentModel* model = nullptr;

    juce::Array<TreeViewGroupItem*> getSelectedGroups() const;
    juce::Array<TreeViewSampleItem*> getSelectedSampleItemsOnMap() const;
    int countSelectedSampleItems() const;
    void groupSelectedSamples();
    void ungroupSelectedSamples();
    /** Files the selected zones under a group (a new one named groupName, or
        none when groupId is empty): one step of the instrument's history. */
    void fileSelectedSamples (const juce::String& groupId, const juce::String& groupName);
    void toggleVisibility();
    void moveGroup (int delta);
    void renumberGroups();
    void setButtonImages();

    void instrumentEdited() override;
    /** Makes the group rows those of the instrument, in its order, and files
        every listed zone under the row of its group. */
    void followGroups();
    /** Puts a zone's row under its group's row (the root for none or an unknown group). */
    void fileItem (TreeViewSampleItem&);
    /** Takes a group's row away; the rows of zones in it go under the root first. */
    void removeGroupItem (TreeViewGroupItem&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleTreeView)
};
