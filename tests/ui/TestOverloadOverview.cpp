#include "core/language/uAttributeMarkup.h"
#include "ui/editing/uOverloadOverview.h"

#include "UiTest.h"
#include "core/language/uglslData.h"
#include "ui/editing/uMarkupText.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The entry of the fragment stage where a name has one per stage group: the one that also has the
// texture lookups' bias forms.
const TglslFunction* DatabaseFunction(const char* name)
{
    const TglslFunction* function = GetGlslData().Functions.Find(name);
    for (const auto& entry : GetGlslData().Functions)
        if (entry->Name == name && HasStage(entry->Stages, ssFragment))
            function = entry.get();
    EXPECT_NE(function, nullptr) << name;
    return function;
}

std::vector<std::string> PlainLines(const TOverloadOverview& overview)
{
    std::vector<std::string> lines;
    for (const TOverviewLine& line : overview.Lines())
        lines.push_back(MarkupPlainText(line.Text).toStdString());
    return lines;
}

// Sets the function and waits for the overview to come up with its lines.
bool ShowFunction(TOverloadOverview& overview, const char* name)
{
    QSignalSpy shown(&overview, &TOverloadOverview::Shown);
    overview.SetFunction(DatabaseFunction(name));
    return shown.wait(5000);
}

// Pixels of `color` in the window as painted, in device pixels.
int CountPixels(const QImage& image, const QColor& color, const QRect& area)
{
    int count = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (image.pixelColor(x, y) == color)
                ++count;
    return count;
}

// The worker has handed over its result, which has not been delivered yet (no events processed).
bool WaitForWorkerWithoutEvents(const TOverloadOverview& overview)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!overview.WorkerFinished()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(FindCallAtCaret, FindsTheCallAndTheParameterTheCaretIsIn)
{
    const struct {
        QStringList lines;
        int line, column;
        std::string name;
        int param;
        bool found;
    } cases[] = {
        {{"texture2D(tex, "}, 0, 15, "texture2D", 1, true},
        {{"f(g(x), "}, 0, 8, "f", 1, true},
        {{"  c = mix(a,", "    b, "}, 1, 7, "mix", 2, true},
        {{"vec4 a, b,"}, 0, 10, "", 2, false},
        {{"texture2D("}, 0, 10, "texture2D", 0, true},
        // Blanks, tabs and null characters between the name and "(".
        {{QStringLiteral("x = max \t") + QChar(0) + "(a, b"}, 0, 15, "max", 1, true},
        // The "(" at the start of a line: the name stands on that line or nowhere.
        {{"foo", "(a, "}, 1, 4, "", 1, true},
        // What stands after the caret does not count.
        {{"dot(a, b)"}, 0, 7, "dot", 1, true},
        {{"clamp(x, dot(a, b), 1.0)"}, 0, 13, "dot", 0, true},
        {{"clamp(x, dot(a, b), 1.0)"}, 0, 19, "clamp", 2, true},
        // The caret at the start of a line continues at the end of the line above.
        {{"pow(a,", ""}, 1, 0, "pow", 1, true},
        {{"a)"}, 0, 2, "", 0, false},
        {{""}, 0, 0, "", 0, false},
        {{"sin(a"}, 0, 99, "sin", 0, true}, // a column past the end counts from the line's end
        {{"sin(a"}, 3, 0, "", 0, false},    // a line that does not exist
    };
    for (const auto& c : cases) {
        const TCallAtCaret call = FindCallAtCaret(c.lines, c.line, c.column);
        const std::string where =
            c.lines.join("|").toStdString() + " @" + std::to_string(c.line) + ":" + std::to_string(c.column);
        EXPECT_EQ(call.Found, c.found) << where;
        EXPECT_EQ(call.Name, c.name) << where;
        if (c.found) {
            EXPECT_EQ(call.ParamIndex, c.param) << where;
        }
    }
}

