#include "ui/editing/uSynEdit.h"

#include "core/language/uSourceScan.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <vector>

// The line-number strip; it lives in the viewport's left margin and lets the editor paint it.
class TSynEdit::Gutter : public QWidget {
public:
    explicit Gutter(TSynEdit* editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return {m_editor->GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->PaintGutter(event); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (!m_editor->ShowErrorToolTip(this, help->pos(), help->globalPos())) {
                QToolTip::hideText();
                event->ignore();
            }
            return true;
        }
        return QWidget::event(event);
    }

private:
    TSynEdit* m_editor;
};

namespace {

constexpr int GutterPadding = 4;

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

// The leading blanks and tabs of a line.
QString Indentation(const QString& text)
{
    int n = 0;
    while (n < text.size() && IsBlank(text[n]))
        ++n;
    return text.left(n);
}

// The screen column (0-based) that `length` characters of `text` take, tabs expanded.
int VisualColumn(const QString& text, int length)
{
    int column = 0;
    for (int i = 0; i < length && i < text.size(); ++i)
        column = text[i] == u'\t' ? (column / TSynEdit::TabWidth + 1) * TSynEdit::TabWidth : column + 1;
    return column;
}

} // namespace

TSynEdit::TSynEdit(QWidget* parent)
    : QPlainTextEdit(parent), m_gutter(new Gutter(this)), m_scrollHint(new QLabel(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(false);
    setAcceptDrops(true);
    setTabStopDistance(TabWidth * fontMetrics().horizontalAdvance(u' '));

    m_scrollHint->setFrameShape(QFrame::Box);
    m_scrollHint->setAutoFillBackground(true);
    m_scrollHint->setForegroundRole(QPalette::ToolTipText);
    m_scrollHint->setBackgroundRole(QPalette::ToolTipBase);
    m_scrollHint->setMargin(2);
    m_scrollHint->hide();

    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &TSynEdit::UpdateGutter);
    // The caret's line number is drawn in a stronger colour.
    connect(this, &QPlainTextEdit::cursorPositionChanged, m_gutter, qOverload<>(&QWidget::update));
    QScrollBar* vertical = verticalScrollBar();
    connect(vertical, &QScrollBar::valueChanged, this, [this] {
        emit Scrolled();
        if (verticalScrollBar()->isSliderDown())
            ShowScrollHint();
    });
    connect(vertical, &QScrollBar::sliderPressed, this, &TSynEdit::ShowScrollHint);
    connect(vertical, &QScrollBar::sliderReleased, m_scrollHint, &QWidget::hide);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TSynEdit::Scrolled);
    // Marks belong to the text they were made for; when all of it is replaced (a file loaded, a new
    // source) they go.
    m_characterCount = document()->characterCount();
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int) {
        const int before = m_characterCount;
        m_characterCount = document()->characterCount();
        if (!m_errorMarks.empty() && position == 0 && before > 1 && removed >= before - 1)
            ClearErrorMarks();
    });
    UpdateGutterWidth();
}

TSynEdit::~TSynEdit() = default;

void TSynEdit::SetInsertMode(bool insert)
{
    if (insert == InsertMode())
        return;
    setOverwriteMode(!insert);
    emit InsertModeChanged(insert);
}

// --- key handling ---------------------------------------------------------------------------------

bool TSynEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && OnWantsKey &&
        OnWantsKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::FontChange) {
        setTabStopDistance(TabWidth * fontMetrics().horizontalAdvance(u' '));
        UpdateGutterWidth();
    }
    return QPlainTextEdit::event(event);
}

void TSynEdit::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown && OnKeyDown(event))
        return;
    const QString text = event->text();
    if (text.size() == 1 && text[0].isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && OnKeyPress && OnKeyPress(text[0]))
        return;
    if (HandleEditingKey(event))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

