// Colours a QTextDocument with the program's one GLSL highlighter: the scanner splits each block and the
// highlighter's attributes become cached character formats, rebuilt when an attribute changes.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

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

protected:
    void highlightBlock(const QString& text) override;

private:
    void BuildFormats();
    void AttributesChanged();

    TSynHighlighterGLSL& m_highlighter;
    int m_listenerId;
    bool m_refreshPending = false;
    // One format per token kind; an empty format (no colour, no style) needs no setFormat.
    std::array<QTextCharFormat, 12> m_formats;
    std::vector<char> m_line; // the block as Latin-1 bytes with a trailing null, reused
};