class OverloadOverview : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(14);
        overview.setFont(font);
    }

    TOverloadOverview overview{nullptr};
};

TEST_F(OverloadOverview, BuildsPlainLinesWithGrowingParameterBounds)
{
    ASSERT_TRUE(ShowFunction(overview, "texture2D"));
    ASSERT_EQ(overview.Lines().size(), 1u);
    const TOverviewLine& line = overview.Lines()[0];
    // Without a highlighter the line carries no markup at all.
    EXPECT_EQ(line.Text, "vec4 texture2D(sampler2D sampler, vec2 coord[, float bias])");
    ASSERT_EQ(line.Params.size(), 3u);
    auto width = [&](const char* text) {
        return static_cast<int>(std::lround(MarkupTextWidth(PlainRuns(text), overview.font())));
    };
    EXPECT_EQ(line.Params[0].Start, width("vec4 texture2D("));
    EXPECT_EQ(line.Params[0].End, width("vec4 texture2D(sampler2D sampler"));
    EXPECT_EQ(line.Params[2].Start, width("vec4 texture2D(sampler2D sampler, vec2 coord[, "));
    EXPECT_EQ(line.Params[2].End, width("vec4 texture2D(sampler2D sampler, vec2 coord[, float bias"));
    for (std::size_t j = 0; j < line.Params.size(); ++j) {
        EXPECT_LT(line.Params[j].Start, line.Params[j].End);
        if (j > 0) {
            EXPECT_LT(line.Params[j - 1].End, line.Params[j].Start);
        }
    }
}

TEST_F(OverloadOverview, MarkedLinesUseTheHighlighterAttributesAndQualifiers)
{
    const TSynHighlighterGLSL& highlighter = GetGlslData().Highlighter();
    overview.SetHighlighter(&GetGlslData().Highlighter());
    ASSERT_TRUE(ShowFunction(overview, "modf"));
    const std::vector<std::string> lines = PlainLines(overview);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "float modf(float x, out float i)");
    EXPECT_EQ(lines[7], "dvec4 modf(dvec4 x, out dvec4 i)");
    const std::string& text = overview.Lines()[0].Text;
    EXPECT_EQ(text.rfind(AttributeMarkup(highlighter.TypeAttri()) + "float " +
                             AttributeMarkup(highlighter.FuncAttri()) + "modf" +
                             AttributeMarkup(highlighter.SymbolAttri()) + "(",
                         0),
              0u);
    EXPECT_NE(text.find(AttributeMarkup(highlighter.QualiAttri()) + "out " +
                        AttributeMarkup(highlighter.TypeAttri()) + "float " +
                        AttributeMarkup(highlighter.IdentifierAttri()) + "i"),
              std::string::npos);
    // The second parameter's box starts before its qualifier.
    const std::string before = text.substr(0, text.find(AttributeMarkup(highlighter.QualiAttri()) + "out "));
    EXPECT_EQ(overview.Lines()[0].Params[1].Start,
              std::lround(MarkupTextWidth(ParseMarkup(before), overview.font())));
}

