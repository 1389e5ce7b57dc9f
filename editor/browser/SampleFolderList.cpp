/*
 * Keeps a flattened, sorted listing of a folder and of the subfolders opened under it, with the
 * disk reads done on a Scanner thread. The message thread queues Read requests under queueLock and
 * signals the Scanner. The Scanner reads each request, appends it to results and triggers an async
 * update, in which handleAsyncUpdate drains results and apply turns the entries into rows. Every
 * Read carries the generation that was current when it was queued, and setDirectory increments the
 * generation, so reads of an earlier folder are skipped on the thread and dropped on arrival. Row
 * changes reach the view through onRowsReplaced and sendChangeMessage.
 */
#include "SampleFolderList.h"
#include <algorithm>
#include <optional>

/** Reads the requested folders one after another, newest choice first served
    only in the sense that reads of an abandoned choice are dropped unread. */
class SampleFolderList::Scanner : public juce::Thread
{
public:
    Scanner (SampleFolderList& l, const juce::String& name) : Thread (name), list (l) { }

    ~Scanner() override
    {
        // Exit is flagged before wake is signalled, so a run loop blocked in wake.wait returns,
        // sees threadShouldExit and leaves. stopThread then waits up to 4000 ms for it.
        signalThreadShouldExit();
        wake.signal();
        stopThread (4000);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            // The front request is taken under the lock, and the lock is released before the disk
            // is touched, so the message thread can queue or clear requests during a long read.
            std::optional<Read> read;
            {
                const juce::ScopedLock sl (list.queueLock);
                if (! list.requests.empty())
                {
                    read = std::move (list.requests.front());
                    list.requests.pop_front();
                }
            }
            if (! read)
            {
                // Sleeps until requestRead or the destructor signals wake. The queue is checked
                // again on every pass.
                wake.wait (-1);
                continue;
            }
            // A request queued before the latest setDirectory has an older generation. Its folder
            // is not read, and it goes back with empty entries, which handleAsyncUpdate drops.
            if (read->generation == list.generation.load())
            {
                read->entries = readFolder (read->folder, read->includeFolders, read->includeFiles, list.filter);
                // A positive delay set through setReadDelayForTesting holds the finished read here
                // before it is handed over.
                if (const int delay = list.readDelayMs.load(); delay > 0)
                    wait (delay);
            }
            {
                const juce::ScopedLock sl (list.queueLock);
                list.results.push_back (std::move (*read));
            }
            list.triggerAsyncUpdate();
        }
    }

    juce::WaitableEvent wake;

private:
    SampleFolderList& list;
};

//==============================================================================
SampleFolderList::SampleFolderList (const juce::FileFilter* f, const juce::String& threadName)
    : filter (f)
{
    // Started last, once filter and the queues are in place, because the thread may use them at
    // once.
    scanner = std::make_unique<Scanner> (*this, threadName);
    scanner->startThread (juce::Thread::Priority::low);
}

SampleFolderList::~SampleFolderList()
{
    scanner = nullptr; // stops the thread before the queues go
    // Drops an update the Scanner triggered that has not run yet, so handleAsyncUpdate never runs
    // on a list being destroyed.
    cancelPendingUpdate();
}

void SampleFolderList::setDirectory (const juce::File& folder, bool includeFolders, bool includeFiles)
{
    // Incremented first, so every Read that is queued, being read or waiting in results carries an
    // older generation and is ignored.
    ++generation;
    directory = folder;
    listFolders = includeFolders;
    listFiles = includeFiles;
    const int removed = (int) rows.size();
    rows.clear();
    numTopLevel = 0;
    // Reads of the old folder are no longer counted, because stale results are skipped without a
    // decrement. For example, with 3 reads outstanding the count goes to 0, then to 1 for the new
    // top-level read.
    numPendingReads = 0;
    {
        const juce::ScopedLock sl (queueLock);
        requests.clear();
    }
    // With neither folders nor files wanted, no read is queued and the list stays empty. Id 0
    // marks the top-level read.
    if (includeFolders || includeFiles)
        requestRead (folder, includeFolders, includeFiles, 0);
    // Reports the old rows as removed now; the new rows arrive later through apply.
    rowsReplaced (0, removed, 0);
    sendChangeMessage();
}

void SampleFolderList::requestRead (const juce::File& folder, bool includeFolders, bool includeFiles, juce::uint32 id)
{
    // Incremented here when a read is queued, and decremented in handleAsyncUpdate when a
    // current-generation result arrives; isStillLoading reads this count.
    ++numPendingReads;
    {
        const juce::ScopedLock sl (queueLock);
        requests.push_back ({ id, generation.load(), folder, includeFolders, includeFiles, {} });
    }
    scanner->wake.signal();
}

