// Starts either the Ortalvin window or a bare Qt window of the same size,
// and at its first painted frame prints the peak resident memory and quits.
// bench/startup.sh times the whole process from the outside.

#include "bench/PeakMemory.h"
#include "window/ProgramIdentity.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

// Reports once the window has been painted for the first time.
class FirstFrame : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            // Let the paint finish before reporting.
            QTimer::singleShot(0, [] {
                std::printf("shown %ld\n", ortalvin::peakResidentKiB());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool reported_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const bool bare = argc > 1 && QString(argv[1]) == QStringLiteral("bare");
    std::unique_ptr<QWidget> window;
    if (bare) {
        window = std::make_unique<QWidget>();
        window->setFixedSize(505, 321);
    } else {
        identifyProgram();
        window = std::make_unique<TForm1>();
    }
    FirstFrame firstFrame;
    window->installEventFilter(&firstFrame);
    window->show();
    return QApplication::exec();
}
