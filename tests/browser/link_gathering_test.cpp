// The links a caught element contributes, by catch type: which elements
// count, letter case, "about:blank", mailto and javascript links, style
// sheets and frames.
#include "browser/link_gathering.h"

#include <QTest>

using namespace lumetta::ui;

using Links = std::vector<std::string>;
// Runs GatherLinks on small hand-built snapshots and compares both the list it fills and the bool
// it returns. The helpers below build the nodes, gathersByCatchType_data arranges them into rows,
// and gathersByCatchType runs once per row with a fresh list. Qt carries the row values in
// QVariant, which is why Links has to be declared as a metatype. appendsToTheList stands apart
// from the table because it needs a list that already holds something.
Q_DECLARE_METATYPE(Links)

namespace {

// Nodes are filled by position: tag, href, src, rel. All four are strings, so a swapped pair would
// still compile and only change what the tests mean.
ElementNode anchor(const std::string& href) {
    return {"a", href, "", ""};
}
ElementNode image(const std::string& src) {
    return {"img", "", src, ""};
}
// Takes rel before href, while the node holds href second and rel last.
ElementNode styleLink(const std::string& rel, const std::string& href) {
    return {"link", href, "", rel};
}
ElementNode frame(const std::string& tag, const std::string& src) {
    return {tag, "", src, ""};
}

// Descendants are one flat list. Its order matters, since the expected links follow it.
ElementSnapshot snapshot(ElementNode self, std::vector<ElementNode> descendants = {}) {
    ElementSnapshot element;
    element.self = std::move(self);
    element.descendants = std::move(descendants);
    return element;
}

// One element with something of every kind inside, in this order.
ElementSnapshot mixedBlock() {
    // The div has no link of its own, so whatever is gathered comes from the list. The capitals in
    // the addresses show which kinds get lower-cased, the icon link must not turn up, and the
    // repeated anchor shows that duplicates stay.
    return snapshot({"div", "", "", ""}, {
                                             anchor("http://Site.test/A.html"),
                                             image("http://Site.test/Pic.PNG"),
                                             styleLink("StyleSheet", "http://Site.test/Look.CSS"),
                                             frame("iframe", "http://Site.test/Inner.HTML"),
                                             frame("frame", "http://Site.test/Side.html"),
                                             styleLink("icon", "http://Site.test/fav.ico"),
                                             anchor("http://Site.test/A.html"),
                                         });
}

} // namespace

