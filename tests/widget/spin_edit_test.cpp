/*
 * Drives the spin edit of a real TForm1 with synthetic key, mouse, wheel and input method events,
 * then compares its value and text with what is expected. Qt Test runs init before each test
 * function and again before each row of its table, so a row starts from a new form and cannot
 * inherit a value from the one before. The functions ending in _data fill the table that the
 * function of the same name reads with QFETCH. Steps go through apply, while refused keys are
 * counted by a spy on the keyRefused signal.
 */
#include "WidgetFixtures.h"
#include "window/TForm1.h"
#include "window/TSpinEdit.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <memory>
#include <optional>

using namespace ortalvin::widgettest;

namespace {

// One way of trying to change the spin edit's value.
enum class Step { UpKey, DownKey, UpButton, DownButton, PageUpKey, WheelUp };

// Asks the widget's own style where the button lies, so the click lands on it whatever the style
// or font. The option is filled by hand because QAbstractSpinBox keeps initStyleOption protected;
// the button symbols matter since a style may lay the buttons out differently for them.
QPoint buttonCentre(TSpinEdit& spinEdit, QStyle::SubControl button) {
    QStyleOptionSpinBox option;
    option.initFrom(&spinEdit);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spinEdit.buttonSymbols();
    return spinEdit.style()
        ->subControlRect(QStyle::CC_SpinBox, &option, button, &spinEdit)
        .center();
}

// Performs one step as a user would, through events and not through stepUp or setValue, so the
// widget's own event handling is what gets tested.
void apply(TSpinEdit& spinEdit, Step step) {
    switch (step) {
    case Step::UpKey:
        QTest::keyClick(&spinEdit, Qt::Key_Up);
        break;
    case Step::DownKey:
        QTest::keyClick(&spinEdit, Qt::Key_Down);
        break;
    case Step::UpButton:
        QTest::mouseClick(&spinEdit, Qt::LeftButton, {},
                          buttonCentre(spinEdit, QStyle::SC_SpinBoxUp));
        break;
    case Step::DownButton:
        QTest::mouseClick(&spinEdit, Qt::LeftButton, {},
                          buttonCentre(spinEdit, QStyle::SC_SpinBoxDown));
        break;
    case Step::PageUpKey:
        QTest::keyClick(&spinEdit, Qt::Key_PageUp);
        break;
    case Step::WheelUp: {
        const QPointF centre = QRectF(spinEdit.rect()).center();
        // An angle delta of 120 is one notch of an ordinary wheel, in eighths of a degree: 15
        // degrees. The event takes both the local and the global position, so the centre is mapped
        // for the second one.
        QWheelEvent wheel(centre, spinEdit.mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&spinEdit, &wheel);
        break;
    }
    }
}

} // namespace

// Lets QVariant carry a Step, which addColumn and QFETCH need. The macro specialises a Qt template
// and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class SpinEditTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void startsAt30Within5To100InStepsOf5();
    void heldButtonRepeatsAfter400MsThenEvery100Ms();
    void onlyTheSpinButtonsAndUpDownKeysStep_data();
    void onlyTheSpinButtonsAndUpDownKeysStep();
    void keysThatWouldEditAreRefusedWithABeep_data();
    void keysThatWouldEditAreRefusedWithABeep();
    void keysThatOnlyReadPassWithoutABeep_data();
    void keysThatOnlyReadPassWithoutABeep();
    void inputMethodsCannotEnterText();

  private:
    // Declared before form_ so that it outlives the form even without cleanup: members are
    // destroyed in reverse order.
    std::optional<CurrentDirectory> directory_;
    std::unique_ptr<TForm1> form_;
};

// The directory is set up before the form is built, and the form is shown before it gets the
// focus, because the key tests need a window that can take keyboard input.
void SpinEditTest::init() {
    directory_.emplace();
    form_ = std::make_unique<TForm1>();
    showActive(*form_);
    form_->SpinEdit1->setFocus(Qt::TabFocusReason);
}

// Undoes init in reverse, so the form is gone before its directory is.
void SpinEditTest::cleanup() {
    form_.reset();
    directory_.reset();
}

void SpinEditTest::startsAt30Within5To100InStepsOf5() {
    const TSpinEdit& spinEdit = *form_->SpinEdit1;
    QCOMPARE(spinEdit.value(), 30);
    QCOMPARE(spinEdit.minimum(), 5);
    QCOMPARE(spinEdit.maximum(), 100);
    QCOMPARE(spinEdit.singleStep(), 5);
    // With wrapping on, a step up from 100 would land on 5 instead of staying at the limit.
    QVERIFY(!spinEdit.wrapping());
}

// QAbstractSpinBox takes its repeat timing from these two hints of its style.
void SpinEditTest::heldButtonRepeatsAfter400MsThenEvery100Ms() {
    // Checks the hints instead of timing a held button, which would make the test slow and
    // dependent on the machine's load. The widget is passed along because a style may answer
    // differently for different widgets.
    TSpinEdit& spinEdit = *form_->SpinEdit1;
    QCOMPARE(spinEdit.style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatThreshold, nullptr,
                                         &spinEdit),
             400);
    QCOMPARE(
        spinEdit.style()->styleHint(QStyle::SH_SpinBox_ClickAutoRepeatRate, nullptr, &spinEdit),
        100);
}

