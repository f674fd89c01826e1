/*
 * Builds the main window from static tables, arranges the editor and log windows in four view
 * modes, and routes commands to the active editor or to callbacks set from outside. The
 * constructor creates the actions, reads the settings and applies the language; AttachWindows then
 * takes over the other windows and applies the stored view mode. Placements, EditorViewMode and
 * MainHoldsEditors are shared by docking, closing and saving, and the destructor writes them out.
 * Callbacks set after construction need another UpdateCommandStates call before their items become
 * enabled.
 */
#include "ui/app/uMainForm.h"

#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uglslData.h"
#include "core/uCommandLine.h"
#include "core/uLanguageFiles.h"
#include "core/uSettingsFile.h"
#include "ui/app/uFileAssociations.h"
#include "ui/app/uIcons.h"
#include "ui/app/uSearchDialogs.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/common/uWindowPlacements.h"
#include "ui/editing/uBasicEditorForm.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"
#include "ui/editing/uSynEdit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One menu item: its name, caption string, the caption it has while no language is loaded, its
// shortcut and its tag (-1: none).
struct TItemInfo {
    // Also the action's object name, by which Item finds it. A null name makes a separator in
    // addItems and is skipped when captions are changed.
    const char* Name;
    int String;
    const char* Design;
    QKeySequence Shortcut;
    // Stored as the action's data. Its meaning depends on the table: an edit command, a search
    // dialog, a view mode, a shader stage or a file type.
    int Tag;
    // For items added after the numbered strings ran out: the caption's name (String is then 0).
    const char* NamedString = nullptr;
};

// The rows stand in menu order. CreateMenus later looks up CloseItem by name to put the recent
// lists in front of it, so that name must stay.
const TItemInfo FileItems[] = {
    {"NewProjectItem", 101, "&New project", QKeySequence(Qt::CTRL | Qt::Key_N), -1},
    {"NewCanvasItem", 0, "New &canvas", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), -1, "NEW_CANVAS"},
    {nullptr, 0, nullptr, {}, -1},
    {"OpenItem", 118, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), -1},
    {"OpenProjectItem", 102, "Open &project...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), -1},
    {nullptr, 0, nullptr, {}, -1},
    {"SaveItem", 103, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), -1},
    {"SaveAsItem", 104, "Save &as...", {}, -1},
    {"SaveProjectItem", 105, "Save p&roject", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), -1},
    {"SaveProjectAsItem", 106, "Save project as...", {}, -1},
    {nullptr, 0, nullptr, {}, -1},
    {"CloseItem", 107, "&Close", QKeySequence(Qt::CTRL | Qt::Key_Q), -1},
};

// Tags 0 and 1 choose the find and replace dialogs; the others are command numbers for
// RunEditCommand. The editors' own menu items use the same numbers, see EditorMenuItemClicked.
const TItemInfo EditItems[] = {
    {"UndoItem", 121, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), 601},
    {"RedoItem", 122, "&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), 602},
    {nullptr, 0, nullptr, {}, -1},
    {"CutItem", 123, "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), 603},
    {"CopyItem", 124, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), 201},
    {"PasteItem", 125, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), 604},
    {"DeleteItem", 126, "&Delete", QKeySequence(Qt::Key_Delete), 502},
    {"SelectAllItem", 127, "Select &all", QKeySequence(Qt::CTRL | Qt::Key_A), 199},
    {nullptr, 0, nullptr, {}, -1},
    {"SearchItem", 128, "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), 0},
    {"ReplaceItem", 138, "R&eplace...", QKeySequence(Qt::CTRL | Qt::Key_R), 1},
};

// The tag is the view mode and must equal the row's position, because the mode is also used as an
// index into the action group. A separator or a new row in the middle would break that.
const TItemInfo ViewModeItems[] = {
    {"EachInOwnFormItem", 89, "Each in its own window", {}, 0},
    {"AllInOwnFormItem", 90, "All in one window", {}, 1},
    {"AllInMainFormItem", 91, "All in the main window", {}, 2},
    {"WorkspaceItem", 0, "&Workspace", {}, 3, "VIEW_WORKSPACE"},
};

// Scene items of the View menu: no letter shortcut, which would be taken from the editors.
const TItemInfo SceneViewItems[] = {
    {"FrameSelectedItem", 0, "&Frame selected", {}, -1, "VIEW_FRAME_SELECTED"},
};

// Tags 0 to 2 are cast to TShaderStage. The log is no stage, so its -1 keeps it out of the loop
// that connects the stage items.
const TItemInfo StageItems[] = {
    {"VertexShaderEditorItem", 54, "Vertex shader", {}, 0},
    {"FragmentShaderEditorItem", 55, "Fragment shader", {}, 1},
    {"GeometryShaderEditorItem", 56, "Geometry shader", {}, 2},
    {"LogItem", 132, "&Log", {}, -1},
};

const TItemInfo RunItems[] = {
    {"CompileItem", 129, "&Compile", QKeySequence(Qt::CTRL | Qt::Key_F9), -1},
    {"RunItem1", 130, "&Run", QKeySequence(Qt::Key_F9), -1},
};

// These names are also the keys under which OnSettingsItem holds the handlers; a row without a
// handler stays greyed out.
const TItemInfo SettingsItems[] = {
    {"TypesSettingsItem", 14, "Types...", {}, -1},
    {"ConstantsSettingsItem", 15, "Constants...", {}, -1},
    {"VariablesSettingsItem", 16, "Variables...", {}, -1},
    {"FunctionsSettingsItem", 17, "Functions...", {}, -1},
    {nullptr, 0, nullptr, {}, -1},
    {"CompilerDirectivesSettings", 18, "Compiler directives...", {}, -1},
    {"KeywordsSettingsItem", 19, "Keywords...", {}, -1},
    {nullptr, 0, nullptr, {}, -1},
    {"SyntaxHighlighterSettingsItem", 20, "Syntax highlighting...", {}, -1},
};

// The tag is the type number of uFileAssociations and the index into m_associationItems. It does
// not count the separator: .spr is the fifth row but has type 3.
const TItemInfo AssociationItems[] = {
    {"VertFileItem", 157, ".&vert (vertex shader)", {}, 0},
    {"FragFileItem", 158, ".&frag (fragment shader)", {}, 1},
    {"GeoFileItem", 159, ".&geo (geometry shader)", {}, 2},
    {nullptr, 0, nullptr, {}, -1},
    {"SprFileItem", 160, ".&spr (shader project)", {}, 3},
    {"GlslFileItem", 161, ".g&lsl (shader program)", {}, 4},
};

// The menus themselves: name, caption string, design caption.
const TItemInfo Menus[] = {
    {"FileItem", 8, "&File", {}, -1},
    {"EditItem", 9, "&Edit", {}, -1},
    {"ViewItem", 10, "&View", {}, -1},
    {"EditorViewItem", 88, "&Editors", {}, -1},
    {"RunItem", 11, "&Run", {}, -1},
    {"SettingsItem", 12, "&Settings", {}, -1},
    {"LanguageItem", 13, "&Language", {}, -1},
    {"LanguageSettingsItem", 21, "Strings...", {}, -1},
    {"FileExtItem", 162, "File &associations", {}, -1},
    {"BigSymbolsItem", 133, "Large &icons", {}, -1},
    {"LivePreviewItem", 192, "Li&ve preview", {}, -1},
    {"HelpItem1", 22, "Help", {}, -1},
    {"AboutItem", 23, "&About...", {}, -1},
};

