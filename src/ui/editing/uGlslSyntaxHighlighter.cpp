#include "ui/editing/uGlslSyntaxHighlighter.h"

#include "core/language/uSynHighlighterGLSL.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPlainTextDocumentLayout>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {

// The adapter of each document, so the editor can have the lines it is about to paint coloured.
QHash<const QTextDocument*, TGlslSyntaxHighlighter*>& Registry()
{
    static QHash<const QTextDocument*, TGlslSyntaxHighlighter*> registry;
    return registry;
}

// A character the 8-bit scanner does not know; 0x80 is of the class "other" and takes one offset.
constexpr char OtherByte = static_cast<char>(0x80);

} // namespace

TGlslSyntaxHighlighter::TGlslSyntaxHighlighter(TSynHighlighterGLSL& highlighter, QTextDocument* document)
    : m_highlighter(highlighter), m_document(document)
{
    BuildFormats();
    m_listenerId = m_highlighter.AddChangeListener([this] { AttributesChanged(); });
    if (!document)
        return;
    connect(document, &QTextDocument::contentsChange, this, &TGlslSyntaxHighlighter::ContentsChanged);
    Registry().insert(document, this);
    connect(document, &QObject::destroyed, this, [this, document] {
        if (Registry().value(document) == this)
            Registry().remove(document);
    });
    // A text that is there already is taken like an opened file: coloured as it is shown.
    if (!document->isEmpty()) {
        Restate(document->firstBlock(), document->lastBlock());
        if (auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout()))
            layout->requestUpdate();
    }
}

TGlslSyntaxHighlighter::~TGlslSyntaxHighlighter()
{
    m_highlighter.RemoveChangeListener(m_listenerId);
    if (m_document && Registry().value(m_document) == this)
        Registry().remove(m_document);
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

int TGlslSyntaxHighlighter::LineState(const QTextBlock& block)
{
    const int state = block.isValid() ? block.userState() : -1;
    return state < 0 ? 0 : state & StateMask;
}

bool TGlslSyntaxHighlighter::IsColoured(const QTextBlock& block)
{
    const int state = block.userState();
    return state >= 0 && (state & ColouredBit) != 0;
}

void TGlslSyntaxHighlighter::ColourBeforePaint(const QTextBlock& first, const QTextBlock& last)
{
    if (TGlslSyntaxHighlighter* adapter = Registry().value(first.document()))
        adapter->ColourWaitingLines(first, last);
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
    // The colours dialog changes several fields in a row; one refresh after the last is enough.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        BuildFormats();
        if (!m_document)
            return;
        // The comment states do not depend on the colours: every line only waits for its colours again,
        // and the editors showing the text repaint, which colours what they show.
        for (QTextBlock block = m_document->firstBlock(); block.isValid(); block = block.next())
            if (IsColoured(block))
                block.setUserState(block.userState() & ~ColouredBit);
        if (auto* layout = qobject_cast<QPlainTextDocumentLayout*>(m_document->documentLayout()))
            layout->requestUpdate();
    });
}

void TGlslSyntaxHighlighter::ContentsChanged(int from, int /*charsRemoved*/, int charsAdded)
{
    if (!m_document)
        return;
    const QTextBlock first = m_document->findBlock(from);
    if (!first.isValid())
        return;
    // What was removed leaves no line of its own; the lines below that start in another state follow.
    QTextBlock last = m_document->findBlock(from + charsAdded);
    if (!last.isValid())
        last = m_document->lastBlock();
    if (last.blockNumber() - first.blockNumber() < EagerBlocks)
        Recolour(first, last);
    else
        Restate(first, last);
}

void TGlslSyntaxHighlighter::Recolour(QTextBlock block, const QTextBlock& last)
{
    int state = LineState(block.previous());
    int from = -1, to = -1;
    for (int beyond = 0; block.isValid(); block = block.next()) {
        if (block.position() > last.position()) {
            if (StartsIn(block, state))
                break;
            if (++beyond > EagerBlocks) {
                Restate(block, block);
                break;
            }
        }
        if (Colour(block, state)) {
            if (from < 0)
                from = block.position();
            to = block.position() + block.length();
        }
        state = LineState(block);
    }
    // Inside the document's change notice this only widens the part it lays out and repaints next.
    if (from >= 0)
        m_document->markContentsDirty(from, to - from);
}

