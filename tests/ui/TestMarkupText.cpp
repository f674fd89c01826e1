/*
 * Checks how text with inline style and colour commands becomes runs of uniform format, and how
 * those runs are measured, wrapped and drawn. Each test feeds byte strings to ParseMarkup; the
 * parsing and wrapping tests turn the result into plain strings with the helpers, so a mismatch
 * prints readably. MarkupTextWidth is the common yardstick: drawing has to end where it says, and
 * wrapped lines have to fit the width it gave. The helpers keep no state, so the tests do not
 * depend on their order.
 */
#include "ui/editing/uMarkupText.h"

#include "core/language/uAttributeMarkup.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uUtils.h"
#include "core/language/uglslData.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// A run as one comparable text: «text|#rrggbb|BIUS» with "-" for styles off and "default" colour.
std::string Describe(const TMarkupRun& run)
{
    // An invalid colour means that the run sets none. A bold red x, for example, gives
    // "x|#ff0000|B---".
    std::string s = run.Text.toStdString() + "|";
    s += run.Color.isValid() ? run.Color.name().toStdString() : "default";
    s += "|";
    s += run.Bold ? 'B' : '-';
    s += run.Italic ? 'I' : '-';
    s += run.Underline ? 'U' : '-';
    s += run.StrikeOut ? 'S' : '-';
    return s;
}

// Keeps number and order of the runs, so text split at a wrong place fails even if the words are
// right.
std::vector<std::string> Describe(const std::vector<TMarkupRun>& runs)
{
    std::vector<std::string> result;
    for (const TMarkupRun& run : runs)
        result.push_back(Describe(run));
    return result;
}

// Puts "/" between lines and drops the run borders. An empty line in the middle shows as "//",
// while no lines and a single empty line both give an empty string.
std::string JoinLines(const std::vector<std::vector<TMarkupRun>>& lines)
{
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            result += "/";
        for (const TMarkupRun& run : lines[i])
            result += run.Text.toStdString();
    }
    return result;
}

// A fixed-pitch font makes widths depend on the character count; a size in pixels does not change
// with the screen's resolution.
QFont TestFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    return font;
}

} // namespace

TEST(MarkupText, ParsesStylesColoursAndShowsMalformedCommandsAsText)
{
    // The doubled backslashes reach the parser as single ones. Colours are decimal: 32768 is
    // 0x008000, so green is 0x80 and the run reads "#008000"; 16711680 is 0xFF0000, whose high
    // byte is blue, giving "#0000ff". A rejected command joins the text around it in one run.
    const struct {
        std::string markup;
        std::vector<std::string> runs;
    } cases[] = {
        {"plain", {"plain|default|----"}},
        {"\\style{+B}bold\\style{-B}plain", {"bold|default|B---", "plain|default|----"}},
        {"\\style{+I}a\\style{+U}b\\style{+S}c\\style{-I}\\style{-U}\\style{-S}d",
         {"a|default|-I--", "b|default|-IU-", "c|default|-IUS", "d|default|----"}},
        // Command words and style letters without regard to case.
        {"\\STYLE{+B}x\\Style{-b}y\\COLOR{255}z", {"x|default|B---", "y|default|----", "z|#ff0000|----"}},
        // 0x00BBGGRR: red in the low byte.
        {"\\color{255}r\\color{32768}g\\color{16711680}b",
         {"r|#ff0000|----", "g|#008000|----", "b|#0000ff|----"}},
        {"\\color{0}black", {"black|#000000|----"}},
        // The highlighter's "no colour" and system colour numbers fall back to the default colour.
        {"\\color{255}a\\color{536870911}b\\color{-16777208}c", {"a|#ff0000|----", "bc|default|----"}},
        // A command that changes nothing leaves one run.
        {"a\\style{-B}b", {"ab|default|----"}},
        {"\\style{+B}", {}},
        {"", {}},
        // Malformed or unknown commands stay as text; the text after them is still parsed.
        {"\\style{+X}a", {"\\style{+X}a|default|----"}},
        {"\\style{B}a", {"\\style{B}a|default|----"}},
        {"\\style{+BI}a", {"\\style{+BI}a|default|----"}},
        {"\\style{+B", {"\\style{+B|default|----"}},
        {"\\color{}a\\color{12a}b\\color{ 12}c\\color{+12}d",
         {"\\color{}a\\color{12a}b\\color{ 12}c\\color{+12}d|default|----"}},
        {"\\bold{+B}a", {"\\bold{+B}a|default|----"}},
        {"a\\b\\", {"a\\b\\|default|----"}},
        {"\\style{+B \\color{255}x", {"\\style{+B |default|----", "x|#ff0000|----"}},
        {"\\color{99999999999999}x", {"\\color{99999999999999}x|default|----"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(ParseMarkup(c.markup)), c.runs) << c.markup;
}

TEST(MarkupText, DecodesBytesAsUtf8WhenValidElseLatin1)
{
    // The literal is split before "e" because a hex escape takes in every hex digit that follows,
    // so "\x9fe" would be read as one character.
    EXPECT_EQ(Describe(ParseMarkup("\\style{+B}Gr\xc3\xbc\xc3\x9f"
                                   "e")),
              std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f"
                                       "e|default|B---"});
    // The bytes FC and DF do not form valid UTF-8, so they are read as Latin-1 and give the same
    // letters as above.
    EXPECT_EQ(MarkupPlainText("\\color{255}Gr\xfc\xdf"
                              "e"),
              QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                "e"));
    // Plain runs take a backslash as it stands.
    EXPECT_EQ(Describe(PlainRuns("a\\style{+B}b")), std::vector<std::string>{"a\\style{+B}b|default|----"});
}

