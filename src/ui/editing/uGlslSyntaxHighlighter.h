// Colours a QTextDocument with the program's one GLSL highlighter: the scanner splits each line and the
// highlighter's attributes become cached character formats. A line is coloured at most once per change of
// its text, of the comment state it starts in or of the attributes: the lines an edit touches at once, the
// lines of a large change (opening a file) when an editor is about to paint them. Colouring never asks
// for a paint of its own.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextLayout>

#include <array>
#include <cstdint>
#include <vector>

class TSynHighlighterGLSL;
class TSynHighlighterAttributes;
class QColor;
class QTextBlock;
class QTextDocument;

// A highlighter colour (0x00BBGGRR) as Qt's colour.
QColor ToQColor(std::int32_t color);

// Not a QSyntaxHighlighter: that one colours every changed line at once (all 50,000 of a file being
// opened), and each line it colours outside an edit is laid out again and asks for a repaint.
class TGlslSyntaxHighlighter : public QObject {
    Q_OBJECT
public:
    TGlslSyntaxHighlighter(TSynHighlighterGLSL& highlighter, QTextDocument* document);
    ~TGlslSyntaxHighlighter() override;

    // The format a token of `attribute` gets (for tests and the colours preview).
    static QTextCharFormat FormatOf(const TSynHighlighterAttributes& attribute);
    // The scanner state at the end of a line (1 inside a block comment); every line knows it at once.
    static int LineState(const QTextBlock& block);
    // True when the line's colours are those of its text, its starting state and the attributes.
    static bool IsColoured(const QTextBlock& block);
    // Colours the lines from `first` to `last` that wait for their colours, if an adapter colours their
    // document; the editor calls this before it paints them. Their layouts are redone when painted.
    static void ColourBeforePaint(const QTextBlock& first, const QTextBlock& last);

    // How many times this adapter has coloured a line.
    long long LinesColoured() const { return m_linesColoured; }

    // Changes of up to this many lines are coloured at once; larger ones when shown. A comment state
    // carried on past the change colours at most this many further lines at once.
    static constexpr int EagerBlocks = 1000;

private:
    // A block's user state holds the scanner states at its end and at its start and whether its colours
    // are current; a block the adapter has not seen has the user state -1.
    static constexpr int StateMask = 0xFF;
    static constexpr int StartShift = 8;
    static constexpr int ColouredBit = 0x10000;
    static int PackedState(int start, int end, bool coloured)
    {
        return end | start << StartShift | (coloured ? ColouredBit : 0);
    }
    // True when the block was scanned from `state`, so it and the lines below it need nothing new.
    static bool StartsIn(const QTextBlock& block, int state);

    void BuildFormats();
    void AttributesChanged();
    void ContentsChanged(int from, int charsRemoved, int charsAdded);
    // Colours [first, last] and the lines after it whose starting state changed (the first EagerBlocks
    // of them; the rest get their states only).
    void Recolour(QTextBlock first, const QTextBlock& last);
    // Only the states of [first, last] and of the lines after it whose starting state changed; their
    // colours wait until they are painted.
    void Restate(QTextBlock first, const QTextBlock& last);
    void ColourWaitingLines(QTextBlock first, const QTextBlock& last);
    // Gives the block the colours of its text from `state` and stores the state at its end; true when
    // its formats changed.
    bool Colour(const QTextBlock& block, int state);
    // Scans `text` from `state` and returns the state at its end; with `ranges`, also the format runs.
    int Scan(const QString& text, int state, QList<QTextLayout::FormatRange>* ranges);

    TSynHighlighterGLSL& m_highlighter;
    QPointer<QTextDocument> m_document;
    int m_listenerId;
    bool m_refreshPending = false;
    long long m_linesColoured = 0;
    // One format per token kind; an empty format (no colour, no style) needs no range.
    std::array<QTextCharFormat, 12> m_formats;
    std::vector<char> m_line; // the line as Latin-1 bytes with a trailing null, reused
};