bool TSynEdit::HandleEditingKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_End:
        if (modifiers & ~Qt::ShiftModifier)
            return false;
        EndKey(modifiers & Qt::ShiftModifier);
        return true;
    case Qt::Key_Tab:
        if (modifiers == Qt::NoModifier) {
            TabKey();
            return true;
        }
        if (modifiers == Qt::ShiftModifier) {
            ShiftLines(false);
            return true;
        }
        return false;
    case Qt::Key_Backtab:
        if (modifiers & ~Qt::ShiftModifier)
            return false;
        ShiftLines(false);
        return true;
    case Qt::Key_Insert:
        if (modifiers != Qt::NoModifier)
            return false; // Ctrl+Insert copies, Shift+Insert pastes
        SetInsertMode(!InsertMode());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter as well: the base class would insert a soft line break, which a shader file cannot
        // hold.
        if (modifiers & ~Qt::ShiftModifier)
            return false;
        NewLineWithIndent();
        return true;
    default:
        return false;
    }
}

void TSynEdit::EndKey(bool select)
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    int lastNonBlank = text.size();
    while (lastNonBlank > 0 && IsBlank(text[lastNonBlank - 1]))
        --lastNonBlank;
    // A blank line has no first stop; the key goes straight to the line's end.
    int target = lastNonBlank > 0 ? lastNonBlank : text.size();
    if (cursor.positionInBlock() == target)
        target = text.size();
    cursor.setPosition(block.position() + target, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

void TSynEdit::TabKey()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() &&
        document()->findBlock(cursor.selectionStart()) != document()->findBlock(cursor.selectionEnd())) {
        ShiftLines(true);
        return;
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int column = VisualColumn(cursor.block().text(), cursor.positionInBlock());
    cursor.insertText(QString(TabWidth - column % TabWidth, u' '));
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void TSynEdit::ShiftLines(bool indent)
{
    QTextCursor selection = textCursor();
    const QTextBlock first = document()->findBlock(selection.selectionStart());
    QTextBlock last = document()->findBlock(selection.selectionEnd());
    // A selection that ends at the start of a line does not take that line along.
    if (last != first && selection.selectionEnd() == last.position())
        last = last.previous();

    QTextCursor edit(document());
    edit.beginEditBlock();
    for (QTextBlock block = first;; block = block.next()) {
        edit.setPosition(block.position());
        if (indent) {
            edit.insertText(QString(TabWidth, u' '));
        } else {
            const QString text = block.text();
            int remove = 0;
            if (text.startsWith(u'\t'))
                remove = 1;
            else
                while (remove < TabWidth && remove < text.size() && text[remove] == u' ')
                    ++remove;
            edit.setPosition(block.position() + remove, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
        if (block == last)
            break;
    }
    edit.endEditBlock();

    // The document moved the selection's ends with the text; keep the first line selected from its
    // start so that a second Tab shifts the same lines again.
    if (selection.hasSelection()) {
        const int start = first.position();
        const int end = selection.selectionEnd();
        const bool caretAtEnd = selection.position() == end;
        selection.setPosition(caretAtEnd ? start : end);
        selection.setPosition(caretAtEnd ? end : start, QTextCursor::KeepAnchor);
    }
    setTextCursor(selection);
}

void TSynEdit::NewLineWithIndent()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Only the indentation in front of the caret is copied; blanks after it move down with the text.
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    cursor.insertBlock();
    cursor.insertText(Indentation(before));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

// --- editing helpers --------------------------------------------------------------------------------

void TSynEdit::TypeChar(QChar c)
{
    QTextCursor cursor = textCursor();
    if (c == u'\t') {
        TabKey();
        return;
    }
    if (overwriteMode() && !cursor.hasSelection() && !cursor.atBlockEnd()) {
        cursor.beginEditBlock();
        cursor.deleteChar();
        cursor.insertText(QString(c));
        cursor.endEditBlock();
    } else {
        // No edit block: the document merges this insertion with the characters typed next to it.
        cursor.insertText(QString(c));
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TSynEdit::InsertAtCaret(const QString& text, int caretAdvance)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.insertText(text);
    cursor.setPosition(std::clamp(start + caretAdvance, 0, document()->characterCount() - 1));
    setTextCursor(cursor);
    ensureCursorVisible();
}

int TSynEdit::CaretLine() const
{
    return textCursor().blockNumber() + 1;
}

int TSynEdit::CaretColumn() const
{
    return textCursor().positionInBlock() + 1;
}

void TSynEdit::SetCaret(int line, int column)
{
    const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 1, LineCount()) - 1);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + std::clamp(column, 1, block.length()) - 1);
    setTextCursor(cursor);
    ensureCursorVisible();
}

int TSynEdit::LineCount() const
{
    return document()->blockCount();
}

QString TSynEdit::LineText(int line) const
{
    if (line < 1 || line > LineCount())
        return {};
    return document()->findBlockByNumber(line - 1).text();
}

int TSynEdit::LineHeight() const
{
    const QTextBlock block = firstVisibleBlock();
    const int height = block.isValid() ? qRound(blockBoundingRect(block).height()) : 0;
    return height > 0 ? height : fontMetrics().lineSpacing();
}

QPoint TSynEdit::CaretScreenPos() const
{
    return viewport()->mapToGlobal(cursorRect().topLeft());
}

// --- search and replace -----------------------------------------------------------------------------

int TSynEdit::SearchReplace(const QString& search, const QString& replace, TSynSearchOptions options)
{
    if (search.isEmpty())
        return 0;
    const bool backwards = options & ssoBackwards;
    const bool wholeWord = options & ssoWholeWord;
    const Qt::CaseSensitivity sensitivity =
        (options & ssoMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString text = document()->toPlainText();
    const int length = static_cast<int>(search.size());

    auto isWord = [&](int at) {
        return !wholeWord || ((at == 0 || !IsIdentifierChar(text[at - 1])) &&
                              (at + length >= text.size() || !IsIdentifierChar(text[at + length])));
    };
    // The next match from `from`: forwards one that starts at or after it, backwards one that ends at
    // or before it.
    auto next = [&](int from) {
        if (backwards) {
            for (int at = from - length; at >= 0; --at) {
                at = static_cast<int>(text.lastIndexOf(search, at, sensitivity));
                if (at < 0 || isWord(at))
                    return at;
            }
            return -1;
        }
        for (int at = from; at <= text.size() - length; ++at) {
            at = static_cast<int>(text.indexOf(search, at, sensitivity));
            if (at < 0 || isWord(at))
                return at;
        }
        return -1;
    };

    QTextCursor cursor = textCursor();
    const int from = backwards ? cursor.selectionStart() : cursor.selectionEnd();

    if (options & ssoReplaceAll) {
        std::vector<int> matches;
        for (int at = next(from); at >= 0; at = next(backwards ? at : at + length))
            matches.push_back(at);
        if (matches.empty())
            return 0;
        const int last = matches.back();
        // Replace from the back so the earlier offsets stay valid.
        if (!backwards)
            std::reverse(matches.begin(), matches.end());
        QTextCursor edit(document());
        edit.beginEditBlock();
        for (int at : matches) {
            edit.setPosition(at);
            edit.setPosition(at + length, QTextCursor::KeepAnchor);
            edit.insertText(replace);
        }
        edit.endEditBlock();
        // The caret stands past the last replacement in the search direction.
        const int shift = static_cast<int>(matches.size() - 1) * (static_cast<int>(replace.size()) - length);
        cursor.setPosition(backwards ? last : last + shift + static_cast<int>(replace.size()));
        setTextCursor(cursor);
        ensureCursorVisible();
        return static_cast<int>(matches.size());
    }

    const int at = next(from);
    if (at < 0)
        return 0;
    cursor.setPosition(at);
    cursor.setPosition(at + length, QTextCursor::KeepAnchor);
    if (options & ssoReplace) {
        cursor.insertText(replace);
        // Backwards the caret goes to the replacement's start, so the next search does not find the
        // replacement itself.
        if (backwards)
            cursor.setPosition(at);
    } else if (backwards) {
        cursor.setPosition(at + length);
        cursor.setPosition(at, QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return 1;
}

// --- gutter and scroll hint -------------------------------------------------------------------------

int TSynEdit::GutterWidth() const
{
    int digits = 1;
    for (int n = std::max(1, LineCount()); n >= 10; n /= 10)
        ++digits;
    digits = std::max(digits, 2);
    return 2 * GutterPadding + fontMetrics().horizontalAdvance(u'9') * digits;
}

void TSynEdit::UpdateGutterWidth()
{
    // Setting the margins lays the scroll area out again, so only when the width really changes.
    const int width = GutterWidth();
    if (viewportMargins().left() != width)
        setViewportMargins(width, 0, 0, 0);
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), width, area.height()));
}

void TSynEdit::UpdateGutter(const QRect& rect, int dy)
{
    if (dy != 0)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void TSynEdit::paintEvent(QPaintEvent* event)
{
    ColourPaintedLines(event->rect());
    QPlainTextEdit::paintEvent(event);
}

void TSynEdit::ColourPaintedLines(const QRect& area)
{
    // A large text is coloured as it comes into view. A line not laid out yet is taken to be one line
    // spacing high, so that colouring it comes before its only layout; two more lines allow for lines
    // the estimate makes too high.
    const qreal spacing = fontMetrics().lineSpacing();
    qreal top = contentOffset().y();
    QTextBlock first, last;
    int beyond = 0;
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && beyond < 2; block = block.next()) {
        if (!block.isVisible())
            continue;
        const QTextLayout* layout = block.layout();
        const qreal height = layout->lineCount() > 0 ? blockBoundingRect(block).height() : spacing;
        if (top + height >= area.top()) {
            if (!first.isValid())
                first = block;
            last = block;
        }
        top += height;
        if (top > area.bottom())
            ++beyond;
    }
    if (first.isValid())
        TGlslSyntaxHighlighter::ColourBeforePaint(first, last);
}

void TSynEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    UpdateGutterWidth();
}

