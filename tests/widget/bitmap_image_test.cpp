#include "qimage/BitmapImage.h"

#include <QTest>

using namespace ortalvin;

Q_DECLARE_METATYPE(ortalvin::Bitmap)

namespace {

// Three pixels wide, so that a 24-bit row is no multiple of four bytes.
Bitmap cornersIn(PixelFormat format, std::vector<Color> colorTable = {}) {
    Bitmap picture(3, 2, format, std::move(colorTable));
    picture.setRawPixel(0, 0, picture.encode(clRed));
    picture.setRawPixel(2, 0, picture.encode(Color{0, 0, 255}));
    picture.setRawPixel(0, 1, picture.encode(Color{0, 255, 0}));
    picture.setRawPixel(2, 1, picture.encode(clWhite));
    return picture;
}

} // namespace

class BitmapImageTest : public QObject {
    Q_OBJECT

  private slots:
    void pixelsKeepTheirColourAndPlace_data();
    void pixelsKeepTheirColourAndPlace();
    void emptyPictureGivesNullImage();
};

void BitmapImageTest::pixelsKeepTheirColourAndPlace_data() {
    QTest::addColumn<Bitmap>("picture");
    QTest::newRow("24 bits") << cornersIn(PixelFormat::Bits24);
    QTest::newRow("16 bits, 5-5-5") << cornersIn(PixelFormat::Bits16);
    QTest::newRow("8 bits through a colour table") << cornersIn(
        PixelFormat::Indexed8, {clBlack, clWhite, clRed, Color{0, 255, 0}, Color{0, 0, 255}});
}

void BitmapImageTest::pixelsKeepTheirColourAndPlace() {
    QFETCH(Bitmap, picture);
    const QImage image = toQImage(picture);
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.devicePixelRatio(), 1.0);
    const QList<QPair<QPoint, QColor>> expected{{{0, 0}, Qt::red},   {{1, 0}, Qt::black},
                                                {{2, 0}, Qt::blue},  {{0, 1}, Qt::green},
                                                {{1, 1}, Qt::black}, {{2, 1}, Qt::white}};
    for (const auto& [point, colour] : expected) {
        QCOMPARE(image.pixelColor(point), colour);
    }
}

void BitmapImageTest::emptyPictureGivesNullImage() {
    QVERIFY(toQImage(Bitmap()).isNull());
}

QTEST_GUILESS_MAIN(BitmapImageTest)
#include "bitmap_image_test.moc"