// Tool bar: button name, icon, menu item, hint string; nullptr names a separator.
struct TButtonInfo {
    // Null for a separator, whose other fields are then not used.
    const char* Name;
    int Icon;
    const char* Item;
    int Hint;
};

const TButtonInfo Buttons[] = {
    {"NewProjectTB", 0, "NewProjectItem", 101},
    {nullptr, 0, nullptr, 0},
    {"OpenTB", 1, "OpenItem", 118},
    {"OpenProjectTB", 2, "OpenProjectItem", 102},
    {nullptr, 0, nullptr, 0},
    {"SaveTB", 3, "SaveItem", 103},
    {"SaveAsTB", 4, "SaveAsItem", 104},
    {"SaveProjectTB", 5, "SaveProjectItem", 105},
    {"SaveProjectAsTB", 6, "SaveProjectAsItem", 106},
    {nullptr, 0, nullptr, 0},
    {"CloseTB", 7, "CloseItem", 107},
    {nullptr, 0, nullptr, 0},
    {"VertexShaderEditorTB", 8, "VertexShaderEditorItem", 54},
    {"FragmentShaderEditorTB", 9, "FragmentShaderEditorItem", 55},
    {"GeometryShaderEditorTB", 10, "GeometryShaderEditorItem", 56},
    {"LogTB", 11, "LogItem", 132},
    {nullptr, 0, nullptr, 0},
    {"CompileTB", 12, "CompileItem", 129},
    {"RunTB", 13, "RunItem1", 130},
};

constexpr int LargeIconSize = 32;
constexpr int SmallIconSize = 16;

// Tells a string that is missing from one that can be shown, so a tool button without a text gets
// an empty hint.
bool HasText(int number)
{
    return GlslDataExists() && GetGlslData().Strings.TextRef(number) != nullptr;
}

// Menu captions mark their access key with an ampersand, which a tool tip would show as it is:
// "&Save" becomes "Save".
QString WithoutAmpersands(QString text)
{
    return text.remove(u'&');
}

// The main window's records in the placements file, by layout.
const char* const kMainShortWindow = "main";
const char* const kMainTallWindow = "main-tall";

// A saved placement moved so that its title bar is on one of today's screens.
TFormPlacement OnScreens(TFormPlacement placement)
{
    std::vector<TRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        // The right and bottom edges lie one past the last pixel, which QRect::right() would not
        // give: an area at 0 with a width of 1920 ends at 1920 here, not at 1919.
        screens.push_back({area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
    }
    const TRect moved =
        KeepOnScreens({placement.Left, placement.Top, placement.Right, placement.Bottom}, screens);
    // Just the four bounds are replaced; whatever else the placement holds stays as it was saved.
    placement.Left = moved.Left;
    placement.Top = moved.Top;
    placement.Right = moved.Right;
    placement.Bottom = moved.Bottom;
    return placement;
}

} // namespace

