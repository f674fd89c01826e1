/*
 * Shows completion candidates for the word at an editor's caret and writes the picked one into the
 * document. SetItems supplies two parallel lists; Execute reads the typed text back from the
 * caret, Filter turns it into indices into those lists, and the model, delegate and description
 * pane draw them. While the popup is open, HandleKey changes the document and m_typed together,
 * because Filter works from m_typed and does not read the line again. Complete replaces the text
 * from m_start on, and Close ends the session. Rows and full-set indices are different numbers:
 * the model's Shown maps a row to its index.
 */
#include "ui/editing/uSynCompletion.h"

#include "ui/common/uTextCodec.h"
#include "ui/editing/uMarkupText.h"
#include "ui/editing/uSynEdit.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// An empty prefix matches every text, so opening with nothing typed shows the whole set.
bool StartsWithIgnoringCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// ASCII only: Complete uses this to find where the word at the caret ends, and a letter such as
// "é" ends it.
bool IsIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

} // namespace

// The rows shown: indices into the full item set, in the set's order.
class TCompletionModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    std::vector<int> Shown;
    const std::vector<std::string>* Display = nullptr;
    std::vector<std::vector<TMarkupRun>> Runs; // parsed display items of the full set, by full index

    // Parses the markup once, so painting does not parse again. Only the pointer to the list is
    // kept; a list changed in place needs another call, or Runs would still hold the old text.
    void SetSet(const std::vector<std::string>* display)
    {
        Display = display;
        Runs.clear();
        if (display) {
            Runs.reserve(display->size());
            for (const std::string& item : *display)
                Runs.push_back(ParseMarkup(item));
        }
    }
    // The reset makes the view drop its current row, so the caller has to select one again, as
    // Filter does.
    void SetShown(std::vector<int> shown)
    {
        beginResetModel();
        Shown = std::move(shown);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(Shown.size());
    }
    // Gives the plain text of a row. The delegate does not draw from this but takes the parsed
    // runs from RunsOf.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid() && index.row() < rowCount({}))
            return MarkupPlainText(
                (*Display)[static_cast<std::size_t>(Shown[static_cast<std::size_t>(index.row())])]);
        return {};
    }
    // Takes a row, not a full index. With Shown = {4, 9}, row 1 gives Runs[9]; null means there is
    // nothing to draw.
    const std::vector<TMarkupRun>* RunsOf(int row) const
    {
        if (row < 0 || row >= rowCount({}))
            return nullptr;
        const auto full = static_cast<std::size_t>(Shown[static_cast<std::size_t>(row)]);
        return full < Runs.size() ? &Runs[full] : nullptr;
    }
};

namespace {

// Draws an item's markup; the selected row keeps the markup colours on a light selection fill so the
// colours of the highlighter stay readable.
class TCompletionDelegate : public QStyledItemDelegate {
public:
    TCompletionDelegate(const TCompletionModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const std::vector<TMarkupRun>* runs = m_model->RunsOf(index.row());
        if (!runs)
            return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        QColor fill = option.palette.color(QPalette::Highlight);
        // Mostly transparent (70 of 255), so that the markup colours stay legible on the fill.
        fill.setAlpha(70);
        if (selected)
            painter->fillRect(option.rect, fill);
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics metrics(option.font);
        // Centres the text line: in a row 18 pixels high with a font height of 16 it starts 1
        // pixel below the row's top.
        const qreal top = option.rect.top() + (option.rect.height() - metrics.height()) / 2.0;
        painter->setClipRect(option.rect);
        DrawMarkupText(*painter, *runs, option.font, option.rect.left() + 3, top);
        if (selected) {
            painter->setPen(option.palette.color(QPalette::Highlight));
            // A one-pixel outline covers one pixel more than the rectangle's width and height, so
            // without the -1 its right and bottom edges would fall outside the clip.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    // The height depends on the font alone, which is what lets the list treat all rows as equally
    // high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {TSynCompletion::PopupWidth, QFontMetrics(option.font).height() + 2};
    }

private:
    const TCompletionModel* m_model;
};

} // namespace

// The description of the selected item, wrapped below the list.
class TDescriptionPane : public QWidget {
public:
    using QWidget::QWidget;

