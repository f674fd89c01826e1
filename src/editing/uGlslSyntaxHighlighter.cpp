#include "editing/uGlslSyntaxHighlighter.h"

#include "language/uSynHighlighterGLSL.h"

#include <QColor>
#include <QFont>
#include <QTimer>

namespace {

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// A character the 8-bit scanner does not know; 0x80 is of the class "other" and takes one offset.
constexpr char OtherByte = static_cast<char>(0x80);

} // namespace

TGlslSyntaxHighlighter::TGlslSyntaxHighlighter(TSynHighlighterGLSL& highlighter, QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), m_highlighter(highlighter)
{
    BuildFormats();
    m_listenerId = m_highlighter.AddChangeListener([this] { AttributesChanged(); });
    setDocument(document);
}

TGlslSyntaxHighlighter::~TGlslSyntaxHighlighter()
{
    m_highlighter.RemoveChangeListener(m_listenerId);
}

QTextCharFormat TGlslSyntaxHighlighter::FormatOf(const TSynHighlighterAttributes& attribute)
{
    QTextCharFormat format;
    if (attribute.Foreground() != clNone)
        format.setForeground(ToQColor(attribute.Foreground()));
    if (attribute.Background() != clNone)
        format.setBackground(ToQColor(attribute.Background()));
    if (attribute.HasStyle(fsBold))
        format.setFontWeight(QFont::Bold);
    if (attribute.HasStyle(fsItalic))
        format.setFontItalic(true);
    if (attribute.HasStyle(fsUnderline))
        format.setFontUnderline(true);
    if (attribute.HasStyle(fsStrikeOut))
        format.setFontStrikeOut(true);
    return format;
}

void TGlslSyntaxHighlighter::BuildFormats()
{
    for (std::size_t kind = 0; kind < m_formats.size(); ++kind) {
        const TSynHighlighterAttributes* attribute =
            m_highlighter.AttributeOfKind(static_cast<TtkTokenKind>(kind));
        m_formats[kind] = attribute ? FormatOf(*attribute) : QTextCharFormat();
    }
}

void TGlslSyntaxHighlighter::AttributesChanged()
{
    // The colours dialog changes several fields in a row; one rehighlight after the last is enough.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        BuildFormats();
        rehighlight();
    });
}

void TGlslSyntaxHighlighter::highlightBlock(const QString& text)
{
    const qsizetype length = text.size();
    m_line.resize(static_cast<std::size_t>(length) + 1);
    const QChar* source = text.constData();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = source[i].unicode();
        // A null would end the scan early; characters beyond Latin-1 (each UTF-16 unit of them) scan as
        // "other", so byte offsets stay character offsets.
        m_line[static_cast<std::size_t>(i)] = (c == 0 || c > 0xFF) ? OtherByte : static_cast<char>(c);
    }
    m_line[static_cast<std::size_t>(length)] = 0;

    const int previous = previousBlockState();
    m_highlighter.SetLineState(previous < 0 ? 0 : static_cast<std::uint8_t>(previous));
    m_highlighter.BeginLine(m_line.data(), currentBlock().blockNumber());

    // Neighbouring tokens of one format (an identifier, a blank, an identifier) go out as one range.
    int runStart = 0;
    int runKind = -1;
    auto flush = [&](int end) {
        if (runKind >= 0 && end > runStart && !m_formats[static_cast<std::size_t>(runKind)].isEmpty())
            setFormat(runStart, end - runStart, m_formats[static_cast<std::size_t>(runKind)]);
    };
    for (; !m_highlighter.AtLineEnd(); m_highlighter.NextToken()) {
        TtkTokenKind kind = m_highlighter.TokenKind();
        if (kind == TtkTokenKind::Space)
            kind = TtkTokenKind::Identifier; // drawn with the same attribute
        const int kindIndex = static_cast<int>(kind);
        if (kindIndex != runKind) {
            const int start = m_highlighter.TokenStart();
            flush(start);
            runStart = start;
            runKind = kindIndex;
        }
    }
    flush(static_cast<int>(length));
    setCurrentBlockState(m_highlighter.LineState());
}
