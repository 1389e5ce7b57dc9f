/*
 * Tests the sample browser against a pretend system. FakeSystem writes a mount table, label links
 * and volume folders into a temporary folder and hands their paths to FileSystemRoots through
 * Sources. BrowserHost puts a browser in a desktop window, waits for its root buttons and drives
 * it with mouse events sent through the window's peer. The tests cover which files are listed, how
 * roots are named and rebuilt when the volume count changes, how buttons share the width, how
 * clicks, modifiers and keys keep only files selected, and how drag descriptions carry awkward
 * paths to the map. Listing runs in the background, so every step that starts a read waits on
 * isListing before it looks at rows.
 */
#include <gtest/gtest.h>
#include "browser/MapperFileBrowserComponent.h"
#include "map/SampleMapGrid.h"
#include "map/DragDescription.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"
#include <unistd.h>

using namespace zelvotest;

namespace
{
    /** Mount table and label links of a pretend system: volumes are mounted by
        writing lines into the table, as the kernel's own table would read. */
    struct FakeSystem
    {
        TempFolder temp;
        juce::File mounts = temp.getFile ("mounts");
        // by-label lies two levels below dev, which is why label links point back with "../../".
        juce::File labels = temp.getFile ("dev/disk/by-label");
        // Device names built from this string point inside the temporary folder.
        juce::String dev = temp.getFile ("dev").getFullPathName();
        juce::File media = temp.getFile ("media");

        FakeSystem()
        {
            labels.createDirectory(); // makes dev/disk too
            media.createDirectory();
            // A fresh system mounts only the root and proc, so "/" is its only volume root.
            mount ({});
        }

        FileSystemRoots::Sources sources() const
        {
            FileSystemRoots::Sources s;
            s.mountTable = mounts;
            s.labelFolder = labels;
            // Volumes are looked for only under this folder.
            s.volumeParents = { media.getFullPathName() };
            return s;
        }

        /** Rewrites the mount table: the root file system plus these volumes. */
        void mount (const juce::StringArray& volumeLines)
        {
            // The root file system and proc come first, then one line per volume. The trailing
            // newline ends the last line.
            auto text = "/dev/sda1 / ext4 rw,relatime 0 0\nproc /proc proc rw 0 0\n" + volumeLines.joinIntoString ("\n") + "\n";
            mounts.replaceWithText (text);
        }

        juce::String volume (const juce::String& device, const juce::String& name, const juce::String& type = "vfat")
        {
            // Mount tables write a space in a path as \040. The folder on disk gets the real space
            // while the table line keeps the escape, so "USB\040STICK" makes the folder "USB
            // STICK".
            media.getChildFile (name.replace ("\\040", " ")).createDirectory();
            // The fields are device, mount point, type, options, dump and pass, as in a kernel
            // mount table.
            return device + " " + media.getFullPathName() + "/" + name + " " + type + " rw 0 0";
        }

        /** A link as udev writes it: relative, from the label to the device. */
        void label (const juce::String& linkName, const juce::String& relativeTarget)
        {
            ::symlink (relativeTarget.toRawUTF8(), labels.getChildFile (linkName).getFullPathName().toRawUTF8());
        }
    };

    // Polls every 20 ms while pumping messages, up to limitMs. It returns the condition's final
    // value, so callers can assert on the wait.
    bool waitFor (const std::function<bool()>& condition, int limitMs = 10000)
    {
        for (int waited = 0; waited < limitMs && ! condition(); waited += 20)
            pumpMessages (20);
        return condition();
    }

    /** A browser in a window, its first row built. */
    struct BrowserHost
    {
        juce::Component window;
        std::unique_ptr<MapperFileBrowserComponent> browser;

