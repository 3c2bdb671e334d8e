/*
 * Assembles the OPF package XML as one string by plain concatenation, passing the caller's text
 * values through XmlText on the way. It also supplies the two values that have to be computed: the
 * UTC timestamp, which PackageDocument gets from PackageDate itself, and a repeatable identifier
 * that a caller can put into the metadata beforehand. The functions share no state.
 */
#include "book/epub/epub_package.h"

#include "book/epub/epub_xml_text.h"

#include <sodium.h>

#include <array>
#include <cstdio>

namespace lumetta {

std::string PackageDate(std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    // Six ints of at most 11 characters, six separators and the final null take 73 bytes, so the
    // text fits whatever the fields hold.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string NameBasedUrnUuid(std::string_view name) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> hash{};
    crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(name.data()),
                       name.size());
    // The loop prints the first 16 of the 32 hash bytes, so the fixed bits have to be set before
    // it: 0xAB becomes 0x8B here, and 0xF1 in byte 8 becomes 0xB1.
    hash[6] = static_cast<unsigned char>((hash[6] & 0x0F) | 0x80); // version 8
    hash[8] = static_cast<unsigned char>((hash[8] & 0x3F) | 0x80); // variant 10
    static constexpr char HEX[] = "0123456789abcdef";
    std::string text = "urn:uuid:";
    for (int i = 0; i < 16; ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += HEX[hash[static_cast<std::size_t>(i)] >> 4];
        text += HEX[hash[static_cast<std::size_t>(i)] & 0xF];
    }
    return text;
}

std::string PackageDocument(const EpubMetadata& metadata, const std::vector<ManifestItem>& manifest,
                            const std::vector<std::string>& spine) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                      "unique-identifier=\"book-id\" xml:lang=\"" +
                      XmlText(metadata.language, true) +
                      "\">\n"
                      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                      "<dc:identifier id=\"book-id\">" +
                      XmlText(metadata.identifier) + "</dc:identifier>\n<dc:title>" +
                      XmlText(metadata.title) + "</dc:title>\n<dc:language>" +
                      XmlText(metadata.language) + "</dc:language>\n";
    if (!metadata.source.empty()) {
        out += "<dc:source>" + XmlText(metadata.source) + "</dc:source>\n";
    }
    out += "<meta property=\"dcterms:modified\">" + PackageDate(metadata.modified) +
           "</meta>\n</metadata>\n<manifest>\n";
    for (const ManifestItem& item : manifest) {
        out += "<item id=\"" + XmlText(item.id, true) + "\" href=\"" + XmlText(item.href, true) +
               "\" media-type=\"" + XmlText(item.mediaType, true) + '"';
        if (!item.properties.empty()) {
            out += " properties=\"" + XmlText(item.properties, true) + '"';
        }
        out += "/>\n";
    }
    out += "</manifest>\n<spine toc=\"ncx\">\n";
    // The ids are not checked against the manifest; the caller has to keep the two in step.
    for (const std::string& id : spine) {
        out += "<itemref idref=\"" + XmlText(id, true) + "\"/>\n";
    }
    out += "</spine>\n</package>\n";
    return out;
}

} // namespace lumetta
