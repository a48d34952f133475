#include "window/TForm1.h"

#include "cycle/WindowLayout.h"
#include "cycle/WindowRedraw.h"
#include "window/ErrorBox.h"
#include "window/ScreenReaderRoles.h"
#include "window/TButton.h"
#include "window/TImage.h"
#include "window/TRadioGroup.h"
#include "window/TSpinEdit.h"
#include "window/WindowPlacement.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QRadioButton>
#include <QScreen>
#include <utility>

namespace {

namespace layout = ortalvin::layout;

QRect geometryOf(layout::Box box) {
    return {box.left, box.top, box.width, box.height};
}

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont form1Font() {
    QFont font(textOf(layout::fontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(layout::fontPixelHeight);
    // The layout's boxes were sized for MS Sans Serif; a wider face standing
    // in for it is condensed so that every text still fits its box.
    if (!QFontInfo(font).exactMatch()) {
        font.setStretch(QFont::SemiCondensed);
    }
    return font;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), figureReading_(ortalvin::defaultFigure, [this] {
          QMetaObject::invokeMethod(
              this, [this] { redrawOnRead(); }, Qt::QueuedConnection);
      }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(textOf(layout::caption));
    // The size is fixed: window managers read it from the equal minimum and
    // maximum sizes, and are offered no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(form1Font());
    move(layout::form1Left, layout::form1Top);
    createControls();
    nameForScreenReaders();
    connectHandlers();
    starten();
}

// Made in this order, the image lies below the controls and the tab order
// runs Button1, SpinEdit1, RadioGroup1.
void TForm1::createControls() {
    // Qt scales the layout's logical pixels to the screen; the white page is
    // drawn in device pixels, so it is made the scaled size itself.
    const qreal ratio = devicePixelRatioF();
    windowRedraw_.followPixelRatio(ratio);
    Image1 = new TImage(windowRedraw_.imageControl(), ratio, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);

    Button1 = new TButton(textOf(layout::button1Caption), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(geometryOf(layout::button1));

    SpinEdit1 = new TSpinEdit(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(geometryOf(layout::spinEdit1));
    SpinEdit1->setRange(layout::spinEdit1Rules.minimum, layout::spinEdit1Rules.maximum);
    SpinEdit1->setSingleStep(layout::spinEdit1Rules.increment);
    SpinEdit1->setValue(layout::spinEdit1Rules.initial);

    Label1 = new QLabel(textOf(layout::label1Caption), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(geometryOf(layout::label1));
    // Like the platform's label, it hides whatever lies under it.
    Label1->setAutoFillBackground(true);

    QStringList items;
    for (const std::string_view item : layout::radioGroup1Items) {
        items.append(textOf(item));
    }
    RadioGroup1 = new TRadioGroup(textOf(layout::radioGroup1Caption), items, this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(geometryOf(layout::radioGroup1));
    RadioGroup1->setItemIndex(static_cast<int>(layout::initialModel));
}

// Names as a screen reader reads them, without the layout's stray spaces.
void TForm1::nameForScreenReaders() {
    giveScreenReaderRoles();
    Image1->setAccessibleName(textOf(layout::imageName));
    // Nothing is drawn before the first redraw, nor while its figure is read.
    Image1->setAccessibleDescription(textOf(windowRedraw_.description()));
    Button1->setAccessibleName(Button1->text());
    Label1->setAccessibleName(Label1->text().trimmed());
    SpinEdit1->setAccessibleName(Label1->text().trimmed());
    Label1->setBuddy(SpinEdit1);
    RadioGroup1->setAccessibleName(RadioGroup1->title().trimmed());
    for (int index = 0; index < RadioGroup1->count(); ++index) {
        QRadioButton* item = RadioGroup1->item(index);
        item->setAccessibleName(item->text().trimmed());
    }
}

void TForm1::connectHandlers() {
    connect(Button1, &TButton::clicked, this, &TForm1::Button1Click);
    connect(RadioGroup1, &TRadioGroup::picked, this, &TForm1::RadioGroup1Click);
}

void TForm1::starten() {
    askForRedraw();
    if (figureReading_.waitForRead(ortalvin::firstReadWait)) {
        redrawOnRead();
    }
}

void TForm1::Button1Click() {
    askForRedraw();
}

void TForm1::RadioGroup1Click() {
    askForRedraw();
}

// The figure is read off the GUI thread; the window shows it is busy until
// the last redraw asked for is shown.
void TForm1::askForRedraw() {
    if (figureReading_.ask()) {
        busy_.emplace();
    }
}

// What the shared event boundary hands back, shown Qt's way; then the
// redraw asked for meanwhile, if any, reads its figure.
void TForm1::redrawOnRead() {
    std::optional<ortalvin::FigureRead> read = figureReading_.take();
    if (!read) {
        return;
    }
    const ortalvin::RedrawReport report = redrawImage(std::move(*read));
    Image1->setAccessibleDescription(textOf(report.description));
    // The busy cursor is gone again before an error box shows.
    busy_.reset();
    if (report.outcome != ortalvin::RedrawOutcome::Drawn) {
        ortalvin::showErrorBox(this, report.errorText, ortalvin::programFile());
    }
    if (figureReading_.shown()) {
        busy_.emplace();
    }
}

// The controls as they are once the figure is read.
ortalvin::RedrawReport TForm1::redrawImage(ortalvin::FigureRead read) {
    const ortalvin::RedrawRequest request{SpinEdit1->value(), RadioGroup1->itemIndex(),
                                          devicePixelRatioF()};
    emit redrawing(request.spinValue, request.itemIndex);
    ortalvin::RedrawReport report = windowRedraw_.redraw(request, std::move(read));
    // After a move to a screen of another pixel density the white page was
    // made anew at the scaled size, so each surface pixel stays one device
    // pixel; a failed plot still shows the surface as far as it was drawn.
    Image1->setShownRatio(request.pixelRatio);
    fitToImage();
    return report;
}

// With AutoSize, the client area is the bounding rectangle of the controls
// from the origin, and the user cannot change it.
void TForm1::fitToImage() {
    Image1->showControl();
    const QRect controls = Image1->geometry() | Button1->geometry() | SpinEdit1->geometry() |
                           Label1->geometry() | RadioGroup1->geometry();
    setFixedSize(controls.x() + controls.width(), controls.y() + controls.height());
    keepOnScreen();
}

// The frame counts: once the window manager has put one round the window,
// that frame is kept on the screen too.
void TForm1::keepOnScreen() {
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (screen == nullptr) {
        screen = this->screen();
    }
    placedFrame_ = frameMargins();
    move(placedOnScreen(pos(), frameGeometry().size(),
                        roomForFrame(screen->availableGeometry(), devicePixelRatioF())));
}

QMargins TForm1::frameMargins() const {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// Before the window is mapped nobody knows its frame; the window manager
// tells it when it puts the window on the screen, with a move or a resize.
void TForm1::placeAgainOnceTheFrameIsKnown() {
    if (isVisible() && frameMargins() != placedFrame_) {
        keepOnScreen();
    }
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeAgainOnceTheFrameIsKnown();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAgainOnceTheFrameIsKnown();
}
