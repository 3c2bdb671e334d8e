// The collection tree and the collection behind it: catching pages and
// elements, names, repeats, cutting, moving nodes by dragging, renaming,
// the context menu's opening rule, and the lists and outline a download
// takes from it.
#include "browser/anchor_tree.h"
#include "browser/link_gathering.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace lumetta;
using namespace lumetta::ui;

using Strings = std::vector<std::string>;

namespace {

ElementSnapshot element(const std::string& html, const std::string& text,
                        std::vector<std::string> hrefs = {}) {
    ElementSnapshot snapshot;
    snapshot.self = {"div", "", "", ""};
    snapshot.outerHtml = html;
    snapshot.innerText = text;
    for (std::string& href : hrefs) {
        snapshot.descendants.push_back({"a", std::move(href), "", ""});
    }
    return snapshot;
}

QStringList labels(const QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i) {
        texts << parent->child(i)->text(0);
    }
    return texts;
}

Strings outlineUrls(const CollectionOutline& outline) {
    Strings urls;
    for (const auto& page : outline.pages) {
        urls.push_back(page.url);
    }
    return urls;
}

} // namespace

class AnchorTreeTest : public QObject {
    Q_OBJECT

    // A shown tree over a fresh collection.
    struct Fixture {
        Collection collection;
        AnchorTree tree{collection};
        Fixture() {
            tree.resize(400, 400);
            tree.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tree));
        }
        // Mouse input goes through the tree's window, as the platform's does
        // (that is also where a right click turns into a context menu).
        QWindow* window() const { return tree.window()->windowHandle(); }
        QPoint at(QPoint viewportPos) const {
            return tree.viewport()->mapTo(tree.window(), viewportPos);
        }
        void drag(QPoint from, QPoint to) {
            QTest::mousePress(window(), Qt::LeftButton, {}, at(from));
            QTest::mouseMove(window(), at(from + QPoint(0, 8)));
            QTest::mouseMove(window(), at(to));
            QTest::mouseRelease(window(), Qt::LeftButton, {}, at(to));
        }
        QTreeWidgetItem* page(int i) const { return tree.rootItem()->child(i); }
        // Catches one element on each of `urls`, titled by the URL's last letter.
        void catchPages(const std::vector<std::string>& urls) {
            for (const std::string& url : urls) {
                QVERIFY(tree.catchElement(
                    CATCH_ALL_LINKS,
                    element("<p>" + url + "</p>", "text of " + url, {url + "link"}), url,
                    std::string(1, url.back())));
            }
        }
    };

    static QStringList menuAfterRightClick(Fixture& f, QPoint pos, int trigger = -1) {
        AnchorTree& tree = f.tree;
        QStringList seen;
        bool fired = false;
        QTimer::singleShot(0, &tree, [&] {
            fired = true;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                seen << action->text();
            }
            if (trigger >= 0) {
                menu->actions().at(trigger)->trigger();
            }
            menu->close();
        });
        QTest::mouseClick(f.window(), Qt::RightButton, {}, f.at(pos));
        [&] { QTRY_VERIFY(fired); }();
        return seen;
    }

