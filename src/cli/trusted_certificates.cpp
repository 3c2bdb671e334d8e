/*
 * Picks certificate locations from an option and an injected environment lookup, returning at the
 * first source that has text.
 */
#include "cli/trusted_certificates.h"

#include <cstdlib>

namespace lumetta::cli {

TrustedCertificates chooseTrustedCertificates(const std::string& caFileOption,
                                              const EnvironmentLookup& environment) {
    if (!caFileOption.empty()) {
        return {caFileOption, {}};
    }
    // Unset and empty variables both become "", so one empty() test covers them.
    const auto value = [&environment](const char* name) {
        std::optional<std::string> text = environment(name);
        return text ? *text : std::string();
    };
    if (std::string bundle = value("CURL_CA_BUNDLE"); !bundle.empty()) {
        // The folder stays empty, so SSL_CERT_DIR is ignored here.
        return {bundle, {}};
    }
    return {value("SSL_CERT_FILE"), value("SSL_CERT_DIR")};
}

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) {
            return std::nullopt;
        }
        // Copied because a later setenv may invalidate getenv's pointer.
        return std::string(value);
    };
}

} // namespace lumetta::cli
