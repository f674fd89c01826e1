// Colours a QTextDocument with the program's one GLSL highlighter: the scanner splits each block and the
// highlighter's attributes become cached character formats, rebuilt when an attribute changes. The lines of
// a large change (opening a file) get their comment states at once and their colours when an editor shows
// them.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextCursor>

#include <array>
#include <cstdint>
#include <vector>

class TSynHighlighterGLSL;
class TSynHighlighterAttributes;
class QColor;

// A highlighter colour (0x00BBGGRR) as Qt's colour.
QColor ToQColor(std::int32_t color);

class TGlslSyntaxHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    TGlslSyntaxHighlighter(TSynHighlighterGLSL& highlighter, QTextDocument* document);
    ~TGlslSyntaxHighlighter() override;

    // The format a token of `attribute` gets (for tests and the colours preview).
    static QTextCharFormat FormatOf(const TSynHighlighterAttributes& attribute);
    // True while some lines of a large change or of an attribute change may still wait for their colours.
    bool HighlightPending() const { return !m_pending.isNull(); }
    // Colours the lines (blocks, from 0) of `document` that still wait, if an adapter colours it; the
    // editor calls this before it paints them.
    static void ColourLines(const QTextDocument* document, int firstBlock, int lastBlock);

    // Changes of up to this many lines are coloured at once; larger ones when shown.
    static constexpr int EagerBlocks = 1000;

protected:
    void highlightBlock(const QString& text) override;

private:
    void BuildFormats();
    void AttributesChanged();
    void ContentsChanged(int from, int charsRemoved, int charsAdded);
    // Scans [first, end of document) for the comment state only, so any line can be coloured on its own.
    void ComputeStates(QTextBlock block);
    void ColourBlocks(int firstBlock, int lastBlock);
    void Unregister();
    // Loads the block's text into m_line and starts the scanner on it.
    void BeginBlock(const QString& text, int previousState, int blockNumber);

    TSynHighlighterGLSL& m_highlighter;
    int m_listenerId;
    bool m_refreshPending = false;
    // One format per token kind; an empty format (no colour, no style) needs no setFormat.
    std::array<QTextCharFormat, 12> m_formats;
    std::vector<char> m_line; // the block as Latin-1 bytes with a trailing null, reused
    QTextCursor m_pending;    // the first line that may still wait for its colours; null when none
    const QTextDocument* m_document;
};
