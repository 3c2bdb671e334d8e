// Turning a finished job into a help book: the conversion that a session's
// completion asks for with the job path.
//
// One conversion writes the three project files (chm_project_writer.h),
// hands the project to the help compiler, and deletes the project files;
// the book lands in the source folder as "<book name>.chm" (ChmBookPath).
// A conversion dialog (desktop) or the console (command line) follows it
// through a ChmConversionHost: the three progress texts, then every line
// the compiler logs.
//
// Threads: ConvertJobToChm runs on the caller's thread (the desktop starts
// a conversion thread for it and keeps its dialog open until it returns);
// host calls are made on that thread. One conversion runs at a time: a
// second caller waits until the first has finished. ConversionDone and
// CompilerLogText may be read from any thread.
#pragma once

#include "book/chm/chm_compiler.h"
#include "book/chm/chm_project_inputs.h"

#include <memory>
#include <string>
#include <string_view>

namespace lumetta {

// What a conversion shows its user.
class ChmConversionHost {
public:
    virtual ~ChmConversionHost() = default;

    // One progress text or one line of compiler output
    // (WM_CONVERT_MESSAGE). Returns once the text is shown.
    virtual void ConvertMessage(std::string_view text) = 0;

    // Asked while the compiler runs: true stops the compile (no book).
    virtual bool ConversionCancelled() { return false; }
};

inline constexpr std::string_view CHM_PROGRESS_CONTENTS = "Create HHC File...";
inline constexpr std::string_view CHM_PROGRESS_INDEX = "Create HHK File...";
inline constexpr std::string_view CHM_PROGRESS_PROJECT = "Create HHP File...";
// Written to standard output when a compile has been attempted.
inline constexpr std::string_view CHM_DONE_TEXT = "\nALL Done .....:)";

enum class ChmBuildResult {
    NoJob,         // the job path is empty or names no file
    NoProject,     // no project file: the job cannot be read or has no done record
    NoCompiler,    // no help compiler is installed (nothing is reported)
    CompileFailed, // the compiler wrote no book (its log says why)
    BookWritten,   // the book is at ChmBookPath(jobPath)
};

// The help compiler of this system: the program's own (NativeChmCompiler),
// which needs no outside program. With LUMETTA_HELP_COMPILER=chmcmd in the
// environment it is chmcmd (ChmCmdCompiler) instead, for comparing books
// and for a user who wants that compiler's books; null when chmcmd is not
// installed.
std::unique_ptr<ChmCompiler> LoadHelpCompiler();

// Copies `text` into the compiler log text and shows it through the host
// of the running conversion, if any. Returns 1: the compile goes on.
int OnCompilerLog(std::string_view text);

// The progress callback of the compiler: returns 1 and does nothing else.
int OnCompilerProgress(std::string_view text);

// False from the start of a conversion until it has finished.
bool ConversionDone();

// The last line the compiler logged.
std::string CompilerLogText();

// Writes the project files of the job at `jobPath` (reporting each with its
// progress text), compiles the project with `compiler` (null: none
// installed) and deletes the project files. Without a project file, no
// compile is tried and nothing more is reported. Without a compiler,
// nothing is compiled and nothing is reported.
ChmBuildResult BuildChm(const std::string& jobPath, const ChmProjectInputs& inputs,
                        ChmCompiler* compiler);

// The conversion of the job at `jobPath` as a session's completion asks for
// it: ConversionDone is cleared, `host` becomes the target of progress texts
// and compiler lines, BuildChm runs with the program's current inputs
// (CurrentChmProjectInputs) and compiler (LoadHelpCompiler) when the job
// file exists, then the host is released and ConversionDone set.
ChmBuildResult ConvertJobToChm(const std::string& jobPath, ChmConversionHost& host);

// The same with the inputs and compiler given (null: none installed).
ChmBuildResult ConvertJobToChm(const std::string& jobPath, ChmConversionHost& host,
                               const ChmProjectInputs& inputs, ChmCompiler* compiler);

} // namespace lumetta
