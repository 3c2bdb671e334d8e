// The conversion log: lines show file-name parts, the dialog cannot be
// closed while its conversion runs and closes itself when it has ended.
#include "ui/conversion_log_dialog.h"

#include "job/job_file.h"
#include "platform/test_temp_folder.h"

#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using lumetta::ChmConversionHost;
using lumetta::ui::ConversionLogDialog;

namespace {

// Returns the row texts from top to bottom, as the user would read them. The list is found by its
// object name, so renaming the widget in the dialog breaks this helper and the checks that use it.
QStringList lines(const ConversionLogDialog& dialog) {
    const auto* list = dialog.findChild<QListWidget*>("lines1134");
    QStringList shown;
    for (int row = 0; row < list->count(); ++row) {
        shown.append(list->item(row)->text());
    }
    return shown;
}

// Waits, at most a minute, until `flag` is set.
void waitFor(const std::atomic<bool>& flag) {
    // 6000 rounds of 10 ms make up the minute. The limit matters because this runs inside a
    // conversion: if the flag were not set, the conversion would still return and a dialog waiting
    // for its thread could go on.
    for (int i = 0; i < 6000 && !flag.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Sets the flag when the scope is left, also when a failed QCOMPARE or QVERIFY returns early. It
// holds a reference, so the flag must be declared before it. Declared after the dialog, it is
// destroyed first; the dialog's destructor waits for the conversion's thread, and that thread
// would otherwise sit in waitFor() for up to a minute.
struct ReleaseOnExit {
    std::atomic<bool>& flag;
    ~ReleaseOnExit() { flag = true; }
};

} // namespace

// Qt Test calls the private slots one by one, and a slot ending in _data supplies the rows for the
// slot of the same name. The slots share no members; what a conversion callback and its test
// exchange goes through atomics, because the callback runs on the dialog's own thread.
class ConversionLogDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the rule: what follows the last slash is shown, except that a slash at the very
    // end does not count as the separator and stays in the result. Text without a slash is shown
    // whole.
    void fileNamePart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("progress text") << "Create HHC File..."
                                       << "Create HHC File...";
        QTest::newRow("full path") << "/tmp/site/site_WEB_SRC/a.example/index.html"
                                   << "index.html";
        // The cut is made at the last slash whatever stands before it, so the word in front of the
        // path is lost as well.
        QTest::newRow("message ending in a path") << "Compiling /tmp/site/b.htm"
                                                  << "b.htm";
        // The final slash is passed over, so the cut falls after "/tmp/site/" and "docs/" is left
        // rather than an empty text.
        QTest::newRow("folder") << "/tmp/site/docs/"
                                << "docs/";
        // The single slash is both first and last character; it must come back as it is, not as an
        // empty line.
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileNamePart() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Kept in a variable of its own so that the characters outlive the call, even if the
        // result refers to them instead of holding a copy.
        const std::string bytes = text.toStdString();
        QCOMPARE(QString::fromStdString(std::string(ConversionLogDialog::fileNamePart(bytes))),
                 shown);
    }

    void closingIsRefusedWhileTheConversionRuns() {
        // Both flags are declared before the dialog because the conversion captures them by
        // reference and may use them until the dialog's destructor has waited for its thread.
        std::atomic<bool> reached{false};
        std::atomic<bool> release{false};
        ConversionLogDialog dialog([&](ChmConversionHost& host) {
            host.ConvertMessage("Create HHC File...");
            host.ConvertMessage("/tmp/site/site_WEB_SRC/a.example/index.html");
            host.ConvertMessage("Compiling");
            // Set after the third message, so once the test sees it, all three have been sent. The
            // conversion then stays in waitFor(), which keeps the dialog in its running state for
            // as long as the checks below need.
            reached = true;
            waitFor(release);
        });
        // Lets the conversion end before the dialog is destroyed, should a
        // check below fail.
        const ReleaseOnExit releaseOnExit{release};
        // No title was passed, so this is the default one. The two spaces after "Converting"
        // belong to the expected text.
        QCOMPARE(dialog.windowTitle(), QString("Converting  Sources to CHM..."));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 60000);
        // The second message is a path and is cut to its file name; the other two have no slash
        // and appear whole.
        QCOMPARE(lines(dialog), (QStringList{"Create HHC File...", "index.html", "Compiling"}));
        // Rows count from 0, so row 2 is the last of the three: the current row follows the newest
        // line.
        QCOMPARE(dialog.findChild<QListWidget*>("lines1134")->currentRow(), 2);

