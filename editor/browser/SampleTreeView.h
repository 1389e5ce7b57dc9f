#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <unordered_map>
#include "../model/InstrumentTreeModel.h"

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
    zones in no group. It keeps the groups themselves (identifier, name, order,
    visibility) and mirrors the map's zone selection in both directions. */
class SampleTreeView : public juce::Component,
                       public InstrumentTreeModel,
                       public juce::KeyListener,
                       public juce::Button::Listener,
                       public juce::ChangeListener
{
public:
    SampleTreeView();
    ~SampleTreeView() override;

    /** Once, after both exist: the view follows the grid's keys and selection. */
    void setGrid (SampleMapGrid*);
    SampleMapGrid* getGrid() const noexcept { return grid; }

    // InstrumentTreeModel
    int getNumGroups() const override { return groupItems.size(); }
    Group getGroup (int index) const override;
    void addGroup (const juce::String& id, const juce::String& name) override { findOrCreateGroup (id, name); }
    void clearGroups() override;
    void zoneAdded (SampleZone*) override;
    void zoneRemoved (SampleZone*) override;
    void selectItemOfZone (SampleZone*) override;
    void deselectItemOfZone (SampleZone*) override;

    /** An empty identifier makes a fresh one. A new group goes at position index
        among the groups (at the end when index is out of range). */
    TreeViewGroupItem* findOrCreateGroup (juce::String id, const juce::String& name, int index = -1);
    /** The group's position among the groups, or -1. */
    int findGroupIndex (const juce::String& id) const { return groupItems.indexOf (id); }
    /** Files the zone's item under the group (the root for an empty identifier)
        and sets the zone's group. */
    bool fileZone (SampleZone&, const juce::String& groupId) override;
    bool fileZonesUndoably (const juce::Array<SampleZone*>&, const juce::String& groupId) override;
    void zoneSampleChanged (SampleZone*) override { tree.repaint(); }
    /** Removes a group; it must hold no zones. */
    void removeEmptyGroup (const juce::String& groupId);
    TreeViewGroupItem* getGroupItem (int index) const { return groupItems.items[index]; }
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

    juce::Array<TreeViewGroupItem*> getSelectedGroups() const;
    juce::Array<TreeViewSampleItem*> getSelectedSampleItemsOnMap() const;
    int countSelectedSampleItems() const;
    void groupSelectedSamples();
    void ungroupSelectedSamples();
    /** Files the selected zones under a new group (the root when groupId is
        empty), as one undo step. */
    void fileSelectedSamples (const juce::String& groupId, const juce::String& groupName);
    void toggleVisibility();
    void moveGroup (int delta);
    void removeGroup (TreeViewGroupItem&);
    void renumberGroups();
    void setButtonImages();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleTreeView)
};
