/*
 * Runs the source editor of one shader stage: its text and file, the completion popup, the
 * overview of a function's overloads, the context menu and the status bar. Initialize sets the
 * stage on which captions, file filters and completion lists depend. Keys pass through
 * SynEditKeyDown and SynEditKeyPress, which may open the popup; the popup's callbacks then choose
 * its lists and steer the overview. Names found in the text are merged with the database's after a
 * pause in typing. Loading and saving share the line break, encoding, file name and watch state,
 * so each updates them together.
 */
#include "ui/editing/uBasicEditorForm.h"

#include "core/language/uAttributeMarkup.h"
#include "core/language/uStream.h"
#include "core/language/uglslData.h"
#include "core/uShadertoy.h"
#include "ui/common/uFormUtils.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"
#include "ui/editing/uOverloadOverview.h"
#include "ui/editing/uSynCompletion.h"
#include "ui/editing/uSynEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool IsIdentifierChar(QChar c)
{
    // Only ASCII letters and digits count, which is why QChar's own tests are not used: they would
    // take «é» for a letter.
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

// A line as the 8-bit scanner reads it: one byte per character, so offsets stay columns. A null or a
// character beyond Latin-1 becomes a byte the scanner takes for no word.
std::string ScannerBytes(const QString& text)
{
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bytes[static_cast<std::size_t>(i)] = (c == 0 || c > 0xFF) ? '\x80' : static_cast<char>(c);
    }
    return bytes;
}

// One row per shader stage. WindowName serves as the object name and as the caption's fallback;
// DefaultName is the fallback for the suggested file name. The two numbers are looked up in the
// string table.
struct TStageInfo {
    std::int32_t CaptionString;
    const char* WindowName;
    const char* DefaultName;
    const char* Extension;
    std::int32_t FilterString;
};

const TStageInfo* StageInfo(TShaderStage stage)
{
    // The stage's value is the index, so the rows must keep the order of the stages. A stage from
    // 3 up has no row and yields null, which callers have to test for.
    static const TStageInfo infos[3] = {
        {54, "VertexShaderEditorForm", "Vertex", ".vert", 114},
        {55, "FragmentShaderEditorForm", "Fragment", ".frag", 115},
        {56, "GeometryShaderEditorForm", "Geometry", ".geo", 116},
    };
    return stage < 3 ? &infos[stage] : nullptr;
}

} // namespace

// --- path shortening -------------------------------------------------------------------------------

QString ShortenPathToFit(const QString& path, const std::function<bool(const QString&)>& fits,
                         const std::function<QString(const QString&)>& elide)
{
    // Candidates get shorter step by step and the first that fits wins: the whole path, then fewer
    // and fewer leading folders, then the bare name. Only a name that is itself too wide is handed
    // to `elide`.
    if (fits(path))
        return path;
    QStringList parts = path.split(u'/');
    const QString name = parts.takeLast();
    // «/a/b/f.vert» splits into "", "a", "b" and "f.vert". The empty root makes join() start the
    // result with a slash again; a drive such as «C:» is kept as the root in the same way.
    const QString root = parts.isEmpty() ? QString() : parts.takeFirst(); // "" for an absolute path
    const bool hasRoot = path.contains(u'/');
    if (hasRoot) {
        // «/a/b/c/f.vert» -> «/.../b/c/f.vert» -> «/.../c/f.vert» -> «/.../f.vert»
        for (qsizetype dropped = 1; dropped <= parts.size(); ++dropped) {
            // `dropped` counts the folders left out after the root. At parts.size() none remains,
            // which gives «/.../f.vert»; with no folder after the root the loop does not run.
            QStringList kept = parts.mid(dropped);
            kept.prepend("...");
            kept.prepend(root);
            kept.append(name);
            const QString candidate = kept.join(u'/');
            if (fits(candidate))
                return candidate;
        }
        if (!root.isEmpty() || path.startsWith(u'/')) {
            // Leaving out the root as well saves a few more characters: «C:/.../f.vert» becomes
            // «.../f.vert».
            const QString candidate = ".../" + name;
            if (fits(candidate))
                return candidate;
        }
    }
    if (fits(name))
        return name;
    return elide(name);
}

// --- status bar ------------------------------------------------------------------------------------

TEditorStatusBar::TEditorStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName("StatusBar");
    setSizeGripEnabled(false);
    setMinimumHeight(fontMetrics().height() + 8);
}

void TEditorStatusBar::SetPanelText(int index, const QString& text)
{
    // The caret panel is set on each caret move, so an unchanged text must not cost a repaint.
    if (m_texts[index] == text)
        return;
    m_texts[index] = text;
    update();
}

int TEditorStatusBar::PanelWidth(int index) const
{
    // The caret panel grows for long files so that «12345 : 120» is never cut.
    if (index == 0)
        return std::max(PanelWidths[0], fontMetrics().horizontalAdvance(m_texts[0]) + 12);
    return PanelWidths[index];
}

QString TEditorStatusBar::DrawnFileText() const
{
    const QFontMetrics metrics = fontMetrics();
    // The file panel gets what the other three leave, but is never reckoned narrower than its
    // nominal width; 5 pixels go to the margin. If the others take 240 of 640 pixels and the
    // nominal width is below 400, the text has 395.
    const int room = std::max(PanelWidths[3], width() - PanelWidth(0) - PanelWidth(1) - PanelWidth(2)) - 5;
    return ShortenPathToFit(
        m_texts[3], [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; },
        [&](const QString& text) { return metrics.elidedText(text, Qt::ElideMiddle, room); });
}

// The bar is painted here entirely, without QStatusBar's own painting, so a message passed to
// showMessage is visible only because currentMessage() is read below.
void TEditorStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QFontMetrics metrics = fontMetrics();
    const int textTop = 3;
    int left = 0;
    for (int i = 0; i < 4; ++i) {
        // `left` has summed up the panels before this one, so the last panel reaches to the right
        // edge.
        const int width = i == 3 ? this->width() - left : PanelWidth(i);
        const QRect panel(left, 0, width, height());
        painter.setPen(palette().color(QPalette::Mid));
        if (i < 3)
            painter.drawLine(panel.right() - 1, 2, panel.right() - 1, height() - 3);
        painter.setPen(palette().color(QPalette::WindowText));
        // A passing message (a search that wrapped around) stands in the file name's place for a while.
        const QString text = i < 3 ? m_texts[i]
                             : currentMessage().isEmpty()
                                 ? DrawnFileText()
                                 : metrics.elidedText(currentMessage(), Qt::ElideRight, width - 8);
        // The first three texts are centred: one 40 pixels wide in a panel of 100 starts 30 pixels
        // in. The file text starts at a fixed margin of 4.
        const int x = i == 3 ? left + 4 : left + (width - metrics.horizontalAdvance(text)) / 2;
        painter.drawText(QRect(x, textTop, width, height() - textTop), Qt::AlignLeft | Qt::AlignTop, text);
        left += width;
    }
}

