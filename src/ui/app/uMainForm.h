// The program's main window: the menu bar and tool bar that dispatch every command, the arrangement of
// the editor windows (three view modes), the language menu and the file associations. It owns the
// program's settings file.
#pragma once

#include "core/language/uUtils.h"
#include "core/language/uglslClasses.h"
#include "ui/app/uRecentFiles.h"

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QMenu;
class QToolBar;
class TBasicEditorForm;
class TEditorsForm;
class TSearchDialog;
class TWindowPlacements;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The saved placements, in the order of the settings file.
    enum TPlacementIndex {
        fpMainShort,
        fpMainTall,
        fpEditors,
        fpVertex,
        fpFragment,
        fpGeometry,
        fpLog,
        fpCount
    };
    static constexpr int TallMinimumHeight = 300;
    static constexpr int MinimumWidth = 407;

    // Reads `dataBase`/data/settings.dat (defaults from the screen when it cannot be read) and the
    // language named there from `dataBase`/lang.
    explicit TMainForm(std::filesystem::path dataBase, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The windows the main window arranges; placed and docked by the current view mode at once.
    void AttachWindows(TEditorsForm* editorsForm, std::array<TBasicEditorForm*, 3> editors, QWidget* logForm);

    TBasicEditorForm* ActiveEditor = nullptr;
    QString ProjectFileName;
    std::string LanguageFileName;
    // 0: each editor and the log in its own window; 1: all in the editors window; 2: the editors window
    // inside this one; 3: the workspace, this window with the editors, the log and the preview in docks.
    int EditorViewMode = 0;
    bool MainHoldsEditors = false;
    bool BigSymbols = true;
    std::array<TFormPlacement, fpCount> Placements{};
    std::vector<std::string> LanguageFiles; // index = tag of the language menu item

    QMenu* FileItem;
    QMenu* EditItem;
    QMenu* ViewItem;
    QMenu* EditorViewItem;
    QMenu* RunItem;
    QMenu* SettingsItem;
    QMenu* LanguageItem;
    QMenu* FileExtItem;
    QMenu* HelpItem;
    // View > Panels: an item per dock of the workspace.
    QMenu* DocksItem;
    // The workspace's log (view mode 3).
    QDockWidget* LogDock = nullptr;
    QToolBar* ToolBar;
    QWidget* EditorsFormPanel;
    TSearchDialog* SearchDialog;
    TSearchDialog* ReplaceDialog;

    // A menu item by its name ("SaveItem"), or nullptr.
    QAction* Item(const QString& name) const;

    void ShowStageEditor(TShaderStage stage);
    // An editor's context menu item: search and replace, or an edit command.
    void EditorMenuItemClicked(QAction* action);
    void ShowLog();
    void SetEditorViewMode(int mode);
    void SetBigSymbols(bool big);
    void ApplyEditorBackground();
    void EnableCompileCommands(bool enabled);
    void ApplyLanguage();
    // Opens the file `commandLine` names, after "-o" or on its own (a whole command line, program first).
    void ProcessCommandLine(const QString& commandLine);
    // Opens a shader in its stage's editor, a project or a program file, by the name's extension; a name
    // that is no readable file, or of no kind the program opens, is refused with a message saying why.
    void OpenByName(const QString& name);
    // The recently opened and saved projects and files the File menu lists.
    TRecentFiles& Recent() { return *m_recent; }
    // Restores, raises and activates the window (or the modal window in front of it).
    void BringToFront();
    void ChooseLanguage(int index);
    void ToggleAssociation(int type);
    // Writes data/settings.dat; false when it could not be written.
    bool SaveSettings() const;
    // The main window's and the render window's geometry per screen setup (data/placements.txt),
    // written when the main window goes.
    TWindowPlacements& WindowPlacements() const { return *m_windowPlacements; }
    // The fixed height of the window while it holds only the menu and the tool bar.
    int ShortLayoutHeight() const;
    // The width the tool bar needs for all its buttons in one row with the large icons.
    int LargeToolBarWidth() const;

    // Enables the items whose handler below is set; run after setting them.
    void UpdateCommandStates();
    // A note in the status bar that a file was written ("Saved ..."), with a button that opens its folder
    // in the desktop's file manager. It goes after FileWrittenNoteMs.
    void ShowFileWritten(const QString& message, const QString& path);
    static constexpr int FileWrittenNoteMs = 60000;

    // Commands of windows that are not part of the shell; an item without a handler is disabled.
    std::function<void()> OnNewProject, OnNewCanvas, OnOpenProject;
    // Whether the project was saved: a close that asked for the save goes on only then.
    std::function<bool()> OnSaveProject, OnSaveProjectAs;
    std::function<void()> OnCompile, OnRun;
    std::function<void(const QString&)> OnOpenProgramFile; // a ".glsl" file from the command line
    std::function<void(const QString&)> OnOpenProjectFile; // a ".spr" file from the command line
    std::function<void()> OnAbout;
    // The settings dialogs by the name of their menu item ("TypesSettingsItem", "LanguageSettingsItem").
    std::map<QString, std::function<void()>> OnSettingsItem;
    // The main window was closed for good: the program ends.
    std::function<void()> OnClosed;
    // The view mode changed (0: the editors float, 1 to 3: pages of the editors window).
    std::function<void(int)> OnEditorViewModeChanged;
    // Every window's ApplyLanguage after a language switch, in the order they must run.
    std::function<void()> OnLanguageChanged;
    // Edit > Undo and Redo for the scene: true when the scene took the command (it has the keyboard),
    // else the active editor gets it.
    std::function<bool()> OnSceneUndo, OnSceneRedo;
    // View > Frame selected.
    std::function<void()> OnFrameSelected;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void LoadIcons();
    void BuildLanguageMenu();
    void MarkAssociationItems();
    void RunEditCommand(int tag);
    void RunSearchItem(int tag);
    void ArrangeEditors(int mode);
    void SetMainHoldsEditors(bool hold);
    void Dock(QWidget* window, QWidget* container, TPlacementIndex record);
    void Undock(QWidget* window, TPlacementIndex record);
    bool IsDocked(const QWidget* window) const;
    void StorePlacementsOnClose();
    void FillRecentMenus();

    std::filesystem::path m_dataBase;
    std::unique_ptr<TRecentFiles> m_recent;
    std::unique_ptr<TWindowPlacements> m_windowPlacements;
    QMenu* m_recentProjectsMenu = nullptr;
    QMenu* m_recentFilesMenu = nullptr;
    TEditorsForm* m_editorsForm = nullptr;
    std::array<TBasicEditorForm*, 3> m_editors{};
    QWidget* m_logForm = nullptr;
    QActionGroup* m_viewModeGroup;
    QActionGroup* m_languageGroup;
    std::vector<QAction*> m_toolButtons; // with the string number of their hint in data()
    std::vector<QAction*> m_languageItems;
    std::array<QAction*, 5> m_associationItems{};
};