TEST(MarkupText, PlainTextOfAttributeMarkupIsTheWordsAlone)
{
    const TSynHighlighterGLSL& highlighter = GetGlslData().Highlighter();
    const std::string markup = AttributeMarkup(highlighter.TypeAttri()) + "vec4 " +
                               AttributeMarkup(highlighter.FuncAttri()) + "texture2D" + ResetMarkup;
    EXPECT_EQ(MarkupPlainText(markup), QStringLiteral("vec4 texture2D"));
    const std::vector<TMarkupRun> runs = ParseMarkup(markup);
    // Two runs appear only if the two attributes differ in look, since equal neighbours merge.
    // ResetMarkup at the end adds none, as no text follows it.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Bold, highlighter.TypeAttri().HasStyle(fsBold));
    EXPECT_EQ(runs[1].Bold, highlighter.FuncAttri().HasStyle(fsBold));
}

TEST(MarkupText, WidthOnAWorkerThreadEqualsTheMainThreadsAndBoldIsWider)
{
    const std::vector<TMarkupRun> runs = ParseMarkup("vec4 \\style{+B}texture2D\\style{-B}(sampler2D s)");
    QFont font(QStringLiteral("DejaVu Sans")); // proportional: its bold face is wider
    font.setPixelSize(14);
    const qreal mainWidth = MarkupTextWidth(runs, font);
    qreal workerWidth = -1;
    // The worker builds its own QFont from the description instead of using the main thread's
    // object for measuring. join() comes before workerWidth is read, and the start value -1 can't
    // pass for a real width.
    std::thread worker([&] {
        QFont own(font.families());
        own.fromString(font.toString());
        workerWidth = MarkupTextWidth(runs, own);
    });
    worker.join();
    EXPECT_DOUBLE_EQ(workerWidth, mainWidth);

    const qreal plainWidth =
        QFontMetricsF(font).horizontalAdvance(QStringLiteral("vec4 texture2D(sampler2D s)"));
    EXPECT_GT(mainWidth, plainWidth);
    EXPECT_NEAR(MarkupTextWidth(PlainRuns("vec4 texture2D(sampler2D s)"), font), plainWidth, 0.01);
}

