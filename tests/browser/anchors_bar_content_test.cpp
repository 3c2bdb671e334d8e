// The collection bar's two panels together: the URL list follows the node
// selected in the tree, its count header, its three buttons, double-click
// navigation, its scroll width and layout, and the panel folding.
#include "browser/anchor_list_wnd.h"
#include "browser/anchor_tree.h"
#include "browser/anchor_urls_list.h"
#include "browser/anchors_bar_content.h"
#include "browser/link_gathering.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace lumetta;
using namespace lumetta::ui;

using Strings = std::vector<std::string>;

namespace {

// Builds a div snapshot with one "a" descendant for each href, in the given order and with repeats
// kept. The html argument serves as outerHtml and innerText alike, so a test can later recognise
// the element by it; fields not set here keep their defaults.
ElementSnapshot withLinks(const std::string& html, const std::vector<std::string>& hrefs) {
    ElementSnapshot snapshot;
    snapshot.self = {"div", "", "", ""};
    snapshot.outerHtml = html;
    snapshot.innerText = html;
    for (const std::string& href : hrefs) {
        snapshot.descendants.push_back({"a", href, "", ""});
    }
    return snapshot;
}

// Gathers the row texts from top to bottom, so one comparison covers count, order and repeats
// together.
QStringList lines(const AnchorUrlsList* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row) {
        texts << list->item(row)->text();
    }
    return texts;
}

} // namespace

// Each test builds its own Fixture, so a cut or a changed selection in one test cannot reach the
// next. Most tests start by selecting a tree node, because the list shows nothing until an element
// with listed links is current.
class AnchorsBarContentTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Must stay the first member: members are initialised in declaration order, and the three
        // pointers below are fetched from the bar or from one another. They are borrowed, not
        // owned.
        AnchorsBarContent bar;
        AnchorTree* tree = bar.tree();
        AnchorListWnd* panel = bar.urlListPanel();
        AnchorUrlsList* list = panel->list();
        // Shows the bar before filling it, since the mouse and geometry checks need a window that
        // is really on screen. It ends with one page of two elements: child 0 with four links,
        // child 1 caught as text only.
        Fixture() {
            bar.resize(260, 420);
            bar.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bar));
            // The address ending in /x stands in rows 0 and 2, so a test can tell a cut by row
            // from a cut by text.
            bar.catchElement(CATCH_ALL_LINKS,
                             withLinks("<p>1</p>", {"http://a.test/x", "http://a.test/y",
                                                    "http://a.test/x", "http://a.test/z"}),
                             QStringLiteral("http://a.test/"), QStringLiteral("A"));
            // The same address and title as above put this element under the same page node. Its
            // link must never be listed, because the element was caught as text only.
            bar.catchElement(CATCH_TEXT_ONLY, withLinks("<p>2</p>", {"http://a.test/w"}),
                             QStringLiteral("http://a.test/"), QStringLiteral("A"));
        }
        // Looked up anew on each call instead of being stored, because a cut can remove the page.
        // It gives null once the root has no children.
        QTreeWidgetItem* pageNode() const { return tree->rootItem()->child(0); }
        void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
        // Ticks the boxes directly, without the mouse. The rows must exist, as item() returns null
        // for a row out of range.
        void check(std::initializer_list<int> rows) {
            for (int row : rows) {
                list->item(row)->setCheckState(Qt::Checked);
            }
        }
    };

