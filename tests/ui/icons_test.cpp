// The program's own images: every toolbar button has a normal and a
// disabled look at 30 x 33, the disabled look is grey, and the close button
// and program icon are there.
#include "ui/icons.h"

#include <QImage>
#include <QTest>

using namespace lumetta::ui;

namespace {

// The saturation is the highest of the counted pixels, so a single coloured pixel is enough to
// raise it. A fully transparent image leaves both values at 0.
struct Coverage {
    int opaque = 0;
    int maxSaturation = 0;
};

Coverage coverage(const QPixmap& pixmap) {
    Coverage result;
    // ARGB32 holds colours that are not multiplied by their alpha, so the saturation of
    // half-transparent pixels is read as drawn.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Pixels less than about half opaque are skipped, so faint edges neither add to the
            // area nor to the saturation.
            if (colour.alpha() < 128) {
                continue;
            }
            ++result.opaque;
            result.maxSaturation = std::max(result.maxSaturation, colour.hsvSaturation());
        }
    }
    return result;
}

} // namespace

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    void toolbarImages() {
        // Relies on the images being numbered from 0 without gaps up to the count.
        for (int index = 0; index < TOOLBAR_IMAGE_COUNT; ++index) {
            const auto image = static_cast<ToolbarImage>(index);
            const QPixmap normal = toolbarPixmap(image, false);
            const QPixmap disabled = toolbarPixmap(image, true);
            QCOMPARE(normal.size(), QSize(30, 33));
            QCOMPARE(disabled.size(), QSize(30, 33));
            // 30 x 33 are 990 pixels, and three quarters in whole numbers are 742, so a normal
            // glyph covers 61 to 741 of them.
            const Coverage normalCover = coverage(normal);
            const Coverage disabledCover = coverage(disabled);
            // A drawn glyph, neither an empty nor a filled square.
            QVERIFY2(normalCover.opaque > 60 && normalCover.opaque < 30 * 33 * 3 / 4,
                     qPrintable(toolbarImagePath(image, false)));
            // On a scale up to 255, at least one pixel must be clearly coloured here, while the
            // disabled look must stay below 20 everywhere.
            QVERIFY2(normalCover.maxSaturation > 100, qPrintable(toolbarImagePath(image, false)));
            QVERIFY2(disabledCover.opaque > 60, qPrintable(toolbarImagePath(image, true)));
            QVERIFY2(disabledCover.maxSaturation < 20, qPrintable(toolbarImagePath(image, true)));

            // QIcon can make up a disabled look from the normal one, so both modes are asked for
            // and must differ.
            const QIcon icon = toolbarIcon(image);
            QVERIFY(!icon.pixmap(QSize(30, 33), QIcon::Disabled).isNull());
            QVERIFY(icon.pixmap(QSize(30, 33), QIcon::Disabled).toImage() !=
                    icon.pixmap(QSize(30, 33), QIcon::Normal).toImage());
        }
    }

    void closeButtonAndProgramIcon() {
        // An icon may return a smaller pixmap than was asked for, so the size check shows that 13
        // x 13 is really available.
        const QPixmap close = hideBarIcon().pixmap(QSize(13, 13));
        QCOMPARE(close.size(), QSize(13, 13));
        QVERIFY(coverage(close).opaque > 10);
        const QIcon program = appIcon();
        // More than half of the square must be covered: over 128 of 256 pixels at side 16, over
        // 2048 of 4096 at side 64.
        for (const int side : {16, 32, 64}) {
            const QPixmap pixmap = program.pixmap(QSize(side, side));
            QCOMPARE(pixmap.size(), QSize(side, side));
            QVERIFY(coverage(pixmap).opaque > side * side / 2);
        }
    }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