    void SetMarkup(const std::string& markup)
    {
        m_runs = ParseMarkup(markup);
        Relayout();
    }
    bool HasText() const { return !m_runs.empty(); }
    // Wraps the runs to the present width and fixes the height to match, so the width must be set
    // first. Four pixels stay free on either side. Two lines of 16 pixels give a height of 2 * 16
    // + 3 + 4 = 39: the text starts at 4 and 3 pixels remain below it.
    void Relayout()
    {
        const qreal width = std::max(10, this->width() - 8);
        m_lines = WrapMarkup(m_runs, font(), width);
        setFixedHeight(static_cast<int>(m_lines.size()) * QFontMetrics(font()).height() + 3 + 4);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(0, 1, width(), 1);
        painter.setPen(palette().color(QPalette::Text));
        const int lineHeight = QFontMetrics(font()).height();
        int top = 4;
        for (const auto& line : m_lines) {
            DrawMarkupText(painter, line, font(), 4, top);
            top += lineHeight;
        }
    }
    void resizeEvent(QResizeEvent*) override
    {
        const int before = height();
        Relayout();
        (void)before;
    }

private:
    std::vector<TMarkupRun> m_runs;
    std::vector<std::vector<TMarkupRun>> m_lines;
};

// The window flags, WA_ShowWithoutActivating and the NoFocus policies work together: if the popup
// or its list took the focus, the editor would lose it and eventFilter would close the popup.
TSynCompletion::TSynCompletion(TSynEdit* editor)
    : QFrame(editor, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_editor(editor)
{
    setObjectName("SynCompletion");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFont(editor->font());
    QPalette framePalette = palette();
    // A plain frame is drawn in the WindowText colour, so this changes the border and not the item
    // text, which uses Text.
    framePalette.setColor(QPalette::WindowText, palette().color(QPalette::Mid));
    setPalette(framePalette);

    m_model = new TCompletionModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TCompletionDelegate(m_model, m_list));
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameStyle(QFrame::NoFrame);
    // Holds because the delegate's sizeHint ignores the index; Filter and PlaceAtCaret also rely
    // on it when they multiply the height of row 0.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);

    m_description = new TDescriptionPane(this);
    m_description->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    layout->addWidget(m_description);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { ChooseRow(index.row()); });
    // A double click acts like Enter: the null end character makes Complete replace the whole word
    // and type nothing after it.
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        ChooseRow(index.row());
        Complete(QChar());
    });
    // The list is of no use once the keys go elsewhere: another widget, window, dialog or menu. A
    // window that takes no focus widget of its own moves no keyboard focus, only the focus window.
    editor->installEventFilter(this);
    // Focus moving to the editor's own window is no reason to close. With this object as the
    // context, the connection ends when the popup is destroyed.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (m_open && window != m_editor->window()->windowHandle())
            Close();
    });
}

TSynCompletion::~TSynCompletion() = default;

// Keeps the pointers, not copies. An open popup is filtered again at once, and closes if nothing
// matches; a closed one waits for the Filter call in Execute, which is how a handler of OnExecute
// can swap the items.
void TSynCompletion::SetItems(const std::vector<std::string>* displayList,
                              const std::vector<std::string>* insertList, int exactCaseItems)
{
    m_display = displayList;
    m_insert = insertList;
    m_exactCaseItems = exactCaseItems;
    m_model->SetSet(displayList);
    if (m_open)
        FilterOrClose();
}

bool TSynCompletion::IsOpen() const
{
    return m_open;
}

int TSynCompletion::ShownCount() const
{
    return static_cast<int>(m_model->Shown.size());
}

QString TSynCompletion::ShownInsertText(int row) const
{
    if (!m_insert || row < 0 || row >= ShownCount())
        return {};
    return DecodeText((*m_insert)[static_cast<std::size_t>(m_model->Shown[static_cast<std::size_t>(row)])]);
}

// Translates the current row into an index of the full set. The row is -1 when the list has no
// current item, which the range check catches as well.
int TSynCompletion::SelectedIndex() const
{
    const int row = m_list->currentIndex().row();
    if (row < 0 || row >= ShownCount())
        return -1;
    return m_model->Shown[static_cast<std::size_t>(row)];
}

QString TSynCompletion::SelectedInsertText() const
{
    return ShownInsertText(m_list->currentIndex().row());
}

// With m_exactCaseItems = 3, typed "foo" does not name an item "Foo" at index 1, but does name one
// at index 5.
bool TSynCompletion::TypedTextNamesSelection() const
{
    const int index = SelectedIndex();
    if (index < 0)
        return false;
    const Qt::CaseSensitivity sensitivity =
        index < m_exactCaseItems ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return m_typed.compare(SelectedInsertText(), sensitivity) == 0;
}

bool TSynCompletion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut && m_open)
        Close();
    return QFrame::eventFilter(watched, event);
}