// --- editor window ---------------------------------------------------------------------------------

TBasicEditorForm::TBasicEditorForm(TEditorsForm* editorsForm, QWidget* parent)
    : QMainWindow(parent), m_editorsForm(editorsForm)
{
    TglslData& data = GetGlslData();
    SynEdit = new TSynEdit(this);
    SynEdit->setObjectName("SynEdit");
    setCentralWidget(SynEdit);
    m_syntaxHighlighter = new TGlslSyntaxHighlighter(data.Highlighter(), SynEdit->document());
    // Focus given to this window goes on to the text.
    setFocusProxy(SynEdit);

    StatusBar = new TEditorStatusBar(this);
    setStatusBar(StatusBar);

    CreateContextMenu();

    // The order matters: the completion and the overview need the editor, and ConfigureCompletion
    // uses all three.
    SynCompletion = new TSynCompletion(SynEdit);
    Overview = new TOverloadOverview(SynEdit, this);
    ConfigureCompletion();

    m_watcher = new QFileSystemWatcher(this);
    m_fileCheckTimer = new QTimer(this);
    // One write can cause several notices. Each restarts this single-shot timer, so a burst ends
    // in one check after the last of them.
    m_fileCheckTimer->setSingleShot(true);
    m_fileCheckTimer->setInterval(200);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_fileCheckTimer, qOverload<>(&QTimer::start));
    connect(m_fileCheckTimer, &QTimer::timeout, this, &TBasicEditorForm::CheckFileOnDisk);

    connect(SynEdit->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        // Text set by SetText is no edit of the user's, and a notice that neither removed nor
        // added characters changes nothing. Once Modified is true the panel already shows it, so
        // further typing needs no work here.
        if (m_settingText || (removed == 0 && added == 0) || Modified)
            return;
        Modified = true;
        UpdateStatusPanel(1);
    });
    connect(SynEdit, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateStatusPanel(0); });
    connect(SynEdit, &TSynEdit::InsertModeChanged, this, [this] { UpdateStatusPanel(2); });
    // The popup belongs to a place in the text, which scrolling moves away from under it.
    connect(SynEdit, &TSynEdit::Scrolled, this, [this] {
        if (SynCompletion->IsOpen())
            SynCompletion->Close();
    });

    // The text's own names are found again once the typing pauses, never on every key.
    m_sourceNamesTimer = new QTimer(this);
    m_sourceNamesTimer->setSingleShot(true);
    m_sourceNamesTimer->setInterval(QuietTime);
    connect(m_sourceNamesTimer, &QTimer::timeout, this, &TBasicEditorForm::RefreshSourceNames);
    // SetText also changes the document, so a loaded file or a template has its names found by the
    // same timer.
    connect(SynEdit->document(), &QTextDocument::contentsChange, m_sourceNamesTimer,
            qOverload<>(&QTimer::start));
}

void TBasicEditorForm::Initialize(TShaderStage stage)
{
    // Set first, because show() leads to showEvent, which reads the stage, and NewSource chooses
    // captions and lists by it.
    Stage = stage;
    if (const TStageInfo* info = StageInfo(stage))
        setObjectName(info->WindowName);
    if (m_editorsForm) {
        // Docked: a borderless child filling its stage's page.
        setWindowFlags(Qt::Widget);
        // The page must already have a layout. Adding the window to it also makes the page its
        // parent.
        m_editorsForm->Page(stage)->layout()->addWidget(this);
        show();
    } else {
        resize(640, 520);
    }
    NewSource();
}

TBasicEditorForm::~TBasicEditorForm()
{
    // Losing the focus while the children go closes the popup; by then this window is no longer one.
    SynCompletion->OnClose = nullptr;
    SynCompletion->Close();
    // The overview's worker must be gone before the completion lists it never reads are freed.
    delete Overview;
    Overview = nullptr;
    // The adapter has no parent (it takes over the document's change notices itself).
    delete m_syntaxHighlighter;
    m_syntaxHighlighter = nullptr;
}

// Builds the menu once, with the internal names as its texts until ApplyLanguage replaces them,
// finding each action by its object name. The tag kept in data() is what both the enabling code
// and RunEditorCommand go by, so the three places have to agree.
void TBasicEditorForm::CreateContextMenu()
{
    SynEditPopup = new QMenu(this);
    SynEditPopup->setObjectName("SynEditPopup");
    const struct {
        const char* name;
        int tag;
        QKeySequence shortcut;
    } items[] = {
        {"UndoItem", 601, QKeySequence::Undo},
        {"RedoItem", 602, QKeySequence::Redo},
        {"N1", 0, {}},
        {"CutItem", 603, QKeySequence::Cut},
        {"CopyItem", 201, QKeySequence::Copy},
        {"PasteItem", 604, QKeySequence::Paste},
        {"DeleteItem", 502, {}},
        {"SelectAllItem", 199, QKeySequence::SelectAll},
        {"N2", 0, {}},
        {"SearchItem", 0, QKeySequence::Find},
        {"ReplaceItem", 1, QKeySequence::Replace},
    };
    for (const auto& item : items) {
        // A name starting with «N» makes a separator, so no command's name may start with that
        // letter.
        QAction* action =
            item.name[0] == 'N' ? SynEditPopup->addSeparator() : SynEditPopup->addAction(item.name);
        action->setObjectName(item.name);
        action->setData(item.tag);
        // Shown as a hint only: the main window owns the shortcuts.
        action->setShortcut(item.shortcut);
        action->setShortcutContext(Qt::WidgetShortcut);
        // OnSearchItemClick, when set, receives every item and not just find and replace; it then
        // has to run the editing commands too. Otherwise RunEditorCommand handles them and ignores
        // the tags of find and replace.
        connect(action, &QAction::triggered, this, [this, action] {
            if (OnSearchItemClick)
                OnSearchItemClick(action);
            else
                RunEditorCommand(action->data().toInt());
        });
    }
    SynEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // What can be done depends on the selection, the undo history and the clipboard, so it is
    // worked out each time just before the menu opens. Items without a case below keep their
    // state.
    connect(SynEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const bool writable = !SynEdit->isReadOnly();
        const bool selected = SynEdit->textCursor().hasSelection();
        for (QAction* action : SynEditPopup->actions()) {
            switch (action->data().toInt()) {
            case 601:
                action->setEnabled(writable && SynEdit->document()->isUndoAvailable());
                break;
            case 602:
                action->setEnabled(writable && SynEdit->document()->isRedoAvailable());
                break;
            case 603:
                action->setEnabled(writable && selected);
                break;
            case 201:
                action->setEnabled(selected);
                break;
            case 604:
                action->setEnabled(writable && SynEdit->canPaste());
                break;
            default:
                break;
            }
        }
        SynEditPopup->popup(SynEdit->viewport()->mapToGlobal(position));
    });
}

