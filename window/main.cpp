#include "window/ProgramIdentity.h"
#include "window/TForm1.h"

#include <QApplication>

int main(int, char* argv[]) {
    int onlyTheProgram = 1; // the command line is ignored, Qt's own options too
    QApplication application(onlyTheProgram, argv);
    identifyProgram();
    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