private slots:
    void listFollowsTheSelectedNode() {
        Fixture f;
        // The empty header ends right after the 0, while a filled one has a space after its
        // number, as in "URL Number:4 ".
        QCOMPARE(f.panel->headerText(), QStringLiteral("URL Number:0"));
        f.tree->setCurrentItem(f.pageNode()->child(0));
        QCOMPARE(lines(f.list), (QStringList{"http://a.test/x", "http://a.test/y",
                                             "http://a.test/x", "http://a.test/z"}));
        QCOMPARE(f.list->linkAt(1), QStringLiteral("http://a.test/y"));
        QCOMPARE(f.list->item(1)->toolTip(), QStringLiteral("Click open :http://a.test/y"));
        QCOMPARE(f.panel->headerText(), QStringLiteral("URL Number:4 "));
        QVERIFY(f.list->checkedRows().empty());

        // An element caught as text only, a page node, the root: nothing listed.
        for (QTreeWidgetItem* node : {f.pageNode()->child(1), f.pageNode(), f.tree->rootItem()}) {
            // Refills the list before each node is tried. Otherwise the second and third rounds
            // would start from an empty list and prove nothing.
            f.tree->setCurrentItem(f.pageNode()->child(0));
            f.tree->setCurrentItem(node);
            QCOMPARE(f.list->count(), 0);
            QCOMPARE(f.panel->headerText(), QStringLiteral("URL Number:0"));
        }
    }

    void selectAllUnselectAndCutButtons() {
        Fixture f;
        f.tree->setCurrentItem(f.pageNode()->child(0));
        QToolButton* selectAll = f.panel->button(AnchorListWnd::SELECT_ALL_ID);
        QToolButton* unselect = f.panel->button(AnchorListWnd::UNSELECT_ID);
        QToolButton* cut = f.panel->button(AnchorListWnd::CUT_ID);
        QCOMPARE(selectAll->text(), QStringLiteral("Select All"));
        QCOMPARE(selectAll->toolTip(), QStringLiteral("Set All the Items Checked"));
        QCOMPARE(unselect->text(), QStringLiteral("Unselect"));
        QCOMPARE(unselect->toolTip(), QStringLiteral("Reset All the Checked Items"));
        QCOMPARE(cut->text(), QStringLiteral("Cut"));
        QCOMPARE(cut->toolTip(), QStringLiteral("Cut All the Checked Items"));

        f.click(selectAll);
        // checkedRows() gives row numbers in ascending order, counted from 0.
        QCOMPARE(f.list->checkedRows(), (std::vector<int>{0, 1, 2, 3}));
        f.click(unselect);
        QVERIFY(f.list->checkedRows().empty());

        // Nothing checked: nothing changes.
        QSignalSpy changed(&f.bar, &AnchorsBarContent::collectionChanged);
        f.click(cut);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.list->count(), 4);

        // One of two equal links and the last one go; the rest stay in order.
        f.check({2, 3});
        // Rows 2 and 3 are the second /x and /z, which leaves /x and /y. A cut by text would also
        // have taken row 0.
        f.click(cut);
        // Two links go in one cut, yet the change is told once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(lines(f.list), (QStringList{"http://a.test/x", "http://a.test/y"}));
        QCOMPARE(f.panel->headerText(), QStringLiteral("URL Number:2 "));
        // Each entry has the byte 1 in front of the address. The escape ends after 01 because the
        // h that follows is no hexadecimal digit. The second element's /w is absent, since it was
        // caught as text only.
        QCOMPARE(f.bar.linkList(), (Strings{"\x01http://a.test/x", "\x01http://a.test/y"}));

        // All links cut: the element stays, with its HTML.
        f.click(selectAll);
        f.click(cut);
        QCOMPARE(f.list->count(), 0);
        QCOMPARE(f.panel->headerText(), QStringLiteral("URL Number:0"));
        QCOMPARE(f.pageNode()->childCount(), 2);
        QCOMPARE(f.bar.outline().pages[0].elementHtml, (Strings{"<p>1</p>", "<p>2</p>"}));
        QVERIFY(f.bar.linkList().empty());
    }

    void doubleClickAsksToOpenTheLink() {
        Fixture f;
        f.tree->setCurrentItem(f.pageNode()->child(0));
        QSignalSpy navigate(&f.bar, &AnchorsBarContent::navigateRequested);
        // The rectangle is in viewport coordinates, so the point has to be mapped to the bar
        // before it is sent to the bar's window.
        const QPoint line = f.list->visualItemRect(f.list->item(1)).center();
        QTest::mouseDClick(f.bar.windowHandle(), Qt::LeftButton, {},
                           f.list->viewport()->mapTo(&f.bar, line));
        // The two presses of a double click must add up to a single request.
        QCOMPARE(navigate.count(), 1);
        QCOMPARE(navigate.at(0).at(0).toString(), QStringLiteral("http://a.test/y"));
    }

    // Cutting the node whose links are listed leaves no stale list behind.
    void cuttingTheListedElementEmptiesTheList() {
        Fixture f;
        QSignalSpy changed(&f.bar, &AnchorsBarContent::collectionChanged);
        f.tree->setCurrentItem(f.pageNode()->child(0));
        // cut() on the bar works on the tree's current node: here the first element, further down
        // the whole page.
        f.bar.cut();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.pageNode()->childCount(), 1);
        // After the cut the tree may make another item current. The panel has to agree with
        // whatever that is, so the test compares the two and names no fixed element.
        QVERIFY(f.panel->element() == AnchorTree::elementOf(f.tree->currentItem()));
        f.tree->setCurrentItem(f.pageNode());
        f.bar.cut();
        QCOMPARE(f.bar.pageCount(), 0);
        QCOMPARE(f.panel->element(), nullptr);
        QCOMPARE(f.list->count(), 0);
        QCOMPARE(f.panel->headerText(), QStringLiteral("URL Number:0"));
    }

    void scrollWidthIsFiveQuartersOfTheWidestLine() {
        Fixture f;
        const std::string longLink = "http://a.test/" + std::string(120, 'w');
        // Another address and title make a second page, which is why the element is found under
        // child 1 of the root.
        f.bar.catchElement(CATCH_ALL_LINKS, withLinks("<p>3</p>", {"http://a.test/", longLink}),
                           QStringLiteral("http://b.test/"), QStringLiteral("B"));
        f.tree->setCurrentItem(f.tree->rootItem()->child(1)->child(0));
        const int widest =
            f.list->fontMetrics().horizontalAdvance(QString::fromStdString(longLink));
        // Multiplying before dividing matters in whole numbers: a width of 1001 gives 5005 / 4 =
        // 1251, while dividing first would give 1250.
        QCOMPARE(f.list->horizontalExtent(), widest * 5 / 4);
        QCOMPARE(f.list->horizontalScrollBar()->maximum(),
                 widest * 5 / 4 - f.list->viewport()->width());
        // A narrow list again.
        f.tree->setCurrentItem(f.pageNode()->child(0));
        // The extent has to shrink as well, so it must follow the lines now listed and not the
        // widest line ever shown.
        QCOMPARE(f.list->horizontalExtent(),
                 f.list->fontMetrics().horizontalAdvance(QStringLiteral("http://a.test/x")) * 5 /
                     4);
    }

    void panelLayoutAndFolding() {
        Fixture f;
        const QRect area = f.panel->rect();
        QCOMPARE(f.panel->header()->geometry(), QRect(0, 0, area.width(), 16));
        // The 21 pixels at the bottom hold the 20-pixel buttons and a gap of one. In a panel 200
        // high the list is 163 high and ends at 179, and the buttons start at 180.
        QCOMPARE(f.list->geometry(), QRect(0, 16, area.width(), area.height() - 21 - 16));
        for (int id :
             {AnchorListWnd::SELECT_ALL_ID, AnchorListWnd::UNSELECT_ID, AnchorListWnd::CUT_ID}) {
            QCOMPARE(f.panel->button(id)->size(), QSize(70, 20));
            // The caption and its image are not cut short.
            QVERIFY(f.panel->button(id)->sizeHint().width() <= 70);
            QCOMPARE(f.panel->button(id)->y() + 20, area.height());
        }
        // The buttons stand 70 pixels apart, which is exactly their width, so there is no gap
        // between them.
        QCOMPARE(f.panel->button(AnchorListWnd::UNSELECT_ID)->x(), 70);
        QCOMPARE(f.panel->button(AnchorListWnd::CUT_ID)->x(), 140);
        QCOMPARE(f.panel->header()->sectionSize(0), area.width());

        // Folding the "URL List" panel hides its list and its buttons.
        auto* strip = qobject_cast<QToolButton*>(f.bar.panelStrip(1));
        // The cast gives null if the strip is not a tool button; stopping here keeps the lines
        // below from using a null pointer.
        QVERIFY(strip != nullptr);
        QCOMPARE(strip->text(), QStringLiteral("URL List"));
        QCOMPARE(qobject_cast<QToolButton*>(f.bar.panelStrip(0))->text(),
                 QStringLiteral("Web Resource-collection"));
        f.click(strip);
        // isVisible() is also false when a parent is hidden, so this holds whether the button
        // itself or the panel around it is hidden.
        QVERIFY(!f.panel->button(AnchorListWnd::CUT_ID)->isVisible());
        QVERIFY(f.tree->isVisible());
        f.click(strip);
        QVERIFY(f.panel->button(AnchorListWnd::CUT_ID)->isVisible());
    }
};

// Supplies main(). The .moc include that follows is needed because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_MAIN(AnchorsBarContentTest)
#include "anchors_bar_content_test.moc"
