/*
 * Builds a zip container through libzip and keeps failure as a state of the archive instead of
 * reporting it from each call. Adding an entry only registers a source; bytes are read or made
 * when Commit closes the archive, so whatever a maker refers to must live until then. A failed
 * step while adding makes ok() false, and Commit then refuses to write.
 */
#include "book/epub/epub_archive.h"

#include <zip.h>

#include <cstring>

namespace lumetta {
namespace {

// The state of a generated entry while libzip reads it.
struct Generated {
    std::function<std::string()> make;
    std::string text;
    bool made = false;
    std::size_t position = 0;
};

// STAT may come before OPEN, so whichever is first calls the maker and `made` keeps the other from
// calling it again; CLOSE drops the text.
zip_int64_t generatedSource(void* state, void* data, zip_uint64_t length,
                            zip_source_cmd_t command) {
    auto* entry = static_cast<Generated*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (!entry->made) {
            entry->text = entry->make();
            entry->made = true;
        }
        entry->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Hands out the next piece: a text of 5 bytes read with a length of 3 gives 3, 2 and then
        // 0, which tells libzip that the entry has ended.
        const std::size_t left = entry->text.size() - entry->position;
        const std::size_t count = left < length ? left : static_cast<std::size_t>(length);
        std::memcpy(data, entry->text.data() + entry->position, count);
        entry->position += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        entry->text = std::string();
        entry->made = false;
        return 0;
    case ZIP_SOURCE_STAT: {
        // libzip asks for the size right before it reads the entry: with
        // it, the entry needs no 64-bit size field, which a "mimetype"
        // entry may not have and older readers do not read.
        if (!entry->made) {
            entry->text = entry->make();
            entry->made = true;
        }
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = entry->text.size();
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(nullptr, data, length);
    case ZIP_SOURCE_FREE:
        // libzip sends this when it lets go of the source, so the state is released here once a
        // source exists.
        delete entry;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

} // namespace

EpubArchive::EpubArchive(const std::string& path, std::time_t time) : time_(time) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
}

EpubArchive::~EpubArchive() {
    if (archive_ != nullptr) {
        // Reached only without a successful Commit; the entries are dropped unwritten.
        zip_discard(archive_);
    }
}

void EpubArchive::finishEntry(long long index, bool stored) {
    if (index < 0) {
        failed_ = true;
        return;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive_, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_mtime(archive_, entry, time_, 0) != 0) {
        failed_ = true;
    }
}

void EpubArchive::AddText(const std::string& name, std::string text, bool stored) {
    AddGenerated(name, [text = std::move(text)] { return text; });
    // AddGenerated has already set the entry to deflate; a stored one is looked up by name and set
    // again.
    if (ok() && stored) {
        finishEntry(zip_name_locate(archive_, name.c_str(), 0), true);
    }
}

void EpubArchive::AddFile(const std::string& name, const std::string& path) {
    if (!ok()) {
        return;
    }
    zip_source_t* source = zip_source_file(archive_, path.c_str(), 0, -1);
    if (source == nullptr) {
        failed_ = true;
        return;
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // The archive owns a source only after a successful add, so a refused one is freed here; the
    // negative index then makes finishEntry set failed_.
    if (index < 0) {
        zip_source_free(source);
    }
    finishEntry(index, false);
}

void EpubArchive::AddGenerated(const std::string& name, std::function<std::string()> make) {
    if (!ok()) {
        return;
    }
    auto* state = new Generated{std::move(make), {}, false, 0};
    zip_source_t* source = zip_source_function(archive_, generatedSource, state);
    if (source == nullptr) {
        // No source has taken the state over, so it is deleted directly.
        delete state;
        failed_ = true;
        return;
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
    }
    finishEntry(index, false);
}

bool EpubArchive::Commit() {
    if (!ok()) {
        return false;
    }
    if (zip_close(archive_) != 0) {
        return false; // the archive stays open: the destructor discards it
    }
    // A successful zip_close has freed the archive; the null keeps the destructor off it and makes
    // ok() false.
    archive_ = nullptr;
    return true;
}

} // namespace lumetta