        explicit BrowserHost (FileSystemRoots::Sources s, int width = 256, int height = 381)
        {
            browser = std::make_unique<MapperFileBrowserComponent> (std::move (s));
            window.addAndMakeVisible (*browser);
            browser->setBounds (0, 0, width, height);
            window.setSize (width, height);
            window.addToDesktop (0);
            window.setVisible (true);
            // Root buttons appear only after messages run, so construction waits for the first
            // one.
            waitFor ([this] { return browser->getNumRootButtons() > 0; });
        }

        ~BrowserHost()
        {
            // Destroys the browser before its window leaves the desktop.
            browser = nullptr;
            window.removeFromDesktop();
        }

        void choose (int rootIndex)
        {
            // A synchronous notification starts the read before the wait begins, so the wait
            // cannot pass early.
            browser->getRootButton (rootIndex)->setToggleState (true, juce::sendNotificationSync);
            waitFor ([this] { return ! browser->isListing(); });
            // Lets updates posted at the end of the read land before the caller inspects rows.
            pumpMessages (50);
        }

        void list (const juce::File& folder)
        {
            // The two true flags ask for both folders and files.
            browser->getDirectoryList().setDirectory (folder, true, true);
            waitFor ([this] { return ! browser->isListing(); });
            pumpMessages (20);
        }

        /** A mouse click on a file's row, through the window's peer as the system sends it. */
        void click (const juce::File& file, juce::ModifierKeys mods, int x = 60)
        {
            // Asking for the row also scrolls it into view, so an empty result means the file has
            // no row.
            const auto row = browser->getFileRowBounds (file);
            ASSERT_FALSE (row.isEmpty()) << file.getFileName();
            const auto at = browser->localPointToGlobal (juce::Point<int> (x, row.getCentreY())).toFloat();
            auto* peer = window.getPeer();
            const auto local = peer->globalToLocal (at);
            // Each click falls 500 ms after the last, so two clicks on one row never count as a
            // double-click.
            time += 500; // never a double-click
            // Set for the length of the click for code that reads the global modifiers rather than
            // the event's own, then cleared so later clicks start plain.
            juce::ModifierKeys::currentModifiers = mods;
            // A press with the left button plus the given modifiers, then a release 10 ms later
            // with no buttons.
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                                    juce::MouseInputSource::defaultPressure, 0.0f, time);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local, mods.withoutMouseButtons(),
                                    juce::MouseInputSource::defaultPressure, 0.0f, time + 10);
            juce::ModifierKeys::currentModifiers = {};
            pumpMessages (10);
        }

        juce::int64 time = juce::Time::currentTimeMillis();

        juce::StringArray listedNames()
        {
            juce::StringArray names;
            auto& list = browser->getDirectoryList();
            for (int i = 0; i < list.getNumFiles(); ++i)
                names.add (list.getFile (i).getFileName());
            // false makes the sort case-sensitive, so the order does not depend on letter case
            // being folded.
            names.sort (false);
            return names;
        }
    };
}

TEST (FileBrowser, ListsFoldersAndEveryAudioFileThatPlaysInAnyCase)
{
    FileSystemRoots::Sources none;
    MapperFileBrowserComponent browser (none);
    struct Case
    {
        const char* name;
        bool listed;
    };
    const Case cases[] = {
        { "kick.wav", true },
        { "SNARE.WAV", true },
        { "pad.aiff", true },
        { "PAD.AIFF", true },
        { "soundwav", true }, // the patterns carry no dot
        { "pad.aif", true },
        { "pad.AIFC", true },
        { "loop.wave", true },
        { "a.flac", true },
        { "B.FLAC", true },
        { "notes.txt", false },
        { "a.flac.txt", false },
        { "song.mp3", false },
    };
    // Matching ignores case and the patterns carry no dot, so a name ending in the letters passes
    // ("soundwav") and one ending otherwise fails ("a.flac.txt").
    for (auto& c : cases)
        EXPECT_EQ (browser.isFileSuitable (juce::File ("/tmp/" + juce::String (c.name))), c.listed) << c.name;
    EXPECT_TRUE (browser.isDirectorySuitable (juce::File ("/tmp/any folder")));
}

