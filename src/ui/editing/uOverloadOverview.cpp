#include "ui/editing/uOverloadOverview.h"

#include "core/language/uAttributeMarkup.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uUtils.h"
#include "core/language/uglslFunction.h"
#include "ui/editing/uMarkupText.h"
#include "ui/editing/uSynEdit.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::uint32_t TickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr std::uint32_t ShowDelayMs = 1000;

// The markup of the attributes a line uses, copied on the main thread: the worker never reads the
// live highlighter, whose attributes the user may be editing meanwhile.
struct TMarkupSnapshot {
    bool Marked = false;
    std::string Type, Func, Symbol, Identifier, Quali;

    static TMarkupSnapshot Of(const TSynHighlighterGLSL* highlighter)
    {
        TMarkupSnapshot s;
        if (!highlighter)
            return s;
        s.Marked = true;
        s.Type = AttributeMarkup(highlighter->TypeAttri());
        s.Func = AttributeMarkup(highlighter->FuncAttri());
        s.Symbol = AttributeMarkup(highlighter->SymbolAttri());
        s.Identifier = AttributeMarkup(highlighter->IdentifierAttri());
        s.Quali = AttributeMarkup(highlighter->QualiAttri());
        return s;
    }
};

// A font that shares nothing with the widget's: font objects cache their engine data inside the
// shared part, and the worker must not write into what the main thread paints with.
QFont DeepCopy(const QFont& font)
{
    QFont copy(font.families()); // this constructor always makes a private part of its own
    copy.fromString(font.toString());
    return copy;
}

qreal LineWidth(const std::string& text, bool marked, const QFont& font)
{
    return MarkupTextWidth(marked ? ParseMarkup(text) : PlainRuns(text), font);
}

int RoundHalfToEven(double value)
{
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode rounds halves to even
}

} // namespace

class TUpdateItemListThread {
public:
    TUpdateItemListThread(TOverloadOverview* overview, std::uint64_t generation,
                          const TglslFunction& function, TMarkupSnapshot markup, const QFont& font,
                          std::uint32_t startTick)
        : m_overview(overview), m_generation(generation), m_markup(std::move(markup)), m_font(DeepCopy(font)),
          m_startTick(startTick)
    {
        m_function.Assign(&function);
        m_thread = std::thread([this] { Run(); });
    }
    ~TUpdateItemListThread()
    {
        RequestStop();
        if (m_thread.joinable())
            m_thread.join();
    }

    void RequestStop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
    }
    bool StopRequested() const { return m_stop.load(); }
    bool Finished() const { return m_finished.load(); }

private:
    void Run()
    {
        std::vector<TOverviewLine> lines;
        for (int o = 0; o < m_function.Count() && !m_stop; ++o)
            lines.push_back(BuildLine(*m_function.Item(o)));

        bool stopped = m_stop;
        if (stopped) {
            lines.clear();
        } else {
            const std::uint32_t elapsed = TickCount() - m_startTick.load();
            if (elapsed < ShowDelayMs) {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(ShowDelayMs - elapsed),
                                [this] { return m_stop.load(); });
            }
            stopped = m_stop;
        }
        // Posted to the window's own thread; a window destroyed before the call arrives never sees it
        // (its destructor has joined this thread, and Qt drops events of deleted objects).
        QMetaObject::invokeMethod(
            m_overview,
            [overview = m_overview, generation = m_generation, stopped, lines = std::move(lines)]() mutable {
                overview->RunFinished(generation, stopped, std::move(lines));
            },
            Qt::QueuedConnection);
        m_finished = true;
    }

    TOverviewLine BuildLine(const TglslOverload& overload)
    {
        TOverviewLine line;
        std::string& text = line.Text;
        const bool marked = m_markup.Marked;
        auto markup = [&](const std::string& attribute) {
            if (marked)
                text += attribute;
        };
        auto measure = [&] { return static_cast<int>(std::lround(LineWidth(text, marked, m_font))); };

        markup(m_markup.Type);
        text += overload.ReturnType + " ";
        markup(m_markup.Func);
        text += m_function.Name;
        markup(m_markup.Symbol);
        text += "(";
        for (int j = 0; j < overload.Count() && !m_stop; ++j) {
            const TglslParameter& parameter = *overload.Item(j);
            bool bracket = false;
            if (parameter.Optional) {
                markup(m_markup.Identifier);
                text += "[";
                bracket = true;
            }
            if (j > 0) {
                if (!bracket)
                    markup(m_markup.Identifier);
                text += ", ";
            }
            TParamHighlight highlight;
            highlight.Start = measure();
            if (parameter.Qualifier == TglslQualifier::Out || parameter.Qualifier == TglslQualifier::InOut) {
                markup(m_markup.Quali);
                text += parameter.Qualifier == TglslQualifier::Out ? "out " : "inout ";
            }
            markup(m_markup.Type);
            text += parameter.TypeName + " ";
            markup(m_markup.Identifier);
            text += parameter.Name;
            highlight.End = measure();
            if (parameter.Optional)
                text += "]";
            line.Params.push_back(highlight);
        }
        markup(m_markup.Symbol);
        text += ")";
        return line;
    }

    TOverloadOverview* m_overview;
    const std::uint64_t m_generation;
    TglslFunction m_function;
    const TMarkupSnapshot m_markup;
    const QFont m_font;
    std::atomic<std::uint32_t> m_startTick;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread; // last: started once everything above exists
};

