#include "job/options_store.h"

namespace lumetta {

OptionsStore& OptionsStore::instance() {
    // Never destroyed: sessions may still read the records while the
    // process ends.
    static OptionsStore* const store = new OptionsStore();
    return *store;
}

SystemOptions* OptionsStore::systemOptions() {
    return systemLoaded_ ? &system_ : nullptr;
}

DownloadOptions* OptionsStore::downloadOptions() {
    return downloadLoaded_ ? &download_ : nullptr;
}

void OptionsStore::setSystemOptions(const SystemOptions& options) {
    system_ = options;
    systemLoaded_ = true;
}

void OptionsStore::setDownloadOptions(const DownloadOptions& options) {
    download_ = options;
    downloadLoaded_ = true;
}

void OptionsStore::loadDefaults() {
    setSystemOptions(SystemOptions{});
    setDownloadOptions(DownloadOptions{});
}

void OptionsStore::markUnloaded() {
    systemLoaded_ = false;
    downloadLoaded_ = false;
}

} // namespace lumetta