        // Four ways out are tried in turn: the Escape key, the Return key, close() and a direct
        // reject(). None may hide the dialog while the conversion is still held.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        // QWidget::close() returns false when the close event was ignored.
        QVERIFY(!dialog.close());
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.conversionDone());

        // Lets the callback return. The retrying check after it runs the event loop, which the
        // dialog needs in order to notice the end and hide itself.
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 60000);
        QVERIFY(dialog.conversionDone());
        // The refused reject() above must leave no trace: the result is that of a dialog that
        // ended by itself.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void withoutAConversionItClosesAtOnce() {
        // An empty conversion is allowed and counts as one that has already ended, so exec()
        // returns without any input. The second argument replaces the default title.
        ConversionLogDialog dialog(nullptr, "Converting  Sources to EPUB...");
        QCOMPARE(dialog.windowTitle(), QString("Converting  Sources to EPUB..."));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(lines(dialog).isEmpty());
    }

    // Destroyed while its conversion runs, the dialog asks it to stop, drops
    // its lines and waits for its thread.
    void destroyedWhileConverting() {
        std::atomic<bool> reached{false};
        std::atomic<bool> sawCancel{false};
        std::atomic<bool> returned{false};
        // Made with new so that the test picks the moment of destruction, in the middle of the
        // conversion.
        auto* dialog = new ConversionLogDialog([&](ChmConversionHost& host) {
            reached = true;
            // Polls for at most a minute. Without the limit, a dialog that forgot to ask for the
            // stop would wait for this thread forever.
            for (int i = 0; i < 6000 && !host.ConversionCancelled(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Asked again after the loop, because the loop also ends when its rounds run out; this
            // tells the two cases apart.
            sawCancel = host.ConversionCancelled();
            // Sent while the GUI thread is inside the dialog's destructor. The call must return
            // without waiting for that thread, or each would wait for the other.
            host.ConvertMessage("a line nobody shows");
            // The last statement of the conversion, so a true value shows that it ran to its end.
            returned = true;
        });
        dialog->show();
        QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 60000);
        // Returns after the conversion's thread has ended. That is why both flags can be checked
        // at once, without retrying, and why the callback no longer touches these locals when the
        // test returns.
        delete dialog;
        QVERIFY(sawCancel.load());
        QVERIFY(returned.load());
    }

    // Conversions that make no book: a missing job shows nothing, a job
    // without records shows the progress texts; either way the dialog
    // closes by itself and leaves nothing in the source folder.
    void conversionsThatMakeNoBook_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QStringList>("shown");
        const QStringList chmTexts = {"Create HHC File...", "Create HHK File...",
                                      "Create HHP File..."};
        // The empty name is passed on as an empty path, not as the source folder.
        QTest::newRow("CHM, no job path") << "chm"
                                          << "" << QStringList{};
        // The folder holds site.job but no file of this name, so reading the job fails before the
        // first progress text.
        QTest::newRow("CHM, missing job") << "chm"
                                          << "missing.job" << QStringList{};
        QTest::newRow("CHM, no records") << "chm"
                                         << "site.job" << chmTexts;
        QTest::newRow("EPUB, no records") << "epub"
                                          << "site.job" << QStringList{"Create EPUB File..."};
    }
    void conversionsThatMakeNoBook() {
        QFETCH(QString, book);
        QFETCH(QString, job);
        QFETCH(QStringList, shown);
        lumetta::testing::TestTempFolder folder;
        const std::filesystem::path source = folder.path() / "site" / "site_WEB_SRC";
        std::filesystem::create_directories(source);
        lumetta::JobFileContents records;
        // With a root address but no finished pages, the job can be read yet gives the conversion
        // nothing to put into a book.
        records.root = "http://a.example/index.html";
        // Written for every row, also those that do not use it, so the expected leftovers are the
        // same each time.
        QVERIFY(lumetta::WriteJobFile((source / "site.job").string(), records));
        // Joining an empty name to the folder would give the folder's own path with a slash at the
        // end, so the empty case is kept apart.
        const std::string jobPath = job.isEmpty() ? "" : (source / job.toStdString()).string();

        ConversionLogDialog dialog(book == "chm" ? ConversionLogDialog::chmConversion(jobPath)
                                                 : ConversionLogDialog::epubConversion(jobPath));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(lines(dialog), shown);
        // Comparing the whole listing catches a half-made book as well as forgotten work files:
        // one extra name fails the row.
        QStringList left;
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            left.append(QString::fromStdString(entry.path().filename().string()));
        }
        QCOMPARE(left, QStringList{"site.job"});
    }

    // A job with one page becomes a book: the progress texts come first,
    // the compiler's lines after them, and only the book is left beside
    // the job.
    void jobWithAPageBecomesABook() {
        lumetta::testing::TestTempFolder folder;
        const std::filesystem::path source = folder.path() / "site" / "site_WEB_SRC";
        std::filesystem::create_directories(source / "a.example");
        // The stream is a temporary and closes at the end of this statement, so the page is
        // complete on disk before the conversion reads it.
        std::ofstream(source / "a.example" / "index.html")
            << "<html><head><title>Index</title></head><body><p>Hello</p></body></html>";
        lumetta::JobFileContents job;
        job.root = "http://a.example/index.html";
        // This one finished page is what sets the job apart from the ones above that make no book.
        job.done = {"http://a.example/index.html"};
        const std::string jobPath = (source / "site.job").string();
        QVERIFY(lumetta::WriteJobFile(jobPath, job));

        ConversionLogDialog dialog(ConversionLogDialog::chmConversion(jobPath));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        const QStringList shown = lines(dialog);
        // Just the first three lines are fixed; what the compiler writes after them may vary. With
        // fewer than three lines the comparison fails.
        QCOMPARE(shown.mid(0, 3),
                 (QStringList{"Create HHC File...", "Create HHK File...", "Create HHP File..."}));
        // The book takes its name from the job: site.job gives site.chm in the same folder.
        QVERIFY(std::filesystem::is_regular_file(source / "site.chm"));
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            QVERIFY2(!entry.path().filename().string().starts_with("~"), entry.path().c_str());
        }
    }
};

QTEST_MAIN(ConversionLogDialogTest)
#include "conversion_log_dialog_test.moc"