// Runs the command with this menu tag on the editor. An unknown tag does nothing, so the caller
// may pass any action's data.
void TBasicEditorForm::RunEditorCommand(int tag)
{
    switch (tag) {
    case 601:
        SynEdit->undo();
        break;
    case 602:
        SynEdit->redo();
        break;
    case 603:
        SynEdit->cut();
        break;
    case 201:
        SynEdit->copy();
        break;
    case 604:
        SynEdit->paste();
        break;
    case 502: {
        // textCursor() returns a copy that still edits the document, so the caret is set from it
        // afterwards. Without a selection the character after the caret is removed.
        QTextCursor cursor = SynEdit->textCursor();
        cursor.deleteChar(); // removes the selection when there is one
        SynEdit->setTextCursor(cursor);
        break;
    }
    case 199:
        SynEdit->selectAll();
        break;
    default:
        break; // find and replace belong to the main window's dialogs
    }
}

// Connects the popup and the editor with this window. It needs SynEdit, SynCompletion and Overview
// to exist, and the destructor takes OnClose back before it destroys them.
void TBasicEditorForm::ConfigureCompletion()
{
    SynCompletion->OnExecute = [this](const QString& typed) { SynCompletionExecute(typed); };
    SynCompletion->OnSelectionChanged = [this](int index) { CompletionSelectionChanged(index); };
    SynCompletion->OnChosen = [this](QString& text, QChar end) { CompletionChosen(text, end); };
    SynCompletion->OnInserted = [this](const QString& text, QChar end) { CompletionInserted(text, end); };
    SynCompletion->OnClose = [this] { SynCompletionClose(); };

    // Both key handlers return true when they have dealt with the key, so that the editor does not
    // process it again.
    SynEdit->OnKeyDown = [this](QKeyEvent* event) { return SynEditKeyDown(event); };
    SynEdit->OnKeyPress = [this](QChar c) { return SynEditKeyPress(c); };
    SynEdit->OnWantsKey = [this](QKeyEvent* event) {
        // Escape belongs to the popup and the overview while they show, not to a window shortcut.
        return event->key() == Qt::Key_Escape && (SynCompletion->IsOpen() || Overview->isVisible());
    };

    Overview->SetHighlighter(&GetGlslData().Highlighter());
    Overview->BackgroundColor = SynCompletion->palette().color(QPalette::Base);
    Overview->HighlightColor = QColor(255, 255, 192);
    Overview->setFont(SynEdit->font());
    SynCompletion->setFont(SynEdit->font());
}

// Starts over with the stage's default source and no file: the old file is no longer watched and
// Modified is cleared. It does not ask about unsaved changes; a caller that must keep them calls
// QuerySave first.
void TBasicEditorForm::NewSource()
{
    ApplyLanguage();
    RefreshCompletionLists();
    Modified = false;
    FileName.clear();
    m_watcher->removePaths(m_watcher->files());
    // The panels show Modified and FileName, so they are updated after both have been reset.
    for (int i = 0; i < 4; ++i)
        UpdateStatusPanel(i);
    const QString source = DefaultSource();
    // A null source leaves the present text in place, while an empty one that is not null would
    // replace it.
    if (!source.isNull())
        SetText(source);
}

// Sets the texts that depend on the interface's language and can be called again after it changes.
// Actions are matched by object name, so the order of the menu does not matter here.
void TBasicEditorForm::ApplyLanguage()
{
    if (const TStageInfo* info = StageInfo(Stage))
        setWindowTitle(StringText(info->CaptionString, info->WindowName));
    const std::pair<const char*, std::int32_t> captions[] = {
        {"UndoItem", 121},      {"RedoItem", 122},   {"CutItem", 123},
        {"CopyItem", 124},      {"PasteItem", 125},  {"DeleteItem", 126},
        {"SelectAllItem", 127}, {"SearchItem", 128}, {"ReplaceItem", 138},
    };
    for (QAction* action : SynEditPopup->actions())
        for (const auto& [name, number] : captions)
            if (action->objectName() == name)
                action->setText(StringText(number, name));
    // Only these two panels show translated words; the others hold the caret position and the file
    // name.
    UpdateStatusPanel(1);
    UpdateStatusPanel(2);
}

// Fetches the database's items for the current stage and merges them with the names already found
// in the text. The fetched lists are kept apart so that a change of the text's names needs only
// the merge.
void TBasicEditorForm::RefreshCompletionLists()
{
    GetGlslData().BuildCompletionLists(m_databaseDisplayList, m_databaseInsertList, Stage,
                                       m_databaseDescriptionList);
    MergeDefaultLists();
}

namespace {

// A name of the text as a completion item: drawn like the database's items of its kind, with a mark
// that it is the text's own.
std::string SourceNameDisplay(const TSourceName& name, const TSynHighlighterGLSL& h, const std::string& mark)
{
    // Each markup string sets the look of what follows it. Leaving the markup out, a function
    // noise of type float with the fallback mark reads «float noise()  (in this text)».
    const std::string type = AttributeMarkup(h.TypeAttri()) + name.TypeName + " ";
    const std::string identifier = AttributeMarkup(h.IdentifierAttri());
    std::string display;
    switch (name.Kind) {
    case TSourceNameKind::Variable:
        display = type + AttributeMarkup(h.VarAttri()) + name.Name;
        break;
    case TSourceNameKind::Parameter:
        display = type + identifier + name.Name;
        break;
    case TSourceNameKind::Function:
        display = type + AttributeMarkup(h.FuncAttri()) + name.Name + AttributeMarkup(h.SymbolAttri()) + "()";
        break;
    case TSourceNameKind::Struct:
        display = AttributeMarkup(h.TypeAttri()) + name.Name + identifier + " [struct]";
        break;
    case TSourceNameKind::Macro:
        display = AttributeMarkup(h.DirectAttri()) + "#define " + identifier + name.Name;
        break;
    }
    return display + AttributeMarkup(h.CommentAttri()) + "  " + mark;
}

} // namespace

