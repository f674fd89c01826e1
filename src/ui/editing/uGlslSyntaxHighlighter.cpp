#include "ui/editing/uGlslSyntaxHighlighter.h"

#include "core/language/uSynHighlighterGLSL.h"

#include <QColor>
#include <QFont>
#include <QHash>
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
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), m_highlighter(highlighter), m_document(document)
{
    BuildFormats();
    m_listenerId = m_highlighter.AddChangeListener([this] { AttributesChanged(); });
    setDocument(document);
    // Qt's own handler colours every changed line before it returns, 50,000 of them when a large file
    // opens; this adapter takes the change notices itself and colours the lines of a large change only
    // when an editor is about to show them.
    if (document) {
        const bool replaced = disconnect(document, SIGNAL(contentsChange(int, int, int)), this,
                                         SLOT(_q_reformatBlocks(int, int, int)));
        Q_ASSERT(replaced);
        Q_UNUSED(replaced);
        connect(document, &QTextDocument::contentsChange, this, &TGlslSyntaxHighlighter::ContentsChanged);
        Registry().insert(document, this);
        connect(document, &QObject::destroyed, this, [this] { Unregister(); });
    }
}

void TGlslSyntaxHighlighter::Unregister()
{
    if (Registry().value(m_document) == this)
        Registry().remove(m_document);
}

TGlslSyntaxHighlighter::~TGlslSyntaxHighlighter()
{
    m_highlighter.RemoveChangeListener(m_listenerId);
    Unregister();
    // The base destructor clears the formats, and the document reports that as a change.
    if (document())
        disconnect(document(), &QTextDocument::contentsChange, this, nullptr);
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
        // The comment states do not depend on the colours; only the formats are redone, line by line
        // as the editors show them. Marking the text dirty makes them repaint.
        if (QTextDocument* doc = document(); doc && !doc->isEmpty()) {
            m_pending = QTextCursor(doc);
            doc->markContentsDirty(0, doc->characterCount());
        }
    });
}

void TGlslSyntaxHighlighter::ContentsChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        return;
    QTextBlock last = doc->findBlock(from + charsAdded + (charsRemoved > 0 ? 1 : 0));
    if (!last.isValid())
        last = doc->lastBlock();
    if (last.blockNumber() - first.blockNumber() < EagerBlocks) {
        // Each call goes on into the following lines while their comment state changes.
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            rehighlightBlock(block);
            if (block == last)
                break;
        }
        return;
    }
    ComputeStates(first);
    if (m_pending.isNull() || first.position() < m_pending.position())
        m_pending = QTextCursor(first);
}

void TGlslSyntaxHighlighter::BeginBlock(const QString& text, int previousState, int blockNumber)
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
    m_highlighter.SetLineState(previousState < 0 ? 0 : static_cast<std::uint8_t>(previousState));
    m_highlighter.BeginLine(m_line.data(), blockNumber);
}

void TGlslSyntaxHighlighter::ComputeStates(QTextBlock block)
{
    const QTextBlock previous = block.previous();
    int state = previous.isValid() ? previous.userState() : 0;
    for (; block.isValid(); block = block.next()) {
        BeginBlock(block.text(), state, block.blockNumber());
        while (!m_highlighter.AtLineEnd())
            m_highlighter.NextToken();
        state = m_highlighter.LineState();
        block.setUserState(state);
    }
}

void TGlslSyntaxHighlighter::ColourLines(const QTextDocument* document, int firstBlock, int lastBlock)
{
    if (TGlslSyntaxHighlighter* adapter = Registry().value(document))
        adapter->ColourBlocks(firstBlock, lastBlock);
}

void TGlslSyntaxHighlighter::ColourBlocks(int firstBlock, int lastBlock)
{
    if (m_pending.isNull())
        return;
    const int pending = m_pending.blockNumber();
    if (lastBlock < pending)
        return;
    QTextDocument* doc = document();
    QTextBlock block = doc->findBlockByNumber(std::max(firstBlock, pending));
    for (; block.isValid() && block.blockNumber() <= lastBlock; block = block.next())
        rehighlightBlock(block);
    // Lines coloured right after the pending mark move it on; lines further down are coloured again
    // whenever they are shown until the mark reaches them, which costs little as their formats stay.
    if (firstBlock <= pending) {
        if (block.isValid())
            m_pending.setPosition(block.position());
        else
            m_pending = QTextCursor();
    }
}

void TGlslSyntaxHighlighter::highlightBlock(const QString& text)
{
    const int length = static_cast<int>(text.size());
    BeginBlock(text, previousBlockState(), currentBlock().blockNumber());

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
    flush(length);
    setCurrentBlockState(m_highlighter.LineState());
}
