// Preparing a help project for chmcmd.
//
// chmcmd reads a project differently from the platform's own compiler:
//  - it cannot read absolute paths in [FILES] (it puts the project folder
//    in front and crashes), and it stores absolute default topic, window
//    and Local values unchanged, so that they point at nothing inside the
//    book. Every path below the project folder is therefore made relative
//    to it ("/" separators, no "./", no "..");
//  - it compiles only the files [FILES] lists (its HTML scan, which would
//    find more, also reports anchors it cannot see as errors), while the
//    platform's compiler also takes in every file the contents and index
//    name. Those files are therefore added to [FILES].
// The project writers' own files stay as they are: chmcmd gets rewritten
// copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetta {

// `path` relative to `folder` (an absolute folder path): an absolute path
// must lie below the folder; a relative path is taken as relative to it
// already. Empty and "." components are dropped and ".." removes the
// component before it. Empty optional when the path does not lie below the
// folder (or names the folder itself).
std::optional<std::string> ProjectRelativePath(std::string_view path, std::string_view folder);

// The options of a project that name files, as written (empty when
// absent).
struct ChmProjectOptions {
    std::string compiledFile;
    std::string contentsFile;
    std::string indexFile;
    std::string defaultTopic;
};

ChmProjectOptions ReadProjectOptions(std::string_view project);

// `sitemap` (the text of a contents or index file) with every absolute
// Local value below `folder` made relative to it. The relative values are
// appended to `locals`, in text order.
std::string RelativeSitemap(std::string_view sitemap, std::string_view folder,
                            std::vector<std::string>& locals);

// The names chmcmd is given instead of the project's own, relative to the
// project folder.
struct ChmcmdStagedNames {
    std::string contentsFile; // the rewritten contents file; empty: none
    std::string indexFile;    // the rewritten index file; empty: none
    std::string compiledFile; // where chmcmd writes the book
};

// The project text chmcmd reads, with CR LF line ends:
//  - "Compiled file", "Contents file" and "Index file" name the staged
//    files; window definitions that name the contents or index file name
//    the staged ones; every other absolute value below `folder` in
//    "Default topic" and the quoted fields of window definitions is made
//    relative;
//  - [FILES] lines are made relative, empty and repeated lines dropped;
//    lines outside the folder, and lines whose relative path reads as a
//    section header ("[NAME]") or ends in a blank or tab (which a reader
//    trims off), are dropped and appended to `leftOut`;
//  - `extraFiles` (relative paths) not listed yet are added to [FILES],
//    which is created when the project has none (one that cannot be listed
//    as it is goes to `leftOut` instead).
// Other sections and options are kept as they are.
std::string RewriteProjectForChmcmd(std::string_view project, std::string_view folder,
                                    const ChmcmdStagedNames& staged,
                                    const std::vector<std::string>& extraFiles,
                                    std::vector<std::string>& leftOut);

} // namespace lumetta
