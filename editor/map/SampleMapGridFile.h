#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class InstrumentMap;
class InstrumentFile;

/** The open instrument's document: loads and saves ".sml" files, keeps the title
    and the unsaved-changes flag, and gives the File commands the framework's
    document dialogs.

    An instrument document is XML with the root "Instrument": first one "Group"
    element per group of the instrument tree, then one "Region" element per zone
    in map order. A Region belongs to a group through its "GROUP_ID".
*/
class SampleMapGridFile : public juce::FileBasedDocument
{
public:
    explicit SampleMapGridFile (InstrumentMap* map);
    ~SampleMapGridFile() override;

    static const char* const saveErrorText;
    static const char* const noGridErrorText;

    /** Empties the map and the groups and forgets the file, so that the next
        Save asks for a name instead of overwriting the previous document. */
    void startNew();

    /** Builds the document's XML without touching any file. */
    std::unique_ptr<juce::XmlElement> createInstrumentXml();

    /** What the last load read differently from the file's text: values brought
        into range, duplicate attributes, the text encoding. Empty when the file
        was played as written. */
    const juce::StringArray& getLoadNotes() const noexcept { return loadNotes; }
    /** The root element's name in the last file loaded ("Instrument" for an instrument). */
    const juce::String& getLoadedRootTag() const noexcept { return loadedRootTag; }

    /** True from the start of an asynchronous load (loadFromAsync and the other
        asynchronous loads of the framework) until its zones are all on the map.
        The file is read on a thread of its own; its zones are added on the
        message thread in slices of at most sliceMilliseconds, so the window keeps
        painting. Meanwhile nothing may change the document. */
    bool isLoading() const noexcept { return slicedLoad != nullptr; }
    /** Told when an asynchronous load starts (true) and ends (false). */
    std::function<void (bool loading)> onLoadingChanged;
    /** Ends an asynchronous load where it stands; its callback is not called. */
    void cancelLoading();

    static constexpr double sliceMilliseconds = 12.0;

protected:
    juce::String getDocumentTitle() override;
    juce::Result loadDocument (const juce::File&) override;
    void loadDocumentAsync (const juce::File&, std::function<void (juce::Result)>) override;
    juce::Result saveDocument (const juce::File&) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened (const juce::File&) override;
    juce::File getSuggestedSaveAsFile (const juce::File& defaultFile) override;

private:
    /** Where the dialogs start for a document never saved nor opened. */
    static juce::File defaultFolder();

    InstrumentMap* grid;
    juce::String title { "Untitled" };
    juce::File lastOpened;
    juce::StringArray loadNotes;
    juce::String loadedRootTag;

    class SlicedLoad;
    std::unique_ptr<SlicedLoad> slicedLoad;

    void showLoadNotes() const;
    /** A load's steps, shared by the load at once and the load in slices. */
    void beginRegions (InstrumentFile&);
    void finishRegions (InstrumentFile&);
    void finishSlicedLoad (juce::Result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleMapGridFile)
};
