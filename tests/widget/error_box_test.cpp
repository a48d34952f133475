#include "WidgetFixtures.h"
#include "cycle/ErrorText.h"
#include "cycle/Redraw.h"
#include "qimage/BitmapImage.h"
#include "window/ErrorBox.h"
#include "window/TButton.h"
#include "window/TForm1.h"
#include "window/TImage.h"

#include <QPushButton>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace ortalvin;
using namespace ortalvin::widgettest;

namespace {

// The title every box of this test program carries: its file name in the
// error box's form.
const QString thisProgramsTitle = QStringLiteral("error_box_test");

// A 24-bit file whose headers end after 19 of their 54 bytes.
QByteArray truncatedHeader() {
    return QByteArray("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x0a", 19);
}

void compareBox(const ErrorBoxCatcher::Shown& box, const QString& title, const QString& text) {
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QVERIFY2(!box.busyCursor, "the busy cursor still showed over the error box");
    // A dialog of fixed size, with nothing to minimize or maximize.
    QCOMPARE(box.flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(box.flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(box.flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!box.flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!box.flags.testFlag(Qt::WindowMaximizeButtonHint));
}

} // namespace

class ErrorBoxTest : public InFreshDirectory {
    Q_OBJECT

  private slots:
    void boxShowsMessageAndProgramName_data();
    void boxShowsMessageAndProgramName();
    void failedRedrawIsReportedAndTheWindowGoesOn_data();
    void failedRedrawIsReportedAndTheWindowGoesOn();
    void failedFirstRedrawIsReportedAndTheWindowStillOpens();
};

void ErrorBoxTest::boxShowsMessageAndProgramName_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("a full stop after a letter") << "Bitmap image is not valid"
                                                << "/usr/bin/ortalvin"
                                                << "Bitmap image is not valid."
                                                << "ortalvin";
    QTest::newRow("a full stop after a file name") << "Cannot open file afb7.bmp"
                                                   << "C:\\Programma's\\ORTALVIN.EXE"
                                                   << "Cannot open file afb7.bmp."
                                                   << "Ortalvin";
    QTest::newRow("no second full stop") << "Done."
                                         << "./Ortalvin"
                                         << "Done."
                                         << "Ortalvin";
    QTest::newRow("none after a bracket, which sorts before it") << "Failed (twice)"
                                                                 << "/opt/MyPlot.v2.bin"
                                                                 << "Failed (twice)"
                                                                 << "Myplot";
    QTest::newRow("markup shows as written") << "<b>bold</b>"
                                             << "ortalvin"
                                             << "<b>bold</b>."
                                             << "ortalvin";
}

void ErrorBoxTest::boxShowsMessageAndProgramName() {
    QFETCH(QString, message);
    QFETCH(QString, programPath);
    QFETCH(QString, text);
    QFETCH(QString, title);
    ErrorBoxCatcher catcher;
    showErrorBox(nullptr, errorBoxText(message.toStdString()), programPath.toStdString());
    QCOMPARE(catcher.shown().size(), 1);
    compareBox(catcher.shown().at(0), title, text);
}

void ErrorBoxTest::failedRedrawIsReportedAndTheWindowGoesOn_data() {
    QTest::addColumn<QByteArray>("figure");
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QImage>("shownAfter");
    QTest::newRow("not a bitmap") << QByteArray("PK\3\4 an archive") << false
                                  << "Bitmap image is not valid." << QImage();
    QTest::newRow("ends inside its headers")
        << truncatedHeader() << false << "Stream read error." << QImage();
    QTest::newRow("cannot be opened")
        << QByteArray() << true << "Cannot open file afb7.bmp." << QImage();
    // 52 pixels leave no room between the frame's margins: the figure loads,
    // the plot fails, and the image area shows the bare figure.
    const Bitmap narrow = stripedFigure(52, 100);
    QTest::newRow("no room for the frame")
        << figureBytes(narrow) << false << "Invalid floating point operation." << toQImage(narrow);
}

void ErrorBoxTest::failedRedrawIsReportedAndTheWindowGoesOn() {
    QFETCH(QByteArray, figure);
    QFETCH(bool, pipe);
    QFETCH(QString, text);
    QFETCH(QImage, shownAfter);
    TForm1 form;
    form.show();
    const QImage before = form.Image1->image();

    if (pipe) {
        // A named pipe is there but is no file that can be read.
        QCOMPARE(mkfifo(defaultFigure.c_str(), 0600), 0);
    } else {
        writeFigureBytes(figure);
    }
    {
        ErrorBoxCatcher catcher;
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        waitForRedraws();
        QCOMPARE(catcher.shown().size(), 1);
        compareBox(catcher.shown().at(0), thisProgramsTitle, text);
    }
    QCOMPARE(form.Image1->image(), shownAfter.isNull() ? before : shownAfter);
    QVERIFY(form.isVisible());

    // A good figure draws again.
    removeFigure();
    writeFigure(stripedFigure(200, 150));
    ErrorBoxCatcher catcher;
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(catcher.shown().size(), 0);
    QCOMPARE(form.Image1->image(), expectedPicture(30, ExpiryModel::Single));
}

void ErrorBoxTest::failedFirstRedrawIsReportedAndTheWindowStillOpens() {
    writeFigureBytes("not a bitmap");
    std::optional<TForm1> form;
    {
        ErrorBoxCatcher catcher;
        form.emplace();
        QCOMPARE(catcher.shown().size(), 1);
        compareBox(catcher.shown().at(0), thisProgramsTitle, "Bitmap image is not valid.");
    }
    QVERIFY(!form->isVisible());
    QVERIFY(form->Image1->image().isNull());
    QCOMPARE(form->size(), QSize(505, 321));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*form));

    removeFigure();
    ErrorBoxCatcher catcher;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    waitForRedraws();
    QCOMPARE(catcher.shown().size(), 0);
    QCOMPARE(form->Image1->image(), expectedPicture(30, ExpiryModel::Single));
}

QTEST_MAIN(ErrorBoxTest)
#include "error_box_test.moc"