TEST(MarkupText, DrawsEachRunInItsColourAndReturnsTheEnd)
{
    QFont font = TestFont();
    font.setPixelSize(30);
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::vector<TMarkupRun> runs = ParseMarkup("\\color{255}MMM\\color{16711680}MMM");
    qreal end = 0;
    {
        // The scope ends the painter before the pixels are read. Its black pen is there to be
        // noticed if a run were drawn without its own colour.
        QPainter painter(&image);
        painter.setPen(Qt::black);
        end = DrawMarkupText(painter, runs, font, 10, 5);
    }
    EXPECT_NEAR(end, 10 + MarkupTextWidth(runs, font), 0.01);
    const int split = qRound(10 + MarkupTextWidth({runs[0]}, font));
    int red = 0, blue = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == Qt::white)
                continue;
            // The limits leave out the pale edges of smoothed letters: (255, 120, 120) is neither
            // red enough nor dark enough to count anywhere. The position test makes sure each
            // colour stays on its side of the split.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60 && x < split)
                ++red;
            else if (c.blue() > 200 && c.red() < 60 && c.green() < 60 && x >= split)
                ++blue;
            else if (c.value() < 200 &&
                     std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 10)
                ++other; // grey or black: the painter's own pen leaked into a coloured run
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    EXPECT_EQ(other, 0);
}

TEST(MarkupText, WrapsAtBlanksAndLineBreaks)
{
    const QFont font = TestFont();
    const QFontMetricsF metrics(font);
    const qreal sevenChars = metrics.horizontalAdvance(QStringLiteral("aaa bbb"));
    // "aaa bbb" fits its own width exactly, and one pixel less breaks it. The blank at a break is
    // dropped, blanks elsewhere stay, and a final line break opens no further line. With a width
    // of 0 or less each word gets its own line.
    const struct {
        std::string markup;
        qreal width;
        std::string lines;
    } cases[] = {
        {"aaa bbb ccc", sevenChars, "aaa bbb/ccc"},
        {"aaa bbb ccc", sevenChars - 1, "aaa/bbb/ccc"},
        {"aaa  bbb", 1000, "aaa  bbb"},
        {"a\r\nb\rc\nd", 1000, "a/b/c/d"},
        {"a\n\nb", 1000, "a//b"},
        {"a\n", 1000, "a"},
        {"  indented\n  too", 1000, "  indented/  too"},
        // CR LF stays one break when a command stands between its two bytes.
        {"a\r\\color{255}\nb", 1000, "a/b"},
        // A word wider than the line stands alone; nothing loops or splits it.
        {"x averyveryverylongword y", sevenChars, "x/averyveryverylongword/y"},
        {"aa bb", 0, "aa/bb"},
        {"aa bb", -5, "aa/bb"},
        {"", 100, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinLines(WrapMarkup(ParseMarkup(c.markup), font, c.width)), c.lines)
            << c.markup << " width " << c.width;
}

TEST(MarkupText, WrappedLinesKeepTheirStyles)
{
    const QFont font = TestFont();
    const std::vector<TMarkupRun> runs = ParseMarkup("\\style{+B}aaa \\color{255}bb\\style{-B}b ccc");
    // The width is that of a bold "aaa", so one word fits per line. "bbb" changes from bold to
    // plain after two letters, yet it has to stay on one line as two runs, and the red colour
    // carries on to "ccc".
    const auto lines = WrapMarkup(runs, font, MarkupTextWidth(ParseMarkup("\\style{+B}aaa"), font));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Describe(lines[0]), std::vector<std::string>{"aaa|default|B---"});
    EXPECT_EQ(Describe(lines[1]), (std::vector<std::string>{"bb|#ff0000|B---", "b|#ff0000|----"}));
    EXPECT_EQ(Describe(lines[2]), std::vector<std::string>{"ccc|#ff0000|----"});
    for (const auto& line : lines)
        EXPECT_LE(MarkupTextWidth(line, font), MarkupTextWidth(ParseMarkup("\\style{+B}aaa"), font) + 0.01);
}
