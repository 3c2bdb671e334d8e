// The book compiler of our own: a help project (.hhp, .hhc, .hhk) in, an
// ITSF book out, with no outside program.
//
// A compile reads the project file and the contents and index files it
// names, and stores in the book, compressed:
//  - every file that [FILES] lists, every file that the contents and index
//    name (their Local values) and the default topic, once each, under its
//    path relative to the project folder ("/docs/a.html"); files outside
//    the folder and files that do not exist are left out with a log line;
//  - the contents and index files under their own names, their Local
//    values made relative to the project folder, as the book's viewers
//    resolve them against the book;
//  - the internal files "/#SYSTEM" (chm_system_file.h), "/#WINDOWS"
//    (chm_windows_file.h), "/#STRINGS" (chm_string_table.h), and the
//    topic tables "/#TOPICS", "/#URLTBL", "/#URLSTR" (chm_topic_tables.h)
//    of the book's topics (chm_topics.h), the binary contents "/#TOCIDX"
//    (chm_contents_index.h), the index header "/#IDXHDR"
//    (chm_index_header.h) and, when the index file has keywords, the
//    binary index "/$WWKeywordLinks/..." (chm_keyword_btree.h);
//  - with "Full-text search=Yes", the full-text index "/$FIftiMain"
//    (chm_full_text_index.h) of the topics that are pages: each page's
//    topic title and its visible text (chm_page_text.h). The system file
//    says whether the book has it.
// The book gets the name the "Compiled file" option gives it, beside the
// project file; it is written under a temporary name first and replaces an
// older book only once it is complete.
//
// This is the program's help compiler (LoadHelpCompiler, chm_builder.h).
//
// Log lines: one per stage (also reported to `progress`), a progress
// figure every tenth of the files, one line per file left out, the count
// of indexed words (or why the index was left out), and a last line with
// the book's size or the reason no book was written.
#pragma once

#include "book/chm/chm_compiler.h"
#include "book/chm/lzx_compressor.h"

#include <cstdint>
#include <optional>

namespace lumetta {

struct NativeChmSettings {
    // A window of 128 KB and a reset every four frames: smaller books than
    // 64 KB and two frames, and still little to decode to reach a page.
    LzxSettings lzx{17, 4, 4, {}};
    // The compile time written into the book; the current time when absent.
    // A fixed time makes the same project give the same bytes.
    std::optional<uint32_t> timestamp;
};

class NativeChmCompiler final : public ChmCompiler {
public:
    explicit NativeChmCompiler(NativeChmSettings settings = {});

    bool CompileHHP(const std::string& projectPath, const ChmCompilerCallback& log,
                    const ChmCompilerCallback& progress) override;

private:
    NativeChmSettings settings_;
};

} // namespace lumetta