TEST_F(OverloadOverview, PaintsTheBoxOfTheMarkedParameterOnly)
{
    overview.BackgroundColor = QColor(250, 250, 250);
    overview.HighlightColor = QColor(255, 255, 192);
    ASSERT_TRUE(ShowFunction(overview, "mix"));
    const int h = QFontMetrics(overview.font()).height();
    const qreal dpr = overview.devicePixelRatioF();
    auto grab = [&] { return overview.grab().toImage(); };
    auto boxArea = [&](int line, int param) {
        const TParamHighlight& p = overview.Lines()[line].Params[param];
        // The box's top row: above the text, which starts one pixel lower.
        return QRect(std::lround((1 + p.Start + 4) * dpr), std::lround((1 + line * h) * dpr),
                     std::lround((p.End - p.Start + 2) * dpr), std::lround(dpr));
    };
    const QRect all(0, 0, std::lround(overview.width() * dpr), std::lround(overview.height() * dpr));

    overview.SetParamIndex(1);
    QImage image = grab();
    for (int line = 0; line < static_cast<int>(overview.Lines().size()); ++line) {
        const QRect marked = boxArea(line, 1);
        EXPECT_EQ(CountPixels(image, overview.HighlightColor, marked), marked.width() * marked.height());
        EXPECT_EQ(CountPixels(image, overview.HighlightColor, boxArea(line, 0)), 0);
    }
    EXPECT_GT(CountPixels(image, overview.BackgroundColor, all), 0);

    // Out of range: nothing marked, and no repaint needs a new run.
    overview.SetParamIndex(3);
    EXPECT_FALSE(overview.Running());
    EXPECT_EQ(CountPixels(grab(), overview.HighlightColor, all), 0);
    overview.SetParamIndex(-1);
    EXPECT_EQ(CountPixels(grab(), overview.HighlightColor, all), 0);
}

TEST_F(OverloadOverview, AnOverloadWithoutParametersMarksNothing)
{
    overview.SetParamIndex(0);
    ASSERT_TRUE(ShowFunction(overview, "ftransform"));
    EXPECT_EQ(PlainLines(overview), std::vector<std::string>{"vec4 ftransform()"});
    EXPECT_TRUE(overview.Lines()[0].Params.empty());
    const QImage image = overview.grab().toImage();
    EXPECT_EQ(CountPixels(image, overview.HighlightColor, image.rect()), 0);
}

TEST_F(OverloadOverview, ShowsAboutASecondLaterWithoutTakingTheFocus)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    ASSERT_TRUE(ShowActive(window));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());

    QSignalSpy shown(&overview, &TOverloadOverview::Shown);
    QElapsedTimer timer;
    timer.start();
    overview.SetFunction(DatabaseFunction("texture2D"));
    QTest::qWait(500);
    EXPECT_FALSE(overview.isVisible());
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_TRUE(overview.isVisible());
    EXPECT_TRUE(overview.windowFlags().testFlag(Qt::ToolTip));
    QTest::qWait(50); // let a window system that would activate it do so
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(QApplication::activeWindow(), &window);

    // The same function again changes nothing; another parameter repaints without a new run.
    overview.SetFunction(DatabaseFunction("texture2D"));
    overview.SetParamIndex(2);
    EXPECT_TRUE(overview.isVisible());
    EXPECT_FALSE(overview.Running());
}

TEST_F(OverloadOverview, AnotherFunctionWithinTheSecondReplacesTheFirst)
{
    QSignalSpy shown(&overview, &TOverloadOverview::Shown);
    overview.SetFunction(DatabaseFunction("texture2D"));
    QTest::qWait(1); // the first run is under way
    QElapsedTimer timer;
    timer.start();
    overview.SetFunction(DatabaseFunction("ldexp"));
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(overview.Function(), DatabaseFunction("ldexp"));
    const std::vector<std::string> lines = PlainLines(overview);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "vec2 ldexp(vec2 x, ivec2 exp)");

    // A function without a database entry hides the overview.
    overview.SetFunction(nullptr);
    EXPECT_FALSE(overview.isVisible());
}

