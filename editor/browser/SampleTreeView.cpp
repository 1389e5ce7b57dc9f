#include "SampleTreeView.h"
#include "GroupNameComponent.h"
#include "EditorIcons.h"
#include "ZVLookAndFeel.h"
#include "../map/SampleMapGrid.h"

namespace
{
    // Dark on the light body: white on it could hardly be read.
    const juce::Colour textColour (0xff14181c);

    /** The selection mark of a row: filled, or only outlined (hidden items). */
    void paintRowHighlight (juce::Graphics& g, juce::Colour colour, const juce::String& text, int height, bool filled)
    {
        const auto t = (float) g.getCurrentFont().getStringWidth (text);
        g.setColour (colour);
        if (filled)
            g.fillRoundedRectangle (0.0f, 0.0f, t + 5.0f, (float) height, 2.0f);
        else
            g.drawRoundedRectangle (1.0f, 1.0f, t + 3.0f, (float) height - 2.0f, 2.0f, 1.0f);
    }

    void paintRowText (juce::Graphics& g, const juce::String& text, int width, int height)
    {
        g.setColour (textColour);
        g.drawText (text, 2, 0, width - 2, height, juce::Justification::centredLeft, false);
    }

    template <typename Item>
    Item* itemAs (juce::TreeViewItem* item) { return dynamic_cast<Item*> (item); }
}

//==============================================================================
void SampleTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    const juce::String text ("Instrument");
    if (isSelected())
    {
        const auto t = (float) g.getCurrentFont().getStringWidth (text);
        g.setColour (juce::Colour (0xff008000));
        g.drawRoundedRectangle (0.0f, 0.0f, t + 5.0f, (float) height, 2.0f, 1.0f);
    }
    paintRowText (g, text, width, height);
}

//==============================================================================
void TreeViewGroupItem::paintItem (juce::Graphics& g, int width, int height)
{
    if (isSelected())
        paintRowHighlight (g, juce::Colour (0xff87cefa), groupName, height, groupVisible);
    paintRowText (g, groupName, width, height);
}

void TreeViewGroupItem::selectAlone()
{
    // Selecting an item that is already selected, with the others deselected,
    // deselects its sub-items without telling the item: select them again.
    setSelected (true, true);
    selectSubItems (true);
}

void TreeViewGroupItem::selectSubItems (bool shouldBeSelected)
{
    for (int i = 0; i < getNumSubItems(); ++i)
        getSubItem (i)->setSelected (shouldBeSelected, false);
}

void TreeViewGroupItem::deselectRowOnly()
{
    const juce::ScopedValueSetter<bool> quiet (rowOnly, true);
    setSelected (false, false);
}

void TreeViewGroupItem::itemClicked (const juce::MouseEvent&)
{
    if (isSelected())
        selectSubItems (true);
    view.updateVisibilityButton (true, groupVisible);
    view.updateMoveButtons();
    view.updateRemoveButton();
}

void TreeViewGroupItem::itemDoubleClicked (const juce::MouseEvent&)
{
    view.renameGroup (*this);
}

void TreeViewGroupItem::itemSelectionChanged (bool isNowSelected)
{
    // A group deselected on its own (Ctrl-click) takes its zones with it, so that
    // the map never keeps a selection the tree no longer shows as a group.
    if (! rowOnly)
        selectSubItems (isNowSelected);
    view.updateVisibilityButton (isNowSelected, groupVisible);
}

//==============================================================================
juce::String TreeViewSampleItem::getText() const
{
    return juce::File::createFileWithoutCheckingPath (zone.getName()).getFileNameWithoutExtension();
}

juce::String TreeViewSampleItem::getUniqueName() const
{
    return zone.getIdText();
}

void TreeViewSampleItem::paintItem (juce::Graphics& g, int width, int height)
{
    const auto text = getText();
    if (isSelected())
        paintRowHighlight (g, juce::Colour (0xff778899), text, height, zone.isVisible());
    paintRowText (g, text, width, height);
}

void TreeViewSampleItem::itemClicked (const juce::MouseEvent&)
{
    view.updateVisibilityButton (false, false);
    if (! zone.isVisible())
        view.updateMoveButtons();
}