TOverloadOverview::TOverloadOverview(TSynEdit* editor, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      m_editor(editor)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_firstLine = value;
        update();
    });
    if (m_editor) {
        setFont(m_editor->font());
        // The hint belongs to the typing: it goes when the keys go to another widget, window, dialog or
        // menu (a window without a focus widget of its own moves only the focus window).
        m_editor->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if ((m_function || isVisible()) && window != m_editor->window()->windowHandle())
                HideOverview();
        });
    }
}

bool TOverloadOverview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut && (m_function || isVisible()))
        HideOverview();
    return QWidget::eventFilter(watched, event);
}

void TOverloadOverview::wheelEvent(QWheelEvent* event)
{
    if (!m_scrollBar->isVisible())
        return QWidget::wheelEvent(event);
    QCoreApplication::sendEvent(m_scrollBar, event);
}

TOverloadOverview::~TOverloadOverview()
{
    ++m_generation;
    m_run.reset(); // stops the run and waits for it; the wait ends at once on the stop request
}

void TOverloadOverview::SetHighlighter(TSynHighlighterGLSL* highlighter)
{
    m_highlighter = highlighter;
    if (isVisible())
        StartUpdate();
}

void TOverloadOverview::SetParamIndex(int index)
{
    m_paramIndex = index;
    if (isVisible())
        update();
}

void TOverloadOverview::SetFunction(const TglslFunction* function)
{
    if (function == m_function)
        return;
    HideOverview();
    m_function = function;
    m_startTick = TickCount();
    StartUpdate();
}

void TOverloadOverview::HideOverview()
{
    m_function = nullptr;
    if (m_run)
        m_run->RequestStop();
    hide();
}

bool TOverloadOverview::Running() const
{
    return m_run != nullptr;
}

bool TOverloadOverview::WorkerFinished() const
{
    return m_run && m_run->Finished();
}

void TOverloadOverview::StartUpdate()
{
    if (m_run) {
        m_restartPending = true;
        m_run->RequestStop();
        return;
    }
    if (!m_function)
        return;
    if (m_editor)
        setFont(m_editor->font());
    m_lines.clear();
    m_run = std::make_unique<TUpdateItemListThread>(this, ++m_generation, *m_function,
                                                    TMarkupSnapshot::Of(m_highlighter), font(), m_startTick);
}

void TOverloadOverview::RunFinished(std::uint64_t generation, bool stopped, std::vector<TOverviewLine> lines)
{
    if (generation != m_generation || !m_run)
        return;
    // A stop asked for after the worker had finished still counts: the user dismissed the overview
    // while the result was on its way.
    ThreadDone(stopped || m_run->StopRequested(), std::move(lines));
}

void TOverloadOverview::ThreadDone(bool stopped, std::vector<TOverviewLine> lines)
{
    m_run.reset(); // the worker has posted its last act; the join returns at once
    if (stopped) {
        m_lines.clear();
        hide();
    } else {
        m_lines = std::move(lines);
        PlaceOverview();
        if (!isVisible())
            show(); // never activates: tool tip window, shown without activating
        update();
        emit Shown();
    }
    if (m_restartPending) {
        m_restartPending = false;
        StartUpdate();
    }
}

int TOverloadOverview::LineHeight() const
{
    // Through the plain-text editor base only: the caret rectangle is one text line high, and its
    // top-left corner is the caret's character cell.
    if (m_editor)
        return m_editor->cursorRect().height();
    return QFontMetrics(font()).height();
}

QPoint TOverloadOverview::CaretScreenPos() const
{
    if (m_editor)
        return m_editor->viewport()->mapToGlobal(m_editor->cursorRect().topLeft());
    return QCursor::pos();
}

