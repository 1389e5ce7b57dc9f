/*
 * Draws the flat rows of a SampleFolderList as an indented tree, using a ListBox that serves as
 * its own model. Clicks and arrow keys on folder rows call setOpen on the list. The list reports
 * the resulting row changes through onRowsReplaced, and rowsReplaced moves the selection so it
 * stays on the same entries. Listener calls go through tell, and drags carry the owner's
 * dragDescription with a one-file or many-files image.
 */
#include "SampleFileTree.h"
#include "EditorIcons.h"

SampleFileTree::SampleFileTree (SampleFolderList& l)
    : ListBox ("File Tree", nullptr), list (l)
{
    setModel (this);
    setRowHeight (rowHeight);
    setMultipleSelectionEnabled (true);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentWhite);
    setColour (juce::ListBox::outlineColourId, juce::Colours::transparentWhite);
    setWantsKeyboardFocus (true);
    folderIcon = EditorIcons::folder();
    // The list calls back into this tree whenever rows change; the destructor clears the callback
    // so the list never calls a destroyed tree.
    list.onRowsReplaced = [this] (int first, int removed, int inserted) { rowsReplaced (first, removed, inserted); };
}

SampleFileTree::~SampleFileTree()
{
    list.onRowsReplaced = nullptr;
    // The ListBoxModel base is destroyed before the ListBox base, so the model pointer is cleared
    // first.
    setModel (nullptr);
}

juce::File SampleFileTree::getSelectedFile (int index) const
{
    const int row = getSelectedRow (index);
    // A selection index with no row behind it yields a default File.
    return juce::isPositiveAndBelow (row, list.getNumRows()) ? list.getRow (row).file : juce::File();
}

juce::Rectangle<int> SampleFileTree::getRowBoundsOf (const juce::File& file)
{
    const int row = list.indexOf (file);
    if (row < 0)
        return {};
    // Scrolling first makes getRowPosition report where the row now sits on screen.
    scrollToEnsureRowIsOnscreen (row);
    return getRowPosition (row, true);
}

//==============================================================================
int SampleFileTree::getNumRows()
{
    return list.getNumRows();
}

juce::Rectangle<int> SampleFileTree::triangleArea (int depth, int height) noexcept
{
    // At depth 2 this gives x = 2 + 28 = 30, with a width of 14.
    return { 2 + depth * indentPerLevel, 0, indentPerLevel, height };
}

void SampleFileTree::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (rowNumber, list.getNumRows()))
        return;
    const auto& row = list.getRow (rowNumber);

    if (selected)
        g.fillAll (juce::Colour (0xffb4d5f0));

    const auto triangle = triangleArea (row.depth, height).toFloat();
    // At depth 0 the icon starts at x = 16, just right of the triangle.
    int x = (int) triangle.getRight();
    if (row.isFolder)
    {
        juce::Path p;
        const auto c = triangle.getCentre();
        // An open folder's triangle points down and a closed one points right.
        if (row.open)
            p.addTriangle (c.x - 4.0f, c.y - 2.0f, c.x + 4.0f, c.y - 2.0f, c.x, c.y + 3.0f);
        else
            p.addTriangle (c.x - 2.0f, c.y - 4.0f, c.x - 2.0f, c.y + 4.0f, c.x + 3.0f, c.y);
        g.setColour (juce::Colour (0xff606060));
        g.fillPath (p);

        if (folderIcon != nullptr)
            folderIcon->drawWithin (g, juce::Rectangle<float> ((float) x, 2.0f, (float) height - 4.0f, (float) height - 4.0f),
                                    juce::RectanglePlacement::centred, 1.0f);
    }
    else
    {
        // A small waveform glyph marks a sample file.
        const float cx = (float) x + (float) height * 0.5f - 2.0f, cy = (float) height * 0.5f;
        g.setColour (juce::Colour (0xff008fd4));
        const float heights[] = { 2.0f, 5.0f, 8.0f, 4.0f, 6.0f, 3.0f };
        for (int i = 0; i < 6; ++i)
            g.fillRect (cx - 6.0f + (float) i * 2.2f, cy - heights[i] * 0.5f, 1.4f, heights[i]);
    }
    // The icon or glyph fills a square one row-height wide, and the name starts after it.
    x += height;

    g.setColour (juce::Colours::black);
    // With a 20-pixel row the font is 13 points.
    g.setFont ((float) height * 0.65f);
    g.drawText (row.name, x, 0, width - x - 2, height, juce::Justification::centredLeft, true);
}