TMainForm::TMainForm(std::filesystem::path dataBase, QWidget* parent)
    : QMainWindow(parent), m_dataBase(std::move(dataBase))
{
    setObjectName("MainForm");
    setWindowTitle("Shadeforge");
    setWindowIcon(ApplicationIcon());
    setMinimumWidth(MinimumWidth);

    // Must exist before CreateMenus, which fills the recent menus from it.
    m_recent = std::make_unique<TRecentFiles>(m_dataBase / "data" / "recent.txt", DesktopRecentlyUsedFile());
    CreateMenus();
    // Needs the menu items, since each button is connected to one by name. LoadIcons in turn needs
    // the buttons, so the three calls keep this order.
    CreateToolBar();
    LoadIcons();

    // Settings before the other windows: they take their placement and docking from them.
    const QRect screen =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 1024);
    // The defaults depend on the width of the tool bar with large icons, so the bar must already
    // have its buttons and icons when it is measured.
    const TSettings settings =
        ReadSettings(m_dataBase / "data" / "settings.dat",
                     DefaultSettings(screen.width(), screen.height(), LargeToolBarWidth()));
    MainHoldsEditors = settings.MainHoldsEditors;
    // The order has to be that of TPlacementIndex, because the rest of the class reads and writes
    // the records by those names.
    Placements = {settings.MainShortPlacement, settings.MainTallPlacement, settings.EditorsPlacement,
                  settings.VertexPlacement,    settings.FragmentPlacement, settings.GeometryPlacement,
                  settings.LogPlacement};
    EditorViewMode = settings.EditorViewMode;
    BigSymbols = settings.BigSymbols;
    LanguageFileName = settings.LanguageFileName;
    // Today's screen setup may have a placement of its own from an earlier run; it wins over the
    // settings file's, which knows one setup only.
    m_windowPlacements = std::make_unique<TWindowPlacements>(m_dataBase / "data" / "placements.txt");
    if (const auto kept = m_windowPlacements->Placement(kMainShortWindow))
        Placements[fpMainShort] = *kept;
    if (const auto kept = m_windowPlacements->Placement(kMainTallWindow))
        Placements[fpMainTall] = *kept;

    EditorsFormPanel = new QWidget(this);
    EditorsFormPanel->setObjectName("EditorsFormPanel");
    auto* panelLayout = new QVBoxLayout(EditorsFormPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(EditorsFormPanel);

    // The group has four actions, so the index is held within 0 to 3: a stored 9 would check the
    // last item.
    m_viewModeGroup->actions().at(std::clamp(EditorViewMode, 0, 3))->setChecked(true);
    if (MainHoldsEditors) {
        setMinimumHeight(TallMinimumHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
        EditorsFormPanel->show();
        SetFormPlacement(*this, OnScreens(Placements[fpMainTall]), false);
    } else {
        EditorsFormPanel->hide();
        SetFormPlacement(*this, OnScreens(Placements[fpMainShort]), false);
    }
    // Comes after the placement, since in the short layout it fixes the window's height to the
    // menu and tool bar, whatever height the record had.
    SetBigSymbols(BigSymbols);

    if (GlslDataExists()) {
        try {
            GetGlslData().Strings.LoadLanguage(LanguageFileName);
        } catch (const std::exception& error) {
            // A language that cannot be loaded is reported and the start goes on; with no current
            // language the design captions remain.
            QMessageBox::critical(this, QApplication::applicationDisplayName(),
                                  QString::fromUtf8(error.what()));
        }
    }
    BuildLanguageMenu();
    MarkAssociationItems();

    SearchDialog = new TSearchDialog(TSearchDialogMode::Find, this);
    ReplaceDialog = new TSearchDialog(TSearchDialogMode::Replace, this);
    // The target is looked up at each use, so both dialogs follow a change of ActiveEditor. It is
    // null until an editor has become the active one.
    for (TSearchDialog* dialog : {SearchDialog, ReplaceDialog})
        dialog->Target = [this]() -> TSynEdit* { return ActiveEditor ? ActiveEditor->SynEdit : nullptr; };

    // Needs both search dialogs, as it passes the new language on to them.
    ApplyLanguage();
    UpdateCommandStates();
}

TMainForm::~TMainForm()
{
    // Written here and not in closeEvent, so that the records taken while closing are included. A
    // failed write gives false, which is ignored because nobody is left to tell.
    SaveSettings();
    m_windowPlacements->Save();
}

// Searches all children by object name and type. A menu's name gives null here, because the menu
// is a QMenu and its own action carries the suffix "Action"; ApplyLanguage relies on that to tell
// the two apart.
QAction* TMainForm::Item(const QString& name) const
{
    return findChild<QAction*>(name);
}

// Creates the actions first and connects them afterwards by name, so a name used in the second
// half must have been given in the first. Callbacks are tested when an item is triggered, not
// here, which lets them be set after the window is built.
void TMainForm::CreateMenus()
{
    auto addMenu = [this](QMenu* parentMenu, const char* name) {
        // The design caption stays while no language file is loaded.
        QString caption;
        for (const TItemInfo& info : Menus)
            if (qstrcmp(info.Name, name) == 0)
                caption = info.Design;
        // Without a parent the menu goes on the menu bar.
        QMenu* menu = parentMenu ? parentMenu->addMenu(caption) : menuBar()->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(QString(name) + "Action");
        return menu;
    };
    auto addItems = [this](QMenu* menu, const auto& items) {
        for (const TItemInfo& info : items) {
            if (!info.Name) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(info.Design);
            action->setObjectName(info.Name);
            // The handlers below read the tag back from here.
            action->setData(info.Tag);
            if (!info.Shortcut.isEmpty()) {
                action->setShortcut(info.Shortcut);
                // Floating editor windows reach the commands too, as they would through the main menu.
                action->setShortcutContext(Qt::ApplicationShortcut);
            }
        }
    };

    menuBar()->setObjectName("MainMenu");
    FileItem = addMenu(nullptr, "FileItem");
    addItems(FileItem, FileItems);
    // The recent lists go before Close, and are filled whenever the File menu opens.
    m_recentProjectsMenu = new QMenu("Recent &projects", FileItem);
    m_recentProjectsMenu->setObjectName("RecentProjectsItem");
    m_recentFilesMenu = new QMenu("Recent &files", FileItem);
    m_recentFilesMenu->setObjectName("RecentFilesItem");
    // Used as the position to insert at: the two recent menus and a separator end up between the
    // last separator and Close.
    QAction* closeItem = findChild<QAction*>("CloseItem");
    FileItem->insertMenu(closeItem, m_recentProjectsMenu);
    FileItem->insertMenu(closeItem, m_recentFilesMenu);
    FileItem->insertSeparator(closeItem);
    connect(FileItem, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenus);
    // Filled once now as well, so the menus have their titles and enabled state before the File
    // menu is first opened.
    FillRecentMenus();
    EditItem = addMenu(nullptr, "EditItem");
    addItems(EditItem, EditItems);
    ViewItem = addMenu(nullptr, "ViewItem");
    EditorViewItem = addMenu(ViewItem, "EditorViewItem");
    addItems(EditorViewItem, ViewModeItems);
    ViewItem->addSeparator();
    addItems(ViewItem, StageItems);
    // The workspace's panels: each dock's own show/hide item.
    DocksItem = ViewItem->addMenu(NamedText("VIEW_PANELS", "&Panels"));
    DocksItem->setObjectName("DocksItem");
    ViewItem->addSeparator();
    QAction* bigSymbols = ViewItem->addAction("Large &icons");
    bigSymbols->setObjectName("BigSymbolsItem");
    bigSymbols->setCheckable(true);
    QAction* livePreview = ViewItem->addAction("Li&ve preview");
    livePreview->setObjectName("LivePreviewItem");
    livePreview->setCheckable(true);
    addItems(ViewItem, SceneViewItems);
    RunItem = addMenu(nullptr, "RunItem");
    addItems(RunItem, RunItems);
    SettingsItem = addMenu(nullptr, "SettingsItem");
    LanguageItem = addMenu(SettingsItem, "LanguageItem");
    QAction* strings = LanguageItem->addAction("Strings...");
    strings->setObjectName("LanguageSettingsItem");
    LanguageItem->addSeparator();
    SettingsItem->addSeparator();
    FileExtItem = addMenu(SettingsItem, "FileExtItem");
    addItems(FileExtItem, AssociationItems);
    SettingsItem->addSeparator();
    addItems(SettingsItem, SettingsItems);
    HelpItem = addMenu(nullptr, "HelpItem");
    // This menu has no row in Menus, so addMenu gave it an empty caption, and a change of language
    // leaves the question mark alone.
    HelpItem->setTitle("?");
    QAction* help = HelpItem->addAction("Help");
    help->setObjectName("HelpItem1");
    help->setEnabled(false); // there is no help to show
    QAction* about = HelpItem->addAction("&About...");
    about->setObjectName("AboutItem");

    // The group is exclusive by default: checking one view mode unchecks the previous one. At this
    // point the submenu holds the four mode items and nothing else.
    m_viewModeGroup = new QActionGroup(this);
    for (QAction* action : EditorViewItem->actions()) {
        action->setCheckable(true);
        m_viewModeGroup->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, action] { SetEditorViewMode(action->data().toInt()); });
    }
    // Stays empty until BuildLanguageMenu has read the language folder.
    m_languageGroup = new QActionGroup(this);

    auto on = [this](const char* name, auto handler) {
        connect(Item(name), &QAction::triggered, this, handler);
    };
    for (const char* name : {"TypesSettingsItem", "ConstantsSettingsItem", "VariablesSettingsItem",
                             "FunctionsSettingsItem", "CompilerDirectivesSettings", "KeywordsSettingsItem",
                             "SyntaxHighlighterSettingsItem", "LanguageSettingsItem"})
        on(name, [this, name] {
            // Looked up on each click, so a handler may be added or replaced later. The captured
            // name points to a string literal and stays valid.
            if (const auto handler = OnSettingsItem.find(name);
                handler != OnSettingsItem.end() && handler->second)
                handler->second();
        });
    on("NewProjectItem", [this] {
        if (OnNewProject)
            OnNewProject();
    });
    on("NewCanvasItem", [this] {
        if (OnNewCanvas)
            OnNewCanvas();
    });
    on("OpenItem", [this] {
        if (ActiveEditor)
            ActiveEditor->OpenWithDialog();
    });
    on("OpenProjectItem", [this] {
        if (OnOpenProject)
            OnOpenProject();
    });
    on("SaveItem", [this] {
        if (ActiveEditor)
            ActiveEditor->Save();
    });
    on("SaveAsItem", [this] {
        if (ActiveEditor)
            ActiveEditor->SaveAs();
    });
    on("SaveProjectItem", [this] {
        if (OnSaveProject)
            OnSaveProject();
    });
    on("SaveProjectAsItem", [this] {
        if (OnSaveProjectAs)
            OnSaveProjectAs();
    });
    on("CloseItem", [this] { close(); });
    // Separators are actions too, but have no command to connect.
    for (QAction* action : EditItem->actions())
        if (!action->isSeparator()) {
            const QString name = action->objectName();
            if (name == "SearchItem" || name == "ReplaceItem")
                connect(action, &QAction::triggered, this,
                        [this, action] { RunSearchItem(action->data().toInt()); });
            else
                connect(action, &QAction::triggered, this,
                        [this, action] { RunEditCommand(action->data().toInt()); });
        }
    for (const TItemInfo& info : StageItems)
        if (info.Tag >= 0)
            on(info.Name, [this, tag = info.Tag] { ShowStageEditor(static_cast<TShaderStage>(tag)); });
    on("LogItem", [this] { ShowLog(); });
    on("FrameSelectedItem", [this] {
        if (OnFrameSelected)
            OnFrameSelected();
    });
    // Qt switches the check mark before it emits triggered, so isChecked already gives the wanted
    // state. The setChecked call in SetBigSymbols does not emit triggered and cannot lead back
    // here.
    on("BigSymbolsItem", [this] { SetBigSymbols(Item("BigSymbolsItem")->isChecked()); });
    on("CompileItem", [this] {
        if (OnCompile)
            OnCompile();
    });
    on("RunItem1", [this] {
        if (OnRun)
            OnRun();
    });
    on("AboutItem", [this] {
        if (OnAbout)
            OnAbout();
    });
    for (const TItemInfo& info : AssociationItems)
        if (info.Name) {
            QAction* action = Item(info.Name);
            action->setCheckable(true);
            m_associationItems[static_cast<std::size_t>(info.Tag)] = action;
            connect(action, &QAction::triggered, this, [this, tag = info.Tag] { ToggleAssociation(tag); });
        }
}

