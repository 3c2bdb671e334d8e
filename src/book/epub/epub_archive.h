// The zip container of an EPUB book, written with libzip.
//
// Entries are written in the order they are added; the first must be the
// "mimetype" entry, stored uncompressed, the others are deflated. Every
// entry carries the one time given, so the same content always gives the
// same bytes. The container is written to a temporary file beside its
// path and renamed onto it by Commit: a failed or abandoned book never
// replaces a good one, and never leaves a half-written file.
//
// Content is read only when Commit writes the container: a file entry
// streams from its file, a generated entry calls its maker then and drops
// its text once written, so a book of any size is written in the memory
// of its largest entry.
#pragma once

#include <ctime>
#include <functional>
#include <string>

struct zip;

namespace lumetta {

class EpubArchive {
public:
    // Opens a new container for `path` (nothing is written before Commit).
    EpubArchive(const std::string& path, std::time_t time);
    ~EpubArchive();
    EpubArchive(const EpubArchive&) = delete;
    EpubArchive& operator=(const EpubArchive&) = delete;

    // False when the container could not be opened or an entry could not be
    // added; every later call then does nothing.
    bool ok() const { return archive_ != nullptr && !failed_; }

    void AddText(const std::string& name, std::string text, bool stored = false);
    void AddFile(const std::string& name, const std::string& path);
    // `make` is called once, while Commit writes the entry.
    void AddGenerated(const std::string& name, std::function<std::string()> make);

    // Writes the container; false (and nothing at the path changed) when it
    // could not be written.
    bool Commit();

private:
    void finishEntry(long long index, bool stored);

    zip* archive_ = nullptr;
    std::time_t time_;
    bool failed_ = false;
};

} // namespace lumetta
