// The first free temporary file name in a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

// Returns "<folder><prefix><n>.<extension>" for the smallest n from 0 up for
// which nothing of that name exists (a dangling link counts as existing). The
// file is not created, so two callers racing for the same folder may get the
// same name.
//
// folder:    absent or empty → $TMPDIR when set and not empty, else /tmp when
//            it is a folder, else the folder of the running executable. A
//            "/" is appended when missing.
// prefix:    absent → "~".
// extension: absent → "tmp".
//
// The counter stops at 2147483647: that candidate is returned whether or not
// it exists.
std::string MakeTempFileName(std::optional<std::string_view> folder = std::nullopt,
                             std::optional<std::string_view> prefix = std::nullopt,
                             std::optional<std::string_view> extension = std::nullopt);

// The folder MakeTempFileName uses when none is given, without a trailing "/"
// added.
std::string systemTempFolder();

} // namespace lumetta
