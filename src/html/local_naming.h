// Mapping URLs to files inside a project's source folder.
//
// Every downloaded URL gets one local file; the folder tree mirrors host and
// path ("http://host/dir/page.htm" is "<source>/host/dir/page.htm"), a folder
// URL gets a numbered default page name, and bytes that cannot stay in a file
// name are removed. Escaped UTF-8 in a path or query becomes UTF-8 in the
// name; a component that lost bytes telling URLs apart gets a short hash of
// its original text ("a%20b.htm" is "ab~1c2d3e4f.htm"), so two URLs never
// share a file. The fetcher, the crawl's queue filter, link rewriting and
// the book writers all name files through these operations, so one URL always
// gives the same bytes within a session.
//
// Local naming ignores the scheme and the port and lower-cases the host:
// http and https of a host share the host's folder.
//
// Containment: whatever the URL (dot segments in any spelling, empty or dot
// hosts, backslashes, control bytes, absolute-looking paths), the name is a
// path inside the source folder, and no component is longer than the file
// system allows.
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

// Longest file name component that Linux file systems accept.
inline constexpr std::size_t MAX_NAME_COMPONENT = 255;

// What a session names files with: the absolute source folder. An empty
// source folder names nothing.
struct NamingContext {
    std::string sourceFolder;
};

// The host and path of `namingUrl` as a path below `base`: "/" + host + path,
// with the default page name added for a folder URL. `absolute` puts `base`
// in front; otherwise the leading "/" is dropped. No clean-up is done; empty
// when the URL cannot be split.
std::string UrlToLocalPath(std::string_view base, std::string_view namingUrl, bool absolute);

// The cleaned, contained path of `namingUrl` relative to the source folder
// ("host/dir/page.htm"); empty when the URL cannot be named.
std::string LocalNameForUrl(std::string_view namingUrl);

// The file of `namingUrl` (a URL after FoldQuery): absolute under the source
// folder, or relative to it. Empty when the source folder is empty or the URL
// cannot be named.
std::string LocalPathForUrl(const NamingContext& context, std::string_view namingUrl,
                            bool absolute = true);

// Removes what cannot stay in a local name: "#"; "&" (all of "&amp;" when
// it starts one); ";" and "=" become "_"; a final ".aspx" extension (any
// case) becomes ".asp". Percent escapes are decoded: a run of escaped bytes
// that spells UTF-8 text becomes that text ("%D1%84" is "ф"), an escaped
// letter, digit or one of - . _ ~ ! $ ' ( ) + , @ becomes itself, and any
// other escape (a blank, a slash, a "%" without two hex digits, broken
// UTF-8) is dropped. Returns true when something was dropped that told
// names apart, that is, when another URL may clean to the same name.
bool CleanLocalName(std::string& text);

// The relative link from the file of the page `pageUrl` (as queued, query
// included) to the file of `target` (a naming URL), with "/" between parts:
// "./q.htm", "../c/q.htm", "../../other/x.htm". A link to the page itself is
// empty. When either URL cannot be named, `target` is returned unchanged, so
// the link keeps pointing at the web.
std::string RelativeLocalLink(std::string_view pageUrl, std::string_view target);

// RelativeLocalLink for a page whose local name (LocalNameForUrl of its
// folded URL) the caller has worked out once: a page writes many links.
// An empty `pageName` (a page that cannot be named) gives `target` back.
std::string RelativeLocalLinkFromName(std::string_view pageName, std::string_view target);

} // namespace lumetta
