/*
 * Converts a bar-separated filter list to Qt's syntax by walking the split parts two at a time,
 * name then patterns.
 */
#include "browser/open_file_filter.h"

#include <QStringList>

namespace lumetta::ui {

QString qtFileFilter(const QString& barSeparated) {
    const QStringList parts = barSeparated.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "A|*.x;*.y||" splits into "A", "*.x;*.y", "" and "": the first pair gives "A (*.x *.y)",
        // the empty pair is skipped.
        const QString name = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
        }
        patterns.removeAll(QString());
        if (name.isEmpty() || patterns.isEmpty()) {
            continue;
        }
        filters.append(QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' '))));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace lumetta::ui
