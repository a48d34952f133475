#include "WidgetFixtures.h"
#include "plot/ExpiryModel.h"
#include "window/TButton.h"
#include "window/TForm1.h"
#include "window/TImage.h"

#include <QTest>

using namespace ortalvin;
using namespace ortalvin::widgettest;

// The window on two screens side by side (screens-small-and-dense.json): an
// 800 x 480 one of ratio 1, too low for the stored place, and one of ratio 2
// to its right.
class FormScreenTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void windowMovesUpJustEnoughToFitTheScreen_data();
    void windowMovesUpJustEnoughToFitTheScreen();
    void nextRedrawFollowsTheRatioOfANewScreen();
    void figureKeepsItsSizeOnANewScreen();
};

namespace {

const QPoint onTheSmallScreen(100, 40);
const QPoint onTheDenseScreen(900, 40);

void moveTo(TForm1& form, QPoint position, qreal ratio) {
    form.move(position);
    QTRY_COMPARE(form.devicePixelRatioF(), ratio);
}

QImage at(QImage picture, qreal ratio) {
    picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace

void FormScreenTest::windowMovesUpJustEnoughToFitTheScreen_data() {
    QTest::addColumn<QSize>("figure");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("the white page: up to the screen's bottom edge")
        << QSize() << QRect(237, 159, 505, 321);
    QTest::newRow("a figure as large as the screen: to its corner")
        << QSize(800, 480) << QRect(0, 0, 800, 480);
    QTest::newRow("a figure larger than the screen: top-left corner on it")
        << QSize(900, 600) << QRect(0, 0, 900, 600);
}

void FormScreenTest::windowMovesUpJustEnoughToFitTheScreen() {
    QFETCH(QSize, figure);
    QFETCH(QRect, geometry);
    if (figure.isValid()) {
        writeFigure(stripedFigure(figure.width(), figure.height()));
    }
    TForm1 form;
    QCOMPARE(form.geometry(), geometry);
    showActive(form);
    QCOMPARE(form.geometry(), geometry);
}

void FormScreenTest::nextRedrawFollowsTheRatioOfANewScreen() {
    TForm1 form;
    showActive(form);
    QCOMPARE(form.Image1->image(), at(expectedPicture(30, ExpiryModel::Single), 1));

    moveTo(form, onTheDenseScreen, 2);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(form.Image1->image(),
             at(expectedPicture(30, ExpiryModel::Single, QSize(770, 642)), 2));
    QCOMPARE(form.Image1->size(), QSize(385, 321));
    QCOMPARE(form.size(), QSize(505, 321));

    moveTo(form, onTheSmallScreen, 1);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(form.Image1->image(), at(expectedPicture(30, ExpiryModel::Single), 1));
}

void FormScreenTest::figureKeepsItsSizeOnANewScreen() {
    writeFigure(stripedFigure(361, 171));
    TForm1 form;
    showActive(form);
    moveTo(form, onTheDenseScreen, 2);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(form.Image1->image(), at(expectedPicture(30, ExpiryModel::Single), 2));
    QCOMPARE(form.Image1->size(), QSize(181, 86));

    // Once the figure is gone, the page keeps the last figure's size.
    removeFigure();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(form.Image1->image(),
             at(expectedPicture(30, ExpiryModel::Single, QSize(361, 171)), 2));
}

QTEST_MAIN(FormScreenTest)
#include "form_screen_test.moc"