// Rebuilds three parallel lists in which entry i of the display, insert and description list
// belong to one item, so each item must be added to all three. The order is the text's own names,
// then the Shadertoy inputs, then the database's items.
void TBasicEditorForm::MergeDefaultLists()
{
    const TSynHighlighterGLSL& h = GetGlslData().Highlighter();
    const std::string mark = ToBytes(StringText(197, "(in this text)"));
    m_displayList.clear();
    m_insertList.clear();
    m_descriptionList.clear();
    for (const TSourceName& name : m_sourceNames) {
        // A name the database offers already (a redeclared built-in) is listed once, as the database's.
        if (std::find(m_databaseInsertList.begin(), m_databaseInsertList.end(), name.Name) !=
            m_databaseInsertList.end())
            continue;
        m_displayList.push_back(SourceNameDisplay(name, h, mark));
        m_insertList.push_back(name.Name);
        // Names of the text have no description; CompletionSelectionChanged takes null for that.
        m_descriptionList.push_back(nullptr);
    }
    // Must come before the count below, which covers these inputs as well: five names and three
    // inputs give m_ownItems 8.
    AddShadertoyInputs();
    m_ownItems = static_cast<int>(m_insertList.size());
    m_displayList.insert(m_displayList.end(), m_databaseDisplayList.begin(), m_databaseDisplayList.end());
    m_insertList.insert(m_insertList.end(), m_databaseInsertList.begin(), m_databaseInsertList.end());
    m_descriptionList.insert(m_descriptionList.end(), m_databaseDescriptionList.begin(),
                             m_databaseDescriptionList.end());
    UseDefaultLists();
}

// Offers the Shadertoy inputs when the text has a function called mainImage. It appends to the
// lists MergeDefaultLists is building and relies on the text's own names being in them already.
void TBasicEditorForm::AddShadertoyInputs()
{
    // Clearing these strings ends the life of what m_descriptionList pointed to, so that list has
    // to be emptied before, as MergeDefaultLists does.
    m_shadertoyDescriptions.clear();
    const bool shadertoy =
        std::any_of(m_sourceNames.begin(), m_sourceNames.end(), [](const TSourceName& name) {
            return name.Kind == TSourceNameKind::Function && name.Name == "mainImage";
        });
    if (!shadertoy)
        return;
    TglslData& data = GetGlslData();
    const TSynHighlighterGLSL& h = data.Highlighter();
    const std::string mark = data.GetNamedString("SHADERTOY_MARK", "(Shadertoy input)");
    // The descriptions are pointed to: their storage must not move.
    m_shadertoyDescriptions.reserve(ShadertoyInputs().size());
    for (const TShadertoyInput& input : ShadertoyInputs()) {
        // A text that declares the name itself has it listed already.
        if (std::find(m_insertList.begin(), m_insertList.end(), input.Name) != m_insertList.end())
            continue;
        m_shadertoyDescriptions.push_back(data.GetNamedString(input.StringName, input.Description));
        m_displayList.push_back(AttributeMarkup(h.QualiAttri()) + "uniform " +
                                AttributeMarkup(h.TypeAttri()) + std::string(input.Type) + " " +
                                AttributeMarkup(h.VarAttri()) + std::string(input.Name) +
                                AttributeMarkup(h.CommentAttri()) + "  " + mark);
        m_insertList.emplace_back(input.Name);
        m_descriptionList.push_back(&m_shadertoyDescriptions.back());
    }
}

// Scans the whole text for declared names and rebuilds the completion lists when they differ from
// the last scan. It runs from the timer, not directly on a key.
void TBasicEditorForm::RefreshSourceNames()
{
    // The open popup filters the lists it was given; they change once it has closed.
    if (SynCompletion->IsOpen()) {
        // The scan is put off by another quiet time, not dropped, so the names are still found
        // when no further key follows.
        m_sourceNamesTimer->start();
        return;
    }
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(SynEdit->document()->blockCount()));
    for (QTextBlock block = SynEdit->document()->firstBlock(); block.isValid(); block = block.next())
        lines.push_back(ScannerBytes(block.text()));
    std::vector<TSourceName> names = FindSourceNames(GetGlslData().Highlighter(), lines);
    // Most edits declare nothing new; the merge is then spared.
    if (names == m_sourceNames)
        return;
    m_sourceNames = std::move(names);
    MergeDefaultLists();
}

// Without a caption in the string table a vertex shader gets «Vertex.vert». A stage without a row
// gets a null string.
QString TBasicEditorForm::DefaultFileName() const
{
    const TStageInfo* info = StageInfo(Stage);
    return info ? StringText(info->CaptionString, info->DefaultName) + info->Extension : QString();
}

QString TBasicEditorForm::StageExtension() const
{
    const TStageInfo* info = StageInfo(Stage);
    return info ? QString(info->Extension) : QString();
}

QString TBasicEditorForm::StageFilter() const
{
    const TStageInfo* info = StageInfo(Stage);
    return info ? StringText(info->FilterString, "") : QString();
}

void TBasicEditorForm::ShowError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    this);
    box.exec();
}