void TOverloadOverview::PlaceOverview()
{
    const int h = LineHeight();
    const int f = FrameWidth;
    qreal w = 0;
    const bool marked = m_highlighter != nullptr;
    for (const TOverviewLine& line : m_lines)
        w = std::max(w, LineWidth(line.Text, marked, font()));

    const QPoint caret = CaretScreenPos();
    const int y = caret.y() - RoundHalfToEven(h / 2.0);
    const int lineCount = static_cast<int>(m_lines.size());
    int width = this->width();
    if (w > 0)
        width = 2 * f + static_cast<int>(std::ceil(w)) + 5;
    int left = caret.x();

    // The screen the caret is on, not the primary one: with two monitors the overview stays beside
    // the caret.
    QScreen* screen = QGuiApplication::screenAt(caret);
    if (!screen && m_editor)
        screen = m_editor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);

    // Above the caret line; below it when hardly any line fits above (a caret near the screen's top).
    // Lines beyond the room are reached with the scroll bar.
    const int below = caret.y() + h + 2; // under the caret line
    const int roomAbove = (y - area.top() - 2 * f) / std::max(1, h);
    const int roomBelow = (area.bottom() + 1 - below - 2 * f) / std::max(1, h);
    const bool placeBelow = roomAbove < std::min(lineCount, MinLinesAbove) && roomBelow > roomAbove;
    m_visibleLines = std::max(1, std::min(lineCount, placeBelow ? roomBelow : roomAbove));
    const int height = 2 * f + h * m_visibleLines;
    const bool scrolls = m_visibleLines < lineCount;
    if (scrolls)
        width += m_scrollBar->sizeHint().width();
    m_scrollBar->setRange(0, std::max(0, lineCount - m_visibleLines));
    m_scrollBar->setPageStep(std::max(1, m_visibleLines));
    m_scrollBar->setValue(0);
    m_firstLine = 0;
    m_scrollBar->setGeometry(width - f - m_scrollBar->sizeHint().width(), f, m_scrollBar->sizeHint().width(),
                             height - 2 * f);
    m_scrollBar->setVisible(scrolls);

    if (left + width > area.x() + area.width())
        left = area.x() + area.width() - width;
    if (left < area.x())
        left = area.x();
    setGeometry(left, placeBelow ? below : std::max(area.top(), y - height), width, height);
}

void TOverloadOverview::paintEvent(QPaintEvent*)
{
    if (m_run)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), BackgroundColor);

    const int h = LineHeight();
    const int f = FrameWidth;
    const bool marked = m_highlighter != nullptr;
    const QFont base = font();
    painter.setPen(Qt::black);
    const int textRight = m_scrollBar->isVisible() ? m_scrollBar->x() : width();
    const std::size_t last = std::min(m_lines.size(), static_cast<std::size_t>(m_firstLine + m_visibleLines));
    for (std::size_t b = static_cast<std::size_t>(m_firstLine); b < last; ++b) {
        const TOverviewLine& line = m_lines[b];
        const int top = f + (static_cast<int>(b) - m_firstLine) * h;
        if (m_paramIndex >= 0 && m_paramIndex < static_cast<int>(line.Params.size())) {
            const TParamHighlight& param = line.Params[static_cast<std::size_t>(m_paramIndex)];
            painter.fillRect(QRect(f + param.Start + 4, top, param.End - param.Start + 2, h), HighlightColor);
        }
        painter.save();
        painter.setClipRect(QRect(f + 5, top + 1, textRight - f - 5, h));
        DrawMarkupText(painter, marked ? ParseMarkup(line.Text) : PlainRuns(line.Text), base, f + 5, top + 1);
        painter.restore();
    }
    painter.setPen(QPen(palette().color(QPalette::Dark), FrameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(FrameWidth / 2.0, FrameWidth / 2.0, width() - FrameWidth, height() - FrameWidth));
}

TCallAtCaret FindCallAtCaret(const QStringList& lines, int caretLine, int caretColumn)
{
    TCallAtCaret call;
    if (caretLine < 0 || caretLine >= lines.size())
        return call;
    // The scan begins with the character before the caret: what stands after the caret (a ")" typed
    // earlier, say) is not part of the call being typed and must not send the scan to an outer call.
    int line = caretLine;
    int pos = std::min(caretColumn, static_cast<int>(lines[line].size())) - 1;
    int depth = 1;
    int param = 0;
    for (;;) {
        if (pos < 0) {
            if (--line < 0)
                return call;
            pos = static_cast<int>(lines[line].size()) - 1;
            continue;
        }
        const QChar c = lines[line][pos];
        if (c == u'(')
            --depth;
        else if (c == u')')
            ++depth;
        else if (c == u',' && depth == 1)
            ++param;
        if (depth == 0)
            break;
        --pos;
    }
    call.Found = true;
    call.ParamIndex = param;

    const QString& text = lines[line];
    int end = pos - 1;
    while (end >= 0 && (text[end] == u' ' || text[end] == u'\t' || text[end] == QChar(0)))
        --end;
    const std::string& identifierChars = TSynHighlighterGLSL::IdentifierChars();
    int begin = end;
    while (begin >= 0 && text[begin].unicode() < 128 &&
           identifierChars.find(static_cast<char>(text[begin].unicode())) != std::string::npos)
        --begin;
    call.Name = text.mid(begin + 1, end - begin).toStdString();
    return call;
}