void TGlslSyntaxHighlighter::Restate(QTextBlock block, const QTextBlock& last)
{
    int state = LineState(block.previous());
    for (; block.isValid(); block = block.next()) {
        if (block.position() > last.position() && StartsIn(block, state))
            return;
        const int end = Scan(block.text(), state, nullptr);
        block.setUserState(PackedState(state, end, false));
        state = end;
    }
}

bool TGlslSyntaxHighlighter::StartsIn(const QTextBlock& block, int state)
{
    const int stored = block.userState();
    return stored >= 0 && ((stored >> StartShift) & StateMask) == state;
}

void TGlslSyntaxHighlighter::ColourWaitingLines(QTextBlock block, const QTextBlock& last)
{
    int from = -1, to = -1;
    for (; block.isValid(); block = block.next()) {
        // Every line's state is current, so colouring one changes no state below it.
        if (!IsColoured(block) && Colour(block, LineState(block.previous()))) {
            if (from < 0)
                from = block.position();
            to = block.position() + block.length();
        }
        if (block == last)
            break;
    }
    if (from < 0)
        return;
    // The layouts of these lines are dropped and redone as they are painted, which is about to happen:
    // the repaint the layout would ask for is not wanted.
    const QSignalBlocker quiet(m_document->documentLayout());
    m_document->markContentsDirty(from, to - from);
}

bool TGlslSyntaxHighlighter::Colour(const QTextBlock& block, int state)
{
    QList<QTextLayout::FormatRange> ranges;
    const int end = Scan(block.text(), state, &ranges);
    QTextBlock(block).setUserState(PackedState(state, end, true));
    ++m_linesColoured;
    QTextLayout* layout = block.layout();
    // An input method's text being composed sits in the layout, not in the block: the runs after its
    // start move behind it, and its own formats stay.
    if (const int preeditLength = static_cast<int>(layout->preeditAreaText().size()); preeditLength > 0) {
        const int preeditStart = layout->preeditAreaPosition();
        for (QTextLayout::FormatRange& range : ranges)
            if (range.start >= preeditStart)
                range.start += preeditLength;
            else if (range.start + range.length > preeditStart)
                range.length += preeditLength;
        for (const QTextLayout::FormatRange& range : layout->formats())
            if (range.start >= preeditStart && range.start + range.length <= preeditStart + preeditLength)
                ranges.append(range);
    }
    if (layout->formats() == ranges)
        return false;
    layout->setFormats(ranges);
    return true;
}

int TGlslSyntaxHighlighter::Scan(const QString& text, int state, QList<QTextLayout::FormatRange>* ranges)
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
    m_highlighter.SetLineState(static_cast<std::uint8_t>(state));
    m_highlighter.BeginLine(m_line.data());
    if (!ranges) {
        while (!m_highlighter.AtLineEnd())
            m_highlighter.NextToken();
        return m_highlighter.LineState();
    }

    // Neighbouring tokens of one format (an identifier, a blank, an identifier) make one range.
    int runStart = 0;
    int runKind = -1;
    auto flush = [&](int end) {
        const QTextCharFormat& format = m_formats[static_cast<std::size_t>(runKind)];
        if (end > runStart && !format.isEmpty())
            ranges->append({runStart, end - runStart, format});
    };
    for (; !m_highlighter.AtLineEnd(); m_highlighter.NextToken()) {
        TtkTokenKind kind = m_highlighter.TokenKind();
        if (kind == TtkTokenKind::Space)
            kind = TtkTokenKind::Identifier; // drawn with the same attribute
        if (const int kindIndex = static_cast<int>(kind); kindIndex != runKind) {
            const int start = m_highlighter.TokenStart();
            if (runKind >= 0)
                flush(start);
            runStart = start;
            runKind = kindIndex;
        }
    }
    if (runKind >= 0)
        flush(static_cast<int>(length));
    return m_highlighter.LineState();
}