TEST_F(OverloadOverview, HideWinsOverARunUnderWayOrJustFinished)
{
    QSignalSpy shown(&overview, &TOverloadOverview::Shown);

    // Under way: the run stops at once instead of sleeping out its second.
    overview.SetFunction(DatabaseFunction("texture2D"));
    QElapsedTimer timer;
    timer.start();
    overview.HideOverview();
    EXPECT_EQ(overview.Function(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!overview.Running(), 5000);
    EXPECT_LT(timer.elapsed(), 900);

    // Finished, its result still on the way to the window.
    overview.SetFunction(DatabaseFunction("texture2D"));
    ASSERT_TRUE(WaitForWorkerWithoutEvents(overview));
    overview.HideOverview();
    QTRY_VERIFY_WITH_TIMEOUT(!overview.Running(), 5000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(overview.isVisible());
    EXPECT_EQ(shown.count(), 0);

    // Shown, then hidden for good.
    ASSERT_TRUE(ShowFunction(overview, "texture2D"));
    overview.HideOverview();
    EXPECT_FALSE(overview.isVisible());
    QTest::qWait(20);
    EXPECT_FALSE(overview.isVisible());
    EXPECT_EQ(shown.count(), 1);
}

TEST(OverloadOverviewLifetime, DestroyingItDuringARunIsSafeAndQuick)
{
    for (int finished = 0; finished < 2; ++finished) {
        auto overview = std::make_unique<TOverloadOverview>(nullptr);
        overview->SetFunction(GetGlslData().Functions.Find("texture2D"));
        if (finished) {
            ASSERT_TRUE(WaitForWorkerWithoutEvents(*overview));
        }
        QElapsedTimer timer;
        timer.start();
        overview.reset();
        EXPECT_LT(timer.elapsed(), 900) << finished;
        QCoreApplication::processEvents(); // a result still queued must not reach the dead window
    }
}

TEST_F(OverloadOverview, StandsAboveTheCaretAndStaysOnTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const int h = QFontMetrics(overview.font()).height();

    // Far enough down for every line of mix.
    QCursor::setPos(area.left() + 100, area.top() + 800);
    ASSERT_TRUE(ShowFunction(overview, "mix"));
    const QPoint caret = QCursor::pos();
    const int lines = static_cast<int>(overview.Lines().size());
    ASSERT_LT(2 + h * lines, 800 - h);
    EXPECT_EQ(overview.geometry().left(), caret.x());
    EXPECT_EQ(overview.height(), 2 + h * lines);
    EXPECT_EQ(overview.geometry().bottom() + 1, caret.y() - static_cast<int>(std::nearbyint(h / 2.0)));
    qreal widest = 0;
    for (const TOverviewLine& line : overview.Lines())
        widest = std::max(widest, MarkupTextWidth(PlainRuns(line.Text), overview.font()));
    EXPECT_EQ(overview.width(), 2 + static_cast<int>(std::ceil(widest)) + 5);

    EXPECT_FALSE(overview.ScrollBar()->isVisible());

    // Near the right edge it moves left to end at the edge.
    QCursor::setPos(area.right() - 20, area.top() + 800);
    overview.PlaceOverview();
    EXPECT_EQ(overview.geometry().right(), area.right());
    EXPECT_LT(overview.geometry().left(), area.right() - 20);

    // With less room above than its lines need, it keeps to the screen's top and scrolls the rest.
    const int room = lines / 2;
    QCursor::setPos(area.left() + 100, area.top() + room * h + 2 + (h + 1) / 2);
    overview.PlaceOverview();
    EXPECT_EQ(overview.VisibleLines(), room);
    EXPECT_EQ(overview.height(), 2 + h * room);
    EXPECT_GE(overview.geometry().top(), area.top());
    EXPECT_TRUE(overview.ScrollBar()->isVisible());
    overview.ScrollBar()->setValue(overview.ScrollBar()->maximum());
    EXPECT_EQ(overview.FirstLine(), lines - room);

    // At the very top it goes below the caret line.
    QCursor::setPos(area.left() + 100, area.top());
    overview.PlaceOverview();
    EXPECT_GE(overview.geometry().top(), area.top() + h);
    EXPECT_LE(overview.geometry().bottom(), area.bottom());

    // Wider than the screen: it starts at the screen's left edge.
    QFont huge = overview.font();
    huge.setPixelSize(area.width() / 20);
    overview.setFont(huge);
    overview.HideOverview();
    ASSERT_TRUE(ShowFunction(overview, "mix"));
    EXPECT_GT(overview.width(), area.width());
    EXPECT_EQ(overview.geometry().left(), area.left());
}
