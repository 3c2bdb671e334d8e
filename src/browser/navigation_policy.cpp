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

} // namespace lumetta::ui
