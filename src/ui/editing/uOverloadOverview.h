// The overload overview: a small window above the caret with one line per overload of the function
// being called, the parameter the caret is in marked with a box. The lines are built on a worker
// thread from a copy of the function; the window shows no earlier than a second after the function
// was set.
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QScrollBar;

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSynEdit;
class TSynHighlighterGLSL;
class TglslFunction;

// Where one parameter's text stands within its line, in pixels from the line's left text edge.
struct TParamHighlight {
    int Start = 0;
    int End = 0;
};

struct TOverviewLine {
    std::string Text; // with markup when a highlighter is set
    std::vector<TParamHighlight> Params;
};

class TUpdateItemListThread;

class TOverloadOverview : public QWidget {
    Q_OBJECT
public:
    explicit TOverloadOverview(TSynEdit* editor, QWidget* parent = nullptr);
    // Stops a run under way and waits for it (the wait is cut short by the stop request).
    ~TOverloadOverview() override;

    void SetHighlighter(TSynHighlighterGLSL* highlighter);
    void SetParamIndex(int index);
    int ParamIndex() const { return m_paramIndex; }
    void SetFunction(const TglslFunction* function);
    const TglslFunction* Function() const { return m_function; }
    void HideOverview();

    QColor BackgroundColor = QColor(255, 255, 255);
    QColor HighlightColor = QColor(255, 255, 192);

    bool Running() const;
    // The run under way has handed its result over; the window has not taken it yet (tests).
    bool WorkerFinished() const;
    // The lines of the last finished run (empty while a run is under way).
    const std::vector<TOverviewLine>& Lines() const { return m_lines; }
    // Places the window above the caret (below it when the screen has no room above), clamped to the
    // screen under the caret; lines that do not fit are scrolled to.
    void PlaceOverview();
    // The lines shown at once, and the first of them.
    int VisibleLines() const { return m_visibleLines; }
    int FirstLine() const { return m_firstLine; }
    QScrollBar* ScrollBar() const { return m_scrollBar; }

signals:
    // A run finished and the window was shown (tests and the popup's focus handling listen).
    void Shown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TUpdateItemListThread;
    void StartUpdate();
    // The worker's result arrives here on the window's thread.
    void RunFinished(std::uint64_t generation, bool stopped, std::vector<TOverviewLine> lines);
    void ThreadDone(bool stopped, std::vector<TOverviewLine> lines);
    int LineHeight() const;
    QPoint CaretScreenPos() const;
    // The frame drawn around the lines, in pixels.
    static constexpr int FrameWidth = 1;
    // Fewer lines than this fitting above the caret put the overview below the caret line.
    static constexpr int MinLinesAbove = 3;

    TSynEdit* m_editor;
    TSynHighlighterGLSL* m_highlighter = nullptr;
    const TglslFunction* m_function = nullptr;
    int m_paramIndex = 1;
    std::vector<TOverviewLine> m_lines;
    std::unique_ptr<TUpdateItemListThread> m_run;
    bool m_restartPending = false;
    std::uint32_t m_startTick = 0;
    // Counts runs, so a result that arrives for a run this window has given up on is dropped.
    std::uint64_t m_generation = 0;
    QScrollBar* m_scrollBar;
    int m_visibleLines = 0;
    int m_firstLine = 0;
};

// Where the call around the caret begins: the called name and the parameter the caret is in.
struct TCallAtCaret {
    std::string Name;   // empty when no name stands before the call's "("
    int ParamIndex = 0; // counted from 0
    bool Found = false; // the call's "(" was found
};

// Scans leftwards from the caret, over earlier lines too, for the "(" of the call the caret is in.
// Lines and columns count from 0; `caretColumn` is the character index the caret stands before.
TCallAtCaret FindCallAtCaret(const QStringList& lines, int caretLine, int caretColumn);
