// The GLSL text editor component: a plain-text editor with a line-number gutter, auto indent, block
// indent with Tab and Shift+Tab, tabs typed as blanks, the two-stop End key, overwrite mode, a
// line-number hint while scrolling, and the plain-text search and replace of the find dialogs.
#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <vector>

class QLabel;

enum TSynSearchOption : unsigned {
    ssoBackwards = 1,
    ssoWholeWord = 2,
    ssoMatchCase = 4,
    ssoReplace = 8,     // replace the next match
    ssoReplaceAll = 16, // replace every match from the caret on (backwards: up to the caret)
};
using TSynSearchOptions = unsigned;

// A compiler message attached to a line of the text (lines count from 1).
struct TErrorMark {
    int Line = 0;
    QString Message;
};

class TSynEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int TabWidth = 4;

    explicit TSynEdit(QWidget* parent = nullptr);
    ~TSynEdit() override;

    // Installed by the owning window; each runs before the editor's own key handling.
    // OnKeyDown sees every key press first; true consumes the key.
    std::function<bool(QKeyEvent*)> OnKeyDown;
    // OnKeyPress sees a typed character (the event's text, one character) when OnKeyDown let the key
    // through; true consumes it.
    std::function<bool(QChar)> OnKeyPress;
    // Asked on ShortcutOverride: true keeps the key in the editor (Escape while a popup is open).
    std::function<bool(QKeyEvent*)> OnWantsKey;

    bool InsertMode() const { return !overwriteMode(); }
    void SetInsertMode(bool insert);

    // Types one character at the caret the way the keyboard does: one undoable edit that marks the
    // document modified; in overwrite mode it replaces the character at the caret, except at a line end.
    void TypeChar(QChar c);
    // Inserts text at the caret without moving the caret (used for the closing bracket of arrays).
    void InsertAtCaret(const QString& text, int caretAdvance);

    // Lines and columns count from 1, as the status bar shows them.
    int CaretLine() const;
    int CaretColumn() const;
    void SetCaret(int line, int column);
    int LineCount() const;
    QString LineText(int line) const;
    QString CaretLineText() const { return LineText(CaretLine()); }
    int LineHeight() const;
    // The top-left corner of the caret's character cell, in global (screen) coordinates.
    QPoint CaretScreenPos() const;

    // Finds (and with ssoReplace/ssoReplaceAll replaces) `search` starting at the caret. Returns the
    // number of matches found or replaced; 0 when there was none. A found match is selected.
    int SearchReplace(const QString& search, const QString& replace, TSynSearchOptions options);

    // The gutter's width in pixels (for tests and layout).
    int GutterWidth() const;

    // Error marks: the line number drawn on red in the gutter, the line's text underlined with a red
    // wave, the messages as the tooltip of both. Marks move with the text as it is edited. Lines beyond
    // the text are left out. Other extra selections of the editor are kept; the marks' own carry
    // ErrorMarkProperty.
    static constexpr int ErrorMarkProperty = QTextFormat::UserProperty + 1;
    void SetErrorMarks(std::vector<TErrorMark> marks);
    void ClearErrorMarks() { SetErrorMarks({}); }
    // The marks as they stand now, with their current line numbers.
    std::vector<TErrorMark> ErrorMarks() const;
    // The messages of the marks on a line, one per text line; empty when it has none.
    QString ErrorMarkText(int line) const;

signals:
    void InsertModeChanged(bool insertMode);
    // The view scrolled (the completion popup closes then).
    void Scrolled();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A double click on a number selects the whole literal (4.0, 1e-3, 0x1F), not the word Qt finds.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Gutter;
    friend class Gutter;
    void PaintGutter(QPaintEvent* event);
    void UpdateGutterWidth();
    void UpdateGutter(const QRect& rect, int dy);
    // Has the lines a paint of `area` (viewport coordinates) draws coloured first.
    void ColourPaintedLines(const QRect& area);
    bool HandleEditingKey(QKeyEvent* event);
    void EndKey(bool select);
    void TabKey();
    void ShiftLines(bool indent);
    void NewLineWithIndent();
    void ShowScrollHint();
    // Shows the marks' messages of the line at a viewport or gutter position; false when it has none.
    bool ShowErrorToolTip(QWidget* widget, const QPoint& position, const QPoint& globalPosition);

    Gutter* m_gutter;
    QLabel* m_scrollHint;
    // One cursor per mark, selecting its line's text; the document keeps it on its line while editing.
    struct TPlacedMark {
        QTextCursor Cursor;
        QString Message;
    };
    std::vector<TPlacedMark> m_errorMarks;
    int m_characterCount = 0;
};
