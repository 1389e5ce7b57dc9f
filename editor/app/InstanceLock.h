#pragma once

#include <juce_core/juce_core.h>

/** One editor per user and display.

    The lock is a file locked with flock in the user's runtime folder
    ($XDG_RUNTIME_DIR/ZelvoMap, else a private folder under /tmp), named after the
    display, so another user's editor or one on another display never stops a
    start. The file holds the process id of the editor that owns it, so that a
    second start on the same display can ask that editor to come to the front.
*/
class InstanceLock
{
public:
    /** Tries to become the editor of this display (the DISPLAY variable). */
    InstanceLock();
    ~InstanceLock();

    bool isOwner() const noexcept { return fd >= 0 && owner; }
    /** The editor that holds the lock when this one does not; 0 when unknown. */
    int getOwnerProcess() const noexcept { return ownerProcess; }
    const juce::String& getDisplay() const noexcept { return display; }
    const juce::File& getFile() const noexcept { return file; }

    /** Asks the owner to bring its window to the front; false when it cannot be reached. */
    bool askOwnerToComeForward() const;

    /** Lets a signal from a second start mark a request (owner only). */
    static void listenForForwardRequests();
    /** True once per request that arrived since the last call. */
    static bool takeForwardRequest() noexcept;

    static juce::File lockFileFor (const juce::String& display);

private:
    juce::String display;
    juce::File file;
    int fd = -1, ownerProcess = 0;
    bool owner = false;

    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};
