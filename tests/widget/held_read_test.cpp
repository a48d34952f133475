#include "WidgetFixtures.h"
#include "plot/ExpiryModel.h"
#include "window/TButton.h"
#include "window/TForm1.h"
#include "window/TImage.h"
#include "window/TRadioGroup.h"
#include "window/TSpinEdit.h"

#include <QCursor>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace ortalvin;
using namespace ortalvin::widgettest;

// A figure whose read does not return, as on a share that stalls: the
// window reads it off the GUI thread, so it paints, shows it is busy and
// can be closed meanwhile, and draws the figure once the read returns.
class HeldReadTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void windowAnswersWhileARedrawsReadIsHeld();
    void redrawsAskedForDuringAHeldReadBecomeOne();
    void windowShowsBeforeAHeldFirstReadAndDrawsOnceItReturns();
    void windowClosesWhileItsReadIsHeld();
};

namespace {

// Counts the paint events a widget gets.
class Paints : public QObject {
  public:
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count() const { return count_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count_ += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

  private:
    int count_ = 0;
};

bool showsBusy() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

} // namespace

void HeldReadTest::windowAnswersWhileARedrawsReadIsHeld() {
    TForm1 form;
    showActive(form);
    const QImage before = form.Image1->image();
    writeFigure(stripedFigure(200, 150));
    QSignalSpy redraws(&form, &TForm1::redrawing);
    HeldFigureRead held;

    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(held.holding());
    QVERIFY(showsBusy());
    const Paints paints(form.Image1);
    form.Image1->update();
    QTRY_VERIFY(paints.count() > 0);
    QCOMPARE(form.Image1->image(), before);
    QCOMPARE(redraws.size(), 0);

    held.release();
    waitForRedraws();
    QCOMPARE(redraws.size(), 1);
    QCOMPARE(form.Image1->image(), expectedPicture(30, ExpiryModel::Single));
}

// The held read's redraw, then one more for the three presses meanwhile,
// both with the controls as they are once the read is done.
void HeldReadTest::redrawsAskedForDuringAHeldReadBecomeOne() {
    TForm1 form;
    showActive(form);
    writeFigure(stripedFigure(200, 150));
    QSignalSpy redraws(&form, &TForm1::redrawing);
    HeldFigureRead held;

    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QVERIFY(held.holding());
    for (int press = 0; press < 3; ++press) {
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    }
    form.SpinEdit1->setValue(50);
    QCOMPARE(redraws.size(), 0);

    held.release();
    waitForRedraws();
    QCOMPARE(redraws.size(), 2);
    for (const QVariantList& redraw : redraws) {
        QCOMPARE(redraw, (QVariantList{50, static_cast<int>(ExpiryModel::Single)}));
    }
    QCOMPARE(form.Image1->image(), expectedPicture(50, ExpiryModel::Single));
}

// The first plot cannot come before the window shows: the window shows, busy,
// and the plot follows once the read returns.
void HeldReadTest::windowShowsBeforeAHeldFirstReadAndDrawsOnceItReturns() {
    writeFigure(stripedFigure(200, 150));
    HeldFigureRead held;
    TForm1 form;
    QVERIFY(held.holding());
    QVERIFY(form.Image1->image().isNull());
    QCOMPARE(form.Image1->accessibleDescription(), "Er is niets getekend.");
    showActive(form);
    QVERIFY(showsBusy());
    QSignalSpy redraws(&form, &TForm1::redrawing);

    held.release();
    waitForRedraws();
    QCOMPARE(redraws.size(), 1);
    QCOMPARE(form.Image1->image(), expectedPicture(30, ExpiryModel::Single));
    QCOMPARE(form.size(), QSize(505, 185));
}

// Nothing waits for the held read: the window closes and goes, and the read,
// once it returns, tells nobody.
void HeldReadTest::windowClosesWhileItsReadIsHeld() {
    writeFigure(stripedFigure(200, 150));
    HeldFigureRead held;
    auto form = std::make_unique<TForm1>();
    showActive(*form);
    QVERIFY(held.holding());
    QVERIFY(form->Image1->image().isNull());
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    form.reset();
    QVERIFY(!showsBusy());

    held.release();
    // A window made afterwards reads and draws as ever.
    TForm1 next;
    QCOMPARE(next.Image1->image(), expectedPicture(30, ExpiryModel::Single));
}

QTEST_MAIN(HeldReadTest)
#include "held_read_test.moc"
