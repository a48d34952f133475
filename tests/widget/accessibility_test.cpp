#include "WidgetFixtures.h"
#include "cycle/ImageDescription.h"
#include "plot/ExpiryModel.h"
#include "window/TButton.h"
#include "window/TForm1.h"
#include "window/TImage.h"
#include "window/TRadioGroup.h"
#include "window/TSpinEdit.h"

#include <QAccessible>
#include <QRadioButton>
#include <QTest>

using namespace ortalvin;
using namespace ortalvin::widgettest;

// What a screen reader learns of the window: each control's role and name,
// and a description of what the image area shows.
class AccessibilityTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void controlsHaveRolesAndNames_data();
    void controlsHaveRolesAndNames();
    void imageAreaIsDescribedAfterEveryRedraw();
    void emptyFigureIsDescribedAsNothingDrawn();
    void descriptionStaysWhenAFigureIsRefused();
    void firstFigureRefusedLeavesNothingDrawn();
    void failedPlotIsDescribedAsFailed();
};

namespace {

QAccessibleInterface* accessibleOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString descriptionOf(const TForm1& form) {
    return accessibleOf(form.Image1)->text(QAccessible::Description);
}

QString described(ExpiryModel model, int spinValue, Background background) {
    return QString::fromStdString(drawnDescription(model, spinValue, background, "afb7.bmp"));
}

} // namespace

void AccessibilityTest::controlsHaveRolesAndNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("the window") << "Form1" << int(QAccessible::Window) << "Ortalvin";
    QTest::newRow("the image area") << "Image1" << int(QAccessible::Graphic) << "Grafiek";
    QTest::newRow("the button") << "Button1" << int(QAccessible::Button) << "Teken Opnieuw";
    QTest::newRow("the spin edit, named by its label")
        << "SpinEdit1" << int(QAccessible::SpinBox) << "VervalTijd in %";
    QTest::newRow("the label, without its trailing space")
        << "Label1" << int(QAccessible::StaticText) << "VervalTijd in %";
    QTest::newRow("the group, without its spaces")
        << "RadioGroup1" << int(QAccessible::Grouping) << "Vervaltijden";
    QTest::newRow("an item") << "Calibreren" << int(QAccessible::RadioButton) << "Calibreren";
    QTest::newRow("an item without its trailing space")
        << "Uniform" << int(QAccessible::RadioButton) << "Uniform";
    QTest::newRow("the last item")
        << "Kwart cirkel" << int(QAccessible::RadioButton) << "Kwart cirkel";
}

void AccessibilityTest::controlsHaveRolesAndNames() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    TForm1 form;
    QObject* object = control == form.objectName() ? &form : form.findChild<QObject*>(control);
    for (int index = 0; object == nullptr && index < form.RadioGroup1->count(); ++index) {
        if (form.RadioGroup1->item(index)->text().trimmed() == control) {
            object = form.RadioGroup1->item(index);
        }
    }
    QVERIFY(object != nullptr);
    QAccessibleInterface* accessible = accessibleOf(object);
    QVERIFY(accessible != nullptr);
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void AccessibilityTest::imageAreaIsDescribedAfterEveryRedraw() {
    TForm1 form;
    QCOMPARE(descriptionOf(form),
             "Enkelvoudig, vervaltijd 30 %, op een witte pagina. De curve bereikt aan de "
             "rechterrand van het kader 96,4 % van de volle hoogte. De grijze hulplijnen tonen de "
             "vervaltijd en 63 % van de hoogte.");
    showActive(form);

    QTest::mouseClick(form.RadioGroup1->item(static_cast<int>(ExpiryModel::Calibrate)),
                      Qt::LeftButton);
    waitForRedraws();
    const QString calibrated = "Calibreren, vervaltijd 30 %, op een witte pagina. De curve "
                               "bereikt aan de rechterrand van het kader 100 % van de volle "
                               "hoogte.";
    QCOMPARE(descriptionOf(form), calibrated);

    // The spin edit alone redraws nothing, so the description waits too.
    form.SpinEdit1->setValue(100);
    QCOMPARE(descriptionOf(form), calibrated);
    writeFigure(stripedFigure(200, 150));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(descriptionOf(form), "Calibreren, vervaltijd 100 %, op de figuur afb7.bmp. De curve "
                                  "bereikt aan de rechterrand van het kader 100 % van de volle "
                                  "hoogte.");

    form.SpinEdit1->setValue(5);
    QTest::mouseClick(form.RadioGroup1->item(static_cast<int>(ExpiryModel::QuarterCircle)),
                      Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(descriptionOf(form), described(ExpiryModel::QuarterCircle, 5, Background::Figure));

    // The figure gone, the page is white again at the figure's size.
    removeFigure();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(descriptionOf(form), described(ExpiryModel::QuarterCircle, 5, Background::WhitePage));
}

// The image area is blank: it says nothing was drawn, not what would have been.
void AccessibilityTest::emptyFigureIsDescribedAsNothingDrawn() {
    writeFigureBytes({});
    TForm1 form;
    QVERIFY(form.Image1->image().isNull());
    QCOMPARE(descriptionOf(form), "De figuur afb7.bmp is leeg: er is niets getekend.");
    showActive(form);
    QTest::mouseClick(form.RadioGroup1->item(static_cast<int>(ExpiryModel::Uniform)),
                      Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(descriptionOf(form), "De figuur afb7.bmp is leeg: er is niets getekend.");
}

void AccessibilityTest::descriptionStaysWhenAFigureIsRefused() {
    TForm1 form;
    showActive(form);
    const QString drawn = descriptionOf(form);
    const ErrorBoxCatcher boxes;
    writeFigureBytes("not a bitmap");
    QTest::mouseClick(form.RadioGroup1->item(static_cast<int>(ExpiryModel::Uniform)),
                      Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(boxes.shown().size(), 1);
    // The image area still shows the last plot, and says so.
    QCOMPARE(descriptionOf(form), drawn);
}

void AccessibilityTest::firstFigureRefusedLeavesNothingDrawn() {
    writeFigureBytes("not a bitmap");
    const ErrorBoxCatcher boxes;
    TForm1 form;
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(descriptionOf(form), "Er is niets getekend.");
}

// 52 pixels leave no room between the frame's margins: the figure shows bare.
void AccessibilityTest::failedPlotIsDescribedAsFailed() {
    TForm1 form;
    showActive(form);
    const ErrorBoxCatcher boxes;
    writeFigure(stripedFigure(52, 100));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(descriptionOf(form), "Op de figuur afb7.bmp is het tekenen van de curve mislukt.");
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
