// Draws and measures the pretty-text markup ("\style{+B}", "\color{N}") of completion items, overload
// lines and descriptions. One renderer for the popup, the overview and the description pane.
// Measuring (MarkupTextWidth) is safe on a worker thread with its own QFont copy.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>
#include <vector>

class QPainter;

struct TMarkupRun {
    QString Text;
    QColor Color; // invalid: the painter's pen colour
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Splits markup bytes into runs of equal style. Command words match without regard to case; an
// unknown or malformed command is shown as text. Bytes are decoded as UTF-8 when valid, else Latin-1.
std::vector<TMarkupRun> ParseMarkup(std::string_view markup);
// The text without its commands.
QString MarkupPlainText(std::string_view markup);
// Text without markup as one run in the default style (a backslash in it is just a backslash).
std::vector<TMarkupRun> PlainRuns(std::string_view text);

// `base` with the run's styles; they replace the styles of `base`.
QFont RunFont(const QFont& base, const TMarkupRun& run);
qreal MarkupTextWidth(const std::vector<TMarkupRun>& runs, const QFont& base);
// Draws the runs on one line from `left`, with the text's top at `top`; returns the x after the text.
qreal DrawMarkupText(QPainter& painter, const std::vector<TMarkupRun>& runs, const QFont& base, qreal left,
                     qreal top);

// Wraps runs at blanks and line breaks to `width`; each entry is one line of runs.
std::vector<std::vector<TMarkupRun>> WrapMarkup(const std::vector<TMarkupRun>& runs, const QFont& base,
                                                qreal width);
