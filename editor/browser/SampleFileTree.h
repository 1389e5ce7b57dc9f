#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "SampleFolderList.h"

/** The browser's tree of folders and sample files: one row per entry of a
    SampleFolderList, indented by depth, folders with an open/closed triangle.
    Only the rows on screen are painted, so a folder of any size costs the same
    to show. Several rows are chosen with Ctrl- and Shift-clicks; a plain click
    on a folder opens or closes it. Listeners hear of clicks, double-clicks and
    selection changes as from the framework's file tree. */
class SampleFileTree : public juce::ListBox,
                       private juce::ListBoxModel
{
public:
    explicit SampleFileTree (SampleFolderList&);
    ~SampleFileTree() override;

    void addListener (juce::FileBrowserListener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (juce::FileBrowserListener* l) { listeners.removeFirstMatchingValue (l); }

    /** Selected rows (files and folders), top to bottom. */
    int getNumSelectedFiles() const { return getNumSelectedRows(); }
    juce::File getSelectedFile (int index) const;

    /** The row of a listed file, in this component's coordinates after scrolling
        it into view; empty when the file is not listed. */
    juce::Rectangle<int> getRowBoundsOf (const juce::File&);

    bool keyPressed (const juce::KeyPress&) override;

    /** What a drag of the selected rows carries (empty: no drag); set by the owner. */
    std::function<juce::String()> dragDescription;

    static constexpr int rowHeight = 20;
    static constexpr int indentPerLevel = 14;

private:
    SampleFolderList& list;
    juce::Array<juce::FileBrowserListener*> listeners;

    /** Tells every listener; one that goes away meanwhile is not called. */
    template <typename Call>
    void tell (Call&& call)
    {
        for (auto* l : juce::Array<juce::FileBrowserListener*> (listeners))
            if (listeners.contains (l))
                call (*l);
    }
    std::unique_ptr<juce::Drawable> folderIcon;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    /** Keeps the selection on the same entries when rows come or go. */
    void rowsReplaced (int first, int numRemoved, int numInserted);
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override;
    juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>&, int& x, int& y) override;

    /** Where a row's open/closed triangle sits, in row coordinates. */
    static juce::Rectangle<int> triangleArea (int depth, int height) noexcept;

    JUCE_DECLARE_NON_COPYABLE (SampleFileTree)
};