void TreeViewSampleItem::itemSelectionChanged (bool isNowSelected)
{
    auto* grid = view.getGrid();
    if (grid == nullptr)
        return;

    // The map answers by selecting this item again, which ends here: the zone is
    // then already selected, and deselecting an unselected zone does nothing.
    if (isNowSelected && zone.isVisible())
    {
        if (! grid->isSelected (&zone))
            grid->addToSelection (&zone);
        return;
    }
    grid->deselect (&zone);
}

//==============================================================================
NumberOfSamplesSelectedLabel::NumberOfSamplesSelectedLabel()
    : tab (EditorIcons::countTab())
{
}

void NumberOfSamplesSelectedLabel::setCount (int n)
{
    text = juce::String (n);
    repaint();
}

void NumberOfSamplesSelectedLabel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (tab != nullptr)
        tab->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 0.5f);
    g.setColour (juce::Colours::black);
    g.drawText (text, 0, 0, w, h - 8, juce::Justification::centred, false);
    g.setFont (10.0f);
    g.drawText ("Selected", 0, 0, w, h - 3, juce::Justification::centredBottom, false);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (0.0f, 1.0f, (float) w, (float) h - 1.0f, 3.0f, 1.0f);
}

//==============================================================================
SampleTreeView::SampleTreeView()
{
    tree.setMultiSelectEnabled (true);
    tree.setDefaultOpenness (true);
    tree.setRootItem (&rootItem);
    tree.setRootItemVisible (true);
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (0x00ffffff));
    tree.setIndentSize (16);
    addAndMakeVisible (tree);
    addAndMakeVisible (selectedCountLabel);

    for (auto* b : { &groupButton, &ungroupButton, &visibilityButton, &upButton, &downButton, &removeButton })
    {
        b->addListener (this);
        b->setEnabled (false);
        addAndMakeVisible (*b);
    }
    visibilityButton.setClickingTogglesState (true);
    visibilityButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00ffffff));
    visibilityButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    setButtonImages();
}

SampleTreeView::~SampleTreeView()
{
    if (grid != nullptr)
    {
        grid->removeKeyListener (this);
        grid->removeChangeListener (this);
    }
    tree.setRootItem (nullptr);
    rootItem.clearSubItems();
}

void SampleTreeView::setButtonImages()
{
    using EditorIcons::Shade;
    auto set = [] (juce::DrawableButton& b, std::unique_ptr<juce::Drawable> normal,
                   std::unique_ptr<juce::Drawable> down, std::unique_ptr<juce::Drawable> disabled) {
        b.setImages (normal.get(), nullptr, down.get(), disabled.get());
    };
    set (groupButton, EditorIcons::groupSamples (Shade::normal), EditorIcons::groupSamples (Shade::pressed),
         EditorIcons::groupSamples (Shade::disabled));
    set (ungroupButton, EditorIcons::ungroupSamples (Shade::normal), EditorIcons::ungroupSamples (Shade::pressed),
         EditorIcons::ungroupSamples (Shade::disabled));
    set (upButton, EditorIcons::moveGroup (true, Shade::normal), EditorIcons::moveGroup (true, Shade::pressed),
         EditorIcons::moveGroup (true, Shade::disabled));
    set (downButton, EditorIcons::moveGroup (false, Shade::normal), EditorIcons::moveGroup (false, Shade::pressed),
         EditorIcons::moveGroup (false, Shade::disabled));
    set (removeButton, EditorIcons::removeGroup (Shade::normal), EditorIcons::removeGroup (Shade::pressed),
         EditorIcons::removeGroup (Shade::disabled));

    auto hidden = EditorIcons::groupVisibility (false, Shade::normal);
    auto shown = EditorIcons::groupVisibility (true, Shade::normal);
    auto greyHidden = EditorIcons::groupVisibility (false, Shade::disabled);
    auto greyShown = EditorIcons::groupVisibility (true, Shade::disabled);
    visibilityButton.setImages (hidden.get(), nullptr, nullptr, greyHidden.get(),
                                shown.get(), nullptr, nullptr, greyShown.get());
}

void SampleTreeView::setGrid (SampleMapGrid* g)
{
    if (grid != nullptr)
    {
        grid->removeKeyListener (this);
        grid->removeChangeListener (this);
    }
    grid = g;
    if (grid != nullptr)
    {
        grid->addKeyListener (this);
        grid->addChangeListener (this);
    }
}

