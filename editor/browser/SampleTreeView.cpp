/*
 * Shows the instrument of a SampleMapGrid's model as a tree: a root row, one row per group in the
 * model's order, and one row per zone, filed under its group or under the root. Group rows are
 * kept in groupItems and zone rows in sampleItems by zone id, so that followGroups, fileItem and
 * the zone callbacks can find, move and delete rows as the model changes. Selection runs both
 * ways: a row's itemSelectionChanged selects or deselects its zone on the grid, and
 * selectItemOfZone and deselectItemOfZone carry the grid's changes back. The header buttons send
 * group, ungroup, move, remove and rename edits to the model, and the rows follow when the model
 * reports them. Nothing is connected until setGrid is called.
 */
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
        // The mark is sized to the text plus 5 px, not to the whole row width.
        const auto t = (float) g.getCurrentFont().getStringWidth (text);
        g.setColour (colour);
        // Visible items get a filled mark; hidden ones get only an outline, inset by 1 px so the
        // stroke stays inside the row.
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

    // Returns nullptr for any other kind of tree item.
    template <typename Item>
    Item* itemAs (juce::TreeViewItem* item) { return dynamic_cast<Item*> (item); }
}

//==============================================================================
void SampleTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    // This item always shows the text Instrument; when selected, it is marked with a green outline
    // sized to that text.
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
    // Passing false keeps the group and its other zones selected. Each zone row then forwards the
    // change to the grid through its own itemSelectionChanged.
    for (int i = 0; i < getNumSubItems(); ++i)
        getSubItem (i)->setSelected (shouldBeSelected, false);
}

void TreeViewGroupItem::deselectRowOnly()
{
    // While rowOnly is true, itemSelectionChanged leaves the zones alone; ScopedValueSetter
    // restores it on return.
    const juce::ScopedValueSetter<bool> quiet (rowOnly, true);
    setSelected (false, false);
}

void TreeViewGroupItem::itemClicked (const juce::MouseEvent&)
{
    // A click on a selected group selects its zones again, so that they follow the group on the
    // map.
    if (isSelected())
        selectSubItems (true);
    // The visibility button is enabled only when exactly one group is selected, and then shows
    // this group's visibility.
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
    // The zone's name is read as a path: a name such as kick.wav is shown as kick.
    return juce::File::createFileWithoutCheckingPath (zone.getName()).getFileNameWithoutExtension();
}

juce::String TreeViewSampleItem::getUniqueName() const
{
    // The zone's id gives each row a distinct name even when two zones share a file name.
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
    // Passing false disables the visibility button in both of its branches, so a click on a zone
    // always disables it.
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
        // Only a visible zone is added to the map's selection, and only if it is not already
        // selected there.
        if (! grid->isZoneSelected (&zone))
            grid->addToSelection (&zone);
        return;
    }
    // A deselected row, or a hidden zone even when its row is selected, is removed from the map's
    // selection.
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
    // Without the tab image, only the text is drawn.
    if (tab != nullptr)
        tab->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 0.5f);
    g.setColour (juce::Colours::black);
    // The count is centred 8 px above the bottom, and the word Selected sits at the bottom in a
    // 10-point font.
    g.drawText (text, 0, 0, w, h - 8, juce::Justification::centred, false);
    g.setFont (10.0f);
    g.drawText ("Selected", 0, 0, w, h - 3, juce::Justification::centredBottom, false);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (0.0f, 1.0f, (float) w, (float) h - 1.0f, 3.0f, 1.0f);
}

//==============================================================================
SampleTreeView::SampleTreeView()
{
    // Multi-selection lets a group and its zones, or several zones, be selected together.
    tree.setMultiSelectEnabled (true);
    // Items open by default, so a new group shows its zone rows at once.
    tree.setDefaultOpenness (true);
    tree.setRootItem (&rootItem);
    tree.setRootItemVisible (true);
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colour (0x00ffffff));
    tree.setIndentSize (16);
    addAndMakeVisible (tree);
    addAndMakeVisible (selectedCountLabel);

    // All six buttons start disabled; the update methods enable them as the selection allows.
    for (auto* b : { &groupButton, &ungroupButton, &visibilityButton, &upButton, &downButton, &removeButton })
    {
        b->addListener (this);
        b->setEnabled (false);
        addAndMakeVisible (*b);
    }
    // The button toggles its own state before buttonClicked, so toggleVisibility reads the new
    // state.
    visibilityButton.setClickingTogglesState (true);
    visibilityButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00ffffff));
    visibilityButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    setButtonImages();
}

SampleTreeView::~SampleTreeView()
{
    // Unregisters from the grid and model first, then detaches the root item before its sub-items
    // are deleted.
    setGrid (nullptr);
    tree.setRootItem (nullptr);
    rootItem.clearSubItems();
}