void SpinEditTest::onlyTheSpinButtonsAndUpDownKeysStep_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("value");
    QTest::newRow("Up key") << Step::UpKey << 1 << 35;
    QTest::newRow("Down key") << Step::DownKey << 1 << 25;
    QTest::newRow("up button") << Step::UpButton << 1 << 35;
    QTest::newRow("down button") << Step::DownButton << 1 << 25;
    // Twenty steps of 5 from 30 would reach 130, so the last six have to leave the value at 100.
    QTest::newRow("Up key stops at 100") << Step::UpKey << 20 << 100;
    // Ten steps down would reach -20; the value is at 5 after the fifth and has to stay there.
    QTest::newRow("down button stops at 5") << Step::DownButton << 10 << 5;
    // A plain QSpinBox moves ten single steps on Page Up, which would give 80 here.
    QTest::newRow("Page Up does not step") << Step::PageUpKey << 1 << 30;
    QTest::newRow("the mouse wheel does not step") << Step::WheelUp << 1 << 30;
}

void SpinEditTest::onlyTheSpinButtonsAndUpDownKeysStep() {
    QFETCH(Step, step);
    QFETCH(int, times);
    QFETCH(int, value);
    TSpinEdit& spinEdit = *form_->SpinEdit1;
    // Besides the value, the rows check that no step is reported as a refused key. That includes
    // Page Up, which has to be ignored silently.
    QSignalSpy refused(&spinEdit, &TSpinEdit::keyRefused);
    for (int time = 0; time < times; ++time) {
        apply(spinEdit, step);
    }
    QCOMPARE(spinEdit.value(), value);
    // The text is compared as well, so a value that changes without the display following it
    // fails.
    QCOMPARE(spinEdit.text(), QString::number(value));
    QCOMPARE(refused.size(), 0);
}

// Keys that would change the text of an ordinary line edit: typing, deleting, pasting, cutting and
// undoing, with both the Ctrl and the older Shift shortcuts. The key is stored as int and cast
// back when it is sent.
void SpinEditTest::keysThatWouldEditAreRefusedWithABeep_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("digit") << int(Qt::Key_5) << Qt::KeyboardModifiers();
    QTest::newRow("letter") << int(Qt::Key_A) << Qt::KeyboardModifiers();
    QTest::newRow("minus sign") << int(Qt::Key_Minus) << Qt::KeyboardModifiers();
    QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers();
    QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers();
    QTest::newRow("paste with Ctrl+V")
        << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("paste with Shift+Insert")
        << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("cut with Ctrl+X")
        << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("cut with Shift+Delete")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("undo with Ctrl+Z")
        << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("delete a word with Ctrl+Backspace")
        << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void SpinEditTest::keysThatWouldEditAreRefusedWithABeep() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TSpinEdit& spinEdit = *form_->SpinEdit1;
    // 55 lies within 5 to 100, so a paste that got through would be accepted and show up, not be
    // turned away by the range.
    QGuiApplication::clipboard()->setText(QStringLiteral("55"));
    // With 30 selected, an edit that got through would replace or remove it: the digit row would
    // leave 5, a valid value. Without the selection a typed 5 could make 305, which the range
    // alone may reject, and the test would prove nothing.
    spinEdit.selectAll();
    QSignalSpy refused(&spinEdit, &TSpinEdit::keyRefused);

    QTest::keyClick(&spinEdit, static_cast<Qt::Key>(key), modifiers);

    QCOMPARE(spinEdit.text(), "30");
    QCOMPARE(spinEdit.value(), 30);
    // Exactly one signal per key press: none would mean the key was dropped silently, two that it
    // was handled twice. The signal is what is counted here, not the sound.
    QCOMPARE(refused.size(), 1);
    // The spin edit still steps after a refused key.
    QTest::keyClick(&spinEdit, Qt::Key_Up);
    QCOMPARE(spinEdit.value(), 35);
}

// Keys that move the cursor, select or copy, and so leave the text as it is.
void SpinEditTest::keysThatOnlyReadPassWithoutABeep_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers();
    QTest::newRow("End") << int(Qt::Key_End) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Home selects")
        << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("copy with Ctrl+C")
        << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier);
}

void SpinEditTest::keysThatOnlyReadPassWithoutABeep() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TSpinEdit& spinEdit = *form_->SpinEdit1;
    // Gives Ctrl+C something to copy and the cursor keys a selection to drop or change.
    spinEdit.selectAll();
    QSignalSpy refused(&spinEdit, &TSpinEdit::keyRefused);

    QTest::keyClick(&spinEdit, static_cast<Qt::Key>(key), modifiers);

    QCOMPARE(spinEdit.text(), "30");
    QCOMPARE(refused.size(), 0);
}

// An input method commits text through its own event, without a key press, so blocking keys is not
// enough to keep text out. The committed 55 is in range and would replace the selected 30 if it
// were accepted.
void SpinEditTest::inputMethodsCannotEnterText() {
    TSpinEdit& spinEdit = *form_->SpinEdit1;
    spinEdit.selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("55"));
    QApplication::sendEvent(&spinEdit, &commit);
    QCOMPARE(spinEdit.text(), "30");
    QCOMPARE(spinEdit.value(), 30);
}

// Supplies a main with a QApplication, which the widgets need.
QTEST_MAIN(SpinEditTest)
#include "spin_edit_test.moc"
