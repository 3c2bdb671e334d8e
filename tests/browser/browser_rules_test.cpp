// The browser's rules that need no page: error titles, the highlight
// rectangle, reading what the page script sends, the open-file filter, which
// navigations a page may start, and the catch command numbers.
#include "browser/element_offsets.h"
#include "browser/element_property_sheet.h"
#include "browser/element_snapshot_reader.h"
#include "browser/error_page_titles.h"
#include "browser/mfcie_view.h"
#include "browser/navigation_error.h"
#include "browser/navigation_policy.h"
#include "browser/open_file_filter.h"
#include "browser/string_table.h"

#include <QTest>

using namespace lumetta::ui;

// A slot ending in _data fills a table, and Qt Test runs the slot of the same name once for each
// row; the other slots run once. Column names must match the names given to QFETCH.
class BrowserRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The rows fix how a title is compared: as a whole, ignoring case and any white space at the
    // two ends.
    void errorPageTitles_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("error");
        QTest::newRow("exact") << "no page to display" << true;
        QTest::newRow("other case") << "Cannot Find Server" << true;
        QTest::newRow("spaces around") << "  \tWeb Page Unavailable While Offline \n" << true;
        QTest::newRow("syntax") << "INVALID SYNTAX ERROR" << true;
        QTest::newRow("404") << "HTTP 404 Not Found" << true;
        // A known title inside a longer one does not count, so an ordinary page that writes about
        // such errors is not taken for one.
        QTest::newRow("contains one") << "Help: cannot find server" << false;
        // Two spaces after "http" break the match: white space is dropped at the ends but not
        // evened out inside.
        QTest::newRow("inner spaces differ") << "http  404 not found" << false;
        QTest::newRow("ordinary") << "Welcome" << false;
        QTest::newRow("empty") << "" << false;
    }
    void errorPageTitles() {
        QFETCH(QString, title);
        QFETCH(bool, error);
        QCOMPARE(isErrorPageTitle(title), error);
        QCOMPARE(isErrorPage(true, title), error);
        // With false as the first argument the result is an error page whatever the title; with
        // true the title alone decides.
        QVERIFY(isErrorPage(false, title));
    }

    void highlightRectangleAddsTheOffsetParentsAndLeavesOutTheBody() {
        ElementOffsets offsets;
        offsets.offsetLeft = 40;
        offsets.offsetTop = 50;
        offsets.offsetWidth = 160;
        offsets.offsetHeight = 90;
        // The last entry equals the body offset set below, so it is added with the parents and
        // then taken off again.
        offsets.parentOffsets = {QPoint(30, 20), QPoint(100, 70), QPoint(9, 13)};
        offsets.bodyOffsetLeft = 9;
        offsets.bodyOffsetTop = 13;
        // Left is 40 + 30 + 100 + 9 - 9 = 170 and top is 50 + 20 + 70 + 13 - 13 = 140. Width and
        // height pass through unchanged.
        QCOMPARE(highlightRectangle(offsets), QRect(170, 140, 160, 90));

        offsets.parentOffsets.clear();
        // The body offset is taken off even when there are no parents: 40 - 9 = 31 and 50 - 13 =
        // 37.
        QCOMPARE(highlightRectangle(offsets), QRect(31, 37, 160, 90));
    }

    void offsetsFromThePageAreReadAsBoundedNumbers() {
        // Each field is wrong in its own way or plainly right: a fraction, text, a huge number, a
        // negative one, and parent entries of the wrong shape.
        const QVariantMap sent{
            {"offsetLeft", 12.4},
            {"offsetTop", "7; alert(1)"},
            {"offsetWidth", 1e300},
            {"offsetHeight", -5},
            {"parents", QVariantList{QVariantList{1, 2}, QVariantList{"x"}, 3}},
            {"bodyOffsetLeft", 8},
        };
        const auto read = elementOffsetsFromVariant(sent);
        QVERIFY(read.has_value());
        QCOMPARE(read->offsetLeft, 12);
        // Text that is not a number as a whole reads as 0; the leading 7 is not picked out.
        QCOMPARE(read->offsetTop, 0);
        // The limit is 4194304. Converting 1e300 straight to int has no defined result in C++, so
        // the value must be bounded first. Only the range is checked, not the exact number.
        QVERIFY(read->offsetWidth > 0 && read->offsetWidth <= (1 << 22));
        QCOMPARE(read->offsetHeight, -5);
        // A malformed parent still takes up a place, and the second one reads as (0,0), so one bad
        // entry does not discard the others.
        QCOMPARE(read->parentOffsets.size(), size_t(3));
        QCOMPARE(read->parentOffsets[0], QPoint(1, 2));
        QCOMPARE(read->parentOffsets[1], QPoint(0, 0));
        QCOMPARE(read->bodyOffsetLeft, 8);
        // A negative height gives an empty rectangle, not a reversed one.
        QVERIFY(highlightRectangle(*read).isEmpty());
        QVERIFY(!elementOffsetsFromVariant({}).has_value());

        QVariantList manyParents;
        for (int i = 0; i < MAX_OFFSET_PARENTS + 50; ++i) {
            // The QVariant wrapper keeps the pair together as one entry. Appending the bare list
            // would join its two numbers to manyParents one by one.
            manyParents.append(QVariant(QVariantList{1, 1}));
        }
        const auto capped = elementOffsetsFromVariant({{"parents", manyParents}});
        // Parents beyond the limit are dropped and the rest is still read; too long a list does
        // not make the whole reading fail.
        QCOMPARE(capped->parentOffsets.size(), size_t(MAX_OFFSET_PARENTS));
    }

    void snapshotFromThePageKeepsOnlyTextsAndNumbers() {
        // Mixes good values with a number where text belongs, text where a number belongs, and a
        // descendant that is no map.
        const QVariantMap sent{
            {"self", QVariantMap{{"tag", "div"}, {"href", 5}, {"src", ""}, {"rel", "x"}}},
            {"outerHtml", "<div><a href=\"/a\">a</a></div>"},
            {"innerHtml", "<a href=\"/a\">a</a>"},
            {"innerText", "a"},
            {"descendants",
             QVariantList{QVariantMap{{"tag", "a"}, {"href", "http://h/a"}}, "junk"}},
            {"offsetLeft", 3},
            {"offsetTop", 4},
            {"offsetWidth", 5},
            {"offsetHeight", "6"},
        };
        const auto snapshot = elementSnapshotFromVariant(sent);
        QVERIFY(snapshot.has_value());
        QCOMPARE(snapshot->self.tag, std::string("div"));
        // The number 5 is not turned into the text "5"; the field stays empty.
        QCOMPARE(snapshot->self.href, std::string());
        QCOMPARE(snapshot->self.rel, std::string("x"));
        QCOMPARE(snapshot->innerHtml, std::string("<a href=\"/a\">a</a>"));
        // The "junk" entry is kept as an empty descendant, so the count stays 2.
        QCOMPARE(snapshot->descendants.size(), size_t(2));
        QCOMPARE(snapshot->descendants[0].href, std::string("http://h/a"));
        QCOMPARE(snapshot->descendants[1].tag, std::string());
        // The second corner is left plus width and top plus height: 3 + 5 = 8 and 4 + 6 = 10. The
        // height was sent as the text "6", which does read as a number.
        QCOMPARE(elementRectangleText(*snapshot), QStringLiteral("(3,4)-(8,10),5x6"));
        // Unlike a bad field, a value that is no map at all gives no snapshot.
        QVERIFY(!elementSnapshotFromVariant(QVariant()).has_value());
        QVERIFY(!elementSnapshotFromVariant(QVariant("text")).has_value());
    }

    void openFileFilterBecomesQtFilters() {
        // The result has the form Qt's file dialogs take: patterns of one filter are parted by
        // spaces, and filters by two semicolons.
        QCOMPARE(qtFileFilter(uiText(1201)),
                 QStringLiteral("HTML Files (*.htm *.html);;Text Files (*.txt);;GIF Files "
                                "(*.gif);;JPEG Files (*.jpg *.jpeg);;AU Files (*.au);;AIFF "
                                "Files (*.aif *.aiff);;XBM Files (*.xbm);;All Files (*.*)"));
        // A name with no pattern after it yields no filter at all.
        QCOMPARE(qtFileFilter(QStringLiteral("Only a name|")), QString());
        QCOMPARE(qtFileFilter(QString()), QString());
    }

    // A local file may be opened by the program or from a page that is itself local. A web page
    // and a blank page are both refused.
    void pagesNeverOpenLocalFiles_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("byProgram");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("web page to web page")
            << "http://a.test/x" << false << "http://b.test/" << true;
        QTest::newRow("web page to local file")
            << "file:///etc/passwd" << false << "http://b.test/" << false;
        QTest::newRow("web page to local file, scheme in capitals")
            << "FILE:///etc/passwd" << false << "http://b.test/" << false;
        // An empty address does not count as local, so a page cannot get at files by starting from
        // a blank one.
        QTest::newRow("blank page to local file") << "file:///etc/passwd" << false << "" << false;
        QTest::newRow("program to local file")
            << "file:///tmp/a.html" << true << "http://b.test/" << true;
        QTest::newRow("local page to local file")
            << "file:///tmp/b.html" << false << "file:///tmp/a.html" << true;
    }
    void pagesNeverOpenLocalFiles() {
        QFETCH(QString, target);
        QFETCH(bool, byProgram);
        QFETCH(QString, shown);
        QFETCH(bool, allowed);
        QCOMPARE(navigationAllowed(QUrl(target),
                                   byProgram ? NavigationOrigin::Program : NavigationOrigin::Page,
                                   QUrl(shown)),
                 allowed);
    }

    // For links the schemes are limited too: http and https pass in either case of letters, a file
    // passes only from a local page, and script, data and empty links are refused.
    void onlyWebLinksReplaceThePage_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http") << "http://a.test/x"
                              << "http://b.test/" << true;
        QTest::newRow("https") << "HTTPS://a.test/x"
                               << "http://b.test/" << true;
        QTest::newRow("local file from a web page") << "file:///etc/passwd"
                                                    << "http://b.test/" << false;
        QTest::newRow("local file from a local page") << "file:///tmp/b.html"
                                                      << "file:///tmp/a.html" << true;
        QTest::newRow("script") << "javascript:alert(1)"
                                << "http://b.test/" << false;
        QTest::newRow("data") << "data:text/html,x"
                              << "http://b.test/" << false;
        QTest::newRow("empty") << ""
                               << "http://b.test/" << false;
    }
    void onlyWebLinksReplaceThePage() {
        QFETCH(QString, link);
        QFETCH(QString, shown);
        QFETCH(bool, allowed);
        QCOMPARE(linkMayReplacePage(QUrl(link), QUrl(shown)), allowed);
    }

    void notFoundErrorsAreToldApart() {
        // The code is judged together with its domain: status 404 counts and 500 does not, and
        // among connection errors -102 counts and -3 does not.
        QVERIFY(isNotFoundError(QWebEngineLoadingInfo::HttpStatusCodeDomain, 404));
        QVERIFY(!isNotFoundError(QWebEngineLoadingInfo::HttpStatusCodeDomain, 500));
        QVERIFY(isNotFoundError(QWebEngineLoadingInfo::ConnectionErrorDomain, -102));
        QVERIFY(isNotFoundError(QWebEngineLoadingInfo::DnsErrorDomain, -105));
        QVERIFY(!isNotFoundError(QWebEngineLoadingInfo::CertificateErrorDomain, -200));
        QVERIFY(!isNotFoundError(QWebEngineLoadingInfo::ConnectionErrorDomain, -3));
    }

    void catchCommandsGiveTheirCatchTypes() {
        // The types do not follow the order of the commands: 121 to 124 give 1, 3, 2 and 0.
        // Subtracting a base number would therefore not work. The untyped command 125 gives -1.
        QCOMPARE(catchTypeForCommand(124), 0);
        QCOMPARE(catchTypeForCommand(121), 1);
        QCOMPARE(catchTypeForCommand(123), 2);
        QCOMPARE(catchTypeForCommand(122), 3);
        QCOMPARE(catchTypeForCommand(125), -1);
    }
};

QTEST_MAIN(BrowserRulesTest)
#include "browser_rules_test.moc"
