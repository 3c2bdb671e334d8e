// Turns a file-type filter list written as "Name|*.a;*.b|Other|*.c||" (name
// and patterns alternating, separated by "|", ended by "||") into the
// filter of a Qt file dialog: "Name (*.a *.b);;Other (*.c)". A name without
// patterns is dropped.
#pragma once

#include <QString>

namespace lumetta::ui {

QString qtFileFilter(const QString& barSeparated);

} // namespace lumetta::ui
