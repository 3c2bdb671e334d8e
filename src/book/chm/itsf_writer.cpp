#include "book/chm/itsf_writer.h"

#include "book/chm/itsf_bytes.h"
#include "book/chm/itsf_data_space.h"
#include "book/chm/itsf_name_order.h"
#include "book/chm/lzx_format.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace lumetta {
namespace {

constexpr uint32_t HEADER_SIZE = 0x60;
constexpr uint32_t HEADER_SECTION_0_SIZE = 0x18;
constexpr std::size_t READ_PIECE = 1 << 16;

const Guid HEADER_GUID_1 = {
    0x7C01FD10, 0x7BAA, 0x11D0, {0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC}};
const Guid HEADER_GUID_2 = {
    0x7C01FD11, 0x7BAA, 0x11D0, {0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC}};

std::string fileHeader(const ItsfSettings& settings, uint64_t directorySize,
                       uint64_t contentOffset) {
    std::string out = "ITSF";
    appendU32(out, 3);
    appendU32(out, HEADER_SIZE);
    appendU32(out, 1);
    appendU32(out, settings.timestamp);
    appendU32(out, settings.languageId);
    appendGuid(out, HEADER_GUID_1);
    appendGuid(out, HEADER_GUID_2);
    appendU64(out, HEADER_SIZE);
    appendU64(out, HEADER_SECTION_0_SIZE);
    appendU64(out, HEADER_SIZE + HEADER_SECTION_0_SIZE);
    appendU64(out, directorySize);
    appendU64(out, contentOffset);
    return out;
}

std::string headerSection0(uint64_t fileSize) {
    std::string out;
    appendU32(out, 0x01FE);
    appendU32(out, 0);
    appendU64(out, fileSize);
    appendU32(out, 0);
    appendU32(out, 0);
    return out;
}

} // namespace

ItsfWriter::ItsfWriter(const ItsfSettings& settings)
    : settings_(settings), compressor_(ItsfBookLzxSettings(settings.lzx)) {
    // The control data must state the settings the compressor really uses.
    settings_.lzx = compressor_.settings();
}

bool ItsfWriter::IsValidName(std::string_view name) {
    return name.size() >= 1 && name.size() <= ITSF_MAX_NAME_BYTES && name.front() == '/' &&
           name.find('\0') == std::string_view::npos;
}

bool ItsfWriter::claim(const std::string& name) {
    return !written_ && IsValidName(name) && names_.insert(name).second;
}

bool ItsfWriter::addStored(std::string name, std::string_view bytes) {
    if (!claim(name)) {
        return false;
    }
    stored_.push_back({std::move(name), std::string(bytes)});
    return true;
}

bool ItsfWriter::addCompressed(std::string name, std::string_view bytes) {
    if (!claim(name)) {
        return false;
    }
    const uint64_t offset = compressor_.uncompressedSize();
    compressor_.write(bytes);
    entries_.push_back({std::move(name), 1, offset, bytes.size()});
    return true;
}

bool ItsfWriter::addCompressedFile(std::string name, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in || written_ || !IsValidName(name) || names_.count(name) > 0) {
        return false;
    }
    const uint64_t offset = compressor_.uncompressedSize();
    std::string piece(READ_PIECE, '\0');
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        compressor_.write(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (!in.eof()) {
        return false;
    }
    names_.insert(name);
    entries_.push_back({std::move(name), 1, offset, compressor_.uncompressedSize() - offset});
    return true;
}

bool ItsfWriter::write(const std::string& path) {
    if (written_) {
        return false;
    }
    written_ = true;
    // Readers decode whole frames: the last one is filled up with zeros,
    // which the lengths of the section do not count.
    const uint64_t uncompressedLength = compressor_.uncompressedSize();
    const uint64_t partial = uncompressedLength % LZX_FRAME_SIZE;
    if (partial != 0 || uncompressedLength == 0) {
        compressor_.write(std::string(LZX_FRAME_SIZE - partial, '\0'));
    }
    compressor_.finish();
    const std::vector<uint64_t> frameOffsets = compressor_.frameOffsets();
    StoredFile content{ITSF_COMPRESSED_CONTENT, compressor_.takeOutput()};
    std::vector<StoredFile> dataSpace = {
        {ITSF_NAME_LIST, ItsfNameList()},
        {ITSF_CONTROL_DATA, ItsfControlData(settings_.lzx)},
        {ITSF_SPAN_INFO, ItsfSpanInfo(uncompressedLength)},
        {ITSF_TRANSFORM_LIST, ItsfTransformList()},
        {ITSF_RESET_TABLE, ItsfResetTable(frameOffsets, uncompressedLength, content.bytes.size())},
    };

    // Section 0: the data space files, the stored files, the LZX stream.
    std::vector<const StoredFile*> section0;
    for (const StoredFile& file : dataSpace) {
        section0.push_back(&file);
    }
    for (const StoredFile& file : stored_) {
        section0.push_back(&file);
    }
    section0.push_back(&content);
    std::vector<ItsfDirectoryEntry> entries = entries_;
    uint64_t section0Size = 0;
    for (const StoredFile* file : section0) {
        entries.push_back({file->name, 0, section0Size, file->bytes.size()});
        section0Size += file->bytes.size();
    }
    std::sort(entries.begin(), entries.end(),
              [](const ItsfDirectoryEntry& a, const ItsfDirectoryEntry& b) {
                  return ItsfNameLess(a.name, b.name);
              });
    const ItsfDirectory directory = BuildItsfDirectory(entries, settings_.languageId);

    const uint64_t contentOffset = HEADER_SIZE + HEADER_SECTION_0_SIZE + directory.bytes.size();
    const uint64_t fileSize = contentOffset + section0Size;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out << fileHeader(settings_, directory.bytes.size(), contentOffset) << headerSection0(fileSize)
        << directory.bytes;
    for (const StoredFile* file : section0) {
        out.write(file->bytes.data(), static_cast<std::streamsize>(file->bytes.size()));
    }
    out.close();
    if (!out) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

} // namespace lumetta
