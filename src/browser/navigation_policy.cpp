/*
 * Decides which navigations may go ahead by target scheme, by who started them, and by whether the
 * shown page is itself a local file.
 */
#include "browser/navigation_policy.h"

namespace lumetta::ui {

bool navigationAllowed(const QUrl& target, NavigationOrigin origin, const QUrl& shownPage) {
    if (origin == NavigationOrigin::Program) {
        return true;
    }
    if (!target.isLocalFile() &&
        target.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
        return true;
    }
    // A local page the user opened may link to the files beside it.
    return shownPage.isLocalFile();
}

bool linkMayReplacePage(const QUrl& link, const QUrl& shownPage) {
    if (!link.isValid()) {
        return false;
    }
    // Schemes outside these three, such as javascript or data, are refused here, although
    // navigationAllowed alone would let them through because they are not file URLs.
    const QString scheme = link.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("file") &&
           navigationAllowed(link, NavigationOrigin::Page, shownPage);
}

} // namespace lumetta::ui