juce::Button& SampleTreeView::getButton (const juce::String& name) const
{
    for (auto* b : { &groupButton, &ungroupButton, &visibilityButton, &upButton, &downButton, &removeButton })
        if (b->getName() == name)
            return const_cast<juce::DrawableButton&> (*b);
    jassertfalse;
    return const_cast<juce::DrawableButton&> (groupButton);
}

InstrumentTreeModel::Group SampleTreeView::getGroup (int index) const
{
    if (auto* g = groupItems.items[index])
        return { g->groupId, g->groupName };
    return {};
}

//==============================================================================
TreeViewGroupItem* SampleTreeView::findOrCreateGroup (juce::String id, const juce::String& name, int index)
{
    if (id.isEmpty())
        id = juce::Uuid().toString();
    if (auto* existing = groupItems.find (id))
        return existing;

    auto* group = new TreeViewGroupItem (*this, id, name);
    groupItems.add (id, group);
    const int last = groupItems.size() - 1;
    if (juce::isPositiveAndBelow (index, last))
        groupItems.move (last, index);
    group->groupIndex = groupItems.indexOf (id);
    // Groups stay above the zones in no group, in group order.
    rootItem.addSubItem (group, group->groupIndex);
    if (group->groupIndex != last)
        renumberGroups();
    return group;
}

bool SampleTreeView::fileZone (SampleZone& zone, const juce::String& groupId)
{
    auto* item = findSampleItem (&zone);
    auto* group = groupId.isNotEmpty() ? groupItems.find (groupId) : nullptr;
    if (item == nullptr || (groupId.isNotEmpty() && group == nullptr))
        return false;

    item->getParentItem()->removeSubItem (item->getIndexInParent(), false);
    // The tree's own undo step records the change: the record takes it outside the history.
    zone.writeGroup (groupId);
    if (group != nullptr)
    {
        group->addSubItem (item);
        group->groupVisible = true;
    }
    else
    {
        rootItem.addSubItem (item);
    }
    return true;
}

void SampleTreeView::removeEmptyGroup (const juce::String& groupId)
{
    if (auto* group = groupItems.find (groupId); group != nullptr && group->getNumSubItems() == 0)
    {
        removeGroup (*group);
        renumberGroups();
    }
}

namespace
{
    /** Grouping or ungrouping zones as one undo step: each zone's previous group
        is kept, and so is every group the step emptied and removed (with its name
        and place), so that undo puts the tree back as it was. */
    class GroupingUndoableAction : public juce::UndoableAction
    {
    public:
        GroupingUndoableAction (SampleTreeView& v, const juce::Array<SampleZone*>& zonesToFile,
                                const juce::String& targetId, const juce::String& nameOfTarget)
            : view (v), target (targetId), targetName (nameOfTarget)
        {
            for (auto* z : zonesToFile)
            {
                zones.add (z);
                previousGroups.add (z->getGroupId());
            }
        }

        bool perform() override
        {
            createdTarget = target.isNotEmpty() && view.findGroupIndex (target) < 0;
            if (createdTarget)
                view.findOrCreateGroup (target, targetName);

            // A silent zone is not listed, but it is filed all the same.
            for (auto& z : zones)
                if (z != nullptr && ! view.fileZone (*z, target))
                    z->writeGroup (target);

            removed.clear();
            for (auto& id : previousGroups)
                if (id.isNotEmpty() && id != target)
                    removeIfEmptied (id);
            selectFiled();
            return true;
        }

        bool undo() override
        {
            for (int i = removed.size(); --i >= 0;)
                view.findOrCreateGroup (removed.getReference (i).id, removed.getReference (i).name,
                                        removed.getReference (i).index);
            for (int i = 0; i < zones.size(); ++i)
                if (auto* z = zones.getReference (i).getComponent())
                    if (! view.fileZone (*z, previousGroups[i]))
                        z->writeGroup (previousGroups[i]);
            if (createdTarget)
                view.removeEmptyGroup (target);
            selectFiled();
            return true;
        }

        static constexpr const char* groupDescription = "'group zones.'";
        static constexpr const char* ungroupDescription = "'ungroup zones.'";

    private:
        struct RemovedGroup
        {
            juce::String id, name;
            int index;
        };

