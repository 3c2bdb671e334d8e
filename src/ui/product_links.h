// ProductLinks: the addresses the desktop program points its users to (the
// support mail address, the product's web page, the online tutorial page).
//
// They are settings, read from the user's profile, section "LINKS":
//   SUPPORT_ADDRESS  the support mail address (About box, opened as mailto:)
//   WEB_PAGE         the product's web page (About box, Check for Updates)
//   ONLINE_TUTORIAL  the online tutorial page (toolbar button 117); empty,
//                    the default, shows the tutorial pages installed
//                    beside the program in the embedded browser
// A value missing from the profile gives the default below; a value stored
// empty means "no such link" and the places that show it leave it out.
#pragma once

#include "job/profile.h"

#include <QString>
#include <QUrl>

namespace lumetta::ui {

inline constexpr const char* LINKS_SECTION = "LINKS";
inline constexpr const char* DEFAULT_SUPPORT_ADDRESS = "support@lumetta.example";
inline constexpr const char* DEFAULT_WEB_PAGE = "https://www.lumetta.example/";
inline constexpr const char* DEFAULT_ONLINE_TUTORIAL = "";

struct ProductLinks {
    QString supportAddress = QString::fromLatin1(DEFAULT_SUPPORT_ADDRESS);
    QString webPage = QString::fromLatin1(DEFAULT_WEB_PAGE);
    QString onlineTutorial = QString::fromLatin1(DEFAULT_ONLINE_TUTORIAL);

    // The links stored in `profile`, each missing one its default.
    static ProductLinks fromProfile(const Profile& profile);

    // The URL that opens a mail to the support address ("mailto:..."); an
    // empty URL when there is no address. An address given as a mailto: URL
    // already is taken as it is.
    QUrl supportUrl() const;
    // The web page and the tutorial page as URLs; empty when not set. A page
    // given without a scheme ("www.lumetta.example") is taken as http.
    QUrl webPageUrl() const;
    QUrl onlineTutorialUrl() const;
};

} // namespace lumetta::ui