void SampleFileTree::listBoxItemClicked (int rowNumber, const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (rowNumber, list.getNumRows()))
        return;
    const auto row = list.getRow (rowNumber); // a copy: opening changes the rows

    // A plain click on a folder (or any click on its triangle) opens or closes it.
    const bool onTriangle = triangleArea (row.depth, getRowHeight()).contains (e.getEventRelativeTo (this).x, 1);
    // A Ctrl- or Shift-click on a folder's body only changes the selection, while a click on its
    // triangle always toggles the folder.
    if (row.isFolder && (onTriangle || ! (e.mods.isCommandDown() || e.mods.isShiftDown())))
        list.setOpen (rowNumber, ! row.open);

    // Listeners receive the copied row's file, which stays valid after setOpen has replaced rows.
    tell ([&] (juce::FileBrowserListener& l) { l.fileClicked (row.file, e); });
}

void SampleFileTree::listBoxItemDoubleClicked (int rowNumber, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (rowNumber, list.getNumRows()))
        return;
    const auto file = list.getRow (rowNumber).file;
    tell ([&] (juce::FileBrowserListener& l) { l.fileDoubleClicked (file); });
}

void SampleFileTree::selectedRowsChanged (int)
{
    tell ([] (juce::FileBrowserListener& l) { l.selectionChanged(); });
}

bool SampleFileTree::keyPressed (const juce::KeyPress& key)
{
    const int row = getLastRowSelected();
    // The arrow keys open or close only when the last selected row is a folder; otherwise
    // ListBox's own navigation handles them.
    if (juce::isPositiveAndBelow (row, list.getNumRows()) && list.getRow (row).isFolder)
    {
        if (key == juce::KeyPress::rightKey)
        {
            list.setOpen (row, true);
            return true;
        }
        if (key == juce::KeyPress::leftKey)
        {
            list.setOpen (row, false);
            return true;
        }
    }
    return ListBox::keyPressed (key);
}

juce::var SampleFileTree::getDragSourceDescription (const juce::SparseSet<int>&)
{
    // With no function set, the description is a void var.
    return dragDescription != nullptr ? juce::var (dragDescription()) : juce::var();
}

juce::ScaledImage SampleFileTree::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y)
{
    int files = 0;
    // Only in-range file rows are counted; more than one selects the many-files image.
    for (int i = 0; i < rows.size(); ++i)
        if (juce::isPositiveAndBelow (rows[i], list.getNumRows()) && ! list.getRow (rows[i]).isFolder)
            ++files;

    auto image = EditorIcons::dragImage (files > 1);
    const auto mouse = getMouseXYRelative();
    // The image is centred on the mouse position.
    x = mouse.x - image.getWidth() / 2;
    y = mouse.y - image.getHeight() / 2;
    return juce::ScaledImage (image);
}

//==============================================================================
void SampleFileTree::rowsReplaced (int first, int numRemoved, int numInserted)
{
    // Selected ranges before the change are kept, those inside it are dropped and those after it
    // shift. For example, with rows 3–5 removed, a selection of 2–7 becomes 2 and 3–4.
    const auto old = getSelectedRows();
    juce::SparseSet<int> kept;
    const int shift = numInserted - numRemoved;
    for (int i = 0; i < old.getNumRanges(); ++i)
    {
        const auto r = old.getRange (i);
        const auto before = r.getIntersectionWith ({ 0, first });
        const auto after = r.getIntersectionWith ({ first + numRemoved, std::numeric_limits<int>::max() });
        if (! before.isEmpty()) kept.addRange (before);
        if (! after.isEmpty()) kept.addRange (after + shift);
    }

    // The list box learns the new row count before the new selection is applied.
    updateContent();
    if (kept != old)
        setSelectedRows (kept, juce::dontSendNotification);
    repaint();
}