bool TSynCompletion::Execute()
{
    // The typed text runs back from the caret to a blank, a control character or an end-of-token
    // character.
    const QString line = m_editor->CaretLineText();
    // CaretColumn counts from 1 and string offsets from 0. In "  vec3 co" with the caret at column
    // 10, caret is 9 and the loop stops at start 7, after the blank, so m_typed is "co" and
    // m_start is 8.
    const int caret = std::min<int>(m_editor->CaretColumn() - 1, static_cast<int>(line.size()));
    int start = caret;
    while (start > 0) {
        const QChar c = line[start - 1];
        if (c.unicode() <= 32 || EndOfTokenChars.contains(c))
            break;
        --start;
    }
    m_typed = line.mid(start, caret - start);
    m_start = start + 1;
    // Has to run before Filter, since the handler may replace the items that are about to be
    // filtered.
    if (OnExecute)
        OnExecute(m_typed);
    if (!Filter())
        return false;
    m_open = true;
    // Filter places the popup only when it is already visible, so a first opening is placed here,
    // before show(), and does not appear elsewhere first.
    PlaceAtCaret();
    show();
    raise();
    return true;
}

// Rebuilds the rows from m_typed by a prefix match that ignores case, then selects the best one.
// Lists that are missing or differ in length count as no items, because index i must be valid in
// both.
bool TSynCompletion::Filter()
{
    std::vector<int> shown;
    // The item the typed text names, in its own case before any other case.
    int exact = -1;
    int exactCase = -1;
    if (m_insert && m_display && m_insert->size() == m_display->size()) {
        for (std::size_t i = 0; i < m_insert->size(); ++i) {
            const QString text = DecodeText((*m_insert)[i]);
            if (!StartsWithIgnoringCase(text, m_typed))
                continue;
            // A prefix of equal length is the whole text, so this item equals the typed text apart
            // from case. shown.size() is the row the item is about to get. For typed "Color" and
            // the items "color", "Color", "colorMap", exact is 0 and exactCase is 1, so row 1 is
            // selected.
            if (text.size() == m_typed.size()) {
                if (exact < 0)
                    exact = static_cast<int>(shown.size());
                if (exactCase < 0 && text == m_typed)
                    exactCase = static_cast<int>(shown.size());
            }
            shown.push_back(static_cast<int>(i));
        }
    }
    // A pick made in the previous rows does not carry over; from here an end-of-token character
    // completes only after a new pick or when the typed text names the selection.
    m_chosen = false;
    if (shown.empty()) {
        m_model->SetShown({});
        return false;
    }
    m_model->SetShown(std::move(shown));
    // With 40 matches and rows of 18 pixels the list shows 15 rows and is 15 * 18 + 2 = 272 pixels
    // high; the rest is reached by scrolling.
    const int rows = std::min(VisibleRows, ShownCount());
    m_list->setFixedHeight(rows * m_list->sizeHintForRow(0) + 2);
    // Uses SelectRow and not ChooseRow, as this selection is a suggestion and must leave m_chosen
    // false.
    SelectRow(exactCase >= 0 ? exactCase : exact >= 0 ? exact : 0);
    if (isVisible())
        PlaceAtCaret();
    return true;
}

// Lets HandleKey test a character before it is typed, without touching m_typed or the rows.
bool TSynCompletion::AnyItemStartsWith(const QString& text) const
{
    if (!m_insert)
        return false;
    for (const std::string& item : *m_insert)
        if (StartsWithIgnoringCase(DecodeText(item), text))
            return true;
    return false;
}

void TSynCompletion::FilterOrClose()
{
    // Nothing left to offer: the popup steps aside instead of swallowing the keys of a new word.
    if (!Filter())
        Close();
}

// Ignores a row outside the list. OnSelectionChanged runs after the current row is set, so a
// handler can already ask for the selected item, and it receives the full-set index.
void TSynCompletion::SelectRow(int row)
{
    if (row < 0 || row >= ShownCount())
        return;
    const QModelIndex index = m_model->index(row);
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    if (OnSelectionChanged)
        OnSelectionChanged(m_model->Shown[static_cast<std::size_t>(row)]);
}

void TSynCompletion::ChooseRow(int row)
{
    SelectRow(row);
    m_chosen = true;
}

void TSynCompletion::SetDescription(const std::string& markup)
{
    // The width comes first because SetMarkup wraps to it. The 2 pixels are the layout's left and
    // right margins.
    m_description->setFixedWidth(PopupWidth - 2);
    m_description->SetMarkup(markup);
    m_description->setVisible(m_description->HasText());
    FitToContents();
    if (isVisible())
        PlaceAtCaret();
}

