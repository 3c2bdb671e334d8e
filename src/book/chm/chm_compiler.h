// The help compiler that turns a project file into a book.
//
// The interface follows the compile entry point of a help compiler library:
// the project file, a log callback and a progress callback. An
// implementation may run a program, call a library or fake a compile.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumetta {

// A text for display (one line, no line break); returns true to let the
// compile go on, false to stop it.
using ChmCompilerCallback = std::function<bool(std::string_view text)>;

// Asked while a compile runs; true stops it (no book is left then). Called
// on the compiling thread; it must answer quickly.
using ChmCompileCancelCheck = std::function<bool()>;

class ChmCompiler {
public:
    virtual ~ChmCompiler() = default;

    // Compiles the project file at `projectPath` (absolute) into the book
    // that its "Compiled file" option names; a bare name lands beside the
    // project file. Every message meant for the user goes to `log`, the
    // stages of the compile to `progress`. Runs on the caller's thread and
    // calls both callbacks there. True when the book was written; false
    // when it was not, or when a callback stopped the compile (no book is
    // left then).
    virtual bool CompileHHP(const std::string& projectPath, const ChmCompilerCallback& log,
                            const ChmCompilerCallback& progress) = 0;

    // The check later compiles ask between their steps (between files, or
    // while a compiler program runs); empty: never cancelled.
    void SetCancelCheck(ChmCompileCancelCheck check) { cancelCheck_ = std::move(check); }

protected:
    bool CompileCancelled() const { return cancelCheck_ && cancelCheck_(); }

private:
    ChmCompileCancelCheck cancelCheck_;
};

} // namespace lumetta