// Each button is a second action that triggers its menu item, so the command itself is connected
// in one place, in CreateMenus.
void TMainForm::CreateToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    for (const TButtonInfo& info : Buttons) {
        if (!info.Name) {
            ToolBar->addSeparator();
            continue;
        }
        // A button of its own (not the menu item) so that its hint can differ from the item's text.
        QAction* item = Item(info.Item);
        auto* button = new QAction(this);
        button->setObjectName(info.Name);
        // The number of the hint string; ApplyLanguage reads it to set the tool tip. The icon
        // number therefore needs a property of its own.
        button->setData(info.Hint);
        button->setProperty("iconIndex", info.Icon);
        connect(button, &QAction::triggered, item, &QAction::trigger);
        // Passes on changes, not the present state, so the tool bar has to exist before
        // UpdateCommandStates first disables items.
        connect(item, &QAction::enabledChanged, button, &QAction::setEnabled);
        ToolBar->addAction(button);
        m_toolButtons.push_back(button);
    }
}

void TMainForm::LoadIcons()
{
    // The menu items use the small pictures of the same icons; a missing file leaves no picture.
    for (QAction* button : m_toolButtons) {
        const int index = button->property("iconIndex").toInt();
        const QIcon icon = LoadIcon(index);
        button->setIcon(icon);
        // Separator rows also carry icon 0, the number of the new project icon, so the name is
        // tested before the number is compared.
        for (const TButtonInfo& info : Buttons)
            if (info.Name && info.Icon == index)
                Item(info.Item)->setIcon(icon);
    }
}

// Sets the state, the check mark and the icon size together. In the short layout the tool bar's
// new height also changes the window's fixed height, which is why SetMainHoldsEditors calls this
// with an unchanged value.
void TMainForm::SetBigSymbols(bool big)
{
    BigSymbols = big;
    if (QAction* item = Item("BigSymbolsItem"))
        item->setChecked(big);
    const int size = big ? LargeIconSize : SmallIconSize;
    ToolBar->setIconSize(QSize(size, size));
    if (!MainHoldsEditors) {
        // The short layout is exactly menu and tool bar high (the window frame is the desktop's).
        setFixedHeight(ShortLayoutHeight());
    }
}

// Switches the bar to large icons for the measurement and restores the former size afterwards, so
// the result does not depend on the icon size in use.
int TMainForm::LargeToolBarWidth() const
{
    const QSize iconSize = ToolBar->iconSize();
    ToolBar->setIconSize(QSize(LargeIconSize, LargeIconSize));
    const int width = ToolBar->sizeHint().width();
    ToolBar->setIconSize(iconSize);
    return width;
}

int TMainForm::ShortLayoutHeight() const
{
    // The status bar shows only with a note (ShowFileWritten).
    const auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    // isHidden looks at the bar's own flag and not at whether the window is on screen, so the
    // height is also right before the first show. The bar is searched for because calling
    // statusBar() would create one.
    return menuBar()->sizeHint().height() + ToolBar->sizeHint().height() +
           (bar && !bar->isHidden() ? bar->sizeHint().height() : 0);
}

// Can be called again: it removes the items it made earlier and leaves "Strings..." and the
// separator above them in place.
void TMainForm::BuildLanguageMenu()
{
    for (QAction* action : m_languageItems) {
        m_languageGroup->removeAction(action);
        // Deleting an action also takes it out of the menu and drops its connection.
        delete action;
    }
    m_languageItems.clear();
    LanguageFiles.clear();
    const std::string current = GlslDataExists() ? GetGlslData().Strings.CurrentLanguage() : std::string();
    bool checked = false;
    for (const TLanguageFile& file : ListLanguageFiles(m_dataBase / "lang")) {
        // The position in LanguageFiles and in m_languageItems alike, so both lists must grow
        // together; ChooseLanguage uses the one number for both.
        const int tag = static_cast<int>(LanguageFiles.size());
        LanguageFiles.push_back(file.FileName);
        QAction* action = LanguageItem->addAction(DecodeText(file.Caption));
        action->setObjectName(QString("LanguageFile%1").arg(tag));
        action->setCheckable(true);
        action->setData(tag);
        m_languageGroup->addAction(action);
        m_languageItems.push_back(action);
        // Only the first file that matches the current language is checked. With no language data
        // the current name is empty.
        if (!checked && file.FileName == current) {
            action->setChecked(true);
            checked = true;
        }
        connect(action, &QAction::triggered, this, [this, tag] { ChooseLanguage(tag); });
    }
}

void TMainForm::ChooseLanguage(int index)
{
    if (index < 0 || index >= static_cast<int>(LanguageFiles.size()))
        return;
    LanguageFileName = LanguageFiles[static_cast<std::size_t>(index)];
    try {
        GetGlslData().Strings.LoadLanguage(LanguageFileName);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromUtf8(error.what()));
    }
    m_languageItems[static_cast<std::size_t>(index)]->setChecked(true);
    // This window takes the new captions before OnLanguageChanged lets others react.
    ApplyLanguage();
    if (OnLanguageChanged)
        OnLanguageChanged();
}