std::vector<SampleFolderList::Entry> SampleFolderList::readFolder (const juce::File& folder, bool includeFolders,
                                                                   bool includeFiles, const juce::FileFilter* filter)
{
    std::vector<Entry> entries;
    // Hidden entries are always skipped. The flags choose directories, files or both, and the
    // iterator lists one level only (not recursive).
    int what = juce::File::ignoreHiddenFiles;
    if (includeFolders) what |= juce::File::findDirectories;
    if (includeFiles) what |= juce::File::findFiles;

    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", what))
    {
        const auto& file = item.getFile();
        const bool isFolder = item.isDirectory();
        // A null filter lets every entry through; otherwise folders and files each go through
        // their own filter test.
        if (filter != nullptr && ! (isFolder ? filter->isDirectorySuitable (file) : filter->isFileSuitable (file)))
            continue;
        entries.push_back ({ file, file.getFileName(), isFolder });
    }

    // Folders come before files, then names sort in natural order, so kick2 comes before kick10.
    // The sort runs on the Scanner thread.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        return a.name.compareNatural (b.name) < 0;
    });
    return entries;
}

//==============================================================================
void SampleFolderList::handleAsyncUpdate()
{
    std::deque<Read> done;
    {
        const juce::ScopedLock sl (queueLock);
        // Swapping out the whole queue holds the lock only for the swap; the rows are built
        // outside it.
        done.swap (results);
    }

    bool changed = false;
    for (auto& read : done)
    {
        // Results of an earlier generation are skipped without touching numPendingReads, which
        // setDirectory has already reset.
        if (read.generation != generation.load())
            continue;
        --numPendingReads;
        apply (read);
        changed = true;
    }
    if (changed)
        sendChangeMessage();
}

void SampleFolderList::apply (Read& read)
{
    // Entries are moved into the rows, so read.entries is spent afterwards. New rows start closed,
    // with no pending read.
    auto makeRows = [&read] (int depth) {
        std::vector<Row> made;
        made.reserve (read.entries.size());
        for (auto& e : read.entries)
            made.push_back ({ std::move (e.file), std::move (e.name), depth, e.isFolder, false, 0 });
        return made;
    };

    // Id 0 is the top-level read: it replaces every row, and numTopLevel becomes the number of
    // entries.
    if (read.id == 0)
    {
        const int removed = (int) rows.size();
        rows = makeRows (0);
        numTopLevel = (int) rows.size();
        rowsReplaced (0, removed, numTopLevel);
        return;
    }

    // A subfolder: its rows go under its own row, if that is still open and waiting.
    const auto owner = std::find_if (rows.begin(), rows.end(), [&] (const Row& r) { return r.pendingRead == read.id; });
    // No owner means the folder was closed, or closed and reopened under a newer id, before the
    // read arrived; its entries are dropped.
    if (owner == rows.end())
        return;
    owner->pendingRead = 0;
    auto made = makeRows (owner->depth + 1);
    // Contents go right after their owner, one level deeper. For example, an owner at row 3 with 2
    // entries inserts rows 4 and 5 and reports rowsReplaced (4, 0, 2).
    const int first = (int) (owner - rows.begin()) + 1;
    rows.insert (owner + 1, std::make_move_iterator (made.begin()), std::make_move_iterator (made.end()));
    rowsReplaced (first, 0, (int) made.size());
}

void SampleFolderList::rowsReplaced (int first, int numRemoved, int numInserted)
{
    // Changes that neither remove nor insert rows are not reported.
    if (onRowsReplaced != nullptr && (numRemoved > 0 || numInserted > 0))
        onRowsReplaced (first, numRemoved, numInserted);
}

//==============================================================================
int SampleFolderList::indexOf (const juce::File& file) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].file == file)
            return (int) i;
    return -1;
}

juce::File SampleFolderList::getFile (int index) const
{
    // index counts depth-0 rows only and is decremented just when one is passed. With depths
    // 0,1,1,0, getFile (1) returns row 3. An index out of range gives a default File.
    for (auto& r : rows)
        if (r.depth == 0 && index-- == 0)
            return r.file;
    return {};
}

int SampleFolderList::endOfContents (int rowIndex) const noexcept
{
    // The rows deeper than this row that directly follow it are its open contents. With depths
    // 0,1,2,1,0, endOfContents (0) is 4. rowIndex must be valid.
    const int depth = rows[(size_t) rowIndex].depth;
    int end = rowIndex + 1;
    while (end < (int) rows.size() && rows[(size_t) end].depth > depth)
        ++end;
    return end;
}

void SampleFolderList::setOpen (int rowIndex, bool shouldBeOpen)
{
    // Invalid indices, rows that are not folders, and calls that would not change the state are
    // ignored.
    if (! juce::isPositiveAndBelow (rowIndex, (int) rows.size()))
        return;
    auto& row = rows[(size_t) rowIndex];
    if (! row.isFolder || row.open == shouldBeOpen)
        return;

    row.open = shouldBeOpen;
    if (shouldBeOpen)
    {
        // A fresh non-zero id ties the coming result to this row, and apply finds the row by it.
        // No rows are added until the read arrives.
        row.pendingRead = nextReadId++;
        requestRead (row.file, listFolders, listFiles, row.pendingRead);
    }
    else
    {
        row.pendingRead = 0; // a read still under way finds no owner and is dropped
        // Removes the whole open subtree, nested levels included.
        const int end = endOfContents (rowIndex);
        rows.erase (rows.begin() + rowIndex + 1, rows.begin() + end);
        rowsReplaced (rowIndex + 1, end - rowIndex - 1, 0);
    }
    sendChangeMessage();
}