        SampleTreeView& view;
        const juce::String target, targetName;
        juce::Array<juce::Component::SafePointer<SampleZone>> zones;
        juce::StringArray previousGroups;
        juce::Array<RemovedGroup> removed;
        bool createdTarget = false;

        void removeIfEmptied (const juce::String& id)
        {
            const int i = view.findGroupIndex (id);
            auto* g = view.getGroupItem (i);
            if (g != nullptr && g->getNumSubItems() == 0)
            {
                removed.add ({ id, g->groupName, i });
                view.removeEmptyGroup (id);
            }
        }

        /** The filed zones end up selected, as after the button press. */
        void selectFiled()
        {
            if (auto* grid = view.getGrid())
            {
                grid->deselectAll();
                for (auto& z : zones)
                    if (z != nullptr && z->isVisible())
                        grid->addToSelection (z.getComponent());
            }
            view.updateSelectionControls();
        }
    };
}

void SampleTreeView::clearGroups()
{
    // Zones still filed under a group move to the root first: deleting the group
    // item must not delete the items the sample list still points at.
    for (auto* group : juce::Array<TreeViewGroupItem*> (groupItems.items))
    {
        while (group->getNumSubItems() > 0)
            if (auto* item = itemAs<TreeViewSampleItem> (group->getSubItem (0)))
            {
                group->removeSubItem (0, false);
                item->zone.writeGroup ({});
                rootItem.addSubItem (item);
            }
            else
            {
                group->removeSubItem (0, true);
            }
        removeGroup (*group);
    }
    renumberGroups();
    updateSelectionControls();
}

TreeViewSampleItem* SampleTreeView::findSampleItem (SampleZone* zone) const
{
    if (zone == nullptr)
        return nullptr;
    const auto found = sampleItems.find (zone->getIdText());
    return found != sampleItems.end() ? found->second : nullptr;
}

void SampleTreeView::zoneAdded (SampleZone* zone)
{
    const auto groupId = zone->getGroupId();
    if (groupId.isNotEmpty())
    {
        if (auto* group = groupItems.find (groupId))
        {
            // The zone is filed, not selected: selecting its whole group here made
            // every zone of a load or an undo select all the zones filed before it
            // (time growing with the square of the group's size), and the map's
            // selection is for whoever adds the zones to decide.
            auto* item = new TreeViewSampleItem (*this, *zone);
            sampleItems[zone->getIdText()] = item;
            group->addSubItem (item);
            group->groupVisible = true;
            return;
        }
        zone->writeGroup ({});
    }

    auto* item = new TreeViewSampleItem (*this, *zone);
    sampleItems[zone->getIdText()] = item;
    rootItem.addSubItem (item);
}

void SampleTreeView::zoneRemoved (SampleZone* zone)
{
    auto* item = findSampleItem (zone);
    if (item == nullptr)
        return;

    // The item goes before its zone does; the tree must not call back into it.
    const auto key = zone->getIdText();
    if (auto* parent = item->getParentItem())
        parent->removeSubItem (item->getIndexInParent(), true);
    sampleItems.erase (key);
}

void SampleTreeView::selectItemOfZone (SampleZone* zone)
{
    if (auto* item = findSampleItem (zone))
        item->setSelected (true, false);
}

void SampleTreeView::deselectItemOfZone (SampleZone* zone)
{
    if (auto* item = findSampleItem (zone))
    {
        item->setSelected (false, false);
        if (auto* group = itemAs<TreeViewGroupItem> (item->getParentItem()); group != nullptr && group->isSelected())
            group->deselectRowOnly();
    }
}

//==============================================================================
juce::Array<TreeViewGroupItem*> SampleTreeView::getSelectedGroups() const
{
    juce::Array<TreeViewGroupItem*> result;
    for (auto* g : groupItems.items)
        if (g->isSelected())
            result.add (g);
    return result;
}

int SampleTreeView::countSelectedSampleItems() const
{
    int n = 0;
    for (auto& entry : sampleItems)
        n += entry.second->isSelected() ? 1 : 0;
    return n;
}

juce::Array<TreeViewSampleItem*> SampleTreeView::getSelectedSampleItemsOnMap() const
{
    juce::Array<TreeViewSampleItem*> result;
    for (int i = 0; i < tree.getNumSelectedItems(); ++i)
        if (auto* item = itemAs<TreeViewSampleItem> (tree.getSelectedItem (i)))
            if (grid != nullptr && grid->isSelected (&item->zone))
                result.add (item);
    return result;
}

