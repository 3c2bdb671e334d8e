// Which navigations the browser lets through. The program itself (the
// address box, the open-file dialog, its own navigate, back, forward and
// reload) may open anything. A web page never makes the browser open a
// local file: a link, form, redirect or script of a page that is not
// itself a local file is refused when it leads to one.
#pragma once

#include <QUrl>

namespace lumetta::ui {

enum class NavigationOrigin {
    Program, // typed, back/forward, reload
    Page,    // link, form, redirect, script
};

bool navigationAllowed(const QUrl& target, NavigationOrigin origin, const QUrl& shownPage);

// Whether a link of the shown page may be loaded in its place when the page
// asked for a new window: web addresses only (http, https), or a local file
// when the shown page is one too.
bool linkMayReplacePage(const QUrl& link, const QUrl& shownPage);

} // namespace lumetta::ui
