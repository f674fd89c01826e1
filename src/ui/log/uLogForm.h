// The log window: every message of the compile and link runs and of the render window as one
// time-stamped line, error lines in red; a double click on a compiler error brings its stage editor
// forward on the reported line, and the errors of the last compile are marked in the editors.
#pragma once

#include "core/language/uUtils.h"
#include "core/language/uglslClasses.h"
#include "gl/uglShader.h"

#include <QWidget>

#include <functional>
#include <string>

class QListWidget;
class QMenu;
class QAction;
class QTime;

class TLogForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int LineHeight = 16;

    explicit TLogForm(QWidget* parent = nullptr);

    QListWidget* LogLB;
    QMenu* LogPopup;
    QAction* SaveEntryItem;
    QAction* SaveAllItem;
    QAction* ClearLogItem;

    // What the log does to the stage editors, connected by the program's start-up: drop a stage's error
    // marks, mark a line (clamped to the text) with a message, and bring the stage's editor forward
    // with the caret on a line and column.
    std::function<void(TShaderStage)> ClearStageMarks;
    std::function<void(TShaderStage, int line, const QString& message)> MarkStageLine;
    std::function<void(TShaderStage, int line, int column)> ShowStageLine;
    // A line no stage's editor takes (a buffer's): shows its place where it has one.
    std::function<void(const QString& line)> ShowOtherLine;

    // Appends the current time, ": " and the text, and selects the new line. A text that starts with a
    // time stamp of its own ("12:00:01: ...") keeps it alone; a blank text adds nothing.
    void AddLogEntry(const QString& text);
    // Driver text arrives as bytes.
    void AddLogEntry(const std::string& text);
    // A compile run starts: the error marks of the last one leave the editors. Every error line added
    // afterwards marks its line in its stage's editor.
    void BeginCompile();
    // The handler a shader program and its objects report to: each line gets its stage tag ("[vert] ",
    // "[frag] ", "[geo] ", "[shader] " for the program) and becomes a log entry.
    TglLogHandler LogHandler();

    void ApplyLanguage();
    // View mode 0: a window of its own with the saved placement (bounds and state; the visibility too
    // when asked). The lines stay.
    void Undock(const TFormPlacement& placement, bool applyVisibility = false);
    // View modes 1 and 2: borderless, filling the editors window's log panel, visible.
    void Dock(QWidget* logPanel);

    // The lines as shown.
    QStringList Lines() const;
    // The selected line, or -1.
    int SelectedLine() const;
    // Brings the editor of the selected line's error forward on the reported line (clamped to the
    // editor's text); lines that report no error change nothing.
    void JumpToError();
    // Save entry / save all: ask for a ".txt" name and write the selected line or every line.
    void SaveEntry();
    void SaveAll();
    void ClearLog();

    // The time as the log writes it: the desktop's long time format without a time zone.
    static QString TimeStamp(const QTime& time);
    // The stage tag of a shader object's (or, for null, the program's) messages.
    static std::string StageTag(const TglShaderObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The save dialog's name with ".txt" appended when it lacks it; empty when cancelled.
    QString AskFileName();
    // Asks before replacing a file (No asks for another name) and writes the bytes whole.
    void WriteTextFile(const QByteArray& bytes);
    void AddErrorMark(const QString& line);
};
