// The entry functions of the fuzz targets.
//
// Each takes one input of arbitrary bytes, runs it through one reader or
// transformation of the core, and checks what must hold for any input (a
// round trip gives back what was read, a local name stays inside its
// folder, ...). The result is empty when every check held, otherwise it
// says which one broke. A crash or a sanitizer report is a finding too.
//
// The libFuzzer targets (fuzz_target_main.cpp) call them with the fuzzer's
// inputs and abort on a broken check; the ordinary test suite calls them
// with the seed corpora and every input a fuzzer ever found a fault with.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lumetta::fuzz {

using FuzzEntry = std::string (*)(std::string_view input);

// The HTML scanner (CHtmlFile): lists, titles, charset, edits and writing.
std::string FuzzHtmlScanner(std::string_view input);
// Link resolution, local naming and URL encoding of one page URL and one
// link (the input's first line and the rest).
std::string FuzzUrlNaming(std::string_view input);
// Page rewriting (RewritePage) of one page file.
std::string FuzzPageRewriting(std::string_view input);
// The text output: decoding, markup guard, parse, rendered text, plain
// extraction and the text file of one page.
std::string FuzzTextRenderer(std::string_view input);
// The job-file reader.
std::string FuzzJobFile(std::string_view input);
// The download-history reader.
std::string FuzzHistoryFile(std::string_view input);
// The settings (INI profile) reader and its escaping.
std::string FuzzSettingsFile(std::string_view input);
// The help project reader of our own compiler and the staging for chmcmd.
std::string FuzzChmProject(std::string_view input);

struct FuzzTarget {
    std::string_view name; // also the name of its corpus folder
    FuzzEntry entry;
};

// Every target, by name.
std::span<const FuzzTarget> FuzzTargets();

} // namespace lumetta::fuzz
