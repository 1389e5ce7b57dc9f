/*
 * Holds the pages of one run under upper-cased keys, shows one page at a time, and records where
 * the last page stood so the next one can take its place. A shared folder-listing thread is
 * started here and lent to every page through the environment. It is stopped only after the pages
 * that use it have been destroyed. A modal page runs its own loop, and show returns that loop's
 * result. A modeless page returns NotModal at once and stays current until another page or
 * hideCurrent closes it.
 */
#include "TDialogPool.h"

namespace ostrel {

TDialogPool::TDialogPool(TPageEnvironment& environment) :
    environment_(environment), folderThread_(std::make_unique<juce::TimeSliceThread>("FolderLister"))
{
    folderThread_->startThread();
    // Pages built later read this pointer from the environment, so it is set before any build.
    environment_.folderThread = folderThread_.get();
}

TDialogPool::~TDialogPool()
{
    // The pages are destroyed first because they may still use the folder thread; the thread is
    // stopped after them and then cleared from the shared environment.
    pages_.clear();
    folderThread_->stopThread(2000);
    environment_.folderThread = nullptr;
}

void TDialogPool::build(const std::string& key, const std::string& formFile)
{
    // Both build and page upper-case the key, so keys compare without regard to case.
    const std::string k = upperCased(key);
    if (auto old = pages_.find(k); old != pages_.end()) {
        // When the current page is rebuilt, the current pointer is cleared first so it does not
        // point at the destroyed page.
        if (current_ == old->second.get()) current_ = nullptr;
        old->second->hidePage();
        pages_.erase(old);
    }
    pages_[k] = std::make_unique<TPoolTemplate>(formFile, environment_);
}

TPoolTemplate* TDialogPool::page(const std::string& key) const
{
    auto it = pages_.find(upperCased(key));
    return it == pages_.end() ? nullptr : it->second.get();
}

void TDialogPool::closeCurrent()
{
    if (!current_) return;
    if (current_->isVisible()) {
        // Only a visible page's position is remembered, so a page that is already hidden does not
        // overwrite the last real position.
        remember(*current_);
    }
    current_->hidePage();
}

void TDialogPool::remember(const TPoolTemplate& page)
{
    previous_ = page.getScreenBounds();
    previousCentred_ = page.standsCentred();
    // An empty frame keeps the frame recorded before it.
    if (!page.frameSize().isEmpty()) frame_ = page.frameSize();
}

void TDialogPool::place(TPoolTemplate& page)
{
    const bool sameSize =
        !previous_.isEmpty() && previous_.getWidth() == page.getWidth() && previous_.getHeight() == page.getHeight();
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // For example, a 500x380 page shown after a 500x380 page the user had moved takes that page's
    // top-left corner. If the sizes differ, or the previous page was still centred, the page is
    // centred in the primary display's user area, allowing for frame_.
    if (sameSize && !previousCentred_) page.placeAt(previous_.getPosition());
    else page.placeCentred(area, frame_);
}

int TDialogPool::show(const std::string& key, bool modal, std::string& custom)
{
    TPoolTemplate* p = page(key);
    // Showing a key that was never built throws.
    if (!p) throw std::runtime_error("No dialog was built for command " + key);
    closeCurrent();
    p->setRefreshInterval(refreshMs_);
    p->prepare();
    place(*p);
    current_ = p;
    if (!modal) {
        p->showModeless();
        // The script runs on without pumping: let the page paint once first.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        if (onShown) onShown(*p);
        return NotModal;
    }
    // On the display before it is visible: a window made visible first is
    // mapped by its peer's creation, which leaves its first paint to chance.
    p->addToDisplay();
    p->setVisible(true);
    if (onShown) onShown(*p);
    int result = p->runModal(custom);
    // The modal page's place is recorded before it is hidden, so the next page can stand in the
    // same position.
    remember(*p);
    p->hidePage();
    return result;
}

void TDialogPool::hideCurrent()
{
    closeCurrent();
    current_ = nullptr;
}

int TDialogPool::runProgress(const std::string& dialogName, TPageWorker& worker)
{
    // The current page is preferred when its form name matches, so a dialog that is already up
    // stays in place. Otherwise the first page in key order with that form name is used.
    TPoolTemplate* p = (current_ && equalsIgnoringCase(current_->formName(), dialogName)) ? current_ : nullptr;
    for (auto it = pages_.begin(); !p && it != pages_.end(); ++it)
        if (equalsIgnoringCase(it->second->formName(), dialogName)) p = it->second.get();
    if (!p) {
        // No page for it: the work still has to be done.
        worker.start();
        worker.wait();
        return worker.resultCode();
    }
    // A page that is not yet up is prepared and placed as show does, before runProgress starts the
    // worker.
    if (p != current_) {
        closeCurrent();
        p->prepare();
        place(*p);
        current_ = p;
    }
    p->setRefreshInterval(refreshMs_);
    if (onShown) onShown(*p);
    return p->runProgress(worker);
}

} // namespace ostrel