TEST (FileBrowser, RootNamesCarryLabelsAndTheUserFoldersFollowTheVolumes)
{
    FakeSystem sys;
    // A vfat stick with an escaped space, a CD, a plain data volume, and a tmpfs mounted outside
    // the media folder.
    sys.mount ({ sys.volume (sys.dev + "/sdb1", "USB\\040STICK"), sys.volume ("/dev/sr0", "CDROM", "iso9660"),
                 sys.volume ("/dev/sdc1", "Data"), "tmpfs /run tmpfs rw 0 0" });
    // The link name uses udev's \x20 escape for a space and points two levels up to dev/sdb1.
    sys.label ("Backup\\x20Disk", "../../sdb1"); // as udev writes them

    FileSystemRoots roots (sys.sources());
    const auto media = sys.media.getFullPathName();
    // The tmpfs at /run is left out because it is not under a volume parent. The others keep table
    // order, with "/" first.
    EXPECT_EQ (roots.findRootPaths(), juce::StringArray ("/", media + "/USB STICK", media + "/CDROM", media + "/Data"));

    juce::StringArray names;
    for (auto& r : roots.describeRoots())
        names.add (r.name);
    // Only sdb1 has a label link, so only it shows a label. The iso9660 CD gets the CD tag and the
    // rest the hard-drive tag.
    EXPECT_EQ (names.joinIntoString ("|"), juce::StringArray ("/ [Hard Drive]", media + "/USB STICK [Backup Disk]", media + "/CDROM[CD/DVD drive]", media + "/Data [Hard Drive]").joinIntoString ("|"));

    BrowserHost host (sys.sources());
    auto& b = *host.browser;
    // Four file-system roots plus Documents and Desktop make six buttons.
    ASSERT_EQ (b.getNumRootButtons(), 6);
    EXPECT_EQ (b.getRootNames()[4], "Documents");
    EXPECT_EQ (b.getRootNames()[5], "Desktop");
    EXPECT_EQ (b.getRootButton (4)->getName(), "Documents");
    EXPECT_EQ (b.getRootButton (1)->getName(), media + "/USB STICK") << "a volume's button is named by its path";
    EXPECT_TRUE (b.getRootButton (0)->getToggleState()) << "the first root is chosen at once";
    // Choosing the first root lists "/" straight away.
    EXPECT_EQ (b.getDirectoryList().getDirectory(), juce::File ("/"));
}

TEST (FileBrowser, TheRowIsRebuiltWhenTheNumberOfVolumesChanges)
{
    FakeSystem sys;
    BrowserHost host (sys.sources());
    auto& b = *host.browser;
    // Only "/" plus Documents and Desktop.
    ASSERT_EQ (b.getNumRootButtons(), 3);
    // Selects another root first, so the test can see the rebuild return the selection to root 0.
    b.getRootButton (2)->setToggleState (true, juce::sendNotificationSync);

    sys.mount ({ sys.volume ("/dev/sdb1", "USB") });
    ASSERT_TRUE (waitFor ([&] { return b.getNumRootButtons() == 4; }));
    EXPECT_TRUE (b.getRootButton (0)->getToggleState()) << "the first root is chosen again";
    EXPECT_EQ (b.getRootPaths()[1], sys.media.getFullPathName() + "/USB");
    EXPECT_TRUE (b.getFileTree().isVisible());

    // Swapping one volume for another keeps the count: the row stays as it is.
    auto* before = b.getRootButton (1);
    sys.mount ({ sys.volume ("/dev/sdc1", "OTHER") });
    // Three poll intervals give the poller time to read the new table. Because the count is
    // unchanged, the old button and its stale path stay.
    pumpMessages (3 * MapperFileBrowserComponent::pollIntervalMs);
    EXPECT_EQ (b.getRootButton (1), before);
    EXPECT_EQ (b.getRootPaths()[1], sys.media.getFullPathName() + "/USB");

    sys.mount ({});
    ASSERT_TRUE (waitFor ([&] { return b.getNumRootButtons() == 3; }));
}