void SampleTreeView::updateSelectionControls()
{
    const int n = grid != nullptr ? grid->getNumSelected() : 0;
    selectedCountLabel.setCount (n);

    bool canGroup = false, canUngroup = false;
    if (n > 0 && n == countSelectedSampleItems())
    {
        canGroup = canUngroup = true;
        for (auto* zone : grid->getItemArray())
        {
            canGroup = canGroup && zone->getGroupId().isEmpty();
            canUngroup = canUngroup && zone->getGroupId().isNotEmpty();
        }
    }
    groupButton.setEnabled (canGroup);
    ungroupButton.setEnabled (canUngroup);
}

void SampleTreeView::updateVisibilityButton (bool enable, bool toggleState)
{
    if (getSelectedGroups().size() == 1)
    {
        visibilityButton.setEnabled (enable);
        visibilityButton.setToggleState (toggleState, juce::dontSendNotification);
    }
    else
    {
        visibilityButton.setEnabled (false);
    }
}

void SampleTreeView::updateMoveButtons()
{
    const auto selected = getSelectedGroups();
    const int g = groupItems.size();
    if (selected.size() == 1 && g > 1)
    {
        const int i = selected.getFirst()->groupIndex;
        upButton.setEnabled (i > 0);
        downButton.setEnabled (i < g - 1);
    }
    else
    {
        upButton.setEnabled (false);
        downButton.setEnabled (false);
    }
}

void SampleTreeView::updateRemoveButton()
{
    const auto selected = getSelectedGroups();
    removeButton.setEnabled (selected.size() == 1 && selected.getFirst()->getNumSubItems() == 0);
}

void SampleTreeView::renumberGroups()
{
    for (int i = 0; i < groupItems.size(); ++i)
        groupItems.items[i]->groupIndex = i;
    updateMoveButtons();
}

//==============================================================================
void SampleTreeView::buttonClicked (juce::Button* b)
{
    if (b == &groupButton)
        groupSelectedSamples();
    else if (b == &ungroupButton)
        ungroupSelectedSamples();
    else if (b == &visibilityButton)
        toggleVisibility();
    else if (b == &upButton)
        moveGroup (-1);
    else if (b == &downButton)
        moveGroup (1);
    else if (b == &removeButton)
    {
        const auto selected = getSelectedGroups();
        if (! selected.isEmpty() && selected.getFirst()->getNumSubItems() == 0)
        {
            removeGroup (*selected.getFirst());
            renumberGroups();
        }
    }
}

void SampleTreeView::groupSelectedSamples()
{
    fileSelectedSamples (juce::Uuid().toString(), "New Group");
}

void SampleTreeView::ungroupSelectedSamples()
{
    fileSelectedSamples ({}, {});
}

void SampleTreeView::fileSelectedSamples (const juce::String& groupId, const juce::String& groupName)
{
    juce::Array<SampleZone*> zones;
    for (auto* item : getSelectedSampleItemsOnMap())
        zones.add (&item->zone);
    if (zones.isEmpty() || grid == nullptr)
        return;

    auto& undo = grid->getUndoManager();
    undo.beginNewTransaction();
    undo.perform (new GroupingUndoableAction (*this, zones, groupId, groupName),
                  groupId.isNotEmpty() ? GroupingUndoableAction::groupDescription
                                       : GroupingUndoableAction::ungroupDescription);
    if (auto* group = groupItems.find (groupId))
        group->selectAlone();
    updateSelectionControls();
}

bool SampleTreeView::fileZonesUndoably (const juce::Array<SampleZone*>& zones, const juce::String& groupId)
{
    if (grid == nullptr || (groupId.isNotEmpty() && groupItems.find (groupId) == nullptr))
        return false;
    auto& undo = grid->getUndoManager();
    undo.beginNewTransaction();
    undo.perform (new GroupingUndoableAction (*this, zones, groupId, {}),
                  groupId.isNotEmpty() ? GroupingUndoableAction::groupDescription
                                       : GroupingUndoableAction::ungroupDescription);
    return true;
}

