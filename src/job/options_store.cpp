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

namespace lumetta {

const DownloadOptions& currentDownloadOptions() {
    static const DownloadOptions defaults;
    const DownloadOptions* loaded = OptionsStore::instance().downloadOptions();
    return loaded != nullptr ? *loaded : defaults;
}

const SystemOptions& currentSystemOptions() {
    static const SystemOptions defaults;
    const SystemOptions* loaded = OptionsStore::instance().systemOptions();
    return loaded != nullptr ? *loaded : defaults;
}

} // namespace lumetta