TEST (FileBrowser, ButtonsShareTheWidthUpToSixtyFourPixels)
{
    struct Case
    {
        int width, buttons, side;
    };
    // The side is the width shared among the buttons, capped at 64: 256 / 20 = 12.8 gives 12, 256
    // / 3 is capped to 64, and 256 / 5 = 51.2 gives 51. Zero buttons gives 0.
    for (auto c : { Case { 256, 20, 12 }, Case { 256, 3, 64 }, Case { 256, 5, 51 }, Case { 256, 0, 0 } })
        EXPECT_EQ (MapperFileBrowserComponent::buttonSide (c.width, c.buttons), c.side) << c.buttons;

    FakeSystem sys;
    juce::StringArray volumes;
    // 17 volumes plus "/", Documents and Desktop make the 20 buttons checked below.
    for (int i = 0; i < 17; ++i)
        volumes.add (sys.volume ("/dev/sd" + juce::String::charToString ((juce::juce_wchar) ('b' + i)) + "1", "V" + juce::String (i)));
    sys.mount (volumes);
    BrowserHost host (sys.sources());
    ASSERT_EQ (host.browser->getNumRootButtons(), 20);
    // The last button starts at 19 × 12 = 228, so the row leaves the right-hand 16 pixels empty.
    EXPECT_EQ (host.browser->getRootButton (19)->getBounds(), juce::Rectangle<int> (228, 0, 12, 12));
    // The tree starts one pixel below the 12-pixel button row and is inset one pixel on each side,
    // which gives a width of 254.
    EXPECT_EQ (host.browser->getFileTree().getBounds(), juce::Rectangle<int> (1, 13, 254, 381 - 13));
}

TEST (FileBrowser, ClickingKeepsOnlyFilesSelectedAndTheDragCarriesThemToTheMap)
{
    FakeSystem sys;
    TempFolder samples;
    const auto folder = samples.get();
    folder.getChildFile ("sub folder").createDirectory();
    for (auto name : { "a.wav", "b, with comma.wav", "c.wav" })
        ASSERT_TRUE (writeRampWav (folder.getChildFile (name), 100));

    BrowserHost host (sys.sources());
    auto& b = *host.browser;
    host.list (folder);
    // One folder and three files.
    ASSERT_EQ (b.getDirectoryList().getNumFiles(), 4);
    EXPECT_EQ (b.getDirectoryList().getFile (0).getFileName(), "sub folder") << "folders first";

    // A click on the first file, Ctrl-clicks on the folder and the other two files.
    host.click (folder.getChildFile ("a.wav"), {});
    // Ctrl-click on the folder would add it to the selection, but the browser keeps only files.
    host.click (folder.getChildFile ("sub folder"), juce::ModifierKeys::ctrlModifier);
    host.click (folder.getChildFile ("b, with comma.wav"), juce::ModifierKeys::ctrlModifier);
    host.click (folder.getChildFile ("c.wav"), juce::ModifierKeys::ctrlModifier);

    const auto files = b.getSelectedFiles();
    ASSERT_EQ (files.size(), 3) << files.joinIntoString ("|");
    for (auto& f : files)
        EXPECT_FALSE (juce::File (f).isDirectory());
    auto& tree = b.getFileTree();
    EXPECT_EQ (tree.getNumSelectedFiles(), 3) << "the folder is deselected";

    // The description keeps the comma path whole, and the map makes one zone per file.
    const auto description = b.getDragDescription();
    // Splitting the description gives back the three paths, the one with a comma included.
    EXPECT_EQ (DragDescription::split (description), files);

    SamplerEngine synth;
    InstrumentModel model;
    ModelSounds sounds (model, &synth);
    juce::MidiKeyboardState keyboard;
    SampleMapGrid grid (model, sounds, keyboard, nullptr);
    grid.setSize (1152, 508);
    juce::DragAndDropTarget::SourceDetails drop (description, &b, { 300, 100 });
    // The drop is preceded by an enter, as in a real drag, and lands at (300, 100) in the grid.
    grid.itemDragEnter (drop);
    grid.itemDropped (drop);
    ASSERT_EQ (grid.getNumZones(), 3);
    juce::StringArray zoneFiles;
    for (auto* z : grid.getZones())
        zoneFiles.add (z->getSampleFile().getFullPathName());
    EXPECT_EQ (zoneFiles, files);
}

