#include "window/ErrorBox.h"

#include "cycle/ErrorText.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ortalvin {

std::string programFile() {
    return QCoreApplication::applicationFilePath().toStdString();
}

void showErrorBox(QWidget* parent, std::string_view text, std::string_view programPath) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(programTitle(programPath)),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, parent,
                    // A dialog of fixed size: a title and a close button, nothing to
                    // minimize or maximize.
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                        Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A message is shown as written, even when it looks like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace ortalvin
