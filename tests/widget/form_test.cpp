#include "WidgetFixtures.h"
#include "plot/ExpiryModel.h"
#include "window/ProgramIdentity.h"
#include "window/TButton.h"
#include "window/TForm1.h"
#include "window/TImage.h"
#include "window/TRadioGroup.h"
#include "window/TSpinEdit.h"

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <cstdlib>

using namespace ortalvin;
using namespace ortalvin::widgettest;

namespace {

// The radio item selected at start.
constexpr int singleItem = static_cast<int>(ExpiryModel::Single);

// What the user does to the window in a table row.
enum class Action {
    PressButton,   // a click on "Teken Opnieuw"
    KeyOnButton,   // key `argument` on the focused "Teken Opnieuw"
    ClickItem,     // a click on item `argument` of the radio group
    KeyOnItem,     // key `argument` on the focused radio item
    KeyOnSpinEdit, // key `argument` in the spin edit
    ClickSpinUp,   // a click on the spin edit's up button
    ClickCaption,  // a click on the radio group's caption
};

QPoint spinButtonCentre(TSpinEdit* spinEdit, QStyle::SubControl button) {
    QStyleOptionSpinBox option;
    option.initFrom(spinEdit);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spinEdit->buttonSymbols();
    return spinEdit->style()
        ->subControlRect(QStyle::CC_SpinBox, &option, button, spinEdit)
        .center();
}

// Enter comes from the keypad, Return from the main block.
Qt::KeyboardModifiers modifiersOf(int key) {
    return key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
}

// Where the style draws an item's circle and its text, in the group's pixels.
QRect subElementOf(const QRadioButton* item, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(item);
    option.text = item->text();
    return item->style()->subElementRect(element, &option, item).translated(item->pos());
}

void perform(TForm1& form, Action action, int argument) {
    switch (action) {
    case Action::PressButton:
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        break;
    case Action::ClickItem:
        QTest::mouseClick(form.RadioGroup1->item(argument), Qt::LeftButton);
        break;
    case Action::KeyOnButton:
        form.Button1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(form.Button1, static_cast<Qt::Key>(argument), modifiersOf(argument));
        break;
    case Action::KeyOnItem:
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(argument),
                        modifiersOf(argument));
        break;
    case Action::KeyOnSpinEdit:
        QTest::keyClick(form.SpinEdit1, static_cast<Qt::Key>(argument), modifiersOf(argument));
        break;
    case Action::ClickSpinUp:
        QTest::mouseClick(form.SpinEdit1, Qt::LeftButton, {},
                          spinButtonCentre(form.SpinEdit1, QStyle::SC_SpinBoxUp));
        break;
    case Action::ClickCaption:
        QTest::mouseClick(form.RadioGroup1, Qt::LeftButton, {}, QPoint(30, 3));
        break;
    }
    waitForRedraws();
}

// Steps the spin edit with its keys: up for a positive count, down for a negative one.
void stepSpinEdit(TForm1& form, int steps) {
    for (int step = 0; step < std::abs(steps); ++step) {
        QTest::keyClick(form.SpinEdit1, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
    }
}

} // namespace

Q_DECLARE_METATYPE(Action)

class FormTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void controlsCarryTheLayoutsTexts_data();
    void controlsCarryTheLayoutsTexts();
    void radioItemsAreTheModelsInOneColumn();
    void radioItemsSitInsideTheFrameWithRoomToSpare();
    void labelAndGroupHideTheFigureUnderThem();
    void windowIsNamedAfterTheProgram();
    void windowSaysItsSizeIsFixed();
    void tabOrderRunsButtonSpinEditRadioGroup();

    void firstPlotIsDrawnAndFittedBeforeTheWindowShows_data();
    void firstPlotIsDrawnAndFittedBeforeTheWindowShows();
    void eachUserEventRedrawsOnceWithTheCurrentValues_data();
    void eachUserEventRedrawsOnceWithTheCurrentValues();
    void busyCursorShowsWhileARedrawRuns();
    void otherInputDoesNotRedraw_data();
    void otherInputDoesNotRedraw();

    void figureLoadedLaterRefitsTheWindow_data();
    void figureLoadedLaterRefitsTheWindow();
    void controlsLieOverAWideFigure();
    void imageAreaShowsThePicturePixelForPixel();
    void emptyFigureLeavesTheWindowsBackground();
    void removedFigureLeavesAWhitePageWhateverItsColourTable();
};