void SampleTreeView::setButtonImages()
{
    using EditorIcons::Shade;
    auto set = [] (juce::DrawableButton& b, std::unique_ptr<juce::Drawable> normal,
                   std::unique_ptr<juce::Drawable> down, std::unique_ptr<juce::Drawable> disabled) {
        // The drawables only live for the call; DrawableButton keeps its own copies.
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
    // The off images show hidden and the on images show visible, so a toggle state of true means
    // shown.
    visibilityButton.setImages (hidden.get(), nullptr, nullptr, greyHidden.get(),
                                shown.get(), nullptr, nullptr, greyShown.get());
}

void SampleTreeView::setGrid (SampleMapGrid* g)
{
    // The old grid and its model stop calling back before the pointers change.
    if (grid != nullptr)
    {
        grid->removeKeyListener (this);
        grid->removeChangeListener (this);
        model->removeListener (this);
    }
    grid = g;
    // The model always comes from the grid, so the two are never mixed between grids.
    model = grid != nullptr ? &grid->getModel() : nullptr;
    if (grid != nullptr)
    {
        grid->addKeyListener (this);
        grid->addChangeListener (this);
        model->addListener (this);
        // Builds the group rows for the new model at once.
        followGroups();
    }
}

juce::Button& SampleTreeView::getButton (const juce::String& name) const
{
    for (auto* b : { &groupButton, &ungroupButton, &visibilityButton, &upButton, &downButton, &removeButton })
        if (b->getName() == name)
            return const_cast<juce::DrawableButton&> (*b);
    // An unknown name trips the assertion and falls back to groupButton.
    jassertfalse;
    return const_cast<juce::DrawableButton&> (groupButton);
}

//==============================================================================
void SampleTreeView::instrumentEdited()
{
    followGroups();
    updateRemoveButton();
}

void SampleTreeView::followGroups()
{
    if (model == nullptr)
        return;
    bool changed = false;
    // Iterates a copy, because removeGroupItem removes entries from groupItems.
    for (auto* item : juce::Array<TreeViewGroupItem*> (groupItems.items))
        if (model->indexOfGroup (item->groupId) < 0)
        {
            // This group is no longer in the model; its zone rows move to the root.
            removeGroupItem (*item);
            changed = true;
        }

    const auto& groups = model->getGroups();
    for (int i = 0; i < groups.size(); ++i)
    {
        const auto& g = groups.getReference (i);
        // New group rows go at index size - 1, after the existing groups and before the zones in
        // no group. For example, with 2 groups present, a new one lands at index 2.
        auto* item = groupItems.find (g.id);
        if (item == nullptr)
        {
            item = new TreeViewGroupItem (*this, g.id, g.name);
            groupItems.add (g.id, item);
            // Groups stay above the zones in no group, in group order.
            rootItem.addSubItem (item, groupItems.size() - 1);
            changed = true;
        }
        else if (item->groupName != g.name)
        {
            // A rename only needs a repaint of this row.
            item->groupName = g.name;
            item->repaintItem();
        }

        // Aligns the rows with the model's order. Example: rows A,B,C against model B,A,C; at i 0,
        // B is at 1 and moves to 0, giving B,A,C. Group rows must occupy the root's first indices,
        // in groupItems order.
        const int at = groupItems.indexOf (g.id);
        if (at != i)
        {
            // Moving a row keeps its selection (it is not deleted on the way).
            rootItem.removeSubItem (at, false);
            rootItem.addSubItem (item, i);
            groupItems.move (at, i);
            changed = true;
        }
    }
    // With no group added, removed or moved, renumbering and refiling are skipped.
    if (! changed)
        return;

    // Every zone is then filed again, so rows under new or reordered groups match the zones' group
    // ids.
    renumberGroups();
    // A group that came back (an undone ungroup) takes its zones' rows again,
    // in the map's order.
    if (grid != nullptr)
        for (auto* zone : grid->getZones())
            if (auto* item = findSampleItem (zone))
                fileItem (*item);
    // Group and ungroup depend on which groups exist, so the buttons are recalculated.
    updateSelectionControls();
}

void SampleTreeView::fileItem (TreeViewSampleItem& item)
{
    const auto id = item.zone.getGroupId();
    // An empty or unknown group id files the zone under the root.
    auto* group = id.isNotEmpty() ? groupItems.find (id) : nullptr;
    juce::TreeViewItem* target = group != nullptr ? static_cast<juce::TreeViewItem*> (group) : &rootItem;
    auto* parent = item.getParentItem();
    // A row already under its target is not moved, which keeps its position and selection.
    if (parent == target)
        return;
    // Passing false detaches the row without deleting it.
    if (parent != nullptr)
        parent->removeSubItem (item.getIndexInParent(), false);
    target->addSubItem (&item);
    // A group that receives a zone is marked visible.
    if (group != nullptr)
        group->groupVisible = true;
}

void SampleTreeView::removeGroupItem (TreeViewGroupItem& group)
{
    // The rows of zones still filed under it belong to the sample list: they
    // move to the root, the group's row alone is deleted.
    while (group.getNumSubItems() > 0)
    {
        auto* sub = group.getSubItem (0);
        group.removeSubItem (0, false);
        // Zone rows are kept, because sampleItems still points to them; any other sub-item is
        // deleted.
        if (itemAs<TreeViewSampleItem> (sub) != nullptr)
            rootItem.addSubItem (sub);
        else
            delete sub;
    }
    groupItems.remove (group.groupId);
    // Passing true deletes the group row itself.
    rootItem.removeSubItem (group.getIndexInParent(), true);
    updateVisibilityButton (false, false);
}

TreeViewSampleItem* SampleTreeView::findSampleItem (SampleZone* zone) const
{
    if (zone == nullptr)
        return nullptr;
    // Rows are keyed by the zone's id text, so a zone pointer that was never added finds nothing.
    const auto found = sampleItems.find (zone->getIdText());
    return found != sampleItems.end() ? found->second : nullptr;
}

void SampleTreeView::zoneAdded (SampleZone* zone)
{
    // The zone is filed, not selected: selecting its whole group here made every
    // zone of a load or an undo select all the zones filed before it (time
    // growing with the square of the group's size), and the map's selection is
    // for whoever adds the zones to decide.
    auto* item = new TreeViewSampleItem (*this, *zone);
    sampleItems[zone->getIdText()] = item;
    // The groups of a load or an import come with its zones.
    const auto groupId = zone->getGroupId();
    // An unknown group is created first, or fileItem would put the zone under the root.
    if (groupId.isNotEmpty() && groupItems.find (groupId) == nullptr)
        followGroups();
    fileItem (*item);
}

void SampleTreeView::zoneGroupChanged (SampleZone* zone)
{
    followGroups();
    if (auto* item = findSampleItem (zone))
        fileItem (*item);
    updateSelectionControls();
}

void SampleTreeView::zoneRemoved (SampleZone* zone)
{
    auto* item = findSampleItem (zone);
    if (item == nullptr)
        return;

    // The item goes before its zone does; the tree must not call back into it.
    const auto key = zone->getIdText();
    // Passing true deletes the row; the map entry is erased afterwards, so the map never points to
    // a deleted row.
    if (auto* parent = item->getParentItem())
        parent->removeSubItem (item->getIndexInParent(), true);
    sampleItems.erase (key);
}

void SampleTreeView::selectItemOfZone (SampleZone* zone)
{
    // Passing false adds to the tree's selection instead of replacing it.
    if (auto* item = findSampleItem (zone))
        item->setSelected (true, false);
}

void SampleTreeView::deselectItemOfZone (SampleZone* zone)
{
    if (auto* item = findSampleItem (zone))
    {
        item->setSelected (false, false);
        // The group's row alone is deselected through deselectRowOnly, so its other zones keep
        // their selection.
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
    // Only zone rows whose zones the grid also has selected; hidden zones are never selected on
    // the map.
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
    // Enabled only when the grid's count matches the selected zone rows. Then grouping needs every
    // zone in getItemArray to be ungrouped, and ungrouping needs every zone grouped; a mix
    // disables both.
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
    // Only a single selected group can show or hide through the button.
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
    // With 3 groups and the first one selected, up is disabled and down is enabled.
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
    // Only a single group that the model reports as empty can be removed.
    removeButton.setEnabled (selected.size() == 1 && model != nullptr && model->isGroupEmpty (selected.getFirst()->groupId));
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
        if (selected.size() == 1 && model != nullptr)
            model->removeGroup (selected.getFirst()->groupId);
    }
}

void SampleTreeView::groupSelectedSamples()
{
    // Each new group gets a fresh Uuid as its id, under the name New Group.
    fileSelectedSamples (juce::Uuid().toString(), "New Group");
}

void SampleTreeView::ungroupSelectedSamples()
{
    // An empty id and name take the zones out of their groups.
    fileSelectedSamples ({}, {});
}

void SampleTreeView::fileSelectedSamples (const juce::String& groupId, const juce::String& groupName)
{
    juce::Array<juce::ValueTree> records;
    // Only zones selected both in the tree and on the map are filed.
    for (auto* item : getSelectedSampleItemsOnMap())
        records.add (item->zone.getRecord());
    // If the model does not accept the change, the tree is left as it is.
    if (model == nullptr || ! model->fileZones (records, groupId, groupName))
        return;
    followGroups();
    // A group that exists under this id is selected with its zones.
    if (auto* group = groupItems.find (groupId))
        group->selectAlone();
    updateSelectionControls();
}

void SampleTreeView::toggleVisibility()
{
    if (grid == nullptr)
        return;
    const bool shown = visibilityButton.getToggleState();
    bool anyShown = false;

    // With nothing selected in the tree, the map's selection is cleared.
    if (tree.getNumSelectedItems() == 0)
        grid->deselectAll();

    // The selected rows are copied first, so selection changes made during the loop do not shift
    // the indices being read.
    juce::Array<juce::TreeViewItem*> selected;
    for (int i = 0; i < tree.getNumSelectedItems(); ++i)
        selected.add (tree.getSelectedItem (i));

    for (auto* item : selected)
    {
        if (auto* sample = itemAs<TreeViewSampleItem> (item))
        {
            // Shown zones are added to the map's selection; hidden ones are not.
            sample->zone.setVisible (shown);
            if (shown)
            {
                grid->addToSelection (&sample->zone);
                anyShown = true;
            }
        }
        else if (auto* group = itemAs<TreeViewGroupItem> (item))
        {
            // A group row only records the state, which decides how its mark is painted.
            group->groupVisible = shown;
        }
    }

    // If nothing was shown, the map is left with no selection.
    if (! anyShown)
        grid->deselectAll();
    updateSelectionControls();
    tree.repaint();
}

void SampleTreeView::moveGroup (int delta)
{
    const auto selected = getSelectedGroups();
    if (selected.isEmpty() || model == nullptr)
        return;
    auto* group = selected.getFirst();
    // The model makes the move, and the rows follow the next time followGroups runs.
    model->moveGroup (group->groupId, group->groupIndex + delta);
}

//==============================================================================
void SampleTreeView::renameGroup (TreeViewGroupItem& group)
{
    // The header is captured as an image; paintOverChildren draws it over everything while the
    // editor is open.
    headerSnapshot = createComponentSnapshot ({ 0, 0, getWidth(), headerHeight });
    repaint (0, 0, getWidth(), headerHeight);

    // The row may go while the editor is open (its group removed): keep its identifier.
    const auto groupId = group.groupId;
    groupNameEditor = std::make_unique<GroupNameComponent> (group.groupName);
    addAndMakeVisible (*groupNameEditor);
    groupNameEditor->toFront (false);
    // The editor starts 19 px above the top and slides down to headerHeight over 200 ms.
    groupNameEditor->setBounds (0, -19, getWidth(), 64);
    animator.animateComponent (groupNameEditor.get(), { 0, headerHeight, getWidth(), 64 }, 1.0f, 200, false, 0.0, 1.0);
    groupNameEditor->getTextField().grabKeyboardFocus();
    groupNameEditor->getTextField().selectAll();

#if JUCE_MODAL_LOOPS_PERMITTED
    // When modal loops are compiled in, this call blocks until the editor's modal state ends.
    groupNameEditor->runModalLoop();
#endif

    // The row shows the name once the instrument has it.
    if (model != nullptr)
        model->renameGroup (groupId, groupNameEditor->getName());
    // The editor fades out before it is released, and clearing the snapshot stops
    // paintOverChildren from drawing it.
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
    // Up and down arrows pressed on the grid move through the tree's rows; every other key is left
    // to the grid.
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
    // The tree fills everything below the header. The three 45 px buttons run from the right edge
    // leftward: group, ungroup, visibility.
    tree.setBounds (0, headerHeight, w, h - headerHeight);
    groupButton.setBounds (w - 45, 0, 45, 45);
    ungroupButton.setBounds (w - 90, 0, 45, 45);
    visibilityButton.setBounds (w - 135, 0, 45, 45);
    const int vx = visibilityButton.getX();
    // Up and down are stacked left of the visibility button, at y 2 and 21, overlapping by 2 px.
    upButton.setBounds (vx - 23, 2, 23, 23);
    downButton.setBounds (vx - 23, 21, 23, 23);
    // The count label and the remove button sit at the left end of the header.
    selectedCountLabel.setBounds (8, 8, 54, 28);
    removeButton.setBounds (69, 5, 24, 33);
}

void SampleTreeView::paint (juce::Graphics& g)
{
    const juce::Colour base (baseColour);
    // The header panel sits above the tree, and the body below it is drawn brighter.
    ZVLookAndFeel::drawShadedPanel (base.brighter (0.5f), g, 0, getWidth(), tree.getY(), true, false, false, true);
    ZVLookAndFeel::drawShadedPanel (base.brighter (1.0f), g, tree.getY(), getWidth(), getHeight(), false, false, true, true);
}

void SampleTreeView::paintOverChildren (juce::Graphics& g)
{
    // The snapshot is set only while the group name editor is open.
    if (headerSnapshot.isValid())
        g.drawImageAt (headerSnapshot, 0, 0);
}
