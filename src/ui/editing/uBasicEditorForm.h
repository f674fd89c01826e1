// The window of one shader stage's editor: the text editor with highlighting, completion and the
// overload overview, a status bar and a context menu; opens and saves single shader source files as
// the bytes they are, and follows changes other programs make to the open file.
#pragma once

#include "core/language/uSourceScan.h"
#include "core/language/uglslClasses.h"
#include "ui/common/uTextCodec.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStatusBar>
#include <QTextCursor>

#include <functional>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QMenu;
class QTimer;
class TEditorsForm;
class TGlslSyntaxHighlighter;
class TOverloadOverview;
class TSynCompletion;
class TSynEdit;
class TglslFunction;
class TglslType;

// The line-break style a file came with; it is kept for saving.
enum class TLineBreak { CRLF, LF, CR };

// Shortens a path until `fits` accepts it: the folders after the root are replaced from the front by
// "...", then the root goes, then the "...", and last the bare name is elided.
QString ShortenPathToFit(const QString& path, const std::function<bool(const QString&)>& fits,
                         const std::function<QString(const QString&)>& elide);

// Four owner-drawn panels: caret position, modified, insert mode, file name.
class TEditorStatusBar : public QStatusBar {
public:
    static constexpr int PanelWidths[4] = {50, 100, 100, 100};

    explicit TEditorStatusBar(QWidget* parent);
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const { return m_texts[index]; }
    // The text panel 3 shows after shortening.
    QString DrawnFileText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int PanelWidth(int index) const;
    QString m_texts[4];
};

class TBasicEditorForm : public QMainWindow {
    Q_OBJECT
public:
    enum class TListMode { Default, Members, Directives };

    // With an editors window the editor lives on its stage's page there; without, it floats.
    explicit TBasicEditorForm(TEditorsForm* editorsForm, QWidget* parent = nullptr);
    ~TBasicEditorForm() override;

    TSynEdit* SynEdit;
    TEditorStatusBar* StatusBar;
    TSynCompletion* SynCompletion;
    TOverloadOverview* Overview;
    QMenu* SynEditPopup;

    QString FileName;
    bool Modified = false;
    TShaderStage Stage = ssNone;
    bool CloseOverviewWithPopup = false;
    TListMode ListMode = TListMode::Default;
    const TglslType* MemberType = nullptr;
    TLineBreak LineBreak = TLineBreak::CRLF;
    TTextEncoding Encoding = TTextEncoding::Utf8;

    // Called when the window is shown or activated: the owner makes it the active editor.
    std::function<void(TShaderStage)> OnShowStageEditor;
    // The context menu's items pass their click on with the item (its data holds the command tag).
    std::function<void(QAction*)> OnSearchItemClick;
    // The editor's text was read from or written to this file (an absolute path).
    std::function<void(const QString&)> OnFileNamed;

    virtual void NewSource();
    void ApplyLanguage();
    void RefreshCompletionLists();
    bool QuerySave();
    void OpenWithDialog();
    void OpenFile(const QString& name);
    void LoadSourceFile(const QString& name);
    bool Save();
    bool SaveAs();
    bool SaveSourceFile(const QString& name, bool overwriteKnown);
    void UpdateStatusPanel(int index);
    // A compile error of this stage: the line (clamped to the text, so a message beyond it marks the
    // last line) gets a mark beside the marks already there, which keep the lines the text moved them to.
    void AddErrorMark(int line, const QString& message);
    // Activates the editor with the caret on the line (clamped to the text) and column.
    void ShowLine(int line, int column);
    // The edit command of a menu tag: 601 undo, 602 redo, 603 cut, 201 copy, 604 paste, 502 delete,
    // 199 select all; others do nothing.
    void RunEditorCommand(int tag);

    // The whole text with the file's line breaks, as it would be saved.
    QString Text() const;
    void SetText(const QString& text);

    // Completion and the overview.
    QString WordBeforeCaret(int skipCount) const;
    const TglslType* ResolveType(const QString& word) const;
    void UseDefaultLists();
    bool UseMemberLists(const TglslType* type);
    void UseDirectiveLists();
    void UpdateOverloadOverview(const QString& name);
    // The function of that name offered in this editor's stage, or nullptr.
    const TglslFunction* FindFunction(const QString& name) const;
    // The description shown for the selected completion item (markup), empty when none.
    const std::string& DescriptionText() const { return m_description; }
    // The names the text declares, offered ahead of the database's words; found again once the
    // typing has paused for QuietTime milliseconds.
    static constexpr int QuietTime = 300;
    const std::vector<TSourceName>& SourceNames() const { return m_sourceNames; }

    // The text is still the new-editor template of the stage (line breaks and surrounding blanks aside).
    // The text a new editor of this kind starts with.
    virtual QString DefaultSource() const { return {}; }
    bool HoldsUntouchedTemplate() const;

    // Default file name of the stage and its extension (".vert").
    QString DefaultFileName() const;
    QString StageExtension() const;

protected:
    // Run by the stage window's constructor: sets the stage, docks the window, starts a new source.
    void Initialize(TShaderStage stage);
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The stage's default source text; empty for the base window.

private:
    void CreateContextMenu();
    void ConfigureCompletion();
    bool SynEditKeyDown(QKeyEvent* event);
    bool SynEditKeyPress(QChar c);
    void SynCompletionExecute(const QString& typedText);
    void CompletionSelectionChanged(int index);
    void CompletionChosen(QString& text, QChar endChar);
    void CompletionInserted(const QString& text, QChar endChar);
    void SynCompletionClose();
    bool TypeOverAutoBracket();
    // Enter on an item that is typed already needs no completion: the popup closes for the new line.
    bool EnterEndsTypedItem(QKeyEvent* event);
    // An automatic popup opens in code only: not in a comment, not in a number.
    bool CaretInCode() const;
    void RefreshSourceNames();
    // The default set: the text's own names, then the database's items.
    void MergeDefaultLists();
    // A text that defines mainImage is a Shadertoy shader: it is offered the inputs the site declares.
    void AddShadertoyInputs();
    // Shows the save dialog; the chosen name with the enforced extension, or empty when cancelled.
    QString AskSaveName();
    QString StageFilter() const;
    void ShowError(const QString& text);
    void WatchFile();
    void CheckFileOnDisk();
    void ReloadFromDisk();

    TEditorsForm* m_editorsForm;
    TGlslSyntaxHighlighter* m_syntaxHighlighter;
    std::vector<std::string> m_displayList;
    std::vector<std::string> m_insertList;
    std::vector<const std::string*> m_descriptionList;
    std::vector<std::string> m_databaseDisplayList;
    std::vector<std::string> m_databaseInsertList;
    std::vector<const std::string*> m_databaseDescriptionList;
    std::vector<TSourceName> m_sourceNames;
    int m_ownItems = 0; // the leading items of the default lists that are the text's own names
    std::vector<std::string> m_shadertoyDescriptions;
    QTimer* m_sourceNamesTimer;
    std::string m_description;
    // Where completion put a closing "]" for the index the user types next; null when none.
    QTextCursor m_autoBracket;
    bool m_settingText = false;

    QFileSystemWatcher* m_watcher;
    QTimer* m_fileCheckTimer;
    QDateTime m_fileTime;
    qint64 m_fileSize = -1;
};