void FormTest::controlsSitWhereTheLayoutPutsThem_data() {
    addStoredLayoutRows();
}

void FormTest::controlsSitWhereTheLayoutPutsThem() {
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    TForm1 form;
    const auto* widget = form.findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->geometry(), geometry);
    // The window fits its controls and the stored image area, at its stored place.
    QCOMPARE(form.size(), QSize(505, 321));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.pos(), QPoint(237, 212));
}

void FormTest::controlsCarryTheLayoutsTexts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("text");
    QTest::newRow("caption") << "Form1" << QByteArray("windowTitle") << "Ortalvin";
    QTest::newRow("button") << "Button1" << QByteArray("text") << "Teken Opnieuw";
    QTest::newRow("label, with its trailing space")
        << "Label1" << QByteArray("text") << "VervalTijd in % ";
    QTest::newRow("group, with its spaces")
        << "RadioGroup1" << QByteArray("title") << " Vervaltijden ";
    QTest::newRow("spin edit") << "SpinEdit1" << QByteArray("text") << "30";
}

void FormTest::controlsCarryTheLayoutsTexts() {
    QFETCH(QString, control);
    QFETCH(QByteArray, property);
    QFETCH(QString, text);
    TForm1 form;
    const QObject* object =
        control == form.objectName() ? &form : form.findChild<QObject*>(control);
    QVERIFY(object != nullptr);
    QCOMPARE(object->property(property.constData()).toString(), text);
}

void FormTest::radioItemsAreTheModelsInOneColumn() {
    TForm1 form;
    showActive(form);
    const TRadioGroup& group = *form.RadioGroup1;
    const QStringList texts{"Calibreren", "Enkelvoudig", "Uniform ", "Lineair ", "Kwart cirkel"};
    QCOMPARE(group.count(), texts.size());
    for (int index = 0; index < group.count(); ++index) {
        const QRadioButton* item = group.item(index);
        QCOMPARE(item->text(), texts.at(index));
        QCOMPARE(item->isChecked(), index == singleItem);
        QCOMPARE(item->x(), group.item(0)->x());
        QVERIFY(group.contentsRect().contains(item->geometry()));
        if (index > 0) {
            QCOMPARE_GE(item->y(), group.item(index - 1)->geometry().bottom());
        }
    }
    QCOMPARE(group.itemIndex(), singleItem);
}

void FormTest::radioItemsSitInsideTheFrameWithRoomToSpare() {
    TForm1 form;
    showActive(form);
    const TRadioGroup& group = *form.RadioGroup1;
    // The frame's line runs just outside the contents; a gap of a pixel or
    // more keeps every circle off it.
    const QRect inside = group.contentsRect().adjusted(1, 1, -1, -1);
    for (int index = 0; index < group.count(); ++index) {
        const QRadioButton* item = group.item(index);
        const QRect circle = subElementOf(item, QStyle::SE_RadioButtonIndicator);
        // The text's own line, where the style centres it in the item's room.
        const QRect room = subElementOf(item, QStyle::SE_RadioButtonContents);
        const QFontMetrics metrics = item->fontMetrics();
        const QRect text(room.left(), room.center().y() - metrics.height() / 2,
                         metrics.horizontalAdvance(item->text()), metrics.height());
        QVERIFY2(inside.contains(circle), qPrintable(item->text()));
        QVERIFY2(room.contains(text) && inside.contains(text), qPrintable(item->text()));
        if (index > 0) {
            const QRadioButton* previous = group.item(index - 1);
            // Two clear rows of pixels, as an antialiased circle may tint the next.
            const QRect above = subElementOf(previous, QStyle::SE_RadioButtonIndicator);
            QCOMPARE_GE(circle.top() - above.bottom() - 1, 2);
            // Evenly spread: every item one row below the one before.
            QCOMPARE(item->y() - previous->y(), group.item(1)->y() - group.item(0)->y());
        }
    }
    // What the rows leave over is shared above and below them.
    const int above = group.item(0)->y() - group.contentsRect().top();
    const int below =
        group.contentsRect().bottom() - group.item(group.count() - 1)->geometry().bottom();
    QVERIFY(std::abs(above - below) <= 1);
}

