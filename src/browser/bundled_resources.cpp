#include "browser/bundled_resources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerUiResources() {
    Q_INIT_RESOURCE(ui_resources);
}

namespace lumetta::ui {

void loadUiResources() {
    static std::once_flag once;
    std::call_once(once, registerUiResources);
}

} // namespace lumetta::ui