// True means the caller may replace or drop the text: nothing was changed, the user chose No, or
// the save succeeded. Abort, a failed save and a cancelled save dialog all give false, and the
// caller must then stop.
bool TBasicEditorForm::QuerySave()
{
    if (!Modified)
        return true;
    switch (AskYesNoAbort(this, StringText(117, "Save?"))) {
    case QMessageBox::Yes:
        return Save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Unsaved changes are dealt with before the dialog opens, so by the time a file is chosen
// LoadSourceFile can replace the text without asking. A window without a stage opens nothing.
void TBasicEditorForm::OpenWithDialog()
{
    if (Stage == ssNone || !QuerySave())
        return;
    QFileDialog dialog(this);
    dialog.setObjectName("edOpenDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFilters(StageFilter()));
    if (!FileName.isEmpty())
        dialog.setDirectory(QFileInfo(FileName).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadSourceFile(dialog.selectedFiles().first());
}

void TBasicEditorForm::OpenFile(const QString& name)
{
    if (QuerySave())
        LoadSourceFile(name);
}

// Replaces the text with the file's. The bytes are read completely before any state changes, so
// each failure reports its reason and leaves the text, file name and Modified as they were. It
// asks nothing about unsaved changes: OpenFile, OpenWithDialog and CheckFileOnDisk do that
// beforehand.
void TBasicEditorForm::LoadSourceFile(const QString& name)
{
    const QFileInfo info(name);
    if (!info.exists() || info.isDir()) {
        ShowError(WithName(StringText(119, "File %s not found."), name));
        return;
    }
    std::string bytes;
    try {
        // encodeName gives the name in the file system's encoding, which is the form the
        // byte-string parameter needs.
        bytes = ReadFileBytes(QFile::encodeName(name).toStdString());
    } catch (const EUnreadableFile&) {
        ShowError(WithName(
            StringText(198, "%s was not opened: only regular files of up to 64 MiB can be read."), name));
        return;
    } catch (const EStreamError&) {
        ShowError(WithName(StringText(120, "The file %s could not be read or written."), name));
        return;
    }

    TDecodedText decoded = DecodeBytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QString& text = decoded.Text;
    // A «\r\n» pair is counted once, because the inner ++i steps over its second half; otherwise
    // it would also count as a lone «\n».
    qsizetype crlf = 0, cr = 0, lf = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text[i] == u'\n') {
            ++lf;
        }
    }
    // CR or LF is chosen only when it is the sole kind in the file. A mix, and a text without any
    // line break, gives CRLF: «a\nb\r\nc» counts one lf and one crlf. Text() later writes every
    // line break in the kind chosen here.
    LineBreak = (cr > 0 && crlf == 0 && lf == 0)   ? TLineBreak::CR
                : (lf > 0 && crlf == 0 && cr == 0) ? TLineBreak::LF
                                                   : TLineBreak::CRLF;
    Encoding = decoded.Encoding;
    SetText(text);
    // The absolute path keeps naming the same file if the working directory changes.
    FileName = info.absoluteFilePath();
    Modified = false;
    // Uses FileName and records the file's time and size, so it has to follow the new name.
    WatchFile();
    UpdateStatusPanel(1);
    if (OnFileNamed)
        OnFileNamed(FileName);
    UpdateStatusPanel(3);
}

// Puts a text into the editor without marking it as modified. The caller sets FileName, LineBreak
// and Modified itself. Setting the text also clears the undo history, so undo cannot lead back to
// the previous file's text.
void TBasicEditorForm::SetText(const QString& text)
{
    QString lines = text;
    // The pairs must go first: replacing «\r» at once would turn each «\r\n» into two line breaks.
    lines.replace("\r\n", "\n").replace(u'\r', u'\n');
    // While this is set, the contentsChange handler does not take the new text for an edit. The
    // popup and the overview are closed meanwhile, since they belong to the old text.
    m_settingText = true;
    SynCompletion->Close();
    Overview->HideOverview();
    SynEdit->setPlainText(lines);
    m_settingText = false;
}

// The editor holds plain «\n» breaks only; here they become the kind LoadSourceFile found. Saving
// goes through this method, so the file keeps its kind of line break.
QString TBasicEditorForm::Text() const
{
    const char* separator = LineBreak == TLineBreak::CR ? "\r" : LineBreak == TLineBreak::LF ? "\n" : "\r\n";
    QString text = SynEdit->toPlainText();
    if (LineBreak != TLineBreak::LF)
        text.replace(u'\n', QString::fromLatin1(separator));
    return text;
}

bool TBasicEditorForm::Save()
{
    // The file's own name needs no overwrite question; a first save has to ask for a name and goes
    // through SaveAs.
    if (!FileName.isEmpty())
        return SaveSourceFile(FileName, true);
    return SaveAs();
}

// Asks for a name and completes its extension; an empty result means the user cancelled. The final
// name can differ from the one chosen in the dialog, which is why the check for an existing file
// is left to SaveSourceFile.
QString TBasicEditorForm::AskSaveName()
{
    QFileDialog dialog(this);
    dialog.setObjectName("edSaveDialog");
    PrepareSaveDialog(dialog, StageFilter());
    const QStringList filters = dialog.nameFilters();
    QString suggested = DefaultFileName();
    if (!FileName.isEmpty()) {
        suggested = QFileInfo(FileName).fileName();
        dialog.setDirectory(QFileInfo(FileName).absolutePath());
    }
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The first filter stands for the stage's own extension; any other one selected gives «.txt».
    const bool firstEntry = filters.isEmpty() || dialog.selectedNameFilter() == filters.first();
    const QString extension = firstEntry ? StageExtension() : QStringLiteral(".txt");
    QString name = dialog.selectedFiles().first();
    const QString current = QFileInfo(name).fileName();
    const qsizetype dot = current.lastIndexOf(u'.');
    // Only the last extension is compared, in lower case. With «.frag» wanted, «light» becomes
    // «light.frag», «light.glsl» becomes «light.glsl.frag», and «LIGHT.FRAG» stays as it is.
    const QString chosen = dot >= 0 ? current.mid(dot).toLower() : QString();
    if (chosen != extension)
        name += extension;
    return name;
}

bool TBasicEditorForm::SaveAs()
{
    const QString name = AskSaveName();
    if (name.isEmpty())
        return false;
    return SaveSourceFile(name, false);
}

// Writes the text to `name`, or to another name the user picks on the way, and makes that the
// window's file. `overwriteKnown` skips the question for a file the window already owns. False
// means nothing was saved, and Modified, Encoding and FileName are unchanged.
bool TBasicEditorForm::SaveSourceFile(const QString& name, bool overwriteKnown)
{
    QString target = name;
    // Yes leaves the loop and overwrites, No asks for another name that is checked in its turn,
    // and any other answer gives up the save.
    while (!overwriteKnown && QFileInfo::exists(target)) {
        const auto answer = AskYesNoAbort(this, WithName(StringText(113, "%s exists. Overwrite?"), target));
        if (answer == QMessageBox::Yes)
            break;
        if (answer != QMessageBox::No)
            return false;
        target = AskSaveName();
        if (target.isEmpty())
            return false;
    }

    // `used` may come back as UTF-8 when Latin-1 cannot hold a character. Encoding takes it over
    // only after the write succeeded, so a failed save does not change how the file is regarded.
    TTextEncoding used = Encoding;
    const QByteArray bytes = EncodeText(Text(), Encoding, &used);
    // Our own write replaces the file; the watcher must not take it for another program's change.
    m_watcher->removePaths(m_watcher->files());
    // QSaveFile writes to a temporary file and puts it in the target's place on commit(). When any
    // of the three steps fails, the old file keeps its content.
    QSaveFile file(target);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        // The watch was taken off before writing; the window still belongs to its former file, so
        // following it resumes.
        WatchFile();
        ShowError(WithName(StringText(120, "The file %s could not be read or written."), target) + "\n" +
                  file.errorString());
        return false;
    }
    Encoding = used;
    FileName = QFileInfo(target).absoluteFilePath();
    Modified = false;
    // Records the time and size of the file just written, so that CheckFileOnDisk finds nothing
    // new in our own save.
    WatchFile();
    UpdateStatusPanel(1);
    if (OnFileNamed)
        OnFileNamed(FileName);
    UpdateStatusPanel(3);
    return true;
}

// Tells whether the text is still the stage's default source. Text() may use «\r\n», so those
// breaks are evened out, and blanks at either end are ignored. A stage without a default source
// never counts as untouched.
bool TBasicEditorForm::HoldsUntouchedTemplate() const
{
    const auto normalized = [](QString text) { return text.replace("\r\n", "\n").trimmed(); };
    const QString source = DefaultSource();
    return !source.isEmpty() && normalized(Text()) == normalized(source);
}

void TBasicEditorForm::AddErrorMark(int line, const QString& message)
{
    std::vector<TErrorMark> marks = SynEdit->ErrorMarks();
    marks.push_back({std::min(line, SynEdit->LineCount()), message});
    SynEdit->SetErrorMarks(std::move(marks));
}

// Activates the top-level window, which for a docked editor is the one around it, before the text
// takes the focus. The line is limited to the text's length.
void TBasicEditorForm::ShowLine(int line, int column)
{
    SynEdit->window()->activateWindow();
    SynEdit->setFocus();
    SynEdit->SetCaret(std::min(line, SynEdit->LineCount()), column);
}

// Derives a panel's text from the current state, so callers change Modified, FileName or the
// editor first and call this afterwards. An index outside 0 to 3 is ignored.
void TBasicEditorForm::UpdateStatusPanel(int index)
{
    switch (index) {
    case 0:
        StatusBar->SetPanelText(0, QString("%1 : %2").arg(SynEdit->CaretLine()).arg(SynEdit->CaretColumn()));
        break;
    case 1:
        StatusBar->SetPanelText(1, Modified ? StringText(109, "") : QString());
        break;
    case 2:
        // A viewer takes no typing: neither insert nor overwrite applies.
        StatusBar->SetPanelText(2, SynEdit->isReadOnly() ? NamedText("READ_ONLY", "Read only")
                                                         : StringText(SynEdit->InsertMode() ? 110 : 111, ""));
        break;
    case 3:
        StatusBar->SetPanelText(3, FileName);
        break;
    default:
        break;
    }
}

// --- following the file on disk ---------------------------------------------------------------------

void TBasicEditorForm::WatchFile()
{
    // Whatever was watched before is dropped, so at most the current file is followed; without a
    // file name nothing is.
    m_watcher->removePaths(m_watcher->files());
    if (FileName.isEmpty())
        return;
    const QFileInfo info(FileName);
    // This time and size stand for the state the editor knows; CheckFileOnDisk takes a difference
    // from them as a change.
    m_fileTime = info.lastModified();
    m_fileSize = info.size();
    // A file replaced by rename drops its watch, so the path is added again after every change.
    m_watcher->addPath(FileName);
}

// Runs when the check timer ends and decides whether the file differs from what the editor last
// saw. An unmodified text is reloaded without a question; a modified one only when the user
// agrees.
void TBasicEditorForm::CheckFileOnDisk()
{
    if (FileName.isEmpty())
        return;
    if (QApplication::activeModalWidget()) {
        // Never stack a question on another dialog; look again when it has closed.
        m_fileCheckTimer->start(500);
        return;
    }
    QFileInfo info(FileName);
    // A path that is no longer watched brings no more notices, so the timer takes over and looks
    // again after a second, for as long as the file stays away.
    if (!info.exists()) {
        // Replaced by rename, or gone: look once more a little later.
        if (m_watcher->files().isEmpty())
            m_fileCheckTimer->start(1000);
        return;
    }
    // The file is back under its name, but the old watch went with the file it replaced.
    if (m_watcher->files().isEmpty())
        m_watcher->addPath(FileName);
    // A notice that left time and size alone, such as one for changed permissions, needs no
    // reload.
    if (info.lastModified() == m_fileTime && info.size() == m_fileSize)
        return;
    // Recorded before the question, so that after a No the same change is not asked about again.
    m_fileTime = info.lastModified();
    m_fileSize = info.size();
    if (Modified) {
        QMessageBox box(
            QMessageBox::Question, QApplication::applicationDisplayName(),
            WithName(StringText(166, "The file %s was changed by another program. Reload it and lose "
                                     "your changes?"),
                     FileName),
            QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes)
            return;
    }
    ReloadFromDisk();
}

void TBasicEditorForm::ReloadFromDisk()
{
    // The caret line and scroll position are noted first, because loading the text puts both back
    // to the start.
    const int line = SynEdit->CaretLine();
    const int scroll = SynEdit->verticalScrollBar()->value();
    LoadSourceFile(FileName);
    // The file may have become shorter, hence the limit. The caret comes before the scroll bar,
    // since setting it can scroll the view, and the noted position should win.
    SynEdit->SetCaret(std::min(line, SynEdit->LineCount()), 1);
    SynEdit->verticalScrollBar()->setValue(scroll);
}

// --- window events ----------------------------------------------------------------------------------

void TBasicEditorForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (Stage == ssNone)
        return;
    // The stage's value doubles as the tab index, so the tabs must keep the order of the stages.
    if (m_editorsForm)
        m_editorsForm->PageControl->setCurrentIndex(Stage);
    if (OnShowStageEditor)
        OnShowStageEditor(Stage);
}

void TBasicEditorForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event also comes when the window loses its activation; only gaining it makes this stage
    // the shown one.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Stage != ssNone && OnShowStageEditor)
        OnShowStageEditor(Stage);
}

// --- keys ---------------------------------------------------------------------------------------------

bool TBasicEditorForm::EnterEndsTypedItem(QKeyEvent* event)
{
    // Returns true when Enter should make a line break instead of accepting the popup's item: no
    // item was chosen and the word typed is already the selected one. The popup is closed first,
    // so the key then goes to the editor.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (SynCompletion->ItemChosen() || SynCompletion->TypedText() != SynCompletion->SelectedInsertText())
        return false;
    // An array still gets its brackets from the completion.
    const TglslVariable* variable = GetGlslData().Variables.Find(ToBytes(SynCompletion->TypedText()));
    if (ListMode == TListMode::Default && variable && variable->IsArray)
        return false;
    SynCompletion->Close();
    return true;
}

bool TBasicEditorForm::CaretInCode() const
{
    // Tells whether the character just typed is program text, not part of a comment or a number.
    // It has to be called after TypeChar, when the caret stands behind that character.
    const QTextCursor cursor = SynEdit->textCursor();
    const QTextBlock block = cursor.block();
    const QString line = block.text();
    const int column = cursor.positionInBlock() - 1; // the character just typed
    if (column < 0)
        return true;
    // A word that starts with a digit is a number («1e5», «0x1F», «2.0f»).
    int start = column;
    // Goes back to the start of the word. In «x = 2.0f» with the f just typed, it stops behind the
    // point at «0f», whose first character is a digit, so no popup opens.
    while (start > 0 && IsIdentifierChar(line[start - 1]))
        --start;
    if (line[start].isDigit())
        return false;
    // The block before carries the scanner's state at its end, which tells whether a comment is
    // still open. A block not yet highlighted has -1, which is taken as the start state 0.
    const int previousState = block.previous().isValid() ? block.previous().userState() : 0;
    return !InComment(GetGlslData().Highlighter(), ScannerBytes(line),
                      static_cast<std::uint8_t>(std::max(0, previousState)), column);
}