void FormTest::labelAndGroupHideTheFigureUnderThem() {
    // The same window over a light and a dark figure wider than the controls.
    QList<QImage> shown;
    for (const std::uint32_t shade : {0xF0F0F0u, 0x101010u}) {
        writeFigure(plainFigure(640, 400, shade));
        TForm1 form;
        showActive(form);
        shown.append(form.grab().toImage());
    }
    for (const QRect box : {QRect(416, 40, 72, 13), QRect(408, 88, 97, 97)}) {
        QCOMPARE(shown.at(0).copy(box), shown.at(1).copy(box));
    }
}

void FormTest::windowIsNamedAfterTheProgram() {
    identifyProgram(); // as main() does before it makes the window
    TForm1 form;
    QCOMPARE(form.windowTitle(), "Ortalvin");
    // Desktops find the launcher and icon by this name; a display name would
    // be added to the caption.
    QCOMPARE(QGuiApplication::desktopFileName(), "org.ortalvin.ortalvin");
    QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
    const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) {
        QVERIFY2(sizes.contains(size), qPrintable(QString("icon size %1").arg(size.width())));
    }
}

void FormTest::windowSaysItsSizeIsFixed() {
    TForm1 form;
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Customized, the window asks for exactly the buttons it lists: no maximize.
    const Qt::WindowFlags flags = form.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
}

void FormTest::tabOrderRunsButtonSpinEditRadioGroup() {
    TForm1 form;
    showActive(form);
    form.Button1->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), form.Button1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.SpinEdit1);
    // Into the group, the tab lands on its selected item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.RadioGroup1->item(singleItem));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Button1);
}

void FormTest::firstPlotIsDrawnAndFittedBeforeTheWindowShows_data() {
    QTest::addColumn<QSize>("figure");
    QTest::addColumn<QSize>("window");
    QTest::newRow("no figure: the white page") << QSize() << QSize(505, 321);
    QTest::newRow("small figure") << QSize(200, 100) << QSize(505, 185);
    QTest::newRow("large figure") << QSize(640, 480) << QSize(640, 480);
}

void FormTest::firstPlotIsDrawnAndFittedBeforeTheWindowShows() {
    QFETCH(QSize, figure);
    QFETCH(QSize, window);
    if (figure.isValid()) {
        writeFigure(stripedFigure(figure.width(), figure.height()));
    }
    TForm1 form;
    QVERIFY(!form.isVisible());
    QCOMPARE(form.Image1->image(), expectedPicture(30, ExpiryModel::Single));
    QCOMPARE(form.size(), window);
    QCOMPARE(form.maximumSize(), window);
}

void FormTest::eachUserEventRedrawsOnceWithTheCurrentValues_data() {
    QTest::addColumn<int>("spinSteps");
    QTest::addColumn<int>("startItem");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("spinValue");
    QTest::addColumn<int>("itemIndex");

    QTest::newRow("Teken Opnieuw as started") << 0 << 1 << Action::PressButton << 0 << 30 << 1;
    QTest::newRow("Teken Opnieuw after the spin edit went up")
        << 2 << 1 << Action::PressButton << 0 << 40 << 1;
    QTest::newRow("Teken Opnieuw with the spin edit held at 100")
        << 20 << 3 << Action::PressButton << 0 << 100 << 3;
    QTest::newRow("Teken Opnieuw with the spin edit held at 5")
        << -10 << 4 << Action::PressButton << 0 << 5 << 4;
    QTest::newRow("mouse picks Calibreren") << 0 << 1 << Action::ClickItem << 0 << 30 << 0;
    QTest::newRow("mouse picks Uniform after the spin edit went down")
        << -1 << 1 << Action::ClickItem << 2 << 25 << 2;
    QTest::newRow("mouse picks Kwart cirkel after Lineair")
        << 1 << 3 << Action::ClickItem << 4 << 35 << 4;
    QTest::newRow("Down picks the next item")
        << 0 << 1 << Action::KeyOnItem << int(Qt::Key_Down) << 30 << 2;
    QTest::newRow("Right picks the next item")
        << 3 << 2 << Action::KeyOnItem << int(Qt::Key_Right) << 45 << 3;
    QTest::newRow("Up picks the previous item")
        << 0 << 1 << Action::KeyOnItem << int(Qt::Key_Up) << 30 << 0;
    QTest::newRow("Left picks the previous item")
        << 0 << 3 << Action::KeyOnItem << int(Qt::Key_Left) << 30 << 2;
    QTest::newRow("Up wraps round from Calibreren to Kwart cirkel")
        << 0 << 0 << Action::KeyOnItem << int(Qt::Key_Up) << 30 << 4;
    QTest::newRow("Down wraps round from Kwart cirkel to Calibreren")
        << 0 << 4 << Action::KeyOnItem << int(Qt::Key_Down) << 30 << 0;
    QTest::newRow("Return on the focused button")
        << 1 << 2 << Action::KeyOnButton << int(Qt::Key_Return) << 35 << 2;
    QTest::newRow("keypad Enter on the focused button")
        << -2 << 4 << Action::KeyOnButton << int(Qt::Key_Enter) << 20 << 4;
    QTest::newRow("Space on the focused button")
        << 0 << 1 << Action::KeyOnButton << int(Qt::Key_Space) << 30 << 1;
}