void TSynEdit::PaintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    const QPalette& colors = palette();
    painter.fillRect(event->rect(), colors.color(QPalette::Window));
    painter.setFont(font());
    const int caretBlock = textCursor().blockNumber();
    const int width = m_gutter->width() - GutterPadding;
    const int lineHeight = fontMetrics().height();
    std::vector<int> markedLines;
    for (const TErrorMark& mark : ErrorMarks())
        markedLines.push_back(mark.Line);

    // Positions are in device-independent pixels; the painter scales them for the screen.
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= event->rect().top()) {
            const bool marked = std::find(markedLines.begin(), markedLines.end(), block.blockNumber() + 1) !=
                                markedLines.end();
            if (marked)
                painter.fillRect(QRectF(0, top, m_gutter->width(), height), QColor(Qt::red));
            painter.setPen(marked
                               ? QColor(Qt::white)
                               : colors.color(block.blockNumber() == caretBlock ? QPalette::WindowText
                                                                                : QPalette::PlaceholderText));
            painter.drawText(QRectF(0, top, width, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(block.blockNumber() + 1));
        }
        top += height;
        block = block.next();
    }
}

// --- error marks ------------------------------------------------------------------------------------

void TSynEdit::SetErrorMarks(std::vector<TErrorMark> marks)
{
    m_errorMarks.clear();
    for (TErrorMark& mark : marks) {
        if (mark.Line < 1 || mark.Line > LineCount())
            continue;
        const QTextBlock block = document()->findBlockByNumber(mark.Line - 1);
        const QString text = block.text();
        // The underline runs under the line's text, from its first to its last non-blank character.
        int first = 0;
        while (first < text.size() && IsBlank(text[first]))
            ++first;
        int last = static_cast<int>(text.size());
        while (last > first && IsBlank(text[last - 1]))
            --last;
        QTextCursor cursor(document());
        cursor.setPosition(block.position() + first);
        cursor.setPosition(block.position() + last, QTextCursor::KeepAnchor);
        m_errorMarks.push_back({cursor, std::move(mark.Message)});
    }

    QList<QTextEdit::ExtraSelection> selections;
    for (const QTextEdit::ExtraSelection& selection : extraSelections())
        if (!selection.format.hasProperty(ErrorMarkProperty))
            selections.append(selection);
    for (const TPlacedMark& mark : m_errorMarks) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = mark.Cursor;
        selection.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        selection.format.setUnderlineColor(Qt::red);
        selection.format.setToolTip(mark.Message);
        selection.format.setProperty(ErrorMarkProperty, true);
        selections.append(selection);
    }
    setExtraSelections(selections);
    m_gutter->update();
}

