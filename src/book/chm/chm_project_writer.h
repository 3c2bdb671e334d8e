// The three project files of a help book: the contents file (.hhc), built
// from the folder tree of the source folder; the index file (.hhk), built
// from the pages the job file lists as done; and the project file (.hhp),
// which names the other two, the default topic, the language and the files
// to compile.
//
// Each writer creates the first free "~temp<n>.<ext>" of the source folder
// (MakeTempFileName) and returns its absolute path, or an empty text when
// it wrote nothing. The files are written with CR LF line ends. Names and
// titles are in the 8-bit code page of the book's language
// (AnsiCodePageOfLanguage of BookLanguageId, given the language that the
// default topic's page declares, PageFileLanguage), written as plain text that
// cannot cut their value (PageEntryName, FileEntryName); paths are
// absolute, "/" separated, and put in as they are.
//
// A job file's done records name pages by URL; a page's file is the local
// path of its naming URL under the source folder (FoldQuery,
// LocalPathForUrl), where the crawl saved it.
//
// The writers keep no state between calls and may run on any thread; they
// read the source folder while nothing else writes to it.
#pragma once

#include "book/chm/chm_project_inputs.h"
#include "job/job_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

// Files the contents walk leaves out, by extension (from the last "." of
// the name, letter case significant): the project files, the job file, the
// crawl's task files and the shortcut to the root page.
inline constexpr std::array<std::string_view, 7> CONTENTS_SKIPPED_EXTENSIONS = {
    ".hhc", ".hhk", ".hhp", ".tsk", ".job", ".lnk", ".desktop"};

// The text after "Title=Powered By Lumetta-" in every project file (the
// LUMETTA_CHM_TITLE_CREDIT build setting).
std::string_view ChmTitleCredit();

// The book's first page: the root page's file (under `folder`, the source
// folder) in auto mode; in collection mode the collection index page, else
// the first collected page, else empty.
std::string BookDefaultTopic(const std::string& folder, const JobFileContents& job,
                             const ChmProjectInputs& inputs);

// The contents file: a header, the entries of the source folder
// (AppendFolderEntries), a footer. Empty when the job path has no folder
// or the file cannot be written.
std::string WriteContentsFile(const std::string& jobPath, const ChmProjectInputs& inputs);

// Appends the entries of `folder` (ContentsTree) to `output`. A folder gets
// an entry with its name and a nested list of its own entries, even when
// empty. A file is listed with its entry name and absolute path, except a
// page (IsPageFile) that cannot be loaded.
void AppendFolderEntries(const std::string& folder, std::string& output, int32_t ansiCodePage);

// The index file: one entry per done record of the job file, in job order,
// duplicates kept, for each page that loads (a page without "</html>" too:
// files of the mirror are always whole downloads). Records shorter than
// three bytes are skipped. Empty when the job file cannot be read.
std::string WriteIndexFile(const std::string& jobPath, const ChmProjectInputs& inputs);

// The project file. `contentsName` and `indexName` are the bare file names
// of the contents and index files. Default topic: the root page's file in
// auto mode; in collection mode the collection index page, else the first
// collected page, else empty. [FILES] lists, in collection mode, the index
// page and all collected pages (or the first collected page alone when
// there is no index page), then the file of every done record that has
// content. Empty, and no file left, when the job file cannot be read or has
// no done record.
std::string WriteProjectFile(const std::string& jobPath, const std::string& contentsName,
                             const std::string& indexName, const ChmProjectInputs& inputs);

} // namespace lumetta
