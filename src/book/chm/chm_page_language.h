// The language a page declares for itself: the lang attribute of its
// <html> element, or a Content-Language that a <meta> element gives. A book
// whose site sends no Content-Language takes its language from there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumetta {

// Bytes of a page file that PageFileLanguage reads; an <html> start tag
// further in is not looked for.
inline constexpr std::size_t PAGE_LANGUAGE_SCAN_BYTES = 256 * 1024;

// The value of the lang attribute of the page's <html> start tag, else of
// its xml:lang attribute, else the content of the first
// <meta http-equiv="Content-Language"> before the page's <body>, without
// surrounding white space; empty when there is none of them. Comments, the
// doctype and processing instructions are skipped; of repeated attributes
// the first counts. A page in UTF-16 (by its byte order mark) is read by
// its ASCII characters.
std::string HtmlLanguageOfPage(std::string_view page);

// HtmlLanguageOfPage of the first PAGE_LANGUAGE_SCAN_BYTES of the file at
// `path`; empty when it cannot be read.
std::string PageFileLanguage(const std::string& path);

} // namespace lumetta
