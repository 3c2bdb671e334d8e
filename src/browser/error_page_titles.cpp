/*
 * Recognises the browser's error pages by matching a trimmed, lower-cased title against a fixed
 * list, whose entries must therefore be lower case themselves.
 */
#include "browser/error_page_titles.h"

#include <array>

namespace lumetta::ui {
namespace {

const std::array<const char*, 5> ERROR_PAGE_TITLES = {
    "no page to display",   "cannot find server", "web page unavailable while offline",
    "invalid syntax error", "http 404 not found",
};

} // namespace

bool isErrorPageTitle(const QString& title) {
    const QString key = title.trimmed().toLower();
    // Only a whole-title match counts, so an empty title is no error.
    for (const char* errorTitle : ERROR_PAGE_TITLES) {
        if (key == QLatin1String(errorTitle)) {
            return true;
        }
    }
    return false;
}

bool isErrorPage(bool hasDocument, const QString& title) {
    return !hasDocument || isErrorPageTitle(title);
}

} // namespace lumetta::ui
