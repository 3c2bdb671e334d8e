/*
 * Reads the product links from a profile and turns them into URLs. fromProfile() keeps the
 * settings as trimmed text; the URL methods convert that text on each call, with empty text giving
 * an empty URL.
 */
#include "ui/product_links.h"

namespace lumetta::ui {
namespace {

QString read(const Profile& profile, const char* name, const char* fallback) {
    // Trimming makes a value of blanks alone count as empty, that is, as no link.
    return QString::fromStdString(profile.getProfileString(LINKS_SECTION, name, fallback))
        .trimmed();
}

QUrl pageUrl(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return QUrl::fromUserInput(text);
}

} // namespace

ProductLinks ProductLinks::fromProfile(const Profile& profile) {
    ProductLinks links;
    links.supportAddress = read(profile, "SUPPORT_ADDRESS", DEFAULT_SUPPORT_ADDRESS);
    links.webPage = read(profile, "WEB_PAGE", DEFAULT_WEB_PAGE);
    links.onlineTutorial = read(profile, "ONLINE_TUTORIAL", DEFAULT_ONLINE_TUTORIAL);
    return links;
}

QUrl ProductLinks::supportUrl() const {
    if (supportAddress.isEmpty()) {
        return {};
    }
    if (supportAddress.startsWith(u"mailto:", Qt::CaseInsensitive)) {
        return QUrl(supportAddress);
    }
    // Set as a path, the address is not parsed as a URL, so a question mark in it would not start
    // a query.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportAddress);
    return url;
}

QUrl ProductLinks::webPageUrl() const {
    return pageUrl(webPage);
}

QUrl ProductLinks::onlineTutorialUrl() const {
    return pageUrl(onlineTutorial);
}

} // namespace lumetta::ui
