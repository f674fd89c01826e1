#include "ui/app/uMessageReporter.h"

#include <QApplication>
#include <QMessageBox>

void TMessageBoxReporter::ShowError(const std::string& message)
{
    // Texts are 8-bit bytes: shown as UTF-8 when they are valid UTF-8, else as Latin-1.
    QString text = QString::fromUtf8(message);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(message);
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}
