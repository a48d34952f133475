#include "WidgetFixtures.h"

#include "cycle/ImageControl.h"
#include "cycle/Redraw.h"
#include "qimage/BitmapImage.h"
#include "surface/BmpWriter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <stdexcept>

namespace ortalvin::widgettest {

CurrentDirectory::CurrentDirectory() : previous_(QDir::currentPath()) {
    if (!directory_.isValid() || !QDir::setCurrent(directory_.path())) {
        throw std::runtime_error("cannot make a current directory for the test");
    }
}

CurrentDirectory::~CurrentDirectory() {
    QDir::setCurrent(previous_);
}

void showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        QFAIL("the window did not become active");
    }
}

void waitForRedraws() {
    QTRY_VERIFY(QGuiApplication::overrideCursor() == nullptr);
}

namespace {

// The reader's pause point at the opening of the figure (surface/TestPause.h).
const QString figureOpen = QStringLiteral("figure-open");
const QString figureOpenHeld = QStringLiteral("figure-open.paused");

} // namespace

HeldFigureRead::HeldFigureRead() {
    qputenv("ORTALVIN_TEST_PAUSE", figureOpen.toUtf8());
}

HeldFigureRead::~HeldFigureRead() {
    release();
}

bool HeldFigureRead::holding() const {
    const QDeadlineTimer giveUp(30000);
    while (!QFile::exists(figureOpenHeld)) {
        if (giveUp.hasExpired()) {
            return false;
        }
        QTest::qWait(1);
    }
    return true;
}

// The held read has looked for its pause point already; the next one finds
// none.
void HeldFigureRead::release() {
    if (released_) {
        return;
    }
    released_ = true;
    qunsetenv("ORTALVIN_TEST_PAUSE");
    QFile::remove(figureOpenHeld);
}

void addStoredLayoutRows() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Image1") << "Image1" << QRect(0, 0, 385, 321);
    QTest::newRow("Button1") << "Button1" << QRect(416, 8, 89, 25);
    QTest::newRow("Label1") << "Label1" << QRect(416, 40, 72, 13);
    QTest::newRow("SpinEdit1") << "SpinEdit1" << QRect(416, 56, 41, 22);
    QTest::newRow("RadioGroup1") << "RadioGroup1" << QRect(408, 88, 97, 97);
}

Bitmap stripedFigure(int width, int height) {
    Bitmap figure(width, height, PixelFormat::Bits24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto stripe = static_cast<std::uint32_t>((x + y) / 7 % 3);
            figure.setRawPixel(x, y, 0x3060A0u + stripe * 0x401810u);
        }
    }
    return figure;
}

Bitmap plainFigure(int width, int height, std::uint32_t rgb) {
    Bitmap figure(width, height, PixelFormat::Bits24);
    for (int y = 0; y < height; ++y) {
        figure.fillRow(y, 0, width, rgb);
    }
    return figure;
}

QByteArray figureBytes(const Bitmap& figure) {
    const std::vector<std::uint8_t> bytes = encodeBmp(figure);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

void writeFigure(const Bitmap& figure) {
    writeFigureBytes(figureBytes(figure));
}

void writeFigureBytes(const QByteArray& bytes) {
    QFile file(QString::fromStdString(defaultFigure.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write the figure");
    }
}

void removeFigure() {
    QFile::remove(QString::fromStdString(defaultFigure.string()));
}

QImage expectedPicture(int spinValue, ExpiryModel model, QSize page) {
    ImageControl control(page.width(), page.height());
    redraw(control, spinValue, model);
    return toQImage(*control.picture());
}

namespace {

ErrorBoxCatcher* currentCatcher = nullptr;

// Sees every message box as it shows, before its own event loop runs, and
// closes it from that loop.
class ErrorBoxWatch : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            seen(*box);
        }
        return false;
    }

  private:
    static void seen(QMessageBox& box) {
        const ErrorBoxCatcher::Shown shown{box.windowTitle(),
                                           box.text(),
                                           box.icon(),
                                           box.standardButtons(),
                                           QGuiApplication::overrideCursor() != nullptr,
                                           box.windowFlags()};
        if (currentCatcher != nullptr) {
            currentCatcher->keep(shown);
        } else {
            const QByteArray failure = "an error box showed unexpectedly: \"" +
                                       shown.text.toUtf8() + "\" (" + shown.title.toUtf8() + ")";
            QTest::qFail(failure.constData(), __FILE__, __LINE__);
        }
        QMetaObject::invokeMethod(
            &box,
            [&box] {
                if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
                    ok->click();
                } else {
                    box.reject();
                }
            },
            Qt::QueuedConnection);
    }
};

// Every widget test program links this file, so the watch is on from the
// moment its application exists.
void watchErrorBoxes() {
    QCoreApplication::instance()->installEventFilter(
        new ErrorBoxWatch(QCoreApplication::instance()));
}
Q_COREAPP_STARTUP_FUNCTION(watchErrorBoxes)

} // namespace

ErrorBoxCatcher::ErrorBoxCatcher() : previous_(currentCatcher) {
    currentCatcher = this;
}

ErrorBoxCatcher::~ErrorBoxCatcher() {
    currentCatcher = previous_;
}

} // namespace ortalvin::widgettest
