// The help book topics.chm that the build makes beside the program with
// lumetta-serve and lumetta-cli: a compiled help file whose contents list
// the manual's pages, each of them in the book. Read back with chmlib.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <chm_lib.h>

#include <map>
#include <memory>
#include <string>

namespace {

struct ChmCloser {
    void operator()(chmFile* file) const { chm_close(file); }
};

// Every object of the book, by name.
std::map<std::string, std::string> readBook(const QString& path) {
    std::map<std::string, std::string> files;
    std::unique_ptr<chmFile, ChmCloser> book(chm_open(QFile::encodeName(path).constData()));
    if (!book) {
        return files;
    }
    std::vector<chmUnitInfo> units;
    auto collect = [](chmFile*, chmUnitInfo* unit, void* context) -> int {
        static_cast<std::vector<chmUnitInfo>*>(context)->push_back(*unit);
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(book.get(), CHM_ENUMERATE_NORMAL, collect, &units);
    for (chmUnitInfo& unit : units) {
        std::string bytes(unit.length, '\0');
        if (unit.length > 0) {
            chm_retrieve_object(book.get(), &unit, reinterpret_cast<unsigned char*>(bytes.data()),
                                0, static_cast<LONGINT64>(unit.length));
        }
        files[unit.path] = bytes;
    }
    return files;
}

} // namespace

class HelpBookTest : public QObject {
    Q_OBJECT
private slots:
    void bookListsTheManualsPages() {
        const QString path = QStringLiteral(LUMETTA_TOPICS_CHM);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(file.read(4), QByteArray("ITSF"));

        const auto files = readBook(path);
        QVERIFY(!files.empty());
        std::string contents;
        for (const auto& [name, bytes] : files) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".hhc") == 0) {
                contents = bytes;
            }
        }
        QVERIFY2(!contents.empty(), "the book has no table of contents");

        const QDir help(qEnvironmentVariable("LUMETTA_TEST_SOURCE") + "/resources/help");
        const QStringList pages = help.entryList({"*.html"}, QDir::Files);
        QVERIFY(pages.size() >= 8);
        const QRegularExpression titlePattern("<title>([^<]*)</title>");
        for (const QString& page : pages) {
            QFile source(help.filePath(page));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString title =
                titlePattern.match(QString::fromUtf8(source.readAll())).captured(1).trimmed();
            QVERIFY2(!title.isEmpty(), qPrintable(page));
            // Every page is in the book, and the contents name it by its file
            // and by its title.
            bool inBook = false;
            for (const auto& [name, bytes] : files) {
                inBook |= QString::fromStdString(name).endsWith("/" + page);
            }
            QVERIFY2(inBook, qPrintable(page));
            QVERIFY2(contents.find(page.toStdString()) != std::string::npos, qPrintable(page));
            QVERIFY2(contents.find(title.toStdString()) != std::string::npos, qPrintable(title));
        }
    }
};

QTEST_MAIN(HelpBookTest)
#include "help_book_test.moc"
