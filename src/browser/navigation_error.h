// Which failed loads count as "not found": the server or the file cannot
// be found or reached, or the server answered 404.
#pragma once

#include <QWebEngineLoadingInfo>

namespace lumetta::ui {

bool isNotFoundError(QWebEngineLoadingInfo::ErrorDomain domain, int errorCode);

} // namespace lumetta::ui
