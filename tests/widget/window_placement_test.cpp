/*
 * Checks two pure calculations on rectangles: where placedOnScreen puts a window within an
 * available area, and how much of that area roomForFrame leaves at a given pixel ratio. Each test
 * reads its cases from a table of inputs and the expected result. No window or screen is involved.
 */
#include "window/WindowPlacement.h"

#include <QTest>

// Where the window goes on a screen's available area.
class WindowPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void windowMovesJustAsFarAsItMustToFit_data();
    void windowMovesJustAsFarAsItMustToFit();
    void roundingToDevicePixelsDrawsInTheFarEdges_data();
    void roundingToDevicePixelsDrawsInTheFarEdges();
};

void WindowPlacementTest::windowMovesJustAsFarAsItMustToFit_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("placed");
    // The test function below repeats this point as a literal, so the two have to be changed
    // together.
    const QPoint stored(237, 212);
    const QSize window(505, 321);
    QTest::newRow("fits: stays at the stored place") << window << QRect(0, 0, 1280, 1024) << stored;
    // 237 + 505 = 742 and 212 + 321 = 533, so the window ends exactly where the area does. An
    // off-by-one at the far edges, easily made because QRect::right() is left + width - 1, would
    // move it.
    QTest::newRow("fits exactly to the last pixel") << window << QRect(0, 0, 742, 533) << stored;
    // 640 - 505 = 135 is the rightmost left edge that still fits; the height has room, so y stays
    // 212.
    QTest::newRow("too far right: moves left only")
        << window << QRect(0, 0, 640, 1024) << QPoint(135, 212);
    // Likewise 512 - 321 = 191 vertically, with x untouched.
    QTest::newRow("too far down: moves up only")
        << window << QRect(0, 0, 1280, 512) << QPoint(237, 191);
    QTest::newRow("too far right and down") << window << QRect(0, 0, 640, 512) << QPoint(135, 191);
    QTest::newRow("a panel above and left: moves onto the area")
        << window << QRect(300, 250, 1000, 700) << QPoint(300, 250);
    // When both edges cannot fit, the near one wins: aligning the right edge would give 1280 -
    // 2000 = -720 and push the top-left corner off the screen.
    QTest::newRow("larger than the screen: top-left corner on it")
        << QSize(2000, 1500) << QRect(0, 0, 1280, 1024) << QPoint(0, 0);
    QTest::newRow("larger than an area that starts below a panel")
        << QSize(2000, 1500) << QRect(0, 30, 1280, 994) << QPoint(0, 30);
    // The axes are settled separately: the width overflows and moves x to 0, while 212 + 300 = 512
    // fits and keeps y.
    QTest::newRow("wider only: left edge on it, height where it fits")
        << QSize(2000, 300) << QRect(0, 0, 1280, 1024) << QPoint(0, 212);
}

void WindowPlacementTest::windowMovesJustAsFarAsItMustToFit() {
    QFETCH(QSize, window);
    QFETCH(QRect, available);
    QFETCH(QPoint, placed);
    QCOMPARE(placedOnScreen(QPoint(237, 212), window, available), placed);
}

void WindowPlacementTest::roundingToDevicePixelsDrawsInTheFarEdges_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRect>("room");
    // Repeated as a literal in the test function, which has to agree with it.
    const QRect available(0, 30, 853, 653);
    QTest::newRow("ratio 1: the whole area") << 1.0 << available;
    QTest::newRow("ratio 2: the whole area") << 2.0 << available;
    // The top-left corner stays at (0, 30); only the size shrinks, from 853 by 653 to 850 by 650.
    // The fractional ratios share this result, whereas the whole ratios above lose nothing.
    QTest::newRow("ratio 1.25: 3 pixels less right and below") << 1.25 << QRect(0, 30, 850, 650);
    QTest::newRow("ratio 1.5: 3 pixels less right and below") << 1.5 << QRect(0, 30, 850, 650);
    QTest::newRow("ratio 1.75: 3 pixels less right and below") << 1.75 << QRect(0, 30, 850, 650);
}

void WindowPlacementTest::roundingToDevicePixelsDrawsInTheFarEdges() {
    QFETCH(qreal, ratio);
    QFETCH(QRect, room);
    QCOMPARE(roomForFrame(QRect(0, 30, 853, 653), ratio), room);
}

// No application object is created, since the functions under test work on plain values.
QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
