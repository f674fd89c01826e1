#include "app/uMessageReporter.h"
#include "editing/uEditorsForm.h"
#include "editing/uFragmentShaderEditorForm.h"
#include "editing/uGeometryShaderEditorForm.h"
#include "editing/uVertexShaderEditorForm.h"
#include "language/uglslData.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

namespace {

// Until the main window takes over, closing the editors window asks about unsaved changes first.
class TCloseQuery : public QObject {
public:
    explicit TCloseQuery(std::function<bool()> canClose) : m_canClose(std::move(canClose)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && !m_canClose()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_canClose;
};

} // namespace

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
        // The editors window holds the three stage editors on its pages.
        TEditorsForm editorsForm;
        TVertexShaderEditorForm vertexEditor(&editorsForm);
        TFragmentShaderEditorForm fragmentEditor(&editorsForm);
        TGeometryShaderEditorForm geometryEditor(&editorsForm);
        TBasicEditorForm* editors[3] = {&vertexEditor, &fragmentEditor, &geometryEditor};
        editorsForm.OnShowStageEditor = [&](TShaderStage stage) { editors[stage]->setFocus(); };
        for (int i = 1; i < argc; ++i) {
            // A shader file named on the command line opens in the editor of its stage.
            const QString name = QString::fromLocal8Bit(argv[i]);
            for (TBasicEditorForm* editor : editors)
                if (name.endsWith(editor->StageExtension(), Qt::CaseInsensitive)) {
                    editor->OpenFile(name);
                    editorsForm.PageControl->setCurrentIndex(editor->Stage);
                }
        }
        TCloseQuery closeQuery([&] {
            for (TBasicEditorForm* editor : editors)
                if (!editor->QuerySave())
                    return false;
            return true;
        });
        editorsForm.installEventFilter(&closeQuery);
        editorsForm.show();
        result = application.exec();
    }
    FreeGlslData();
    return result;
}