// Reads the state from the user's desktop files, so the marks show what is in effect, not what was
// last clicked here.
void TMainForm::MarkAssociationItems()
{
    const TXdgDirs dirs = TXdgDirs::FromEnvironment();
    for (int type = 0; type < FileTypeCount; ++type)
        m_associationItems[static_cast<std::size_t>(type)]->setChecked(IsAssociated(type, dirs));
}

// Changes one file type's association to its opposite and reports the result. The present state is
// read from the files, because the click has already switched the item's check mark.
void TMainForm::ToggleAssociation(int type)
{
    const TFileType* fileType = FileType(type);
    if (!fileType)
        return;
    QAction* item = m_associationItems[static_cast<std::size_t>(type)];
    const TXdgDirs dirs = TXdgDirs::FromEnvironment();
    const QString extension = QString(".") + fileType->Extension;
    const bool associated = IsAssociated(type, dirs);
    // The path of the running program is what the desktop entry will start.
    const bool done = associated ? RemoveAssociation(type, dirs)
                                 : CreateAssociation(type, dirs, QCoreApplication::applicationFilePath());
    if (done) {
        // Set explicitly in both branches, so the mark shows the result and not the click: after a
        // failure it goes back to the state read before.
        item->setChecked(!associated);
        const QString text = associated ? StringText(164, "Files of type %s no longer open with Shadeforge.")
                                        : StringText(163, "Files of type %s now open with Shadeforge.");
        QMessageBox::information(this, QApplication::applicationDisplayName(), WithName(text, extension));
    } else {
        item->setChecked(associated);
        QMessageBox::critical(this, QApplication::applicationDisplayName(),
                              StringText(165, "The file association could not be changed."));
    }
}

// Gives menus, items, tool tips and search dialogs the captions of the current language. The two
// recent menus are left out, since FillRecentMenus sets their titles when the File menu opens.
void TMainForm::ApplyLanguage()
{
    // Without a language file the design captions stay.
    if (!GlslDataExists() || GetGlslData().Strings.CurrentLanguage().empty())
        return;
    // A named string falls back on the design caption, a numbered one is asked for with the item's
    // name. Names that have no action are passed over.
    auto relabel = [this](const auto& items) {
        for (const TItemInfo& info : items)
            if (info.Name)
                if (QAction* action = Item(info.Name))
                    action->setText(info.NamedString ? NamedText(info.NamedString, info.Design)
                                                     : StringText(info.String, info.Name));
    };
    relabel(FileItems);
    relabel(EditItems);
    relabel(ViewModeItems);
    relabel(StageItems);
    relabel(SceneViewItems);
    relabel(RunItems);
    relabel(SettingsItems);
    relabel(AssociationItems);
    // The table mixes menus with single items: BigSymbolsItem is found as an action, while
    // FileItem is not and is then looked up as a menu.
    for (const TItemInfo& info : Menus) {
        const QString text = StringText(info.String, info.Name);
        if (QAction* action = Item(info.Name))
            action->setText(text);
        else if (auto* menu = findChild<QMenu*>(info.Name))
            menu->setTitle(text);
    }
    SearchDialog->ApplyLanguage();
    ReplaceDialog->ApplyLanguage();
    for (QAction* button : m_toolButtons) {
        const int number = button->data().toInt();
        button->setToolTip(HasText(number) ? WithoutAmpersands(StringText(number)) : QString());
    }
}

// Takes over the editor and log windows and puts them into the stored view mode. All the pointers
// must be valid, and it is meant to be called once, as each call would add another log dock.
void TMainForm::AttachWindows(TEditorsForm* editorsForm, std::array<TBasicEditorForm*, 3> editors,
                              QWidget* logForm)
{
    m_editorsForm = editorsForm;
    m_editors = editors;
    m_logForm = logForm;
    // The workspace's log: a dock below the editors.
    LogDock = new QDockWidget(this);
    LogDock->setObjectName("LogDock");
    auto* logHolder = new QWidget(LogDock);
    logHolder->setObjectName("LogDockHolder");
    auto* logLayout = new QVBoxLayout(logHolder);
    logLayout->setContentsMargins(0, 0, 0, 0);
    LogDock->setWidget(logHolder);
    addDockWidget(Qt::BottomDockWidgetArea, LogDock);
    // Hidden until the workspace mode asks for it.
    LogDock->hide();
    DocksItem->addAction(LogDock->toggleViewAction());
    LogDock->setWindowTitle(StringText(132, "LogItem").remove('&'));
    for (TBasicEditorForm* editor : m_editors) {
        editor->OnShowStageEditor = [this](TShaderStage stage) { ShowStageEditor(stage); };
        editor->OnFileNamed = [this](const QString& path) { m_recent->AddFile(path); };
        editor->OnSearchItemClick = [this](QAction* action) { EditorMenuItemClicked(action); };
    }
    m_editorsForm->OnShowStageEditor = [this](TShaderStage stage) { ShowStageEditor(stage); };

    // Every window starts floating, placed by its record (bounds and state, not visibility); the view
    // mode then docks what it holds.
    auto makeFloating = [this](QWidget* window, TPlacementIndex record) {
        // Changing the parent with the window flag turns the widget into a top-level window that
        // still belongs to the main window.
        window->setParent(this, Qt::Window);
        window->hide();
        SetFormPlacement(*window, OnScreens(Placements[record]), false);
    };
    makeFloating(m_editorsForm, fpEditors);
    m_editorsForm->setMinimumSize(400, 350);
    const TPlacementIndex records[3] = {fpVertex, fpFragment, fpGeometry};
    for (int i = 0; i < 3; ++i) {
        // An editor may still sit in the layout of its former parent; it is taken out of that
        // layout before it gets a new parent.
        if (m_editors[static_cast<std::size_t>(i)]->parentWidget())
            m_editors[static_cast<std::size_t>(i)]->parentWidget()->layout()->removeWidget(
                m_editors[static_cast<std::size_t>(i)]);
        makeFloating(m_editors[static_cast<std::size_t>(i)], records[i]);
    }
    makeFloating(m_logForm, fpLog);

    const int mode = EditorViewMode;
    // No valid mode, so that SetEditorViewMode does not take the stored one for unchanged and
    // return without arranging anything.
    EditorViewMode = -1;
    SetEditorViewMode(mode);
    ApplyEditorBackground();
}

// Docked means being part of another window; a floating window and a null pointer both give false.
bool TMainForm::IsDocked(const QWidget* window) const
{
    return window && !window->isWindow();
}

// Moves a window into a container, which must have a layout. Calling it for a window that is
// already in that container does nothing, so ArrangeEditors can call it without checking.
void TMainForm::Dock(QWidget* window, QWidget* container, TPlacementIndex record)
{
    if (IsDocked(window) && window->parentWidget() == container)
        return;
    // Recorded only while the window floats. When the log moves from the workspace's dock to the
    // editors window, its bounds are those of a docked widget and would spoil the record Undock
    // needs.
    if (!IsDocked(window))
        Placements[record] = GetFormPlacement(*window);
    window->setParent(container, Qt::Widget);
    container->layout()->addWidget(window);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    window->show();
}

