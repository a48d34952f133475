#include "WidgetFixtures.h"
#include "plot/ExpiryModel.h"
#include "window/TForm1.h"
#include "window/TImage.h"

#include <QTest>

using namespace ortalvin;
using namespace ortalvin::widgettest;

// The window on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2): the
// layout keeps its logical geometry, the pictures are in device pixels.
class FormHiDpiTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void initTestCase();

    void controlsKeepTheirLogicalGeometry_data();
    void controlsKeepTheirLogicalGeometry();
    void whitePageIsTheScaledSizeInDevicePixels();
    void figureIsShownOneDevicePixelPerPixel_data();
    void figureIsShownOneDevicePixelPerPixel();
};

namespace {

constexpr qreal ratio = 2;

// The white page of a window at ratio 2, in device pixels.
const QSize scaledPage(770, 642);

// What the window must show for a picture: the surface's pixels, marked
// with the ratio so that each covers one device pixel.
QImage shownAt2(QImage picture) {
    picture.setDevicePixelRatio(ratio);
    return picture;
}

// The widget as the screen gets it, in device pixels.
QImage deviceImage(QWidget* widget) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

} // namespace

void FormHiDpiTest::initTestCase() {
    QCOMPARE(qApp->devicePixelRatio(), ratio);
}

void FormHiDpiTest::controlsKeepTheirLogicalGeometry_data() {
    addStoredLayoutRows();
    QTest::newRow("Form1") << "Form1" << QRect(237, 212, 505, 321);
}

void FormHiDpiTest::controlsKeepTheirLogicalGeometry() {
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    TForm1 form;
    QWidget* widget = control == form.objectName() ? &form : form.findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->devicePixelRatioF(), ratio);
    QCOMPARE(widget->geometry(), geometry);
    // On the screen it covers twice as many pixels each way.
    showActive(form);
    QCOMPARE(deviceImage(widget).size(), geometry.size() * 2);
}

void FormHiDpiTest::whitePageIsTheScaledSizeInDevicePixels() {
    TForm1 form;
    QCOMPARE(form.Image1->image(), shownAt2(expectedPicture(30, ExpiryModel::Single, scaledPage)));
    QCOMPARE(form.Image1->size(), QSize(385, 321));
    QCOMPARE(form.size(), QSize(505, 321));

    showActive(form);
    QCOMPARE(deviceImage(form.Image1), expectedPicture(30, ExpiryModel::Single, scaledPage));
}

void FormHiDpiTest::figureIsShownOneDevicePixelPerPixel_data() {
    QTest::addColumn<QSize>("figure");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("window");
    QTest::newRow("odd sizes round up to whole logical pixels")
        << QSize(361, 171) << QSize(181, 86) << QSize(505, 185);
    QTest::newRow("even sizes halve") << QSize(400, 300) << QSize(200, 150) << QSize(505, 185);
    QTest::newRow("larger than the controls' column")
        << QSize(1201, 900) << QSize(601, 450) << QSize(601, 450);
}

void FormHiDpiTest::figureIsShownOneDevicePixelPerPixel() {
    QFETCH(QSize, figure);
    QFETCH(QSize, image);
    QFETCH(QSize, window);
    writeFigure(stripedFigure(figure.width(), figure.height()));
    TForm1 form;
    const QImage expected = expectedPicture(30, ExpiryModel::Single);
    QCOMPARE(expected.size(), figure);
    QCOMPARE(form.Image1->image(), shownAt2(expected));
    QCOMPARE(form.Image1->geometry(), QRect(QPoint(0, 0), image));
    QCOMPARE(form.size(), window);
    QCOMPARE(form.maximumSize(), window);

    showActive(form);
    const QImage shown = deviceImage(form.Image1);
    QCOMPARE(shown.size(), image * 2);
    QCOMPARE(shown.copy(QRect(QPoint(0, 0), figure)), expected);
    // A device pixel left over by an odd size shows the window's background.
    const QColor background = form.palette().color(QPalette::Window);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = figure.width(); x < shown.width(); ++x) {
            QCOMPARE(shown.pixelColor(x, y), background);
        }
    }
    for (int y = figure.height(); y < shown.height(); ++y) {
        for (int x = 0; x < figure.width(); ++x) {
            QCOMPARE(shown.pixelColor(x, y), background);
        }
    }
}

QTEST_MAIN(FormHiDpiTest)
#include "form_hidpi_test.moc"
