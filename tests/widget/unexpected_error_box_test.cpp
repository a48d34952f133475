#include "WidgetFixtures.h"
#include "window/TButton.h"
#include "window/TForm1.h"

#include <QTest>

using namespace ortalvin;
using namespace ortalvin::widgettest;

// Not a test of the window but of the widget tests' watch on error boxes:
// CTest expects the first function to fail with the box's text, at once,
// and the program to go on to the second.
class UnexpectedErrorBoxTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void aBoxNobodyWaitsForFailsTheTest();
    void theNextTestRunsOn();
};

void UnexpectedErrorBoxTest::aBoxNobodyWaitsForFailsTheTest() {
    TForm1 form;
    form.show();
    writeFigureBytes("not a bitmap");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QVERIFY(form.isVisible());
}

void UnexpectedErrorBoxTest::theNextTestRunsOn() {
    ErrorBoxCatcher catcher;
    TForm1 form;
    QCOMPARE(catcher.shown().size(), 0);
}

QTEST_MAIN(UnexpectedErrorBoxTest)
#include "unexpected_error_box_test.moc"
