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
#include <thread>

using lumetta::ChmConversionHost;
using lumetta::ui::ConversionLogDialog;

namespace {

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
    for (int i = 0; i < 6000 && !flag.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct ReleaseOnExit {
    std::atomic<bool>& flag;
    ~ReleaseOnExit() { flag = true; }
};

} // namespace

class ConversionLogDialogTest : public QObject {
    Q_OBJECT
private slots:
    void fileNamePart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("progress text") << "Create HHC File..."
                                       << "Create HHC File...";
        QTest::newRow("full path") << "/tmp/site/site_WEB_SRC/a.example/index.html"
                                   << "index.html";
        QTest::newRow("message ending in a path") << "Compiling /tmp/site/b.htm"
                                                  << "b.htm";
        QTest::newRow("folder") << "/tmp/site/docs/"
                                << "docs/";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileNamePart() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const std::string bytes = text.toStdString();
        QCOMPARE(QString::fromStdString(std::string(ConversionLogDialog::fileNamePart(bytes))),
                 shown);
    }

    void closingIsRefusedWhileTheConversionRuns() {
        std::atomic<bool> reached{false};
        std::atomic<bool> release{false};
        ConversionLogDialog dialog([&](ChmConversionHost& host) {
            host.ConvertMessage("Create HHC File...");
            host.ConvertMessage("/tmp/site/site_WEB_SRC/a.example/index.html");
            host.ConvertMessage("Compiling");
            reached = true;
            waitFor(release);
        });
        // Lets the conversion end before the dialog is destroyed, should a
        // check below fail.
        const ReleaseOnExit releaseOnExit{release};
        QCOMPARE(dialog.windowTitle(), QString("Converting  Sources to CHM..."));
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 60000);
        QCOMPARE(lines(dialog), (QStringList{"Create HHC File...", "index.html", "Compiling"}));
        QCOMPARE(dialog.findChild<QListWidget*>("lines1134")->currentRow(), 2);

        QTest::keyClick(&dialog, Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(!dialog.close());
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.conversionDone());

        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 60000);
        QVERIFY(dialog.conversionDone());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void withoutAConversionItClosesAtOnce() {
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
        auto* dialog = new ConversionLogDialog([&](ChmConversionHost& host) {
            reached = true;
            for (int i = 0; i < 6000 && !host.ConversionCancelled(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            sawCancel = host.ConversionCancelled();
            host.ConvertMessage("a line nobody shows");
            returned = true;
        });
        dialog->show();
        QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 60000);
        delete dialog;
        QVERIFY(sawCancel.load());
        QVERIFY(returned.load());
    }

    // The CHM conversion of a job without records: the three progress
    // texts, then the dialog closes; no project file and no book remain.
    void jobWithoutRecords() {
        lumetta::testing::TestTempFolder folder;
        const std::filesystem::path source = folder.path() / "site" / "site_WEB_SRC";
        std::filesystem::create_directories(source);
        const std::string jobPath = (source / "site.job").string();
        lumetta::JobFileContents job;
        job.root = "http://a.example/index.html";
        QVERIFY(lumetta::WriteJobFile(jobPath, job));

        ConversionLogDialog dialog(ConversionLogDialog::chmConversion(jobPath));
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(lines(dialog),
                 (QStringList{"Create HHC File...", "Create HHK File...", "Create HHP File..."}));
        QStringList left;
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            left.append(QString::fromStdString(entry.path().filename().string()));
        }
        QCOMPARE(left, QStringList{"site.job"});
    }
};

QTEST_MAIN(ConversionLogDialogTest)
#include "conversion_log_dialog_test.moc"
