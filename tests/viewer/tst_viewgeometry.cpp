/*
 * Checks the pure arithmetic that places a camera picture and its overlays in a widget, and the
 * pixels of the rendered overlay images. Qt Test calls each private slot on its own, and the tests
 * share no state, so their order does not matter. A slot whose name ends in _data fills a table,
 * and the slot of the same name without the suffix runs once per row, fetching columns by their
 * string names. Renaming a slot or column therefore has to be done on both sides.
 */
#include "tests/support/testhome.h"
#include "viewer/textimage.h"
#include "viewer/viewgeometry.h"

#include <QFontMetrics>

// The arithmetic of the live view and the images of its overlays, without SDL.
class TestViewGeometry : public QObject
{
    Q_OBJECT
private slots:
    void fitTable_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QSize>("display");
        QTest::addColumn<double>("scale");
        QTest::newRow("1080p in 960x700: shrunk to the width")
            << QSize(1920, 1080) << QSize(960, 700) << QSize(960, 540) << 0.5;
        QTest::newRow("1080p in 2560x1440: native, never enlarged")
            << QSize(1920, 1080) << QSize(2560, 1440) << QSize(1920, 1080) << 1.0;
        // The height limits here: 500 * 1920 / 1080 is 888.9, cut to 888. The expected scale is
        // derived from that whole width, 888 / 1920 = 0.4625, and not from 500 / 1080 = 0.46296.
        QTest::newRow("1080p in 1920x500: shrunk to the height")
            << QSize(1920, 1080) << QSize(1920, 500) << QSize(888, 500) << 888.0 / 1920.0;
        QTest::newRow("same aspect, smaller widget")
            << QSize(1920, 1080) << QSize(1280, 720) << QSize(1280, 720) << 1280.0 / 1920.0;
        QTest::newRow("4:3 in a tall widget")
            << QSize(640, 480) << QSize(500, 2000) << QSize(500, 375) << 500.0 / 640.0;
        QTest::newRow("4:3 fits natively")
            << QSize(640, 480) << QSize(1920, 1080) << QSize(640, 480) << 1.0;
        QTest::newRow("width 288 gives 0.15")
            << QSize(1920, 1080) << QSize(288, 700) << QSize(288, 162) << 0.15;
        QTest::newRow("no camera") << QSize() << QSize(960, 700) << QSize() << 0.0;
        QTest::newRow("empty widget") << QSize(1920, 1080) << QSize(0, 0) << QSize() << 0.0;
    }
    void fitTable()
    {
        QFETCH(QSize, frame);
        QFETCH(QSize, widget);
        QFETCH(QSize, display);
        QFETCH(double, scale);
        const ViewGeometry::Fit fit = ViewGeometry::fit(frame, widget);
        // A default QSize is -1 x -1, so the rows without a picture are raised to 0 here. The fit
        // has to report 0 x 0 for them, not an invalid size.
        QCOMPARE(fit.display.width(), qMax(0, display.width()));
        QCOMPARE(fit.display.height(), qMax(0, display.height()));
        QCOMPARE(fit.scale, scale);
    }

    void zoomLimits()
    {
        // Steps are 0.1 wide, so 4.0 is reached on the tenth step and the last two must stay
        // there.
        double scale = 3.0;
        for (int i = 0; i < 12; ++i)
            scale = ViewGeometry::zoomStep(scale, true);
        QCOMPARE(scale, 4.0);
        // A full step down would give 0.05, so the result is clamped to the lower limit.
        QCOMPARE(ViewGeometry::zoomStep(0.15, false), 0.1);
        QCOMPARE(ViewGeometry::zoomStep(0.1, false), 0.1);
        QCOMPARE(ViewGeometry::zoomStep(4.0, true), 4.0);
        QVERIFY(qFuzzyCompare(ViewGeometry::zoomStep(0.5, true), 0.6));
        QVERIFY(qFuzzyCompare(ViewGeometry::zoomStep(0.5, false), 0.4));
    }

    void zoomedSizeTruncates_data()
    {
        QTest::addColumn<int>("stepsFromHalf");
        QTest::addColumn<QSize>("display");
        QTest::newRow("0.5") << 0 << QSize(960, 540);
        QTest::newRow("0.6") << 1 << QSize(1152, 648);
        QTest::newRow("0.7") << 2 << QSize(1344, 756);
        // 35 steps are enough to go from 0.5 to 4.0; the other five press against the limit. The
        // row for 0.1 does the same downwards, with four steps needed out of ten.
        QTest::newRow("4.0") << 40 << QSize(7680, 4320);
        QTest::newRow("0.1") << -10 << QSize(192, 108);
    }
    void zoomedSizeTruncates()
    {
        QFETCH(int, stepsFromHalf);
        QFETCH(QSize, display);
        double scale = 0.5;
        // The scale is built up by repeated steps, as in use, so it may carry a rounding error.
        // The size must still come out whole, as 1920 * 0.7 = 1344.
        for (int i = 0; i < qAbs(stepsFromHalf); ++i)
            scale = ViewGeometry::zoomStep(scale, stepsFromHalf > 0);
        QCOMPARE(ViewGeometry::zoomedSize(QSize(1920, 1080), scale), display);
        // A scale that is not a whole product is truncated.
        QCOMPARE(ViewGeometry::zoomedSize(QSize(1921, 1081), 0.5), QSize(960, 540));
    }

    void placement()
    {
        QCOMPARE(ViewGeometry::pictureRect(QSize(960, 700), QSize(960, 540)),
                 QRect(0, 80, 960, 540));
        // An odd pixel left over goes to the right or bottom: (701 - 540) / 2 is 80.
        QCOMPARE(ViewGeometry::pictureRect(QSize(961, 701), QSize(960, 540)),
                 QRect(0, 80, 960, 540));
        // Larger than the widget: the halves truncate toward zero.
        QCOMPARE(ViewGeometry::pictureRect(QSize(100, 100), QSize(201, 303)),
                 QRect(-50, -101, 201, 303));
        // The x is 960 - 80 - 10: the notice ends 10 pixels before the right edge.
        QCOMPARE(ViewGeometry::noticePosition(QSize(960, 700), 80, ViewGeometry::SnapshotRow),
                 QPoint(870, 30));
    }

    // The watermark stays inside the part of the picture that is seen,
    // below the notices, shrunk when it is large.
    void watermarkRect_data()
    {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QRect>("picture");
        QTest::addColumn<QSize>("watermark");
        QTest::addColumn<QRect>("drawn");
        // The picture ends at x 960 and y 620, and a 10-pixel margin puts the mark at 960 - 40 -
        // 10 = 910 and 620 - 20 - 10 = 590.
        QTest::newRow("letterboxed picture: its corner, not the widget's")
            << QSize(960, 700) << QRect(0, 80, 960, 540) << QSize(40, 20)
            << QRect(910, 590, 40, 20);
        QTest::newRow("pillarboxed picture") << QSize(1600, 900) << QRect(200, 0, 1200, 900)
                                             << QSize(100, 30) << QRect(1290, 860, 100, 30);
        // The third is taken inside the margins: (960 - 20) / 3 is 313. The height follows as 94 *
        // 313 / 1880 = 15.65, cut to 15.
        QTest::newRow("wider than a third of the picture: shrunk, aspect kept")
            << QSize(960, 700) << QRect(0, 80, 960, 540) << QSize(1880, 94)
            << QRect(637, 595, 313, 15);
        // A quarter of 540 - 20 is 130, and the width follows as 200 * 130 / 400 = 65.
        QTest::newRow("taller than a quarter: shrunk")
            << QSize(960, 700) << QRect(0, 80, 960, 540) << QSize(200, 400)
            << QRect(885, 480, 65, 130);
        QTest::newRow("zoomed past the widget: the widget's corner")
            << QSize(640, 480) << QRect(-320, -240, 1280, 960) << QSize(40, 20)
            << QRect(590, 450, 40, 20);
        QTest::newRow("no picture") << QSize(640, 480) << QRect() << QSize(40, 20) << QRect();
        // The picture is valid and wholly seen, but too little of it lies below the notices, so no
        // watermark is drawn.
        QTest::newRow("a picture within the notices' band only")
            << QSize(640, 480) << QRect(0, 0, 640, 85) << QSize(40, 20) << QRect();
    }

    void watermarkRect()
    {
        QFETCH(QSize, widget);
        QFETCH(QRect, picture);
        QFETCH(QSize, watermark);
        QFETCH(QRect, drawn);
        const QRect at = ViewGeometry::watermarkRect(widget, picture, watermark);
        QCOMPARE(at, drawn);
        // QRect::contains is false for a null rectangle, so the rows that expect none must skip
        // these checks.
        if (!at.isEmpty()) {
            QVERIFY(picture.contains(at));
            QVERIFY(QRect(QPoint(0, 0), widget).contains(at));
            QVERIFY(at.top() >= ViewGeometry::NoticeBand);
        }
    }

    void elapsedText()
    {
        QCOMPARE(ViewGeometry::elapsedText(0), QStringLiteral("00:00:00"));
        QCOMPARE(ViewGeometry::elapsedText(999), QStringLiteral("00:00:00"));
        QCOMPARE(ViewGeometry::elapsedText(3723000), QStringLiteral("01:02:03"));
        // Hours do not wrap at a day, and the last case shows them growing to three digits.
        QCOMPARE(ViewGeometry::elapsedText(qint64(25) * 3600 * 1000 + 59000),
                 QStringLiteral("25:00:59"));
        QCOMPARE(ViewGeometry::elapsedText(qint64(100) * 3600 * 1000), QStringLiteral("100:00:00"));
    }

    void textImage()
    {
        const QImage image = TextImage::render(QStringLiteral("Freeze"), QColor(255, 0, 0));
        // Measuring with the same font as the renderer keeps the expected size right whichever
        // font the machine supplies. The 6 is the 3-pixel frame on both sides.
        const QFontMetrics metrics(TextImage::font());
        QCOMPARE(image.width(), metrics.horizontalAdvance(QStringLiteral("Freeze")) + 6);
        QCOMPARE(image.height(), metrics.height() + 6);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        int opaqueRed = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Only fully opaque pixels must be pure red; partly transparent ones at glyph
                // edges are passed over.
                if (qAlpha(p) == 255) {
                    QCOMPARE(qRed(p), 255);
                    QCOMPARE(qGreen(p), 0);
                    ++opaqueRed;
                }
            }
        // Without this count a blank image would pass the loop above.
        QVERIFY(opaqueRed > 20);
        // Nothing of the text lies in the 3-pixel frame on the left.
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(qAlpha(image.pixel(0, y)), 0);
    }

    void recordDot()
    {
        const QImage dot = TextImage::recordDot();
        QCOMPARE(dot.size(), QSize(24, 24));
        QCOMPARE(dot.pixel(12, 12), qRgba(255, 0, 0, 255));
        // Solid 7 pixels left of the centre, yet clear at the edge midpoints below, which bounds
        // the radius from both sides.
        QCOMPARE(dot.pixel(5, 12), qRgba(255, 0, 0, 255));
        QCOMPARE(qAlpha(dot.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(dot.pixel(23, 12)), 0);
        QCOMPARE(qAlpha(dot.pixel(12, 0)), 0);
    }

    void imageOnTransparent()
    {
        // Seven RGB888 pixels take 21 bytes, which QImage pads to 24 per row. Reading the last
        // pixel of the last row would reveal a conversion that ignores the padding.
        QImage rgb(7, 5, QImage::Format_RGB888);
        rgb.fill(QColor(0, 0, 255));
        const QImage result = TextImage::onTransparent(rgb);
        QCOMPARE(result.size(), QSize(7, 5));
        QCOMPARE(result.format(), QImage::Format_ARGB32);
        QCOMPARE(result.pixel(6, 4), qRgba(0, 0, 255, 255));
    }
};

ORVEX_TEST_MAIN(TestViewGeometry)
#include "tst_viewgeometry.moc"