// Needed after any change to the list's height or the pane's visibility, since the popup's size is
// fixed and does not follow its contents by itself.
void TSynCompletion::FitToContents()
{
    // A shown top-level window does not always shrink with adjustSize(); the layout's own hint is exact.
    layout()->invalidate();
    layout()->activate();
    setFixedSize(PopupWidth, layout()->sizeHint().height());
}

void TSynCompletion::PlaceAtCaret()
{
    FitToContents();
    // Below the caret line, starting at the column where the typed text begins.
    QTextCursor cursor = m_editor->textCursor();
    // Anchored to the start of the typed text and not to the caret, so the popup does not move
    // sideways with each character.
    cursor.setPosition(cursor.block().position() + std::max(0, m_start - 1));
    const QRect caret = m_editor->cursorRect(cursor);
    QPoint below = m_editor->viewport()->mapToGlobal(caret.bottomLeft() + QPoint(0, 2));
    QPoint above = m_editor->viewport()->mapToGlobal(caret.topLeft() - QPoint(0, 2));
    // No screen is found when the point lies outside all of them, for instance with the caret
    // scrolled out of view; the editor's screen then serves.
    const QScreen* screen = QGuiApplication::screenAt(below);
    if (!screen)
        screen = m_editor->screen();
    const QRect area = screen->availableGeometry();
    // Below the line when it fits, else above; when neither side has the room, the list gives up rows
    // on the larger side so that the popup stays on the screen.
    const int roomBelow = area.bottom() + 1 - below.y();
    const int roomAbove = above.y() - area.top();
    if (height() > roomBelow && height() > roomAbove) {
        const int row = std::max(1, m_list->sizeHintForRow(0));
        const int excess = height() - std::max(roomBelow, roomAbove);
        // Example: a popup 274 high with a list of 272, rows of 18, and 100 pixels below against
        // 150 above. The excess is 124, (272 - 2 - 124) / 18 gives 8 rows, and the list becomes
        // 146 high. One row stays even when there is room for none.
        const int rows = std::max(1, (m_list->height() - 2 - excess) / row);
        m_list->setFixedHeight(rows * row + 2);
        FitToContents();
    }
    QPoint position = below;
    if (height() > roomBelow && roomAbove > roomBelow)
        position.setY(above.y() - height());
    // std::clamp needs a lower bound no greater than the upper one; the inner max keeps that on a
    // screen narrower than the popup, which then starts at the left edge.
    position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - width())));
    move(position);
}

// m_open is cleared before hide() and the handler run, so a nested or repeated call finds it false
// and OnClose is called once per opening.
void TSynCompletion::Close()
{
    const bool wasOpen = m_open;
    m_open = false;
    hide();
    if (wasOpen && OnClose)
        OnClose();
}

