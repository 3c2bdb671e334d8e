// Reading a help book back with independent readers from Debian, for the
// tests of the book compiler: chmlib (libchm-dev), libmspack
// (libmspack-dev) and 7z (p7zip-full). Each gives the book's files by name
// with their bytes, or says why it could not.
#pragma once

#include "book/chm/chm_test_support.h"
#include "platform/test_temp_folder.h"

#include <chm_lib.h>
#include <mspack.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lumetta::testing {

using BookFiles = std::map<std::string, std::string>;

struct BookRead {
    bool ok = false;
    std::string error;
    BookFiles files;
};

// Every object chmlib enumerates (files of both sections and the
// "::DataSpace" files), retrieved through the objects it enumerates.
inline BookRead readWithChmlib(const std::string& path) {
    BookRead read;
    chmFile* book = chm_open(path.c_str());
    if (book == nullptr) {
        read.error = "chm_open failed";
        return read;
    }
    std::vector<chmUnitInfo> units;
    auto collect = [](chmFile*, chmUnitInfo* unit, void* context) -> int {
        static_cast<std::vector<chmUnitInfo>*>(context)->push_back(*unit);
        return CHM_ENUMERATOR_CONTINUE;
    };
    read.ok = chm_enumerate(book, CHM_ENUMERATE_ALL, collect, &units) != 0;
    for (chmUnitInfo& unit : units) {
        std::string bytes(unit.length, '\0');
        const LONGINT64 got =
            unit.length == 0
                ? 0
                : chm_retrieve_object(book, &unit, reinterpret_cast<unsigned char*>(bytes.data()),
                                      0, static_cast<LONGINT64>(unit.length));
        if (got != static_cast<LONGINT64>(unit.length)) {
            read.ok = false;
            read.error += std::string("cannot retrieve ") + unit.path + "; ";
        }
        read.files[unit.path] = bytes;
    }
    chm_close(book);
    return read;
}

// The names that chmlib cannot find through the book's index (its lookup
// walks the index chunks down to a listing chunk), or finds with other
// bytes than `files` has.
inline std::vector<std::string> namesChmlibMisses(const std::string& path, const BookFiles& files) {
    std::vector<std::string> missed;
    chmFile* book = chm_open(path.c_str());
    if (book == nullptr) {
        return {"(chm_open failed)"};
    }
    for (const auto& [name, bytes] : files) {
        chmUnitInfo unit{};
        if (chm_resolve_object(book, name.c_str(), &unit) != CHM_RESOLVE_SUCCESS ||
            unit.length != bytes.size()) {
            missed.push_back(name);
            continue;
        }
        std::string got(unit.length, '\0');
        if (!bytes.empty() &&
            chm_retrieve_object(book, &unit, reinterpret_cast<unsigned char*>(got.data()), 0,
                                static_cast<LONGINT64>(unit.length)) !=
                static_cast<LONGINT64>(unit.length)) {
            missed.push_back(name);
            continue;
        }
        if (got != bytes) {
            missed.push_back(name);
        }
    }
    chm_close(book);
    return missed;
}

class MspackChm {
public:
    MspackChm() : decompressor_(mspack_create_chm_decompressor(nullptr)) {}
    ~MspackChm() { mspack_destroy_chm_decompressor(decompressor_); }
    MspackChm(const MspackChm&) = delete;
    MspackChm& operator=(const MspackChm&) = delete;
    mschm_decompressor* get() const { return decompressor_; }

private:
    mschm_decompressor* decompressor_;
};

// Every file libmspack lists (both its file and system file lists),
// extracted one by one.
inline BookRead readWithMspack(const std::string& path) {
    BookRead read;
    MspackChm mspack;
    mschmd_header* book = mspack.get()->open(mspack.get(), path.c_str());
    if (book == nullptr) {
        read.error = "open failed, error " + std::to_string(mspack.get()->last_error(mspack.get()));
        return read;
    }
    TestTempFolder folder;
    const std::string outPath = (folder.path() / "extracted").string();
    read.ok = true;
    for (mschmd_file* list : {book->files, book->sysfiles}) {
        for (mschmd_file* file = list; file != nullptr; file = file->next) {
            const int error = mspack.get()->extract(mspack.get(), file, outPath.c_str());
            if (error != MSPACK_ERR_OK) {
                read.ok = false;
                read.error += std::string("cannot extract ") + file->filename + " (error " +
                              std::to_string(error) + "); ";
                continue;
            }
            read.files[file->filename] = readBytes(outPath);
        }
    }
    mspack.get()->close(mspack.get(), book);
    return read;
}

// The names that libmspack's indexed lookup (index chunks and quickref
// areas) cannot find, or finds with another length.
inline std::vector<std::string> namesMspackMisses(const std::string& path, const BookFiles& files) {
    MspackChm mspack;
    mschmd_header* book = mspack.get()->fast_open(mspack.get(), path.c_str());
    if (book == nullptr) {
        return {"(fast_open failed)"};
    }
    std::vector<std::string> missed;
    for (const auto& [name, bytes] : files) {
        mschmd_file found{};
        if (mspack.get()->fast_find(mspack.get(), book, name.c_str(), &found, sizeof found) !=
                MSPACK_ERR_OK ||
            found.section == nullptr || static_cast<std::size_t>(found.length) != bytes.size()) {
            missed.push_back(name);
        }
    }
    mspack.get()->close(mspack.get(), book);
    return missed;
}

// The files 7z extracts (`7z x`), by their path in the book ("/a/b.html").
inline BookRead readWith7z(const std::string& path) {
    BookRead read;
    TestTempFolder folder;
    const ProgramRun run = runProgram({"7z", "x", "-y", "-o" + folder.str(), path});
    if (run.exitCode != 0) {
        read.error = "7z failed: " + run.output;
        return read;
    }
    read.ok = true;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.is_regular_file()) {
            const std::string relative =
                entry.path().lexically_relative(folder.path()).generic_string();
            read.files["/" + relative] = readBytes(entry.path());
        }
    }
    return read;
}

// The user files of a book (names starting with "/"), without the
// writer's "::" files.
inline BookFiles userFiles(const BookFiles& files) {
    BookFiles user;
    for (const auto& [name, bytes] : files) {
        if (name.starts_with("/") && !name.ends_with("/")) {
            user[name] = bytes;
        }
    }
    return user;
}

} // namespace lumetta::testing
