#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <deque>
#include <functional>
#include <vector>

/** What the browser lists: the entries of the chosen folder and of every folder
    opened under it, flattened into rows in the order they are shown.

    Folders are read on a thread of the list's own, sorted there once (folders
    first, then names in natural order) and handed to the message thread in one
    move, so that a folder of many thousands of files costs the message thread a
    vector swap and a row count, not a pass over the files per change. A new
    folder choice cancels every read still pending for the old one.

    Message thread only, except where noted. */
class SampleFolderList : public juce::ChangeBroadcaster,
                         private juce::AsyncUpdater
{
public:
    struct Row
    {
        juce::File file;
        juce::String name;
        int depth = 0;
        bool isFolder = false;
        bool open = false;
        /** Non-zero while this open folder's contents are being read. */
        juce::uint32 pendingRead = 0;
    };

    /** The filter decides which files and folders are listed; it is read on the
        scanning thread and must outlive the list. */
    SampleFolderList (const juce::FileFilter* filter, const juce::String& threadName);
    ~SampleFolderList() override;

    /** Lists folder (its folders and/or its files) from scratch. */
    void setDirectory (const juce::File& folder, bool includeFolders, bool includeFiles);
    const juce::File& getDirectory() const noexcept { return directory; }

    /** True while any folder of the list is still being read. */
    bool isStillLoading() const noexcept { return numPendingReads > 0; }

    int getNumRows() const noexcept { return (int) rows.size(); }
    const Row& getRow (int index) const { return rows[(size_t) index]; }
    int indexOf (const juce::File&) const;

    /** The entries of the chosen folder itself (rows of depth 0). */
    int getNumFiles() const noexcept { return numTopLevel; }
    juce::File getFile (int index) const;

    /** Opens or closes the folder shown in a row; opening reads it. */
    void setOpen (int rowIndex, bool shouldBeOpen);

    /** Called at once (message thread) whenever rows are replaced: numRemoved rows
        from first on gave way to numInserted new ones. The view keeps its
        selection on the same entries through it. */
    std::function<void (int first, int numRemoved, int numInserted)> onRowsReplaced;

    /** Test hook: the scanning thread holds each read this long before it
        hands the result over (a slow disk). */
    void setReadDelayForTesting (int milliseconds) noexcept { readDelayMs = milliseconds; }

private:
    struct Entry
    {
        juce::File file;
        juce::String name;
        bool isFolder;
    };

    struct Read
    {
        juce::uint32 id;
        juce::uint32 generation;
        juce::File folder;
        bool includeFolders, includeFiles;
        std::vector<Entry> entries;
    };

    class Scanner;
    friend class Scanner;

    void handleAsyncUpdate() override;
    void apply (Read&);
    void requestRead (const juce::File&, bool includeFolders, bool includeFiles, juce::uint32 id);
    static std::vector<Entry> readFolder (const juce::File&, bool includeFolders, bool includeFiles,
                                          const juce::FileFilter*);
    void rowsReplaced (int first, int numRemoved, int numInserted);
    /** Index after the last row below rowIndex (its open contents). */
    int endOfContents (int rowIndex) const noexcept;

    const juce::FileFilter* filter;
    juce::File directory;
    bool listFolders = false, listFiles = false;
    std::vector<Row> rows;
    int numTopLevel = 0;
    int numPendingReads = 0;
    juce::uint32 nextReadId = 1;
    std::atomic<juce::uint32> generation { 0 };
    std::atomic<int> readDelayMs { 0 };

    // shared with the scanning thread, under queueLock
    juce::CriticalSection queueLock;
    std::deque<Read> requests, results;

    std::unique_ptr<Scanner> scanner;

    JUCE_DECLARE_NON_COPYABLE (SampleFolderList)
};