// Sees a key before the editor does and returns true when it is used up. While the popup is open
// the keys go to it, except for an Enter that ends a fully typed word.
bool TBasicEditorForm::SynEditKeyDown(QKeyEvent* event)
{
    if (SynCompletion->IsOpen())
        return EnterEndsTypedItem(event) ? false : SynCompletion->HandleKey(event);
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        SynCompletion->Execute();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        // The key itself is passed on, so Escape keeps its usual effect besides hiding the
        // overview.
        Overview->HideOverview();
        return false;
    }
    if (event->key() == Qt::Key_Backspace) {
        const int column = SynEdit->CaretColumn();
        const QString line = SynEdit->CaretLineText();
        // Columns count from 1, so the character Backspace would remove is line[column - 2]: with
        // the caret in column 5 it is line[3]. The size test covers a caret past the line's end.
        // Removing an opening bracket takes away the call the overview explains.
        if (column > 1 && !line.isEmpty() && line.size() >= column - 1) {
            if (line[column - 2] == u'(' || SynEdit->textCursor().selectedText().contains(u'('))
                Overview->HideOverview();
        }
    }
    return false;
}

// Handles characters that open the popup or move the overview. These are put into the text first,
// because CaretInCode and the search for a call read them there; returning true then keeps the
// editor from typing them a second time.
bool TBasicEditorForm::SynEditKeyPress(QChar c)
{
    const char16_t u = c.unicode();
    if (u == ')') {
        Overview->HideOverview();
        return false;
    }
    if (u == ']')
        return TypeOverAutoBracket();
    if (u == '#') {
        SynEdit->TypeChar(c);
        // The typed text «#» makes SynCompletionExecute choose the list of directives.
        if (CaretInCode())
            SynCompletion->Execute();
        return true;
    }
    if (u == '(' || u == ',') {
        SynEdit->TypeChar(c);
        // An empty name means the call is to be found from the text around the caret.
        UpdateOverloadOverview({});
        return true;
    }
    if (u == '.') {
        // The dot is not in the text yet, so the word ends right at the caret and nothing is
        // skipped. Unless it names a known struct, the dot is left to the editor and no popup
        // opens.
        const TglslType* type = ResolveType(WordBeforeCaret(0));
        if (!type || !type->IsStruct)
            return false;
        SynEdit->TypeChar(c);
        if (CaretInCode())
            SynCompletion->Execute();
        return true;
    }
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_') {
        QTextCursor cursor = SynEdit->textCursor();
        if (cursor.hasSelection()) {
            cursor.removeSelectedText();
            SynEdit->setTextCursor(cursor);
        }
        SynEdit->TypeChar(c);
        if (CaretInCode())
            SynCompletion->Execute();
        return true;
    }
    return false;
}

// --- completion -----------------------------------------------------------------------------------

QString TBasicEditorForm::WordBeforeCaret(int skipCount) const
{
    // Finds the word a member access refers to by walking back from the caret, past the
    // `skipCount` characters already typed. In «gl_LightSource[0].po» with «po» typed, the caret
    // is in column 21 and the walk starts at 18, the dot; it jumps from «]» to «[» and collects
    // gl_LightSource.
    const QString line = SynEdit->CaretLineText();
    // Positions count from 1; beyond the line's end they read as blanks.
    auto at = [&](int i) { return i >= 1 && i <= line.size() ? line[i - 1] : QChar(u' '); };
    int i = SynEdit->CaretColumn() - skipCount - 1;
    while (i > 0) {
        const QChar c = at(i);
        if (IsIdentifierChar(c))
            break;
        if (c == u']') {
            // The index is passed over as a whole, so that a name inside the brackets is not taken
            // for the variable.
            while (i > 0 && at(i) != u'[')
                --i;
        }
        --i;
    }
    QString word;
    while (i > 0 && IsIdentifierChar(at(i))) {
        // Characters are met from right to left, hence prepend.
        word.prepend(at(i));
        --i;
    }
    return word;
}

// Looks the word up as a database variable first, then as a name the text declares, and otherwise
// takes it for a type name itself. The result is null when no such type is known, which callers
// have to test.
const TglslType* TBasicEditorForm::ResolveType(const QString& word) const
{
    TglslData& data = GetGlslData();
    std::string name = ToBytes(word);
    if (const TglslVariable* variable = data.Variables.Find(name)) {
        name = variable->TypeName;
    } else {
        // A variable the text declares of a database struct («gl_LightSourceParameters light;»).
        const auto own = std::find_if(m_sourceNames.begin(), m_sourceNames.end(),
                                      [&](const TSourceName& source) { return source.Name == name; });
        if (own != m_sourceNames.end())
            name = own->TypeName;
    }
    return data.Types.Find(name);
}

// Goes back to the merged lists. m_ownItems tells the completion how many of the leading items do
// not come from the database.
void TBasicEditorForm::UseDefaultLists()
{
    MemberType = nullptr;
    ListMode = TListMode::Default;
    SynCompletion->SetItems(&m_displayList, &m_insertList, m_ownItems);
}

// Shows the members of a struct, or the default lists for null and for any other type; the result
// tells which. MemberType and ListMode must match the lists set, because
// CompletionSelectionChanged interprets its index by them.
bool TBasicEditorForm::UseMemberLists(const TglslType* type)
{
    if (!type || !type->IsStruct) {
        UseDefaultLists();
        return false;
    }
    MemberType = type;
    ListMode = TListMode::Members;
    SynCompletion->SetItems(&type->MemberDisplayItems, &type->MemberNames);
    return true;
}

