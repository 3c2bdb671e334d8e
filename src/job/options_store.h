// OptionsStore: the one holder of the two process-wide option records.
//
// The store is created on first use and lives until the process exits. It
// owns one SystemOptions and one DownloadOptions record, each with a loaded
// flag; everyone else holds plain pointers to the records and reads them live.
// The records never move, so a pointer taken once stays valid for the life of
// the process, across later loads.
//
// Loading from and saving to the profile belong to the settings store; until
// a record has been loaded its accessor returns null. The setters below are
// the seam through which the settings store (and tests) fill the records.
// They are meant for start-up, before any session reads the records.
#pragma once

#include "job/download_options.h"
#include "job/system_options.h"

namespace lumetta {

class OptionsStore {
public:
    static OptionsStore& instance();

    OptionsStore(const OptionsStore&) = delete;
    OptionsStore& operator=(const OptionsStore&) = delete;

    // The records, or null while they have not been loaded.
    SystemOptions* systemOptions();
    DownloadOptions* downloadOptions();

    bool systemOptionsLoaded() const { return systemLoaded_; }
    bool downloadOptionsLoaded() const { return downloadLoaded_; }

    // Replace a record's contents (in place) and mark it loaded.
    void setSystemOptions(const SystemOptions& options);
    void setDownloadOptions(const DownloadOptions& options);

    // Both records take their default values and are marked loaded: what an
    // empty profile yields.
    void loadDefaults();

    // Both records are marked not loaded; their contents are kept.
    void markUnloaded();

private:
    OptionsStore() = default;

    SystemOptions system_;
    DownloadOptions download_;
    bool systemLoaded_ = false;
    bool downloadLoaded_ = false;
};

} // namespace lumetta

namespace lumetta {

// The loaded records of the store, or records holding the defaults while
// the store has not loaded them (a test, a tool that runs the engine without
// stored settings). Read live, like the records themselves.
const DownloadOptions& currentDownloadOptions();
const SystemOptions& currentSystemOptions();

} // namespace lumetta
