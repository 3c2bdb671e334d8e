// The titles of the browser's error pages: a page whose document title,
// trimmed and lower-cased, equals one of them is an error page, on which
// nothing can be picked.
#pragma once

#include <QString>

namespace lumetta::ui {

bool isErrorPageTitle(const QString& title);

// An error page: no document at all, or a document with an error title.
bool isErrorPage(bool hasDocument, const QString& title);

} // namespace lumetta::ui
