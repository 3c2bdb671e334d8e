// The desktop program's user-visible texts.
//
// All texts live in one table, resources/strings/lumetta.strings, compiled
// into the program as the resource ":/strings/lumetta.strings". A text is
// found by its key: the number it is known by (a command id or a string
// number) or a name. A command's text is its status prompt and its tool tip,
// separated by "\n".
//
// The table is read once, on first use, on any thread; after that it is only
// read. A key missing from the table gives its own name in brackets, so a
// missing text shows on screen instead of an empty control.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace lumetta::ui {

// The text of `key`.
QString uiText(QStringView key);
QString uiText(int number);

// The status prompt and the tool tip of command `id`.
QString commandPrompt(int id);
QString commandTip(int id);

// Parses the table's text (the file format described in the table itself).
// Lines that do not follow the format are skipped; `badLines`, when given,
// gets their numbers (1-based).
QHash<QString, QString> parseStringTable(const QString& text, QList<int>* badLines = nullptr);

} // namespace lumetta::ui
