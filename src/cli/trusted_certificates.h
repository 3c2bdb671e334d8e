// Which certificates https requests trust, chosen the way the curl tool
// chooses them: --ca-file first; else CURL_CA_BUNDLE; else SSL_CERT_FILE
// and/or SSL_CERT_DIR; else the system's (both empty). Empty variables
// count as unset.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumetta::cli {

struct TrustedCertificates {
    std::string file;   // a file of PEM certificates
    std::string folder; // a folder of hashed certificates
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

TrustedCertificates chooseTrustedCertificates(const std::string& caFileOption,
                                              const EnvironmentLookup& environment);

// The process environment.
EnvironmentLookup processEnvironment();

} // namespace lumetta::cli