void TBasicEditorForm::UseDirectiveLists()
{
    MemberType = nullptr;
    ListMode = TListMode::Directives;
    TglslData& data = GetGlslData();
    SynCompletion->SetItems(&data.Directives.DisplayList, &data.Directives.InsertList);
}

// Chooses the popup's lists when it is executed. The typed part is skipped to reach the word
// before it, so «po» after «light.» looks up light and leads to its members. If that word has no
// struct type, the default lists are used.
void TBasicEditorForm::SynCompletionExecute(const QString& typedText)
{
    if (typedText == u"#")
        UseDirectiveLists();
    else
        UseMemberLists(ResolveType(WordBeforeCaret(static_cast<int>(typedText.size()))));
}

// The result points into the database and stays owned by it. The first entry matching name and
// stage is taken; a window without a stage accepts an entry for any stage.
const TglslFunction* TBasicEditorForm::FindFunction(const QString& name) const
{
    const std::string bytes = ToBytes(name);
    // A name may have one entry per group of stages; the one of this editor's stage counts.
    for (const auto& function : GetGlslData().Functions)
        if (function->Name == bytes && (Stage == ssNone || HasStage(function->Stages, Stage)))
            return function.get();
    return nullptr;
}

// Keeps the description and the overview in step with the selected item. A negative index means no
// selection and would become a huge number as `at`, so `index >= 0` is tested before each use.
void TBasicEditorForm::CompletionSelectionChanged(int index)
{
    const std::string* description = nullptr;
    const auto at = static_cast<std::size_t>(index);
    switch (ListMode) {
    case TListMode::Members:
        // Looked up now rather than through the reference kept with the member lists: those are built
        // when the database loads, and a language loaded later fills texts the references missed.
        if (MemberType && index >= 0 && at < MemberType->MemberNames.size())
            if (const TglslStructVar* member = MemberType->Items.Find(MemberType->MemberNames[at]))
                description = GetGlslData().Strings.TextRef(member->DescriptionNumber);
        break;
    case TListMode::Default:
        if (index >= 0 && at < m_descriptionList.size())
            description = m_descriptionList[at];
        // While a name is still being chosen no argument is being typed, so -1 is passed instead
        // of a parameter's index.
        Overview->SetParamIndex(-1);
        Overview->SetFunction(
            index >= 0 && at < m_insertList.size() ? FindFunction(DecodeText(m_insertList[at])) : nullptr);
        break;
    case TListMode::Directives:
        Overview->SetFunction(nullptr);
        break;
    }
    m_description.clear();
    if (description && !description->empty()) {
        // A copy, since the tags are converted in place and `description` points to a text others
        // share.
        m_description = *description;
        ConvertDescriptionTags(m_description, GetGlslData().Highlighter());
    }
    SynCompletion->SetDescription(m_description);
}

// The character that ends the choice decides what follows. «(» starts a call, so the overview must
// outlive the popup: clearing the flag keeps SynCompletionClose from hiding it. «.» switches to
// the members of the chosen item. Anything else lets the overview close with the popup.
void TBasicEditorForm::CompletionChosen(QString& text, QChar endChar)
{
    if (endChar == u'(') {
        CloseOverviewWithPopup = false;
        UpdateOverloadOverview(text);
    } else if (endChar == u'.') {
        UseMemberLists(ResolveType(text));
    } else {
        CloseOverviewWithPopup = true;
        UseDefaultLists();
    }
}

// Completes an array's name with its brackets. The end character supplies one of them when it is a
// bracket, so just the other is added. Otherwise both are, with the caret between them for the
// index, or behind them when «.» goes on to a member.
void TBasicEditorForm::CompletionInserted(const QString& text, QChar endChar)
{
    const TglslVariable* variable = GetGlslData().Variables.Find(ToBytes(text));
    if (!variable || !variable->IsArray)
        return;
    if (endChar == u'[')
        SynEdit->InsertAtCaret("]", 0);
    else if (endChar == u']')
        SynEdit->InsertAtCaret("[", 1);
    else
        SynEdit->InsertAtCaret("[]", endChar == u'.' ? 2 : 1);
    if (endChar != u']' && endChar != u'.') {
        // The "]" we put in front of the caret is typed over, not doubled, when the user closes the index.
        m_autoBracket = SynEdit->textCursor();
        // A QTextCursor moves along with text inserted before it, so it still marks the bracket
        // after the index has been typed.
        m_autoBracket.clearSelection();
    }
}

bool TBasicEditorForm::TypeOverAutoBracket()
{
    // Steps over the bracket CompletionInserted added instead of typing a second one. This needs
    // the caret exactly at the remembered place, no selection, and a «]» still standing there.
    QTextCursor cursor = SynEdit->textCursor();
    const bool atBracket = !m_autoBracket.isNull() && !cursor.hasSelection() &&
                           cursor.position() == m_autoBracket.position() &&
                           SynEdit->document()->characterAt(cursor.position()) == u']';
    // Forgotten whatever the outcome, so each added bracket is typed over at most once.
    m_autoBracket = QTextCursor();
    if (!atBracket)
        return false;
    cursor.movePosition(QTextCursor::Right);
    SynEdit->setTextCursor(cursor);
    return true;
}

// CompletionChosen set the flag; after «(» the overview stays for the arguments.
void TBasicEditorForm::SynCompletionClose()
{
    if (CloseOverviewWithPopup)
        Overview->HideOverview();
}

// With a name, as after a choice in the popup, the overview starts at the function's first
// parameter. With an empty one, the call and the parameter are worked out from the text up to the
// caret.
void TBasicEditorForm::UpdateOverloadOverview(const QString& name)
{
    int paramIndex = 0;
    QString function = name;
    if (name.isEmpty()) {
        QStringList lines;
        const int caretLine = SynEdit->CaretLine();
        lines.reserve(caretLine);
        for (QTextBlock block = SynEdit->document()->firstBlock();
             block.isValid() && block.blockNumber() < caretLine; block = block.next())
            lines << block.text();
        // Line and column are passed counting from 0.
        const TCallAtCaret call = FindCallAtCaret(lines, caretLine - 1, SynEdit->CaretColumn() - 1);
        function = call.Found ? QString::fromStdString(call.Name) : QString();
        paramIndex = call.Found ? call.ParamIndex : 0;
    }
    Overview->SetParamIndex(paramIndex);
    // Without a call, or for a function the database lacks at this stage, the overview is given
    // null.
    Overview->SetFunction(function.isEmpty() ? nullptr : FindFunction(function));
}
