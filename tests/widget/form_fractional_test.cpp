#include "WidgetFixtures.h"
#include "plot/ExpiryModel.h"
#include "window/TForm1.h"
#include "window/TImage.h"

#include <QTest>

using namespace ortalvin;
using namespace ortalvin::widgettest;

// The window at a fractional device pixel ratio (QT_SCALE_FACTOR 1.25, 1.5 or
// 1.75, one run each): the image area and the window cover the white page
// exactly, without a row or column of the window's background beside it.
class FormFractionalTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void imageAreaIsExactlyThePage();
};

namespace {

// The widget as the screen gets it, in device pixels.
QImage deviceImage(QWidget* widget) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// The white page at each ratio: 385 x 321 scaled, rounded half up.
QSize pageAt(qreal ratio) {
    if (ratio == 1.25) {
        return {481, 401};
    }
    if (ratio == 1.5) {
        return {578, 482};
    }
    if (ratio == 1.75) {
        return {674, 562};
    }
    return {};
}

} // namespace

void FormFractionalTest::imageAreaIsExactlyThePage() {
    const qreal ratio = qApp->devicePixelRatio();
    const QSize page = pageAt(ratio);
    QVERIFY2(page.isValid(), qPrintable(QString("no page known at ratio %1").arg(ratio)));
    TForm1 form;
    QCOMPARE(form.Image1->size(), QSize(385, 321));
    QCOMPARE(form.size(), QSize(505, 321));

    showActive(form);
    QCOMPARE(deviceImage(form.Image1), expectedPicture(30, ExpiryModel::Single, page));
    QCOMPARE(deviceImage(&form).height(), page.height());
}

QTEST_MAIN(FormFractionalTest)
#include "form_fractional_test.moc"
