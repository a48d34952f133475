#pragma once

#include "plot/ExpiryModel.h"
#include "surface/Bitmap.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <utility>

namespace ortalvin::widgettest {

// A fresh, empty current directory for one test, where the window looks for
// its figure; the previous one is restored and this one removed afterwards.
class CurrentDirectory {
  public:
    CurrentDirectory();
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    QString previous_;
    QTemporaryDir directory_;
};

// A test class each of whose tests runs in a CurrentDirectory of its own.
class InFreshDirectory : public QObject {
    Q_OBJECT

  private slots:
    void init() { directory_.emplace(); }
    void cleanup() { directory_.reset(); }

  private:
    std::optional<CurrentDirectory> directory_;
};

// Shows the window and makes it the active one, as the user finds it.
void showActive(QWidget& window);

// Waits while the window shows it is busy: until every redraw asked for,
// whose figure is read off the GUI thread, is shown, its error box closed.
void waitForRedraws();

// The stored layout: each control's name and its logical geometry.
void addStoredLayoutRows();

// A 24-bit figure of diagonal colour stripes, so that every pixel of it
// tells whether the window shows it in the right place.
Bitmap stripedFigure(int width, int height);

// A 24-bit figure of one colour, 0xRRGGBB.
Bitmap plainFigure(int width, int height, std::uint32_t rgb);

// The figure as a BMP file.
QByteArray figureBytes(const Bitmap& figure);

// Writes afb7.bmp into the current directory.
void writeFigure(const Bitmap& figure);
void writeFigureBytes(const QByteArray& bytes);
void removeFigure();

// The picture the redraw cycle draws for these inputs on a fresh image area
// with a white page of the given size (in device pixels) in the current
// directory: what the window must show after such a redraw.
QImage expectedPicture(int spinValue, ExpiryModel model, QSize page = QSize(385, 321));

// The window's figure read held where the file is opened, as a share that
// does not answer holds it, from the next read on until release().
class HeldFigureRead {
  public:
    HeldFigureRead();
    ~HeldFigureRead();
    HeldFigureRead(const HeldFigureRead&) = delete;
    HeldFigureRead& operator=(const HeldFigureRead&) = delete;

    // Whether a read waits at the opening now, once it has come there.
    bool holding() const;
    // Lets the held read go on; later reads are not held.
    void release();

  private:
    bool released_ = false;
};

// Every error box a widget test program shows is seen as it shows and
// closed with its OK button, so that no test waits for a click. While an
// ErrorBoxCatcher lives, the newest one keeps what each box showed; a box
// that shows with none living fails the running test at once, with the
// box's text.
class ErrorBoxCatcher {
  public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool busyCursor = false; // the busy cursor showed while the box did
        Qt::WindowFlags flags;   // what the box asks of the window manager
    };

    ErrorBoxCatcher();
    ~ErrorBoxCatcher();
    ErrorBoxCatcher(const ErrorBoxCatcher&) = delete;
    ErrorBoxCatcher& operator=(const ErrorBoxCatcher&) = delete;

    const QList<Shown>& shown() const { return shown_; }

    // Called by the watch for each box shown while this catcher is the newest.
    void keep(Shown box) { shown_.append(std::move(box)); }

  private:
    ErrorBoxCatcher* previous_;
    QList<Shown> shown_;
};

} // namespace ortalvin::widgettest