void SampleTreeView::toggleVisibility()
{
    if (grid == nullptr)
        return;
    const bool shown = visibilityButton.getToggleState();
    bool anyShown = false;

    if (tree.getNumSelectedItems() == 0)
        grid->deselectAll();

    juce::Array<juce::TreeViewItem*> selected;
    for (int i = 0; i < tree.getNumSelectedItems(); ++i)
        selected.add (tree.getSelectedItem (i));

    for (auto* item : selected)
    {
        if (auto* sample = itemAs<TreeViewSampleItem> (item))
        {
            sample->zone.setVisible (shown);
            if (shown)
            {
                grid->addToSelection (&sample->zone);
                anyShown = true;
            }
        }
        else if (auto* group = itemAs<TreeViewGroupItem> (item))
        {
            group->groupVisible = shown;
        }
    }

    if (! anyShown)
        grid->deselectAll();
    updateSelectionControls();
    tree.repaint();
}

void SampleTreeView::moveGroup (int delta)
{
    const auto selected = getSelectedGroups();
    if (selected.isEmpty())
        return;
    auto* group = selected.getFirst();
    const int from = group->groupIndex, to = from + delta;
    if (! juce::isPositiveAndBelow (to, groupItems.size()))
        return;

    // Moving an item keeps its selection (the item is not deleted on the way).
    rootItem.removeSubItem (from, false);
    rootItem.addSubItem (group, to);
    groupItems.move (from, to);
    renumberGroups();
}

void SampleTreeView::removeGroup (TreeViewGroupItem& group)
{
    const auto id = group.groupId;
    groupItems.remove (id);
    rootItem.removeSubItem (group.getIndexInParent(), true);
    updateVisibilityButton (false, false);
}

//==============================================================================
void SampleTreeView::renameGroup (TreeViewGroupItem& group)
{
    headerSnapshot = createComponentSnapshot ({ 0, 0, getWidth(), headerHeight });
    repaint (0, 0, getWidth(), headerHeight);

    groupNameEditor = std::make_unique<GroupNameComponent> (group.groupName);
    addAndMakeVisible (*groupNameEditor);
    groupNameEditor->toFront (false);
    groupNameEditor->setBounds (0, -19, getWidth(), 64);
    animator.animateComponent (groupNameEditor.get(), { 0, headerHeight, getWidth(), 64 }, 1.0f, 200, false, 0.0, 1.0);
    groupNameEditor->getTextField().grabKeyboardFocus();
    groupNameEditor->getTextField().selectAll();

#if JUCE_MODAL_LOOPS_PERMITTED
    groupNameEditor->runModalLoop();
#endif

    group.groupName = groupNameEditor->getName();
    group.repaintItem();
    animator.fadeOut (groupNameEditor.get(), 250);
    groupNameEditor = nullptr;
    headerSnapshot = {};
    repaint (0, 0, getWidth(), headerHeight);
}

//==============================================================================
void SampleTreeView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateSelectionControls();
    updateMoveButtons();
    updateRemoveButton();
}

bool SampleTreeView::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::upKey || key.getKeyCode() == juce::KeyPress::downKey)
    {
        tree.keyPressed (key);
        return true;
    }
    return false;
}

void SampleTreeView::resized()
{
    const int w = getWidth(), h = getHeight();
    tree.setBounds (0, headerHeight, w, h - headerHeight);
    groupButton.setBounds (w - 45, 0, 45, 45);
    ungroupButton.setBounds (w - 90, 0, 45, 45);
    visibilityButton.setBounds (w - 135, 0, 45, 45);
    const int vx = visibilityButton.getX();
    upButton.setBounds (vx - 23, 2, 23, 23);
    downButton.setBounds (vx - 23, 21, 23, 23);
    selectedCountLabel.setBounds (8, 8, 54, 28);
    removeButton.setBounds (69, 5, 24, 33);
}

void SampleTreeView::paint (juce::Graphics& g)
{
    const juce::Colour base (baseColour);
    ZVLookAndFeel::drawShadedPanel (base.brighter (0.5f), g, 0, getWidth(), tree.getY(), true, false, false, true);
    ZVLookAndFeel::drawShadedPanel (base.brighter (1.0f), g, tree.getY(), getWidth(), getHeight(), false, false, true, true);
}

void SampleTreeView::paintOverChildren (juce::Graphics& g)
{
    if (headerSnapshot.isValid())
        g.drawImageAt (headerSnapshot, 0, 0);
}