std::vector<TErrorMark> TSynEdit::ErrorMarks() const
{
    std::vector<TErrorMark> marks;
    for (const TPlacedMark& mark : m_errorMarks)
        marks.push_back(
            {document()->findBlock(mark.Cursor.selectionStart()).blockNumber() + 1, mark.Message});
    return marks;
}

QString TSynEdit::ErrorMarkText(int line) const
{
    QStringList messages;
    for (const TErrorMark& mark : ErrorMarks())
        if (mark.Line == line)
            messages << mark.Message;
    return messages.join(u'\n');
}

bool TSynEdit::ShowErrorToolTip(QWidget* widget, const QPoint& position, const QPoint& globalPosition)
{
    if (m_errorMarks.empty())
        return false;
    // Both the gutter and the viewport start at the top of the text area.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF area = blockBoundingGeometry(block).translated(contentOffset());
        if (area.top() > position.y())
            break;
        if (area.bottom() < position.y())
            continue;
        const QString text = ErrorMarkText(block.blockNumber() + 1);
        if (text.isEmpty())
            return false;
        QToolTip::showText(globalPosition, text, widget);
        return true;
    }
    return false;
}

void TSynEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The boundary nearest the pointer; the character clicked is the one before it when the pointer is
    // left of it.
    const QPoint point = event->position().toPoint();
    const QTextCursor at = cursorForPosition(point);
    const QTextBlock block = at.block();
    int column = at.positionInBlock();
    if (point.x() < cursorRect(at).left())
        --column;
    const QString text = block.text();
    std::string line(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        // One byte per character, as the highlighter scans; what is not Latin-1 is never part of a number.
        const char16_t c = text[i].unicode();
        line[static_cast<std::size_t>(i)] = (c == 0 || c > 0xFF) ? '\x80' : static_cast<char>(c);
    }
    // Numbers are told apart without the word lists, so a scanner of its own will do.
    static TSynHighlighterGLSL scanner;
    const auto [start, length] =
        NumberAt(scanner, line,
                 static_cast<std::uint8_t>(TGlslSyntaxHighlighter::LineState(block.previous())), column);
    if (length == 0)
        return;
    QTextCursor number(block);
    number.setPosition(block.position() + start);
    number.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
    setTextCursor(number);
}

bool TSynEdit::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (!ShowErrorToolTip(viewport(), help->pos(), help->globalPos()))
            QToolTip::hideText();
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void TSynEdit::ShowScrollHint()
{
    const QScrollBar* bar = verticalScrollBar();
    m_scrollHint->setText(QString::number(firstVisibleBlock().blockNumber() + 1));
    m_scrollHint->adjustSize();
    // Follow the slider down the bar, just to the left of it.
    const int range = std::max(1, bar->maximum() - bar->minimum());
    const int travel = std::max(0, bar->height() - m_scrollHint->height());
    // The bar sits in a container of the scroll area, so its position is mapped, not read.
    const QPoint barOrigin = bar->mapTo(this, QPoint(0, 0));
    const int y = barOrigin.y() + travel * (bar->value() - bar->minimum()) / range;
    m_scrollHint->move(barOrigin.x() - m_scrollHint->width() - 2, y);
    m_scrollHint->raise();
    m_scrollHint->show();
}
