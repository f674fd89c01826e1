// Colours a QTextDocument with the program's one GLSL highlighter: the scanner splits each block and the
// highlighter's attributes become cached character formats, rebuilt when an attribute changes. A large
// change (opening a file) colours its first lines at once and the rest from the event loop.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

#include <array>
#include <vector>

class TSynHighlighterGLSL;
class TSynHighlighterAttributes;

class TGlslSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    TGlslSyntaxHighlighter(TSynHighlighterGLSL& highlighter, QTextDocument* document);
    ~TGlslSyntaxHighlighter() override;

    // The format a token of `attribute` gets (for tests and the colours preview).
    static QTextCharFormat FormatOf(const TSynHighlighterAttributes& attribute);
    // True while some lines of a large change still wait for their colours.
    bool HighlightPending() const { return !m_pending.isNull(); }

    // Changes of up to this many lines are coloured at once; larger ones lazily, this many lines per step.
    static constexpr int EagerBlocks = 1000;

protected:
    void highlightBlock(const QString& text) override;

private:
    void BuildFormats();
    void AttributesChanged();
    void ContentsChanged(int from, int charsRemoved, int charsAdded);
    // Scans [first, end of document) for the comment state only, so any line can be coloured on its own.
    void ComputeStates(QTextBlock block);
    void HighlightLater(const QTextBlock& from);
    void HighlightStep();
    // Loads the block's text into m_line and starts the scanner on it.
    void BeginBlock(const QString& text, int previousState, int blockNumber);

    TSynHighlighterGLSL& m_highlighter;
    int m_listenerId;
    bool m_refreshPending = false;
    // One format per token kind; an empty format (no colour, no style) needs no setFormat.
    std::array<QTextCharFormat, 12> m_formats;
    std::vector<char> m_line; // the block as Latin-1 bytes with a trailing null, reused
    QTextCursor m_pending;    // the first line still to colour; null when none
    QTimer m_stepTimer;
};
