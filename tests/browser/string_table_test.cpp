// The string table: its format, and that the bundled table parses whole.
#include "browser/string_table.h"

#include <QFile>
#include <QTest>

using namespace lumetta::ui;

// Checks parseStringTable on a small inline table and on the bundled file, then the lookups
// uiText, commandPrompt and commandTip, which take their texts from the table by number or key.
class StringTableTest : public QObject {
    Q_OBJECT
private slots:
    void parsesKeysEscapesAndTrailingSpaces() {
        QList<int> bad;
        const auto texts = parseStringTable(
            QStringLiteral("# comment\n\n57600 = \"New Download\\nNew Download\"\n"
                           "HEADING = \"FILENAME \"\nQUOTE = \"say \\\"hi\\\" \\\\ \\t.\"\n"
                           "NOQUOTES = text\nBADESCAPE = \"a\\q\"\n= \"no key\"\n"),
            &bad);
        QCOMPARE(texts.value("57600"), QStringLiteral("New Download\nNew Download"));
        QCOMPARE(texts.value("HEADING"), QStringLiteral("FILENAME "));
        QCOMPARE(texts.value("QUOTE"), QStringLiteral("say \"hi\" \\ \t."));
        // The three malformed lines leave no entry behind.
        QCOMPARE(texts.size(), 3);
        QCOMPARE(bad, (QList<int>{6, 7, 8}));
    }

    void bundledTableHasNoBadLine() {
        // With the variable unset the path begins at "/resources", and the test fails at open
        // instead of being skipped.
        QFile file(qEnvironmentVariable("LUMETTA_TEST_SOURCE") +
                   "/resources/strings/lumetta.strings");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<int> bad;
        parseStringTable(QString::fromUtf8(file.readAll()), &bad);
        QCOMPARE(bad, QList<int>());
    }

    void commandTextsSplitIntoPromptAndTip() {
        QCOMPARE(commandPrompt(32775), QStringLiteral("Open Recent Download"));
        // The tip keeps its leading space.
        QCOMPARE(commandTip(32775), QStringLiteral(" Recent Download"));
        QCOMPARE(uiText(u"NO_SUCH_KEY"), QStringLiteral("[NO_SUCH_KEY]"));
    }
};

QTEST_MAIN(StringTableTest)
#include "string_table_test.moc"