// The reverse of Dock: the window floats again where the record says, moved onto a present screen
// if needed. A window that floats already keeps its place.
void TMainForm::Undock(QWidget* window, TPlacementIndex record)
{
    if (!IsDocked(window))
        return;
    if (QWidget* container = window->parentWidget())
        if (container->layout())
            container->layout()->removeWidget(window);
    window->hide();
    window->setParent(this, Qt::Window);
    SetFormPlacement(*window, OnScreens(Placements[record]), true);
}

// Asking for the mode already in effect does nothing and sends no notice. Otherwise
// OnEditorViewModeChanged runs last, when all windows are in their new places.
void TMainForm::SetEditorViewMode(int mode)
{
    if (mode < 0 || mode > 3 || mode == EditorViewMode)
        return;
    ArrangeEditors(mode);
    if (OnEditorViewModeChanged)
        OnEditorViewModeChanged(mode);
}

// Arranges the windows for a mode without telling anyone. Mode 0 lets each window float, mode 1
// gathers them in the editors window, and modes 2 and 3 put that window into the main window, with
// the log in its panel or in LogDock. The mode must be 0 to 3.
void TMainForm::ArrangeEditors(int mode)
{
    EditorViewMode = mode;
    m_viewModeGroup->actions().at(mode)->setChecked(true);
    // Before AttachWindows there is nothing to arrange; the mode is just noted.
    if (!m_editorsForm)
        return;
    const TPlacementIndex records[3] = {fpVertex, fpFragment, fpGeometry};
    // Editor i goes to the page of stage i. Windows that are already in place are skipped by Dock,
    // so this serves a change from any mode.
    auto dockIntoEditorsForm = [&] {
        for (int i = 0; i < 3; ++i)
            Dock(m_editors[static_cast<std::size_t>(i)], m_editorsForm->Page(static_cast<TShaderStage>(i)),
                 records[i]);
        Dock(m_logForm, mode == 3 ? LogDock->widget() : m_editorsForm->LogFormPanel, fpLog);
    };
    if (mode == 2 || mode == 3) {
        Dock(m_editorsForm, EditorsFormPanel, fpEditors);
        dockIntoEditorsForm();
        // A floating editors window may not get smaller than 400 by 350; inside the main window
        // that limit would hold the main window open, so it is lifted here and set again on
        // undocking.
        m_editorsForm->setMinimumSize(0, 0);
        // The workspace keeps the log in a dock of its own, below the editors.
        m_editorsForm->ShowLogPanel(mode == 2);
        LogDock->setVisible(mode == 3);
        SetMainHoldsEditors(true);
        EditorsFormPanel->show();
        return;
    }
    LogDock->hide();
    m_editorsForm->ShowLogPanel(true);
    if (mode == 1) {
        // Coming from mode 0 the window floats already and keeps its bounds; coming from mode 2 or
        // 3 it has to leave the main window first.
        if (IsDocked(m_editorsForm)) {
            Undock(m_editorsForm, fpEditors);
            m_editorsForm->setMinimumSize(400, 350);
        }
        dockIntoEditorsForm();
        m_editorsForm->show();
    } else {
        // The editors and the log leave before the editors window is hidden, as they would
        // disappear with it if they were still its children.
        for (int i = 0; i < 3; ++i)
            Undock(m_editors[static_cast<std::size_t>(i)], records[i]);
        Undock(m_logForm, fpLog);
        if (IsDocked(m_editorsForm)) {
            Undock(m_editorsForm, fpEditors);
            m_editorsForm->setMinimumSize(400, 350);
        }
        m_editorsForm->hide();
    }
    // The panel is hidden before the window shrinks to the short layout, whose fixed height leaves
    // no room for it.
    EditorsFormPanel->hide();
    SetMainHoldsEditors(false);
}

