// The package document of an EPUB book (package.opf): its metadata, the
// list of every file it holds (the manifest) and the reading order of its
// pages (the spine).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace lumetta {

struct EpubMetadata {
    std::string identifier; // "urn:uuid:..."
    std::string title;
    std::string language; // a language tag
    std::string source;   // the root URL of the site, or empty
    std::time_t modified = 0;
};

struct ManifestItem {
    std::string id;   // an XML name, unique in the package
    std::string href; // relative to the package document
    std::string mediaType;
    std::string properties; // "nav", or empty
};

// The package document. `spine` holds manifest ids in reading order; the
// NCX is the manifest item with id "ncx".
std::string PackageDocument(const EpubMetadata& metadata, const std::vector<ManifestItem>& manifest,
                            const std::vector<std::string>& spine);

// `time` as the package writes dates: "YYYY-MM-DDThh:mm:ssZ" (UTC).
std::string PackageDate(std::time_t time);

// A name-based UUID (RFC 9562 version 8, from the SHA-256 of `name`) as
// "urn:uuid:xxxxxxxx-xxxx-8xxx-yxxx-xxxxxxxxxxxx": the same name gives the
// same identifier on every run.
std::string NameBasedUrnUuid(std::string_view name);

} // namespace lumetta
