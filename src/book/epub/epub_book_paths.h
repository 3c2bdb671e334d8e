// Where the files of the mirror go inside an EPUB book, and what media
// type the book gives them.
//
// A file keeps its place under the source folder ("host/dir/page.html"),
// with every byte of a name other than ASCII letters, digits, ".", "-" and
// "_" written as "_" (so no name needs escaping in a link or the
// package); a page takes the extension ".xhtml". Names that would then
// coincide, also in letter case only (readers on case-insensitive file
// systems unpack the book), get "-1", "-2", ... before their extension.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace lumetta {

class BookPaths {
public:
    // `sourceFolder` is the absolute folder the mirror's paths lie under.
    explicit BookPaths(std::string sourceFolder);

    // Keeps `name` (a path inside the book) from being given to a file.
    void Reserve(const std::string& name);

    // The book path of the mirror file `path` (absolute, under the source
    // folder), named on the first call. Empty when `path` is not under the
    // source folder.
    std::string Name(const std::string& path, bool page);

    // The book path given to `path` so far, or empty.
    std::string Find(const std::string& path) const;

private:
    std::string folder_;
    std::map<std::string, std::string> names_; // mirror path -> book path
    std::set<std::string> taken_;              // book paths in lower case
};

// The reference from the book file `from` to the book file `to` (both
// paths inside the book): "../" for every folder of `from` that `to` does
// not share, then the rest of `to`.
std::string RelativeBookHref(std::string_view from, std::string_view to);

// The media type of the file at `path` as a book holds it, told by its
// first bytes (PNG, GIF, JPEG, WOFF, WOFF2, TrueType, OpenType) or, for
// text, by its extension (".css", ".svg" holding "<svg"); empty for any
// file that is not one of the types every reader must show, and for an
// image or web font whose bytes are not whole (a PNG without its header or
// end chunk, a GIF without its trailer, a JPEG without its end marker, a
// WOFF whose header names another length): readers refuse those.
std::string BookMediaType(const std::string& path);

// `path` made absolute against the folder `base` ("." and ".." resolved
// lexically); empty when it would leave `root`.
std::string ResolvedPathUnder(std::string_view root, std::string_view base,
                              std::string_view relative);

} // namespace lumetta
