#include "ui/editing/uMarkupText.h"

#include "ui/common/uTextCodec.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

bool SameStyle(const TMarkupRun& a, const TMarkupRun& b)
{
    return a.Color == b.Color && a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline &&
           a.StrikeOut == b.StrikeOut;
}

// Appends text in the style of `style`, joining it to the last run when the style is the same.
void AppendText(std::vector<TMarkupRun>& runs, const TMarkupRun& style, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!runs.empty() && SameStyle(runs.back(), style)) {
        runs.back().Text += text;
        return;
    }
    TMarkupRun run = style;
    run.Text = text;
    runs.push_back(std::move(run));
}

// Colours are 0x00BBGGRR. Anything outside that range (the highlighter's "no colour" value, system
// colour numbers) means the default colour.
QColor ColorFromNumber(qlonglong number)
{
    if (number < 0 || number > 0xFFFFFF)
        return {};
    return QColor(static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                  static_cast<int>((number >> 16) & 0xFF));
}

// Applies the command standing at `backslash` to `style`; returns the index after it, or -1 when
// the text there is not a command this renderer knows (it is then shown as it stands).
qsizetype ApplyCommand(const QString& text, qsizetype backslash, TMarkupRun& style)
{
    const qsizetype open = text.indexOf(u'{', backslash + 1);
    if (open < 0)
        return -1;
    const qsizetype close = text.indexOf(u'}', open + 1);
    if (close < 0)
        return -1;
    const QStringView word = QStringView(text).mid(backslash + 1, open - backslash - 1);
    const QStringView argument = QStringView(text).mid(open + 1, close - open - 1);

    if (word.compare(u"style", Qt::CaseInsensitive) == 0) {
        if (argument.size() != 2 || (argument[0] != u'+' && argument[0] != u'-'))
            return -1;
        const bool on = argument[0] == u'+';
        switch (argument[1].toUpper().unicode()) {
        case u'B':
            style.Bold = on;
            break;
        case u'I':
            style.Italic = on;
            break;
        case u'U':
            style.Underline = on;
            break;
        case u'S':
            style.StrikeOut = on;
            break;
        default:
            return -1;
        }
        return close + 1;
    }
    if (word.compare(u"color", Qt::CaseInsensitive) == 0) {
        // Digits only (an optional minus for the negative system colour numbers); toLongLong alone
        // would also take blanks and a plus sign.
        if (argument.isEmpty() || argument.size() > 11)
            return -1;
        for (qsizetype i = 0; i < argument.size(); ++i)
            if (!(argument[i].isDigit() && argument[i].unicode() < 128) && !(i == 0 && argument[i] == u'-'))
                return -1;
        bool ok = false;
        const qlonglong number = argument.toLongLong(&ok);
        if (!ok)
            return -1;
        style.Color = ColorFromNumber(number);
        return close + 1;
    }
    return -1;
}

QFontMetricsF Metrics(const QFont& base, const TMarkupRun& run)
{
    return QFontMetricsF(RunFont(base, run));
}

} // namespace

std::vector<TMarkupRun> ParseMarkup(std::string_view markup)
{
    // The commands are ASCII, so decoding the whole text first cannot split a command, and the
    // UTF-8 / Latin-1 decision is made once for the text as a whole.
    const QString text = DecodeText(markup);
    std::vector<TMarkupRun> runs;
    TMarkupRun style;
    qsizetype textStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'\\') {
            ++i;
            continue;
        }
        TMarkupRun next = style;
        const qsizetype after = ApplyCommand(text, i, next);
        if (after < 0) {
            ++i;
            continue;
        }
        AppendText(runs, style, text.mid(textStart, i - textStart));
        style = next;
        i = textStart = after;
    }
    AppendText(runs, style, text.mid(textStart));
    return runs;
}

std::vector<TMarkupRun> PlainRuns(std::string_view text)
{
    std::vector<TMarkupRun> runs;
    AppendText(runs, TMarkupRun{}, DecodeText(text));
    return runs;
}

QString MarkupPlainText(std::string_view markup)
{
    QString text;
    for (const TMarkupRun& run : ParseMarkup(markup))
        text += run.Text;
    return text;
}

QFont RunFont(const QFont& base, const TMarkupRun& run)
{
    QFont font = base;
    font.setBold(run.Bold);
    font.setItalic(run.Italic);
    font.setUnderline(run.Underline);
    font.setStrikeOut(run.StrikeOut);
    return font;
}

qreal MarkupTextWidth(const std::vector<TMarkupRun>& runs, const QFont& base)
{
    qreal width = 0;
    for (const TMarkupRun& run : runs)
        width += Metrics(base, run).horizontalAdvance(run.Text);
    return width;
}