TEST (DragDescription, PlainPathsStayPlainAndOthersAreQuoted)
{
    struct Case
    {
        juce::StringArray paths;
        const char* text;
    };
    // Plain paths are joined with commas. A path holding a comma or quote is wrapped in quotes,
    // with inner quotes doubled.
    const Case cases[] = {
        { { "/s/a.wav", "/s/b.wav" }, "/s/a.wav,/s/b.wav" },
        { { "/s/a, b.wav" }, "\"/s/a, b.wav\"" },
        { { "/s/say \"hi\".wav", "/s/c.wav" }, "\"/s/say \"\"hi\"\".wav\",/s/c.wav" },
        { { "/s/x\",y.wav" }, "\"/s/x\"\",y.wav\"" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (DragDescription::join (c.paths), c.text);
        EXPECT_EQ (DragDescription::split (c.text), c.paths) << c.text;
        // The grid's own splitter must read each text the same way.
        EXPECT_EQ (SampleMapGrid::splitDragDescription (c.text), c.paths) << c.text;
    }
    // Hand-written lists: blanks around unquoted paths go, empty entries too.
    EXPECT_EQ (DragDescription::split (" /a.wav , ,/b.wav"), juce::StringArray ({ "/a.wav", "/b.wav" }));
}

TEST (FileBrowser, FoldersOpenInPlaceAndChosenFilesStayChosenAsRowsComeAndGo)
{
    FakeSystem sys;
    TempFolder samples;
    const auto folder = samples.get();
    const auto drums = folder.getChildFile ("Drums");
    drums.getChildFile ("deeper").createDirectory();
    // The dot-named file stays out of the rows checked below.
    for (auto name : { "kick.wav", "snare.WAV", ".hidden.wav" })
        ASSERT_TRUE (writeRampWav (drums.getChildFile (name), 10));
    drums.getChildFile ("notes.txt").replaceWithText ("not a sample");
    for (auto name : { "b.wav", "a.wav", "Sample 10.wav", "Sample 9.wav" })
        ASSERT_TRUE (writeRampWav (folder.getChildFile (name), 10));

    BrowserHost host (sys.sources());
    auto& b = *host.browser;
    auto& list = b.getDirectoryList();
    host.list (folder);
    auto shown = [&list] {
        juce::StringArray rows;
        for (int i = 0; i < list.getNumRows(); ++i)
            rows.add (juce::String::repeatedString ("  ", list.getRow (i).depth) + list.getRow (i).name);
        return rows.joinIntoString ("|");
    };
    // Folders come first, then names in order ignoring case, with numbers compared by value so 9
    // comes before 10.
    EXPECT_EQ (shown(), "Drums|a.wav|b.wav|Sample 9.wav|Sample 10.wav") << "folders first, numbers in natural order";

    // b.wav chosen; Drums opened above it: its rows come in, b.wav stays chosen.
    host.click (folder.getChildFile ("b.wav"), {});
    // Opening row 0 reads the subfolder in the background, which the wait below covers.
    list.setOpen (0, true);
    ASSERT_TRUE (waitFor ([&] { return ! b.isListing(); }));
    pumpMessages (20);
    // The children are indented one level. The dot-named file and the text file are not listed.
    EXPECT_EQ (shown(), "Drums|  deeper|  kick.wav|  snare.WAV|a.wav|b.wav|Sample 9.wav|Sample 10.wav");
    auto& tree = b.getFileTree();
    // The selection follows the file, not the row: b.wav moved from row 2 to row 5 and is still
    // chosen.
    ASSERT_EQ (tree.getNumSelectedFiles(), 1);
    EXPECT_EQ (tree.getSelectedFile (0), folder.getChildFile ("b.wav"));

    // A click on kick.wav and a Shift-click on Sample 10.wav choose the files between.
    host.click (drums.getChildFile ("kick.wav"), {});
    host.click (folder.getChildFile ("Sample 10.wav"), juce::ModifierKeys::shiftModifier);
    // From kick.wav to Sample 10.wav are kick, snare, a, b, Sample 9 and Sample 10, which makes 6.
    // "deeper" lies above kick.
    EXPECT_EQ (b.getSelectedFiles().size(), 6);
    EXPECT_EQ (b.getSelectedFiles()[0], drums.getChildFile ("kick.wav").getFullPathName());

    // Ctrl-click on the folder's triangle closes it; the files outside it stay chosen.
    host.click (drums, juce::ModifierKeys::ctrlModifier, 8);
    EXPECT_EQ (shown(), "Drums|a.wav|b.wav|Sample 9.wav|Sample 10.wav");
    juce::StringArray outside;
    for (auto name : { "a.wav", "b.wav", "Sample 9.wav", "Sample 10.wav" })
        outside.add (folder.getChildFile (name).getFullPathName());
    // kick and snare leave the selection along with their rows, while the four files outside stay.
    EXPECT_EQ (b.getSelectedFiles(), outside);

    // Keys choose too: Ctrl-A selects every row, the drag carries every file.
    tree.grabKeyboardFocus();
    tree.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    // Four, because the Drums folder row is not kept among selected files.
    EXPECT_EQ (b.getSelectedFiles().size(), 4);

    // A plain click on a folder opens it and leaves it unselected.
    host.click (drums, {});
    ASSERT_TRUE (waitFor ([&] { return ! b.isListing(); }));
    EXPECT_TRUE (list.getRow (0).open);
    EXPECT_EQ (tree.getNumSelectedFiles(), 0);
    // snare.WAV gets a row despite its upper-case extension, while the text file gets none.
    EXPECT_FALSE (b.getFileRowBounds (drums.getChildFile ("snare.WAV")).isEmpty());
    EXPECT_TRUE (b.getFileRowBounds (drums.getChildFile ("notes.txt")).isEmpty());
}

TEST (FileBrowser, ChoosingAnotherFolderDropsTheReadsOfTheFirst)
{
    TempFolder a, b;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (writeRampWav (a.getFile ("first" + juce::String (i) + ".wav"), 10));
    ASSERT_TRUE (writeRampWav (b.getFile ("second.wav"), 10));

    // Files must end in wav or aiff, and any folder is accepted.
    juce::WildcardFileFilter filter ("*wav,*aiff", "*", "Directory");
    SampleFolderList list (&filter, "FileSliceThread");
    // Each read is held back 200 ms, so folder a is still reading when b is chosen.
    list.setReadDelayForTesting (200);
    list.setDirectory (a.get(), true, true);
    EXPECT_TRUE (list.isStillLoading());
    list.setDirectory (b.get(), true, true);
    ASSERT_TRUE (waitFor ([&] { return ! list.isStillLoading(); }));
    // 300 ms outlasts the 200 ms delay, so a's stale read has come back and must have been
    // dropped.
    pumpMessages (300); // the first folder's read has come back by now
    ASSERT_EQ (list.getNumRows(), 1);
    EXPECT_EQ (list.getRow (0).name, "second.wav");

    // Nothing is listed when neither folders nor files are asked for (the start state).
    list.setDirectory (a.get(), false, false);
    EXPECT_FALSE (list.isStillLoading());
    EXPECT_EQ (list.getNumRows(), 0);
}