class LinkGatheringTest : public QObject {
    Q_OBJECT
private slots:
    void gathersByCatchType_data() {
        QTest::addColumn<ElementSnapshot>("element");
        QTest::addColumn<int>("type");
        QTest::addColumn<Links>("expected");
        QTest::addColumn<bool>("result");

        QTest::newRow("text only gathers nothing but succeeds")
            << mixedBlock() << 0 << Links{} << true;
        // Links come in element order, not grouped by kind. Only the image is lower-cased: Pic.PNG
        // becomes pic.png, while Look.CSS keeps its capitals.
        QTest::newRow("all links: anchors, images, style sheets; repeats kept")
            << mixedBlock() << 1
            << Links{"http://Site.test/A.html", "http://site.test/pic.png",
                     "http://Site.test/Look.CSS", "http://Site.test/A.html"}
            << true;
        QTest::newRow("page links: anchors and style sheets")
            << mixedBlock() << 2
            << Links{"http://Site.test/A.html", "http://Site.test/Look.CSS",
                     "http://Site.test/A.html"}
            << true;
        QTest::newRow("source links: images and frames, lower-cased")
            << mixedBlock() << 3
            << Links{"http://site.test/pic.png", "http://site.test/inner.html",
                     "http://site.test/side.html"}
            << true;
        // Gathers nothing, like type 0, but reports false where type 0 reports true.
        QTest::newRow("unknown type gathers nothing") << mixedBlock() << 7 << Links{} << false;

        QTest::newRow("javascript anchor caught itself is taken as it is")
            << snapshot(anchor("javascript:go('X')")) << 1 << Links{"javascript:go('X')"} << true;
        // The filters for inner anchors do not apply to the caught anchor itself: neither the
        // leading mailto nor the about:blank changes anything.
        QTest::newRow("caught anchor keeps about:blank and mailto")
            << snapshot(anchor("mailto:a@Site.test?about:blank")) << 2
            << Links{"mailto:a@Site.test?about:blank"} << true;
        QTest::newRow("caught anchor is no source link")
            << snapshot(anchor("http://Site.test/x.html")) << 3 << Links{} << false;
        // Only the fourth of the five survives. The first two contain "javascript:" and the third
        // starts with mailto. The last starts with mailto only once about:blank is taken out, so
        // that removal has to come before the mailto check.
        QTest::newRow("inner anchors: javascript anywhere and leading mailto skipped")
            << snapshot({"p", "", "", ""},
                        {anchor("javascript:void(0)"), anchor("http://Site.test/?javascript:1"),
                         anchor("mailto:me@site.test"), anchor("http://Site.test/mailto:me"),
                         anchor("about:blankmailto:me@site.test")})
            << 1 << Links{"http://Site.test/mailto:me"} << true;
        // The second anchor becomes empty after the removal and the third is empty from the start;
        // neither may leave an empty string in the list.
        QTest::newRow("inner anchor loses every about:blank, keeps its case")
            << snapshot({"p", "", "", ""}, {anchor("about:blankhttp://Site.test/P.html"),
                                            anchor("about:blank"), anchor("")})
            << 2 << Links{"http://Site.test/P.html"} << true;
        QTest::newRow("caught image lower-cased, ABOUT:BLANK removed")
            << snapshot(image("ABOUT:BLANKHTTP://SITE.TEST/LOGO.GIF")) << 3
            << Links{"http://site.test/logo.gif"} << true;
        QTest::newRow("caught image that is only about:blank gives nothing")
            << snapshot(image("About:Blank")) << 1 << Links{} << false;
        QTest::newRow("caught image is no page link")
            << snapshot(image("http://site.test/logo.gif")) << 2 << Links{} << false;
        // "STYLESHEET" matches once lower-cased. The other two fail because rel is neither
        // searched for the word nor trimmed: a trailing space is enough to miss.
        QTest::newRow("style sheet rel compared whole, after lower-casing")
            << snapshot({"head", "", "", ""},
                        {styleLink("STYLESHEET", "http://Site.test/A.css"),
                         styleLink("alternate stylesheet", "http://Site.test/B.css"),
                         styleLink("stylesheet ", "http://Site.test/C.css")})
            << 1 << Links{"http://Site.test/A.css"} << true;
        QTest::newRow("caught link element and frame are not gathered themselves")
            << snapshot(styleLink("stylesheet", "http://Site.test/A.css")) << 1 << Links{} << false;
        QTest::newRow("caught frame gives nothing even for source links")
            << snapshot(frame("iframe", "http://site.test/f.html")) << 3 << Links{} << false;
        QTest::newRow("frames only with source links")
            << snapshot({"div", "", "", ""}, {frame("iframe", "http://site.test/f.html")}) << 1
            << Links{} << false;
    }

    void gathersByCatchType() {
        QFETCH(ElementSnapshot, element);
        QFETCH(int, type);
        QFETCH(Links, expected);
        QFETCH(bool, result);
        Links links;
        // The result is compared first, so a row with the wrong result stops before its list is
        // looked at.
        QCOMPARE(GatherLinks(element, type, links), result);
        QCOMPARE(links, expected);
    }

    // Links are appended to what the list holds; the result says whether
    // the list is non-empty.
    void appendsToTheList() {
        Links links{"http://earlier.test/"};
        // The div adds nothing, so true comes from the earlier entry alone; a result counting only
        // new links would be false here.
        QVERIFY(GatherLinks(snapshot({"div", "", "", ""}), 1, links));
        QVERIFY(GatherLinks(snapshot(anchor("http://Site.test/")), 1, links));
        QCOMPARE(links, (Links{"http://earlier.test/", "http://Site.test/"}));
    }
};

QTEST_GUILESS_MAIN(LinkGatheringTest)
#include "link_gathering_test.moc"