// Switches the main window between the short layout and the tall one. The bounds of the layout
// being left are recorded first, then those of the other are applied, so each keeps its own place
// and size.
void TMainForm::SetMainHoldsEditors(bool hold)
{
    if (hold == MainHoldsEditors)
        return;
    const bool visible = isVisible();
    if (hold) {
        // Read before the limits change, since changing them can resize the window.
        Placements[fpMainShort] = GetFormPlacement(*this);
        // A switch before the window is on screen does not touch the placements file's record,
        // which then remains the one from an earlier run.
        if (visible)
            m_windowPlacements->Remember(kMainShortWindow, Placements[fpMainShort]);
        // The short layout has a fixed height. Without lifting both limits first, the tall
        // placement could not take its own height.
        setMinimumHeight(TallMinimumHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
        MainHoldsEditors = true;
        SetFormPlacement(*this, OnScreens(Placements[fpMainTall]), visible);
    } else {
        Placements[fpMainTall] = GetFormPlacement(*this);
        if (visible)
            m_windowPlacements->Remember(kMainTallWindow, Placements[fpMainTall]);
        // Must be false before SetBigSymbols below, which fixes the height only in the short
        // layout.
        MainHoldsEditors = false;
        TFormPlacement shortPlacement = OnScreens(Placements[fpMainShort]);
        SetFormPlacement(*this, shortPlacement, visible);
        SetBigSymbols(BigSymbols); // fixes the short height
    }
}

// The editors' items carry the tags of EditItems: 0 and 1 open a search dialog, while 603, for
// example, goes on as the cut command.
void TMainForm::EditorMenuItemClicked(QAction* action)
{
    const int tag = action->data().toInt();
    if (tag == 0 || tag == 1)
        RunSearchItem(tag);
    else
        RunEditCommand(tag);
}

// Makes the stage's editor the active one, the target of saving, editing and searching, and brings
// it forward in the way the view mode needs. Nothing happens for a stage without an editor or
// before AttachWindows.
void TMainForm::ShowStageEditor(TShaderStage stage)
{
    if (stage > ssGeometry || !m_editors[stage])
        return;
    TBasicEditorForm* editor = m_editors[stage];
    ActiveEditor = editor;
    if (EditorViewMode == 0) {
        editor->show();
        if (editor->isMinimized())
            editor->showNormal();
        // An editor calls this when it becomes active; asking the window manager again for the window
        // that already has the focus would bring back an activation, and so on without end.
        if (!editor->isActiveWindow()) {
            editor->raise();
            editor->activateWindow();
        }
    } else if (m_editorsForm) {
        if (!m_editorsForm->isVisible())
            m_editorsForm->show();
        if (m_editorsForm->PageControl->currentIndex() != stage)
            m_editorsForm->PageControl->setCurrentIndex(stage);
        // Inside the main window the form is no window of its own and is not raised.
        if (m_editorsForm->isWindow())
            m_editorsForm->raise();
    }
}

void TMainForm::ShowLog()
{
    if (!m_logForm)
        return;
    if (EditorViewMode == 0) {
        m_logForm->show();
        m_logForm->raise();
        m_logForm->activateWindow();
    } else if (EditorViewMode == 3) {
        // The user may have closed the dock or switched it off in the Panels menu, so it is shown
        // before it is raised.
        LogDock->show();
        LogDock->raise();
    } else if (m_editorsForm) {
        // Modes 1 and 2 keep the log in the editors window, so that window has to be visible as
        // well.
        m_editorsForm->show();
        m_logForm->show();
    }
}

// Gives the editors the background colour of the highlighter's identifiers. Should be called again
// when that colour changes, as the editors hold a copy in their palettes.
void TMainForm::ApplyEditorBackground()
{
    if (!GlslDataExists())
        return;
    const TColor background = GetGlslData().Highlighter().IdentifierAttri().Background();
    for (TBasicEditorForm* editor : m_editors) {
        if (!editor)
            continue;
        QPalette palette = editor->SynEdit->palette();
        // No colour chosen: the application's own base colour is put back, or an earlier choice
        // would stay in the palette.
        if (background == clNone)
            palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        else
            palette.setColor(QPalette::Base, ToQColor(background));
        editor->SynEdit->setPalette(palette);
    }
}

// Turns compiling and running on or off for the moment; an item whose callback is not set stays
// off even when `enabled` is true.
void TMainForm::EnableCompileCommands(bool enabled)
{
    Item("CompileItem")->setEnabled(enabled && OnCompile != nullptr);
    Item("RunItem1")->setEnabled(enabled && OnRun != nullptr);
}

// To be called again after callbacks were set or removed. Compile and Run follow their callbacks
// alone here, so this call also ends an earlier EnableCompileCommands(false).
void TMainForm::UpdateCommandStates()
{
    // Commands whose window is not there yet stay greyed out rather than doing nothing.
    Item("NewProjectItem")->setEnabled(OnNewProject != nullptr);
    Item("NewCanvasItem")->setEnabled(OnNewCanvas != nullptr);
    Item("OpenProjectItem")->setEnabled(OnOpenProject != nullptr);
    Item("SaveProjectItem")->setEnabled(OnSaveProject != nullptr);
    Item("SaveProjectAsItem")->setEnabled(OnSaveProjectAs != nullptr);
    Item("CompileItem")->setEnabled(OnCompile != nullptr);
    Item("RunItem1")->setEnabled(OnRun != nullptr);
    Item("AboutItem")->setEnabled(OnAbout != nullptr);
    Item("FrameSelectedItem")->setEnabled(OnFrameSelected != nullptr);
    const auto hasSettingsDialog = [this](const QString& name) {
        // An entry that holds an empty function counts as no dialog, the same test the click
        // handler makes.
        const auto handler = OnSettingsItem.find(name);
        return handler != OnSettingsItem.end() && handler->second != nullptr;
    };
    for (const TItemInfo& info : SettingsItems)
        if (info.Name)
            Item(info.Name)->setEnabled(hasSettingsDialog(info.Name));
    Item("LanguageSettingsItem")->setEnabled(hasSettingsDialog("LanguageSettingsItem"));
}

// The scene is asked first for 601 and 602. When its callback returns true the command is done;
// when it returns false or is not set, the active editor gets the command as usual.
void TMainForm::RunEditCommand(int tag)
{
    // Undo and Redo reach the scene's history while the scene has the keyboard.
    if ((tag == 601 && OnSceneUndo && OnSceneUndo()) || (tag == 602 && OnSceneRedo && OnSceneRedo()))
        return;
    if (ActiveEditor)
        ActiveEditor->RunEditorCommand(tag);
}

void TMainForm::RunSearchItem(int tag)
{
    if (!ActiveEditor)
        return;
    // Tag 0 is find; the other search item, 1, is replace.
    TSearchDialog* dialog = tag == 0 ? SearchDialog : ReplaceDialog;
    dialog->Execute();
}

// A command line that names no file opens nothing; for one handed over by a later start, the
// window has then merely come to the front.
void TMainForm::ProcessCommandLine(const QString& commandLine)
{
    const std::vector<std::string> tokens = TokenizeCommandLine(commandLine.toStdString());
    const std::string file = FileToOpen(tokens);
    if (!file.empty())
        OpenByName(QString::fromStdString(file));
}

// Rebuilds both lists from scratch each time the File menu opens, so files added since and a
// change of language both show without further notice.
void TMainForm::FillRecentMenus()
{
    const auto fill = [this](QMenu* menu, const QStringList& paths, auto clear) {
        // Also deletes the old entries, and their connections go with them.
        menu->clear();
        for (int i = 0; i < paths.size(); ++i) {
            const QFileInfo info(paths[i]);
            // "&1 name  (folder)": the number to pick it by key, the folder to tell equal names apart.
            QAction* action =
                menu->addAction(QString("&%1 %2  (%3)")
                                    .arg(i + 1 < 10 ? QString::number(i + 1) : "1&0")
                                    .arg(info.fileName(), QDir::toNativeSeparators(info.path())));
            action->setData(paths[i]);
            // The path is copied into the handler because the list it comes from is gone when the
            // user clicks.
            connect(action, &QAction::triggered, this, [this, path = paths[i]] { OpenByName(path); });
        }
        menu->addSeparator();
        QAction* clearItem = menu->addAction(NamedText("RECENT_CLEAR", "&Clear list"));
        connect(clearItem, &QAction::triggered, this, clear);
        // An empty list is greyed out, so its lone clear item cannot be reached.
        menu->menuAction()->setEnabled(!paths.isEmpty());
    };
    m_recentProjectsMenu->setTitle(NamedText("RECENT_PROJECTS", "Recent &projects"));
    m_recentFilesMenu->setTitle(NamedText("RECENT_FILES", "Recent &files"));
    fill(m_recentProjectsMenu, m_recent->Projects(), [this] { m_recent->ClearProjects(); });
    fill(m_recentFilesMenu, m_recent->Files(), [this] { m_recent->ClearFiles(); });
}

void TMainForm::OpenByName(const QString& name)
{
    // The command line, a hand-over and the recent lists all open here: a name that cannot be opened
    // says why, before any editor asks about saving.
    const auto refuse = [this](const QString& text) {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                        this);
        box.setObjectName("CannotOpenMessage");
        box.exec();
    };
    // Tested before the kind of file is looked at, so no editor or callback is bothered with such
    // a name.
    if (const QString reason = CannotOpenReason(name); !reason.isEmpty()) {
        refuse(reason);
        return;
    }
    const TFileStage kind = StageOfFile(name.toStdString());
    switch (kind) {
    case TFileStage::Vertex:
    case TFileStage::Fragment:
    case TFileStage::Geometry: {
        // Translates the file kind into the stage that serves as index: a .frag file gives
        // ssFragment and so the second editor.
        const TShaderStage stage = kind == TFileStage::Vertex     ? ssVertex
                                   : kind == TFileStage::Fragment ? ssFragment
                                                                  : ssGeometry;
        if (TBasicEditorForm* editor = m_editors[stage]) {
            editor->OpenFile(name);
            ShowStageEditor(stage);
        }
        break;
    }
    case TFileStage::Project:
        if (OnOpenProjectFile)
            OnOpenProjectFile(name);
        break;
    case TFileStage::Program:
        if (OnOpenProgramFile) {
            OnOpenProgramFile(name);
            // Added here, while names from the stage editors reach the recent list through
            // OnFileNamed.
            m_recent->AddFile(name);
        }
        break;
    default:
        refuse(WithName(NamedText("FILE_KIND_UNKNOWN", "%s is not a file Shadeforge opens: it opens .vert, "
                                                       ".frag, .geo, .geom, .glsl and .spr files."),
                        name));
        break;
    }
}

