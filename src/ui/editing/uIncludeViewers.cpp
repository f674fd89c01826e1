/*
 * Turns a compiler message about an included file into a read-only window at the reported line.
 * ShowLogLine parses the message, asks EditorOfTag which editor it belongs to, and looks for the
 * file in that editor's search folders. ViewerFor then reuses the window for that path or opens
 * one, and drops it from the list when it is destroyed.
 */
#include "ui/editing/uIncludeViewers.h"

#include "ui/editing/uSynEdit.h"

#include <QFileInfo>

#include <algorithm>

namespace fs = std::filesystem;

TIncludeSearch IncludeSearchOf(const TBasicEditorForm* editor, const QString& projectFileName)
{
    TIncludeSearch search;
    if (editor && !editor->FileName.isEmpty())
        search.SourceFile = fs::path(QFileInfo(editor->FileName).absoluteFilePath().toStdString());
    if (!projectFileName.isEmpty())
        search.ProjectFolder = fs::path(QFileInfo(projectFileName).absolutePath().toStdString());
    return search;
}

TIncludeViewerForm::TIncludeViewerForm(TShaderStage stage, QWidget* parent)
    : TBasicEditorForm(nullptr, parent)
{
    setWindowFlag(Qt::Window);
    // An open viewer does not keep the program running once its other windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    Initialize(stage);
    setObjectName(QStringLiteral("IncludeViewerForm"));
    SynEdit->setReadOnly(true);
    UpdateStatusPanel(2);
}

TIncludeViewers::TIncludeViewers(QWidget* windowParent) : m_windowParent(windowParent) {}

bool TIncludeViewers::ShowLogLine(const QString& line)
{
    const std::optional<TIncludedFileMessage> message = ParseIncludedFileMessage(ToBytes(line));
    if (!message || !EditorOfTag)
        return false;
    const QString tag = QString::fromStdString(message->Tag);
    const TBasicEditorForm* editor = EditorOfTag(tag);
    if (!editor)
        return false;
    // The log names a file relative to the folder of the editor's file (or the project's when the editor
    // has none), as the compile found it.
    const TIncludeSearch search = IncludeSearchOf(editor, ProjectFileName ? ProjectFileName() : QString());
    // Joining a folder with an absolute name yields that name alone. The empty base is for
    // absolute names only, so a relative name is never tried against the working directory.
    const fs::path name(DecodeText(message->Name).toStdString());
    fs::path file;
    for (const fs::path& base : {search.SourceFolder(), search.ProjectFolder, fs::path()})
        if ((!base.empty() || name.is_absolute()) &&
            QFileInfo(QString::fromStdString((base / name).string())).isFile()) {
            file = (base / name).lexically_normal();
            break;
        }
    if (file.empty())
        return false;
    TIncludeViewerForm* viewer =
        ViewerFor(QFileInfo(QString::fromStdString(file.string())).absoluteFilePath(), editor->Stage);
    viewer->show();
    viewer->raise();
    // Columns below 1 become 1, the start of the line.
    viewer->ShowLine(message->Line, std::max(message->Column, 1));
    return true;
}

TIncludeViewerForm* TIncludeViewers::ViewerFor(const QString& path, TShaderStage stage)
{
    // Paths are compared as plain strings, so callers must pass them absolute and normalized or
    // one file could get two windows.
    for (TIncludeViewerForm* viewer : m_viewers)
        if (viewer->FileName == path)
            return viewer;
    auto* viewer = new TIncludeViewerForm(stage, m_windowParent);
    viewer->LoadSourceFile(path);
    viewer->setWindowTitle(path);
    m_viewers.push_back(viewer);
    // A window the user closes goes with its file.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // By now the viewer is partly destroyed, so its pointer is only compared, never followed.
    connect(viewer, &QObject::destroyed, this, [this, viewer] {
        m_viewers.erase(std::remove(m_viewers.begin(), m_viewers.end(), viewer), m_viewers.end());
    });
    return viewer;
}