// Order matters: OnChosen may alter the text before it goes in, OnInserted sees the finished
// document, and the end character is typed only after Close, when the popup no longer handles
// keys.
void TSynCompletion::Complete(QChar endChar)
{
    const int index = SelectedIndex();
    if (index < 0 || !m_insert || index >= static_cast<int>(m_insert->size())) {
        Close();
        return;
    }
    QString text = DecodeText((*m_insert)[static_cast<std::size_t>(index)]);
    if (OnChosen)
        OnChosen(text, endChar);

    // With an end character the typed text is replaced; otherwise the whole word at the caret.
    const QString line = m_editor->CaretLineText();
    const int caret = std::min<int>(m_editor->CaretColumn() - 1, static_cast<int>(line.size()));
    int end = caret;
    // With the caret after "vec" in "vector", Enter moves end on to 6 and replaces the whole word,
    // while ";" replaces "vec" and leaves "tor".
    if (endChar.isNull())
        while (end < line.size() && IsIdentifierChar(line[end]))
            ++end;
    QTextCursor cursor = m_editor->textCursor();
    const int blockStart = cursor.block().position();
    // Limited to the caret, so the replaced range never runs backwards if the caret now stands
    // before the completion start.
    const int from = std::min(std::max(0, m_start - 1), caret);
    // The edit block makes removing the old text and inserting the new one a single undo step.
    cursor.beginEditBlock();
    cursor.setPosition(blockStart + from);
    cursor.setPosition(blockStart + end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
    m_editor->setTextCursor(cursor);

    if (OnInserted)
        OnInserted(text, endChar);
    Close();
    // The trigger character is left to the editor's own key handling, which opens the member list
    // only when the completed word is a struct.
    if (!endChar.isNull() && endChar != TriggerChar)
        m_editor->TypeChar(endChar);
}

// Each branch that edits the text or moves the caret within the word must also bring m_typed up to
// date and filter again. Returning false hands the key on to the editor, so a branch that has
// already typed the character must return true, or it would appear twice.
bool TSynCompletion::HandleKey(QKeyEvent* event)
{
    if (!m_open)
        return false;
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int row = m_list->currentIndex().row();
    const int last = ShownCount() - 1;
    switch (key) {
    // Without these cases, pressing Shift for a capital letter would reach the text test below and
    // close the popup.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return false; // a modifier alone changes nothing
    case Qt::Key_Up:
        // Stops at the ends and does not wrap. Up on row 0 keeps the row but still counts as a
        // pick, so a ";" typed next completes it.
        ChooseRow(ctrl ? 0 : std::max(0, row - 1));
        return true;
    case Qt::Key_Down:
        ChooseRow(ctrl ? last : std::min(last, row + 1));
        return true;
    case Qt::Key_Home:
        ChooseRow(0);
        return true;
    case Qt::Key_End:
        ChooseRow(last);
        return true;
    case Qt::Key_PageUp:
        // From row 20 this goes to row 5, and from row 8 to row 0.
        ChooseRow(std::max(0, row - VisibleRows));
        return true;
    case Qt::Key_PageDown:
        ChooseRow(std::min(last, row + VisibleRows));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        Complete(QChar());
        return true;
    case Qt::Key_Escape:
        Close();
        return true;
    case Qt::Key_Space:
        Close();
        return false; // the editor types the blank
    case Qt::Key_Backspace: {
        // With typed text "col" the list is filtered by "co" and may grow. With none, the deleted
        // character lay before the completion start, so the popup has no word left to follow.
        const bool hadTyped = !m_typed.isEmpty();
        m_editor->textCursor().deletePreviousChar();
        if (hadTyped) {
            m_typed.chop(1);
            FilterOrClose();
        } else {
            Close();
        }
        return true;
    }
    // The typed text is what stands before the caret, so stepping left shortens it by one although
    // the document is unchanged.
    case Qt::Key_Left: {
        QTextCursor cursor = m_editor->textCursor();
        cursor.clearSelection();
        cursor.movePosition(QTextCursor::Left);
        m_editor->setTextCursor(cursor);
        if (m_typed.isEmpty()) {
            Close();
        } else {
            m_typed.chop(1);
            FilterOrClose();
        }
        return true;
    }
    case Qt::Key_Right: {
        const QString line = m_editor->CaretLineText();
        // Read before the caret moves, so that line[caret] is the character stepped over. From
        // "col" inside "color" the typed text becomes "colo"; at the end of the line a blank
        // stands in and closes the popup.
        const int caret = m_editor->CaretColumn() - 1;
        QTextCursor cursor = m_editor->textCursor();
        cursor.clearSelection();
        cursor.movePosition(QTextCursor::Right);
        m_editor->setTextCursor(cursor);
        const QChar next = caret < line.size() ? line[caret] : QChar(u' ');
        if (next == u' ' || next == u'\t' || EndOfTokenChars.contains(next)) {
            Close();
        } else {
            m_typed += next;
            FilterOrClose();
        }
        return true;
    }
    // Removes what follows the caret, so neither the typed text nor the rows change.
    case Qt::Key_Delete:
        m_editor->textCursor().deleteChar();
        return true;
    default:
        break;
    }

    const QString text = event->text();
    // Shift is left out of the modifier test because capitals and characters such as "(" need it.
    if (text.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Any other command key (undo, copy, function keys) ends the completion and goes to the editor.
        Close();
        return false;
    }
    const QChar c = text[0];
    if (EndOfTokenChars.contains(c)) {
        // Only an item the user picked, or the one already typed (so case and array brackets still
        // come right), is completed; anything else would replace the user's own word.
        if (!m_chosen && !TypedTextNamesSelection()) {
            Close();
            return false;
        }
        Complete(c);
        // Complete has typed every other end character itself; the trigger character it leaves
        // out, so false lets the editor type it.
        return c != TriggerChar;
    }
    // The range runs from "!" to "z"; a character above it, such as "{" (123), falls through and
    // closes the popup.
    if (c.unicode() >= 33 && c.unicode() <= 122) {
        if (!AnyItemStartsWith(m_typed + c)) {
            // The word being typed is none of the items: the popup steps aside and the editor's own
            // handling of the character runs (a "," still updates the overload overview).
            Close();
            return false;
        }
        m_typed += c;
        // Typed before filtering, because FilterOrClose places the popup by the editor's cursor
        // and the current text.
        m_editor->TypeChar(c);
        FilterOrClose();
        return true;
    }
    // Any other character is typed by the editor after the popup has closed.
    Close();
    return false;
}
