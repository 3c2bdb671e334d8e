#include "browser/navigation_error.h"

#include <array>
#include <cstdlib>

namespace lumetta::ui {
namespace {

// Chromium's network error numbers (reported negative).
const std::array<int, 6> NOT_FOUND_NET_ERRORS = {
    6,   // file not found
    102, // connection refused
    105, // name not resolved
    106, // internet disconnected
    109, // address unreachable
    137, // name resolution failed
};

} // namespace

bool isNotFoundError(QWebEngineLoadingInfo::ErrorDomain domain, int errorCode) {
    if (domain == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
        return errorCode == 404;
    }
    if (domain == QWebEngineLoadingInfo::DnsErrorDomain) {
        return true;
    }
    if (domain != QWebEngineLoadingInfo::ConnectionErrorDomain &&
        domain != QWebEngineLoadingInfo::InternalErrorDomain) {
        return false;
    }
    const int code = std::abs(errorCode);
    for (const int notFound : NOT_FOUND_NET_ERRORS) {
        if (code == notFound) {
            return true;
        }
    }
    return false;
}

} // namespace lumetta::ui
