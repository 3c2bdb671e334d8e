// Reads the snapshot the picking script returns (a map of strings, numbers
// and a list of node maps) into an ElementSnapshot. Missing or mistyped
// values read as empty or 0; nothing when `value` is not a map with an
// element in it.
#pragma once

#include "browser/element_snapshot.h"

#include <QVariant>

#include <optional>

namespace lumetta::ui {

std::optional<ElementSnapshot> elementSnapshotFromVariant(const QVariant& value);

} // namespace lumetta::ui
