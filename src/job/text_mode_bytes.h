// The byte translation of a text-mode stream, which the job file and the
// history file are written through: every LF byte written, inside binary
// counts too, is stored as CR LF, and reading turns every CR LF back into LF.
// A byte 26 is data like any other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumetta {

// Appends `bytes` as a text-mode stream writes them.
void AppendTextMode(std::string& out, std::string_view bytes);

// Appends a signed 32-bit little-endian integer as a text-mode stream
// writes it (a count of 10 is the bytes 13 10 0 0 0).
void AppendTextModeInt32(std::string& out, int32_t value);

// The bytes as a text-mode stream reads them back.
std::string FromTextMode(std::string_view bytes);

} // namespace lumetta
