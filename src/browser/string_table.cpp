/*
 * Loads the table of user-visible texts from a resource and looks texts up by key. The table is
 * parsed on the first lookup and kept for the life of the program; parseStringTable can also be
 * called on its own to collect the numbers of bad lines. Command texts hold two parts in one
 * entry, which commandPrompt and commandTip cut apart.
 */
#include "browser/string_table.h"

#include "browser/bundled_resources.h"

#include <QFile>

namespace lumetta::ui {
namespace {

// Undoes the table's escapes; false on a bad escape.
bool unescape(QStringView quoted, QString& out) {
    out.clear();
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        // Steps on to the escaped character; a backslash at the very end has none and makes the
        // text bad.
        if (++i == quoted.size()) {
            return false;
        }
        switch (quoted[i].unicode()) {
        case u'n':
            out.append(u'\n');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'"':
            out.append(u'"');
            break;
        case u'\\':
            out.append(u'\\');
            break;
        default:
            return false;
        }
    }
    return true;
}

const QHash<QString, QString>& table() {
    // A function-local static is initialised once even when several threads arrive together. If
    // the resource cannot be opened the table stays empty, and lookups then give bracketed keys.
    static const QHash<QString, QString> texts = [] {
        loadUiResources();
        QFile file(QStringLiteral(":/strings/lumetta.strings"));
        if (!file.open(QIODevice::ReadOnly)) {
            return QHash<QString, QString>();
        }
        return parseStringTable(QString::fromUtf8(file.readAll()));
    }();
    return texts;
}

} // namespace

QHash<QString, QString> parseStringTable(const QString& text, QList<int>* badLines) {
    QHash<QString, QString> texts;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        QString unescaped;
        // The size check keeps a lone quote from serving as both the opening and the closing one.
        const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
        // A line such as 12 = "a\" is rejected: between the outer quotes stands a\, which ends in
        // an unfinished escape.
        if (equals <= 0 || key.isEmpty() || !quoted ||
            !unescape(QStringView(value).mid(1, value.size() - 2), unescaped)) {
            if (badLines != nullptr) {
                badLines->append(static_cast<int>(n + 1));
            }
            continue;
        }
        // When a key occurs twice, the later line replaces the earlier one.
        texts.insert(key, unescaped);
    }
    return texts;
}

QString uiText(QStringView key) {
    const auto found = table().constFind(key.toString());
    if (found == table().constEnd()) {
        return u'[' + key.toString() + u']';
    }
    return *found;
}

QString uiText(int number) {
    return uiText(QString::number(number));
}

QString commandPrompt(int id) {
    return uiText(id).section(u'\n', 0, 0);
}

// For "Go back\nBack" the prompt is "Go back" and the tip "Back"; a text without a line break
// serves as both.
QString commandTip(int id) {
    const QString text = uiText(id);
    return text.contains(u'\n') ? text.section(u'\n', 1) : text;
}

} // namespace lumetta::ui
