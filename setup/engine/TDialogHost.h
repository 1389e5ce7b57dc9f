#pragma once

#include "TPageWorker.h"

#include <string>

namespace ostrel {

// The wizard pages as the engine sees them. Start-up builds one page per
// enabled "Display Dialog" command; the commands show and hide them. A setup
// without a window system has no host, and every page answers "NEXT".
class TDialogHost {
public:
    // Page results as "Display Dialog" reports them.
    enum Result { NotModal = 0, Finished = 1, Cancel = 2, Next = 6, Back = 7, Custom = 8 };

    virtual ~TDialogHost() = default;
    // Loads `formFile` (and its ".oqaf" rules) under `key`; throws with a
    // message naming the file and line when the form is bad.
    virtual void build(const std::string& key, const std::string& formFile) = 0;
    // Fills the page from the variables and shows it. A modal page returns
    // its result (with `custom` set for Custom); a modeless one NotModal.
    virtual int show(const std::string& key, bool modal, std::string& custom) = 0;
    // Hides the current modeless page, if any.
    virtual void hideCurrent() = 0;
    // Runs `worker` under the page named `dialogName` (the current modeless
    // page when it has that name) until it ends; returns its result code.
    virtual int runProgress(const std::string& dialogName, TPageWorker& worker) = 0;
};

// Runs `worker` under its progress page, or, in a silent setup or one without
// pages, straight away on the calling thread's watch.
inline int runWorkerWithPage(TDialogHost* pages, bool silent, const std::string& dialogName, TPageWorker& worker)
{
    if (pages && !silent) return pages->runProgress(dialogName, worker);
    worker.start();
    worker.wait();
    return worker.resultCode();
}

} // namespace ostrel