// Restores the window if it was minimized, shows it and asks for the focus. THandOverQueue calls
// it before running a command line.
void TMainForm::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    // A modal window keeps the front: it is what the user has to answer first.
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = this;
    front->raise();
    front->activateWindow();
}

// Asks about unsaved editors, records the placements, then hides what floats and reports OnClosed
// last. A refused close leaves through event->ignore() and keeps all windows as they are.
void TMainForm::closeEvent(QCloseEvent* event)
{
    bool modified = false;
    for (TBasicEditorForm* editor : m_editors)
        modified = modified || (editor && editor->Modified);
    bool close = true;
    if (modified) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                        StringText(117, "Save?"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort,
                        this);
        box.setObjectName("SaveQuestion");
        const int answer = box.exec();
        // Anything but a clear Yes or No, such as Escape, keeps the program open; it returns
        // before placements are recorded or files saved.
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            if (OnSaveProject) {
                // False, for instance when the save failed, cancels the close.
                close = OnSaveProject();
            } else {
                // Without project commands each modified editor saves its own file.
                for (TBasicEditorForm* editor : m_editors)
                    if (close && editor && editor->Modified && !editor->Save())
                        close = false;
            }
        }
    }
    // StorePlacementsOnClose uses the attached windows without testing them, so it must not run
    // before AttachWindows. It does run when a save was refused, which merely refreshes the
    // records.
    if (m_editorsForm)
        StorePlacementsOnClose();
    if (!close) {
        event->ignore();
        return;
    }
    event->accept();
    // Kept under the name of the layout in use, for this screen setup; the destructor writes the
    // file.
    m_windowPlacements->Remember(MainHoldsEditors ? kMainTallWindow : kMainShortWindow,
                                 GetFormPlacement(*this));
    // The windows that float belong to the main window; the program ends with it.
    for (QWidget* window :
         {static_cast<QWidget*>(m_editorsForm), m_logForm, static_cast<QWidget*>(m_editors[0]),
          static_cast<QWidget*>(m_editors[1]), static_cast<QWidget*>(m_editors[2])})
        if (window && window->isWindow())
            window->hide();
    SearchDialog->hide();
    ReplaceDialog->hide();
    if (OnClosed)
        OnClosed();
}

// Records the windows that float in the present mode. Docked ones are left out, because Dock saved
// their floating bounds when it took them in.
void TMainForm::StorePlacementsOnClose()
{
    switch (EditorViewMode) {
    case 0:
        Placements[fpVertex] = GetFormPlacement(*m_editors[0]);
        Placements[fpFragment] = GetFormPlacement(*m_editors[1]);
        Placements[fpGeometry] = GetFormPlacement(*m_editors[2]);
        Placements[fpLog] = GetFormPlacement(*m_logForm);
        Placements[fpMainShort] = GetFormPlacement(*this);
        break;
    case 1:
        Placements[fpEditors] = GetFormPlacement(*m_editorsForm);
        Placements[fpMainShort] = GetFormPlacement(*this);
        break;
    // Modes 2 and 3: all is inside the tall main window, so that is the one record to refresh.
    default:
        Placements[fpMainTall] = GetFormPlacement(*this);
        break;
    }
}

// Gathers the members into one record and writes it. Errors come back as false and not as
// exceptions, since the destructor calls this.
bool TMainForm::SaveSettings() const
{
    TSettings settings;
    settings.MainHoldsEditors = MainHoldsEditors;
    settings.MainShortPlacement = Placements[fpMainShort];
    settings.MainTallPlacement = Placements[fpMainTall];
    settings.EditorsPlacement = Placements[fpEditors];
    settings.VertexPlacement = Placements[fpVertex];
    settings.FragmentPlacement = Placements[fpFragment];
    settings.GeometryPlacement = Placements[fpGeometry];
    settings.LogPlacement = Placements[fpLog];
    settings.EditorViewMode = static_cast<std::uint8_t>(EditorViewMode);
    settings.BigSymbols = BigSymbols;
    settings.LanguageFileName = LanguageFileName;
    try {
        WriteSettings(m_dataBase / "data" / "settings.dat", settings);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Shows a note in the status bar that a file was written. The first call builds the widgets and
// later ones find them by name and reuse them, so a new message replaces the one still showing.
void TMainForm::ShowFileWritten(const QString& message, const QString& path)
{
    // One note at a time: the message and a button that opens the file's folder, gone after a while.
    QStatusBar* bar = statusBar();
    auto* note = bar->findChild<QWidget*>("FileWrittenNote");
    if (!note) {
        note = new QWidget(bar);
        note->setObjectName("FileWrittenNote");
        auto* label = new QLabel(note);
        label->setObjectName("FileWrittenLab");
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* button = new QPushButton(note);
        button->setObjectName("OpenFolderBt");
        auto* layout = new QHBoxLayout(note);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label, 1);
        layout->addWidget(button);
        bar->addWidget(note, 1);
        // The folder is read from the button at the click, so this one connection serves later
        // notes with other folders.
        connect(button, &QPushButton::clicked, this, [button] {
            QDesktopServices::openUrl(QUrl::fromLocalFile(button->property("folder").toString()));
        });
        auto* expiry = new QTimer(note);
        expiry->setObjectName("FileWrittenExpiry");
        expiry->setSingleShot(true);
        // The bar is hidden first, because ShortLayoutHeight counts it as long as it is not
        // hidden; in the other order the window would keep the extra height.
        connect(expiry, &QTimer::timeout, this, [this, bar] {
            bar->hide();
            if (!MainHoldsEditors)
                setFixedHeight(ShortLayoutHeight());
        });
    }
    note->findChild<QLabel*>("FileWrittenLab")->setText(message);
    auto* button = note->findChild<QPushButton*>("OpenFolderBt");
    button->setText(NamedText("OPEN_FOLDER", "Open folder"));
    // For "/tmp/out/a.glsl" this is "/tmp/out"; a relative path is completed from the current
    // folder.
    button->setProperty("folder", QFileInfo(path).absolutePath());
    // Starting a running timer begins its time anew, so a second note is not cut short by the
    // first one's expiry.
    note->findChild<QTimer*>("FileWrittenExpiry")->start(FileWrittenNoteMs);
    bar->show();
    // The short layout is menu and tool bar high: it grows by the bar while the note shows.
    if (!MainHoldsEditors)
        setFixedHeight(ShortLayoutHeight());
}
