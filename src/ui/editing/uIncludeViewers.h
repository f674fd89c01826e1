// Files a shader includes, shown from the log: a double click on a compiler line about an included file
// opens that file read-only in a window of its own at the line. The program reads includes from disk,
// so the window shows the file as compiled and follows it when another program changes it.
#pragma once

#include "core/uShaderIncludes.h"
#include "ui/editing/uBasicEditorForm.h"

#include <QObject>

#include <functional>
#include <vector>

// Where an editor's #include lines are looked for: beside its file, then in the project's folder.
TIncludeSearch IncludeSearchOf(const TBasicEditorForm* editor, const QString& projectFileName);

// One included file, read-only, highlighted as the stage that includes it.
class TIncludeViewerForm : public TBasicEditorForm {
    Q_OBJECT
public:
    TIncludeViewerForm(TShaderStage stage, QWidget* parent = nullptr);
};

class TIncludeViewers : public QObject {
    Q_OBJECT
public:
    // `windowParent` owns the windows (the main window).
    explicit TIncludeViewers(QWidget* windowParent);

    // The editor whose text a log line's stage tag ("frag", "buffer B") stands for, or null.
    std::function<const TBasicEditorForm*(const QString& tag)> EditorOfTag;
    // The loaded project's file, empty without one.
    std::function<QString()> ProjectFileName;

    // A compile log line about an included file ("[frag] common.glsl:12(5): error: ..."): shows that file
    // at the line, in the window already open for it or a new one. False for any other line, or when the
    // file is not found from the editor's folders any more.
    bool ShowLogLine(const QString& line);
    // The windows open, oldest first.
    const std::vector<TIncludeViewerForm*>& Viewers() const { return m_viewers; }

private:
    TIncludeViewerForm* ViewerFor(const QString& path, TShaderStage stage);

    QWidget* m_windowParent;
    std::vector<TIncludeViewerForm*> m_viewers;
};