private slots:
    void catchesPagesAndElements() {
        Fixture f;
        QSignalSpy changed(&f.tree, &AnchorTree::collectionChanged);
        QVERIFY(f.tree.catchElement(CATCH_ALL_LINKS,
                                    element("<div id=a>A</div>", "\n  First part \t",
                                            {"http://Site.test/1.html", "http://Site.test/2.html"}),
                                    "http://site.test/", "  Site Title \r\n"));
        QVERIFY(f.tree.catchElement(CATCH_TEXT_ONLY,
                                    element("<div id=b>B</div>", "", {"http://Site.test/3.html"}),
                                    "http://site.test/", "ignored for a known page"));
        // Another letter case is another page.
        QVERIFY(f.tree.catchElement(CATCH_PAGE_LINKS,
                                    element("<div id=c>C</div>", "Third", {"http://Other.test/"}),
                                    "http://SITE.test/", ""));
        QCOMPARE(changed.count(), 3);

        QCOMPARE(labels(f.tree.rootItem()), (QStringList{"Site Title", "Page1"}));
        QCOMPARE(labels(f.page(0)), (QStringList{"First part", "Anchor1"}));
        QCOMPARE(f.page(0)->toolTip(0), QStringLiteral("http://site.test/"));
        QCOMPARE(f.page(0)->child(0)->toolTip(0), QStringLiteral("First part"));
        QCOMPARE(f.tree.rootItem()->toolTip(0), QString());

        const CollectedPage* page = f.tree.pageOf(f.page(0));
        QVERIFY(page != nullptr);
        QCOMPARE(page->url, std::string("http://site.test/"));
        QCOMPARE(page->elements.size(), std::size_t(2));
        const CollectedElement* first = AnchorTree::elementOf(f.page(0)->child(0));
        QCOMPARE(first, page->elements[0].get());
        QCOMPARE(first->page, page);
        QCOMPARE(first->treeItem, static_cast<TreeKey>(f.page(0)->child(0)));
        QCOMPARE(first->html, std::string("<div id=a>A</div>"));
        QVERIFY(page->elements[1]->links.empty());

        QCOMPARE(f.collection.count(), 2);
        QCOMPARE(f.collection.pageUrlList(), (Strings{"http://site.test/", "http://SITE.test/"}));
        QCOMPARE(f.collection.linkList(),
                 (Strings{"\x01http://Site.test/1.html", "\x01http://Site.test/2.html",
                          "\x01http://Other.test/"}));
    }

    // Repeats are measured within one page, both ways round; nothing
    // changes and nothing is said.
    // The crawl is handed each link's target without its fragment (it
    // skips URLs with "#"); the element keeps its links as caught, and the
    // writers see the targets the crawl fetches.
    void linksReachTheCrawlWithoutFragments() {
        Fixture f;
        const std::string url = "http://site.test/";
        QVERIFY(f.tree.catchElement(
            1,
            element("<p>x</p>", "x", {"http://site.test/a.html#part", "#", "http://site.test/b"}),
            url, "T"));
        QCOMPARE(f.collection.linkList(),
                 (Strings{"\x01http://site.test/a.html", "\x01http://site.test/b"}));
        QCOMPARE(f.tree.outline().pages.at(0).links,
                 (Strings{"http://site.test/a.html", "http://site.test/b"}));
        const CollectedElement* caught = AnchorTree::elementOf(f.page(0)->child(0));
        QCOMPARE(caught->links,
                 (Strings{"http://site.test/a.html#part", "#", "http://site.test/b"}));
    }

    void discardsRepeatsWithinAPage() {
        Fixture f;
        const std::string url = "http://site.test/";
        QVERIFY(f.tree.catchElement(1, element("<p>one <b>two</b></p>", "x", {"l1"}), url, "T"));
        QSignalSpy changed(&f.tree, &AnchorTree::collectionChanged);
        QVERIFY(!f.tree.catchElement(1, element("<p>one <b>two</b></p>", "x"), url, "T"));
        QVERIFY(!f.tree.catchElement(1, element("<b>two</b>", "inside"), url, "T"));
        QVERIFY(!f.tree.catchElement(1, element("<div><p>one <b>two</b></p></div>", "around"), url,
                                     "T"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.page(0)->childCount(), 1);
        // The same HTML on another page is kept.
        QVERIFY(f.tree.catchElement(1, element("<b>two</b>", "inside"), "http://site.test/b", "T"));
        QCOMPARE(f.collection.count(), 2);
    }

    // Untitled pages and textless elements are numbered by how many there
    // are at that moment, so after a removal names repeat.
    void numbersUntitledPagesAndTextlessElements() {
        Fixture f;
        f.tree.catchElement(0, element("<i>1</i>", " "), "u0", "");
        f.tree.catchElement(0, element("<i>2</i>", ""), "u1", "\t");
        f.tree.catchElement(0, element("<i>3</i>", ""), "u1", "");
        f.tree.catchElement(0, element("<i>4</i>", ""), "u1", "");
        QCOMPARE(labels(f.tree.rootItem()), (QStringList{"Page0", "Page1"}));
        QCOMPARE(labels(f.page(0)), (QStringList{"Anchor0"}));
        QCOMPARE(labels(f.page(1)), (QStringList{"Anchor0", "Anchor1", "Anchor2"}));

        f.tree.setCurrentItem(f.page(1)->child(1));
        f.tree.cut();
        f.tree.catchElement(0, element("<i>5</i>", ""), "u1", "");
        QCOMPARE(labels(f.page(1)), (QStringList{"Anchor0", "Anchor2", "Anchor2"}));

        f.tree.setCurrentItem(f.page(0));
        f.tree.cut();
        f.tree.catchElement(0, element("<i>6</i>", ""), "u2", "");
        QCOMPARE(labels(f.tree.rootItem()), (QStringList{"Page1", "Page1"}));
    }

    void cutsTheSelectedNode() {
        Fixture f;
        f.tree.catchElement(1, element("<a>1</a>", "one", {"l1"}), "u0", "P0");
        f.tree.catchElement(1, element("<a>2</a>", "two", {"l2"}), "u0", "P0");
        f.tree.catchElement(1, element("<a>3</a>", "three", {"l3"}), "u1", "P1");
        QSignalSpy changed(&f.tree, &AnchorTree::collectionChanged);

        // Nothing selected, or the root: nothing happens.
        f.tree.clearSelection();
        f.tree.cut();
        f.tree.setCurrentItem(f.tree.rootItem());
        f.tree.cut();
        f.tree.cutAll();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.collection.count(), 2);

        // An element of a page with two: the page stays.
        f.tree.setCurrentItem(f.page(0)->child(0));
        f.tree.cut();
        QCOMPARE(labels(f.page(0)), (QStringList{"two"}));
        QCOMPARE(f.collection.linkList(), (Strings{"\x01l2", "\x01l3"}));
        // Its only element left: the page goes too.
        f.tree.setCurrentItem(f.page(0)->child(0));
        f.tree.cut();
        QCOMPARE(labels(f.tree.rootItem()), (QStringList{"P1"}));
        QCOMPARE(f.collection.pageUrlList(), (Strings{"u1"}));
        // A page node goes with its elements.
        f.tree.setCurrentItem(f.page(0));
        f.tree.cut();
        QCOMPARE(f.tree.rootItem()->childCount(), 0);
        QCOMPARE(f.collection.count(), 0);
        QCOMPARE(changed.count(), 3);
    }

    void cutAllTakesTheSiblingsToo() {
        Fixture f;
        f.tree.catchElement(1, element("<a>1</a>", "one", {"l1"}), "u0", "P0");
        f.tree.catchElement(1, element("<a>2</a>", "two", {"l2"}), "u0", "P0");
        f.tree.catchElement(1, element("<a>3</a>", "three", {"l3"}), "u1", "P1");

        // On an element: the page stays, empty, and is still written.
        f.tree.setCurrentItem(f.page(0)->child(1));
        f.tree.cutAll();
        QCOMPARE(f.page(0)->childCount(), 0);
        QCOMPARE(f.collection.count(), 2);
        QCOMPARE(f.collection.linkList(), (Strings{"\x01l3"}));
        const CollectionOutline outline = f.tree.outline();
        QCOMPARE(outline.pages.size(), std::size_t(2));
        QVERIFY(outline.pages[0].elementHtml.empty());

        // On a page: every page goes, the root stays.
        f.tree.setCurrentItem(f.page(1));
        f.tree.cutAll();
        QCOMPARE(f.tree.topLevelItemCount(), 1);
        QCOMPARE(f.tree.rootItem()->childCount(), 0);
        QCOMPARE(f.collection.count(), 0);
        QVERIFY(f.tree.outline().pages.empty());
    }

    // A drag with the mouse moves a page node after the node it is dropped
    // on: the written order follows the tree, the crawl's lists do not.
    void dragMovesAPageWithinTheTree() {
        Fixture f;
        f.catchPages({"http://a.test/A", "http://b.test/B", "http://c.test/C"});
        f.tree.catchElement(1, element("<p>second</p>", "second", {"a2"}), "http://a.test/A", "");
        QTreeWidgetItem* dragged = f.page(0);
        const CollectedPage* page = f.tree.pageOf(dragged);
        QSignalSpy changed(&f.tree, &AnchorTree::collectionChanged);

        f.drag(f.tree.labelRect(dragged).center(), f.tree.labelRect(f.page(2)).center());

        QCOMPARE(labels(f.tree.rootItem()), (QStringList{"B", "C", "A"}));
        QTreeWidgetItem* moved = f.page(2);
        QCOMPARE(f.tree.pageOf(moved), page);
        QCOMPARE(f.collection.keyOf(page), static_cast<TreeKey>(moved));
        QCOMPARE(labels(moved), (QStringList{"text of http://a.test/A", "second"}));
        QCOMPARE(AnchorTree::elementOf(moved->child(1))->treeItem,
                 static_cast<TreeKey>(moved->child(1)));
        QCOMPARE(outlineUrls(f.tree.outline()),
                 (Strings{"http://b.test/B", "http://c.test/C", "http://a.test/A"}));
        QCOMPARE(f.tree.outline().pages[2].elementHtml,
                 (Strings{"<p>http://a.test/A</p>", "<p>second</p>"}));
        QCOMPARE(f.collection.pageUrlList(),
                 (Strings{"http://a.test/A", "http://b.test/B", "http://c.test/C"}));
        QCOMPARE(f.collection.linkList().front(), std::string("\x01http://a.test/Alink"));
        QCOMPARE(changed.count(), 1);
    }

    void dragMovesAnElementWithinItsPage() {
        Fixture f;
        const std::string url = "http://a.test/";
        for (const char* text : {"one", "two", "three"}) {
            f.tree.catchElement(1, element(std::string("<p>") + text + "</p>", text), url, "A");
        }
        QTreeWidgetItem* pageNode = f.page(0);
        const QPoint from = f.tree.labelRect(pageNode->child(2)).center();
        const QPoint to = f.tree.labelRect(pageNode->child(0)).center();
        QTest::mousePress(f.window(), Qt::LeftButton, {}, f.at(from));
        QTest::mouseMove(f.window(), f.at(from - QPoint(0, 8)));
        QTest::mouseMove(f.window(), f.at(to));
        // The node under the mouse shows as the drop target until the release.
        QVERIFY(pageNode->child(0)->data(0, Qt::BackgroundRole).isValid());
        QVERIFY(!pageNode->child(1)->data(0, Qt::BackgroundRole).isValid());
        QTest::mouseRelease(f.window(), Qt::LeftButton, {}, f.at(to));
        QCOMPARE(labels(pageNode), (QStringList{"one", "three", "two"}));
        QVERIFY(!pageNode->child(0)->data(0, Qt::BackgroundRole).isValid());
        QCOMPARE(f.tree.outline().pages[0].elementHtml,
                 (Strings{"<p>one</p>", "<p>three</p>", "<p>two</p>"}));
        // The page's own element order (catch order) stays.
        QCOMPARE(f.tree.pageOf(pageNode)->elements[2]->name, std::string("three"));
        QCOMPARE(AnchorTree::elementOf(pageNode->child(1))->treeItem,
                 static_cast<TreeKey>(pageNode->child(1)));
    }

    // Drops that move nothing: onto another page's element, onto the root,
    // onto a node of another level, onto itself, over empty space; and the
    // root cannot be dragged.
    void dropsThatMoveNothing() {
        Fixture f;
        f.catchPages({"http://a.test/A", "http://b.test/B"});
        QSignalSpy changed(&f.tree, &AnchorTree::collectionChanged);
        const QPoint below =
            f.tree.visualItemRect(f.page(1)->child(0)).bottomLeft() + QPoint(5, 60);
        auto drag = [&](QTreeWidgetItem* from, QPoint to) {
            f.drag(f.tree.labelRect(from).center(), to);
        };
        auto centre = [&](QTreeWidgetItem* item) { return f.tree.labelRect(item).center(); };
        drag(f.page(0)->child(0), centre(f.page(1)->child(0)));
        drag(f.page(0)->child(0), centre(f.page(1)));
        drag(f.page(0), centre(f.tree.rootItem()));
        drag(f.page(0), centre(f.page(1)->child(0)));
        drag(f.tree.rootItem(), centre(f.page(1)));
        drag(f.page(0), below);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(labels(f.tree.rootItem()), (QStringList{"A", "B"}));
        QCOMPARE(f.page(0)->childCount(), 1);
        QCOMPARE(f.page(1)->childCount(), 1);
        QVERIFY(f.tree.moveNode(f.page(0), f.page(0)) == nullptr);
        // No node is left marked as a drop target.
        for (QTreeWidgetItem* item : {f.tree.rootItem(), f.page(0), f.page(1)}) {
            QCOMPARE(item->data(0, Qt::BackgroundRole), QVariant());
        }
    }

    void renamesWithTheKeyboard() {
        Fixture f;
        f.tree.catchElement(1, element("<p>x</p>", "old element"), "http://a.test/", "Old page");
        QSignalSpy changed(&f.tree, &AnchorTree::collectionChanged);
        auto rename = [&](QTreeWidgetItem* item, const QString& text) {
            f.tree.setFocus();
            f.tree.setCurrentItem(item);
            QTest::keyClick(&f.tree, Qt::Key_F2);
            QLineEdit* editor = nullptr;
            for (QLineEdit* open : f.tree.findChildren<QLineEdit*>()) {
                editor = open->isVisible() ? open : editor;
            }
            if (editor == nullptr) {
                return false;
            }
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Delete);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            // The editor hands its text over, and goes, from the event loop.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return true;
        };
        QVERIFY(rename(f.page(0), "New page"));
        QVERIFY(rename(f.page(0)->child(0), "New element"));
        QCOMPARE(f.tree.pageOf(f.page(0))->name, std::string("New page"));
        QCOMPARE(AnchorTree::elementOf(f.page(0)->child(0))->name, std::string("New element"));
        QCOMPARE(f.page(0)->child(0)->toolTip(0), QStringLiteral("New element"));
        QCOMPARE(f.tree.outline().pages[0].name, std::string("New page"));
        QCOMPARE(changed.count(), 2);

        // An empty label keeps the name; the root has no editor.
        QVERIFY(rename(f.page(0), ""));
        QCOMPARE(f.page(0)->text(0), QStringLiteral("New page"));
        QCOMPARE(f.tree.pageOf(f.page(0))->name, std::string("New page"));
        QVERIFY(!rename(f.tree.rootItem(), "Other"));
        QCOMPARE(f.tree.rootItem()->text(0), QStringLiteral("Pages"));
        QCOMPARE(changed.count(), 2);
    }

    // The menu opens on a right click on the label of the selected node,
    // never for the root; a right click selects nothing.
    void contextMenuOpeningRule() {
        Fixture f;
        f.tree.catchElement(1, element("<p>1</p>", "one"), "u0", "First page");
        f.tree.catchElement(1, element("<p>2</p>", "two"), "u1", "Second page");
        const QStringList menu{"Cut", "Cut All"};

        f.tree.setCurrentItem(f.page(0));
        const QRect label = f.tree.labelRect(f.page(0));
        QCOMPARE(menuAfterRightClick(f, label.center()), menu);
        // Same row, right of the label.
        QVERIFY(menuAfterRightClick(f, QPoint(label.right() + 30, label.center().y())).isEmpty());
        // Another node's label: no menu, the selection stays.
        QVERIFY(menuAfterRightClick(f, f.tree.labelRect(f.page(1)).center()).isEmpty());
        QCOMPARE(f.tree.selectedNode(), f.page(0));
        // The root selected.
        f.tree.setCurrentItem(f.tree.rootItem());
        QVERIFY(menuAfterRightClick(f, f.tree.labelRect(f.tree.rootItem()).center()).isEmpty());

        // Its Cut cuts the selected node.
        f.tree.setCurrentItem(f.page(1)->child(0));
        QCOMPARE(menuAfterRightClick(f, f.tree.labelRect(f.page(1)->child(0)).center(), 0), menu);
        QCOMPARE(labels(f.tree.rootItem()), (QStringList{"First page"}));
    }
};

QTEST_MAIN(AnchorTreeTest)
#include "anchor_tree_test.moc"