qreal DrawMarkupText(QPainter& painter, const std::vector<TMarkupRun>& runs, const QFont& base, qreal left,
                     qreal top)
{
    const QFont savedFont = painter.font();
    const QPen savedPen = painter.pen();
    // One baseline for the whole line, so bold or italic runs do not hop.
    const qreal baseline = top + QFontMetricsF(base).ascent();
    qreal x = left;
    for (const TMarkupRun& run : runs) {
        const QFont font = RunFont(base, run);
        painter.setFont(font);
        QPen pen = savedPen;
        if (run.Color.isValid())
            pen.setColor(run.Color);
        painter.setPen(pen);
        painter.drawText(QPointF(x, baseline), run.Text);
        x += QFontMetricsF(font).horizontalAdvance(run.Text);
    }
    painter.setFont(savedFont);
    painter.setPen(savedPen);
    return x;
}

namespace {

enum class TPieceKind { Word, Blanks, LineBreak };

// A stretch of one kind, possibly over several runs (a word may change style in its middle).
struct TPiece {
    TPieceKind Kind = TPieceKind::Word;
    std::vector<TMarkupRun> Runs;
};

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

std::vector<TPiece> SplitPieces(const std::vector<TMarkupRun>& runs)
{
    std::vector<TPiece> pieces;
    auto kindOf = [](QChar c) {
        if (c == u'\r' || c == u'\n')
            return TPieceKind::LineBreak;
        return IsBlank(c) ? TPieceKind::Blanks : TPieceKind::Word;
    };
    bool lastWasCr = false;
    for (const TMarkupRun& run : runs) {
        for (qsizetype i = 0; i < run.Text.size(); ++i) {
            const QChar c = run.Text[i];
            const TPieceKind kind = kindOf(c);
            if (kind == TPieceKind::LineBreak) {
                // CR LF is one break, even when a command stands between the two.
                if (!(c == u'\n' && lastWasCr))
                    pieces.push_back({TPieceKind::LineBreak, {}});
                lastWasCr = c == u'\r';
                continue;
            }
            lastWasCr = false;
            if (pieces.empty() || pieces.back().Kind != kind)
                pieces.push_back({kind, {}});
            AppendText(pieces.back().Runs, run, QString(c));
        }
    }
    return pieces;
}

void AppendRuns(std::vector<TMarkupRun>& line, const std::vector<TMarkupRun>& runs)
{
    for (const TMarkupRun& run : runs)
        AppendText(line, run, run.Text);
}

} // namespace

std::vector<std::vector<TMarkupRun>> WrapMarkup(const std::vector<TMarkupRun>& runs, const QFont& base,
                                                qreal width)
{
    std::vector<std::vector<TMarkupRun>> lines;
    const std::vector<TPiece> pieces = SplitPieces(runs);
    if (pieces.empty())
        return lines;

    std::vector<TMarkupRun> line;
    qreal lineWidth = 0;
    bool lineHasWord = false;
    // Blanks after a word wait for the next word: they are dropped when the line wraps there.
    const TPiece* pendingBlanks = nullptr;

    auto finishLine = [&] {
        lines.push_back(std::move(line));
        line.clear();
        lineWidth = 0;
        lineHasWord = false;
        pendingBlanks = nullptr;
    };

    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const TPiece& piece = pieces[p];
        switch (piece.Kind) {
        case TPieceKind::LineBreak:
            finishLine();
            break;
        case TPieceKind::Blanks:
            if (lineHasWord)
                pendingBlanks = &piece;
            else { // indentation at the start of a line (after a break) is kept
                AppendRuns(line, piece.Runs);
                lineWidth += MarkupTextWidth(piece.Runs, base);
            }
            break;
        case TPieceKind::Word: {
            const qreal wordWidth = MarkupTextWidth(piece.Runs, base);
            const qreal blanksWidth = pendingBlanks ? MarkupTextWidth(pendingBlanks->Runs, base) : 0;
            if (lineHasWord && lineWidth + blanksWidth + wordWidth > width)
                finishLine();
            if (pendingBlanks) {
                AppendRuns(line, pendingBlanks->Runs);
                lineWidth += blanksWidth;
                pendingBlanks = nullptr;
            }
            // A word wider than the whole line stands alone on its line (never split, never looped).
            AppendRuns(line, piece.Runs);
            lineWidth += wordWidth;
            lineHasWord = true;
            break;
        }
        }
    }
    // A final line break adds no empty line.
    if (!line.empty() || pieces.back().Kind != TPieceKind::LineBreak)
        lines.push_back(std::move(line));
    return lines;
}
