#include "app/uMainForm.h"
#include "app/uMessageReporter.h"
#include "language/uglslData.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationDisplayName("Shadeforge");

    // The language database is loaded before any window and saved when the program ends.
    TMessageBoxReporter reporter;
    SetGlslDataLocation(QCoreApplication::applicationDirPath().toStdString(), &reporter);
    try {
        // The texts of the interface and of the descriptions; the language menu will choose others.
        GetGlslData().Strings.LoadLanguage("english.lang");
    } catch (const std::exception& e) {
        reporter.ShowError(e.what());
    }

    int result = 0;
    {
        TMainForm mainForm;
        mainForm.show();
        result = application.exec();
    }
    FreeGlslData();
    return result;
}
