// The help compiler on Linux: chmcmd (Debian package fp-utils).
//
// A compile stages a rewritten copy of the project for chmcmd
// (chm_project_staging.h), runs chmcmd on it in the project folder on a
// pseudo-terminal, so that its lines reach the log as it prints them, and
// then checks and repairs the book it wrote:
//  - chmcmd's exit code says little (a missing project, contents or index
//    file still gives 0), so a compile succeeds only when chmcmd exits with
//    0 and the book is a real book, larger than its header;
//  - the directory header is repaired (chm_directory_header.h).
// chmcmd writes to a temporary name beside the project; the book replaces
// an older one of its name only once it is complete. The staged files are
// removed whatever the outcome.
#pragma once

#include "book/chm/chm_compiler.h"

#include <chrono>
#include <string>

namespace lumetta {

// How long one compile may take before chmcmd is killed.
inline constexpr std::chrono::milliseconds CHMCMD_TIME_LIMIT = std::chrono::minutes(10);

struct ChmcmdSettings {
    std::string program = "chmcmd"; // a path, or a name looked up in PATH
    std::chrono::milliseconds timeLimit = CHMCMD_TIME_LIMIT;
};

class ChmcmdCompiler final : public ChmCompiler {
public:
    explicit ChmcmdCompiler(ChmcmdSettings settings = {});

    // True when the program can be run.
    bool IsAvailable() const;

    // The stages reported to `progress` are "Staging the project for
    // chmcmd", "Running chmcmd" and "Checking the book"; the log receives
    // chmcmd's lines and this compiler's own messages.
    bool CompileHHP(const std::string& projectPath, const ChmCompilerCallback& log,
                    const ChmCompilerCallback& progress) override;

private:
    ChmcmdSettings settings_;
};

} // namespace lumetta