void FormTest::eachUserEventRedrawsOnceWithTheCurrentValues() {
    QFETCH(int, spinSteps);
    QFETCH(int, startItem);
    QFETCH(Action, action);
    QFETCH(int, argument);
    QFETCH(int, spinValue);
    QFETCH(int, itemIndex);

    TForm1 form;
    showActive(form);
    if (startItem != form.RadioGroup1->itemIndex()) {
        perform(form, Action::ClickItem, startItem);
    }
    form.RadioGroup1->item(startItem)->setFocus(Qt::OtherFocusReason);
    stepSpinEdit(form, spinSteps);

    QSignalSpy redraws(&form, &TForm1::redrawing);
    perform(form, action, argument);

    QCOMPARE(redraws.size(), 1);
    QCOMPARE(redraws.at(0), (QVariantList{spinValue, itemIndex}));
    QCOMPARE(form.RadioGroup1->itemIndex(), itemIndex);
    QVERIFY(form.RadioGroup1->item(itemIndex)->isChecked());
    QCOMPARE(form.Image1->image(), expectedPicture(spinValue, ExpiryModel(itemIndex)));
}

void FormTest::busyCursorShowsWhileARedrawRuns() {
    TForm1 form;
    showActive(form);
    QList<Qt::CursorShape> during;
    connect(&form, &TForm1::redrawing, &form, [&during] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        during.append(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::mouseClick(form.RadioGroup1->item(0), Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(during, (QList<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void FormTest::otherInputDoesNotRedraw_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("spinValue");
    QTest::newRow("mouse on the selected item") << Action::ClickItem << 1 << 30;
    QTest::newRow("Space on the selected item") << Action::KeyOnItem << int(Qt::Key_Space) << 30;
    QTest::newRow("Up in the spin edit") << Action::KeyOnSpinEdit << int(Qt::Key_Up) << 35;
    QTest::newRow("Down in the spin edit") << Action::KeyOnSpinEdit << int(Qt::Key_Down) << 25;
    QTest::newRow("the spin edit's up button") << Action::ClickSpinUp << 0 << 35;
    QTest::newRow("the group's caption") << Action::ClickCaption << 0 << 30;
    QTest::newRow("Return on the selected item") << Action::KeyOnItem << int(Qt::Key_Return) << 30;
    QTest::newRow("keypad Enter on the selected item")
        << Action::KeyOnItem << int(Qt::Key_Enter) << 30;
    QTest::newRow("Return in the spin edit") << Action::KeyOnSpinEdit << int(Qt::Key_Return) << 30;
    QTest::newRow("keypad Enter in the spin edit")
        << Action::KeyOnSpinEdit << int(Qt::Key_Enter) << 30;
}

void FormTest::otherInputDoesNotRedraw() {
    QFETCH(Action, action);
    QFETCH(int, argument);
    QFETCH(int, spinValue);
    TForm1 form;
    showActive(form);
    form.RadioGroup1->item(singleItem)->setFocus(Qt::OtherFocusReason);
    const QImage before = form.Image1->image();
    QSignalSpy redraws(&form, &TForm1::redrawing);

    perform(form, action, argument);

    QCOMPARE(form.SpinEdit1->value(), spinValue);
    QCOMPARE(form.RadioGroup1->itemIndex(), singleItem);
    QCOMPARE(redraws.size(), 0);
    QCOMPARE(form.Image1->image(), before);
}

void FormTest::figureLoadedLaterRefitsTheWindow_data() {
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QSize>("figure");
    QTest::addColumn<QSize>("window");
    QTest::newRow("a small figure leaves the controls' size")
        << QSize() << QSize(200, 100) << QSize(505, 185);
    QTest::newRow("a tall figure") << QSize() << QSize(300, 400) << QSize(505, 400);
    QTest::newRow("a wide figure") << QSize() << QSize(600, 150) << QSize(600, 185);
    QTest::newRow("a large figure") << QSize() << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("a smaller figure after a large one")
        << QSize(640, 480) << QSize(320, 240) << QSize(505, 240);
    QTest::newRow("a figure 20000 wide and 2 high")
        << QSize() << QSize(20000, 2) << QSize(20000, 185);
}

void FormTest::figureLoadedLaterRefitsTheWindow() {
    QFETCH(QSize, first);
    QFETCH(QSize, figure);
    QFETCH(QSize, window);
    TForm1 form;
    showActive(form);
    if (first.isValid()) {
        writeFigure(stripedFigure(first.width(), first.height()));
        perform(form, Action::PressButton, 0);
    }

    writeFigure(stripedFigure(figure.width(), figure.height()));
    perform(form, Action::PressButton, 0);

    QCOMPARE(form.Image1->geometry(), QRect(QPoint(0, 0), figure));
    QCOMPARE(form.minimumSize(), window);
    QCOMPARE(form.maximumSize(), window);
    QTRY_COMPARE(form.size(), window);
    QCOMPARE(form.Button1->pos(), QPoint(416, 8));
    QCOMPARE(form.RadioGroup1->pos(), QPoint(408, 88));
    // The user cannot resize it either.
    form.resize(800, 600);
    QTRY_COMPARE(form.size(), window);
}

void FormTest::controlsLieOverAWideFigure() {
    writeFigure(stripedFigure(640, 400));
    TForm1 form;
    for (const QWidget* control : std::initializer_list<QWidget*>{form.Button1, form.SpinEdit1,
                                                                  form.Label1, form.RadioGroup1}) {
        const QWidget* top = form.childAt(control->geometry().center());
        QVERIFY2(top == control || control->isAncestorOf(top), qPrintable(control->objectName()));
    }
    QCOMPARE(form.childAt(100, 100), form.Image1);
    QCOMPARE(form.childAt(600, 300), form.Image1);
}

void FormTest::imageAreaShowsThePicturePixelForPixel() {
    writeFigure(stripedFigure(150, 120));
    TForm1 form;
    showActive(form);
    const QImage shown = form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, expectedPicture(30, ExpiryModel::Single));
}

void FormTest::emptyFigureLeavesTheWindowsBackground() {
    writeFigureBytes({});
    TForm1 form;
    showActive(form);
    QVERIFY(form.Image1->image().isNull());
    QCOMPARE(form.Image1->geometry(), QRect(0, 0, 385, 321));
    const QImage window = form.grab().toImage();
    const QColor background = form.palette().color(QPalette::Window);
    for (const QPoint point : {QPoint(0, 0), QPoint(200, 160), QPoint(384, 320)}) {
        QCOMPARE(window.pixelColor(point), background);
    }
}

// The page left is white and the curve red, even after a figure whose table
// holds neither colour.
void FormTest::removedFigureLeavesAWhitePageWhateverItsColourTable() {
    writeFigure(Bitmap(200, 150, PixelFormat::Indexed1, {{240, 240, 200}, {0, 0, 128}}));
    TForm1 form;
    showActive(form);
    removeFigure();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    const QImage shown = form.Image1->image();
    QCOMPARE(shown, expectedPicture(30, ExpiryModel::Single, QSize(200, 150)));
    QCOMPARE(shown.pixelColor(100, 5), QColor(Qt::white));
}

QTEST_MAIN(FormTest)
#include "form_test.moc"
