// The declaration parser window driven with real keys and clicks on the shared language database; every
// test puts the database's functions back as it found them.
#include "UiTest.h"

#include "support/BoxCatcher.h"

#include "core/language/uglslData.h"
#include "ui/settings/uParseStringForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace {

// The fixture is built anew for each test, so the saved functions and the caught message texts
// belong to one test only. The helpers act on a form the test owns; Parse also reads the box
// catcher, while the static ones need nothing from the fixture.
class ParseStringForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the test touches the list. The rewind below lets TearDown read the stream
        // from its start.
        GetGlslData().Functions.WriteToStream(m_saved);
        m_saved.SetPosition(0);
    }
    void TearDown() override
    {
        TglslFunctionList& functions = GetGlslData().Functions;
        // Emptied first, so that functions and overloads a test has merged, such as zz_new, are
        // gone before the saved ones are read back.
        functions.Clear();
        functions.ReadFromStream(m_saved);
    }

    // Replaces the input with `lines` typed one by one, Return between them.
    static void Type(TParseStringForm& form, const std::vector<std::string>& lines)
    {
        form.StringRE->setFocus();
        // Select all and delete, because an earlier parse on the same form leaves its text in the
        // input.
        QTest::keyClick(form.StringRE, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.StringRE, Qt::Key_Delete);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Return goes between lines and not after the last one, so two lines give "a\nb"
            // without a final break. An empty string in `lines` types nothing and so makes an
            // empty line.
            if (i > 0)
                QTest::keyClick(form.StringRE, Qt::Key_Return);
            // fromStdString decodes UTF-8, so a letter of two bytes arrives here as one QChar and
            // is typed as one key.
            for (const QChar c : QString::fromStdString(lines[i])) {
                // Keys of the ASCII range by their key code, others by the text they type.
                if (c.unicode() < 128)
                    QTest::keyClick(form.StringRE, c.toLatin1());
                else
                    QTest::sendKeyEvent(QTest::Click, form.StringRE, Qt::Key_unknown, QString(c),
                                        Qt::NoModifier);
            }
        }
        QStringList expected;
        for (const std::string& line : lines)
            expected << QString::fromStdString(line);
        // Checks that every key arrived before anything is parsed, since a lost one would shift
        // the columns the error cases expect. ASSERT_EQ needs a function returning void, and on
        // failure it leaves only Type, not the calling test.
        ASSERT_EQ(form.StringRE->toPlainText(), expected.join(u'\n'));
    }
    // Clicks the parse button and returns the text of the message box it showed (closed with OK), or
    // nothing.
    QString Parse(TParseStringForm& form)
    {
        // The texts pile up over the whole test, so the count before the click tells whether this
        // click opened a box. Without it, a parse that shows nothing would return the message of
        // an earlier one.
        const std::size_t before = m_boxes.size();
        QTest::mouseClick(form.ParseStringBt, Qt::LeftButton);
        EXPECT_LE(m_boxes.size(), before + 1);
        return m_boxes.size() > before ? m_boxes.back() : QString();
    }
    // The tree as lines, each indented by one blank per level.
    static std::vector<std::string> Tree(const QTreeWidget& tree)
    {
        std::vector<std::string> lines;
        // A std::function rather than plain auto, so that the lambda can call itself. A node is
        // added before its children: a function gets no blank, its overloads one and their
        // parameters two, as in "  vec4 x".
        std::function<void(const QTreeWidgetItem*, int)> add = [&](const QTreeWidgetItem* item, int depth) {
            lines.push_back(std::string(static_cast<std::size_t>(depth), ' ') + item->text(0).toStdString());
            for (int i = 0; i < item->childCount(); ++i)
                add(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            add(tree.topLevelItem(i), 0);
        return lines;
    }
    // Expected messages are looked up by number in the same string table, so the tests do not
    // depend on the wording.
    static QString Message(int number)
    {
        return QString::fromStdString(GetGlslData().Strings.GetText(number));
    }

    TMemoryStream m_saved;
    BoxCatcher m_catcher;
    // Bound to the list inside m_catcher, so it has to be declared after it: members are
    // initialized in the order of their declaration.
    std::vector<QString>& m_boxes = m_catcher.Texts;
};

TEST_F(ParseStringForm, TextPastedFromAFileParsesDespiteItsLastLineBreak)
{
    TParseStringForm form;
    ASSERT_TRUE(ShowActive(form));
    QGuiApplication::clipboard()->setText("genType abs(genType x)\r\nfloat length(genType x)\r\n");
    form.StringRE->setFocus();
    QTest::keyClick(form.StringRE, Qt::Key_V, Qt::ControlModifier);
    // Makes sure the paste really kept the final break, without which the test would prove
    // nothing. The empty line after it is accepted, while an empty line between two declarations
    // is an error, as the error cases below show.
    ASSERT_TRUE(form.StringRE->toPlainText().endsWith(u'\n'));
    EXPECT_EQ(Parse(form), QString());
    ASSERT_EQ(form.FunctionTreeTV->topLevelItemCount(), 2);
    // genType stands for float, vec2, vec3 and vec4, hence four overloads for each function, even
    // for length, whose return type stays float.
    EXPECT_EQ(form.FunctionTreeTV->topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(form.FunctionTreeTV->topLevelItem(1)->childCount(), 4);
}

TEST_F(ParseStringForm, CaptionsComeFromTheStringTable)
{
    TParseStringForm form;
    EXPECT_EQ(form.windowTitle(), Message(96));
    EXPECT_EQ(form.ParseStringBt->text(), Message(96));
    EXPECT_EQ(form.OKBt->text(), Message(33));
    EXPECT_EQ(form.AbortBt->text(), Message(34));
    // The captions above are compared with the same table, so an empty entry would match an empty
    // caption unnoticed.
    EXPECT_FALSE(Message(96).isEmpty());
}

// Each input parsed, expanded and shown: the function nodes, their overload nodes and parameter nodes.
TEST_F(ParseStringForm, ParsedDeclarationsAreExpandedIntoTheTree)
{
    // The overload nodes «NN: return - parameters» of one function from a list of signatures.
    const auto overloads = [](const std::vector<std::pair<std::string, std::string>>& signatures) {
        // Numbers below 10 get a leading zero: the first overload of abs reads "00: float - float
        // x", an eleventh would start with "10: ".
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < signatures.size(); ++i)
            texts.push_back(std::string(i < 10 ? "0" : "") + std::to_string(i) + ": " + signatures[i].first +
                            " - " + signatures[i].second);
        return texts;
    };
    // The nine matrix types in the order the parser expands mat, each used for both parameters.
    std::vector<std::pair<std::string, std::string>> matrices;
    for (const char* m : {"mat2", "mat2x3", "mat2x4", "mat3x2", "mat3", "mat3x4", "mat4x2", "mat4x3", "mat4"})
        matrices.push_back({m, std::string(m) + " x, " + m + " y"});

    struct Case {
        std::vector<std::string> lines;
        std::string function;                  // the one function node
        std::vector<std::string> overloads;    // its overload nodes
        std::vector<std::string> lastOverload; // the parameter nodes of its last overload
    };
    // The function node shows the first overload's signature. Placeholders in one declaration
    // advance together: vec runs through vec2 to vec4 and then dvec2 to dvec4, while bvec starts
    // over at bvec2. With bvec and ivec both start over, so overloads 03 to 05 repeat 00 to 02. An
    // empty parameter list is shown as void but has no parameter node. In the last case two
    // declarations of one name become one function with two overloads, qualifiers are accepted in
    // any case and the comment is ignored.
    const Case cases[] = {
        {{"genType abs(genType x)"},
         "float abs(float x)",
         overloads({{"float", "float x"}, {"vec2", "vec2 x"}, {"vec3", "vec3 x"}, {"vec4", "vec4 x"}}),
         {"vec4 x"}},
        {{"mat matrixCompMult(mat x, mat y)"},
         "mat2 matrixCompMult(mat2 x, mat2 y)",
         overloads(matrices),
         {"mat4 x", "mat4 y"}},
        {{"bvec lessThan(vec x, vec y)"},
         "bvec2 lessThan(vec2 x, vec2 y)",
         overloads({{"bvec2", "vec2 x, vec2 y"},
                    {"bvec3", "vec3 x, vec3 y"},
                    {"bvec4", "vec4 x, vec4 y"},
                    {"bvec2", "dvec2 x, dvec2 y"},
                    {"bvec3", "dvec3 x, dvec3 y"},
                    {"bvec4", "dvec4 x, dvec4 y"}}),
         {"dvec4 x", "dvec4 y"}},
        {{"bvec lessThan(ivec x, ivec y)"},
         "bvec2 lessThan(ivec2 x, ivec2 y)",
         overloads({{"bvec2", "ivec2 x, ivec2 y"},
                    {"bvec3", "ivec3 x, ivec3 y"},
                    {"bvec4", "ivec4 x, ivec4 y"},
                    {"bvec2", "ivec2 x, ivec2 y"},
                    {"bvec3", "ivec3 x, ivec3 y"},
                    {"bvec4", "ivec4 x, ivec4 y"}}),
         {"ivec4 x", "ivec4 y"}},
        {{"genType clamp(genType x, float minVal, float maxVal)"},
         "float clamp(float x, float minVal, float maxVal)",
         overloads({{"float", "float x, float minVal, float maxVal"},
                    {"vec2", "vec2 x, float minVal, float maxVal"},
                    {"vec3", "vec3 x, float minVal, float maxVal"},
                    {"vec4", "vec4 x, float minVal, float maxVal"}}),
         {"vec4 x", "float minVal", "float maxVal"}},
        {{"float length(genType x)"},
         "float length(float x)",
         overloads({{"float", "float x"}, {"float", "vec2 x"}, {"float", "vec3 x"}, {"float", "vec4 x"}}),
         {"vec4 x"}},
        {{"vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])"},
         "vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])",
         overloads({{"vec4", "sampler2D sampler, vec2 coord [, float bias]"}}),
         {"sampler2D sampler", "vec2 coord", "[float bias]"}},
        {{"gvec4 texture(gsampler2D sampler, vec2 P)"},
         "vec4 texture(sampler2D sampler, vec2 P)",
         overloads({{"vec4", "sampler2D sampler, vec2 P"},
                    {"ivec4", "isampler2D sampler, vec2 P"},
                    {"uvec4", "usampler2D sampler, vec2 P"}}),
         {"usampler2D sampler", "vec2 P"}},
        {{"void EmitVertex()"}, "void EmitVertex(void)", overloads({{"void", "void"}}), {}},
        {{"void modf(genType x, out genType i)"},
         "void modf(float x, out float i)",
         overloads({{"void", "float x, out float i"},
                    {"void", "vec2 x, out vec2 i"},
                    {"void", "vec3 x, out vec3 i"},
                    {"void", "vec4 x, out vec4 i"}}),
         {"vec4 x", "out vec4 i"}},
        {{"float f(float a)", "vec2 f(INOUT vec2 a, Out vec3 b);  // comment"},
         "float f(float a)",
         overloads({{"float", "float a"}, {"vec2", "inout vec2 a, out vec3 b"}}),
         {"inout vec2 a", "out vec3 b"}},
    };
    // One form serves all cases, so each parse must also replace the result of the one before;
    // otherwise the single function checked at the end of the loop would not be the only one.
    TParseStringForm form;
    ASSERT_TRUE(ShowActive(form));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        Type(form, c.lines);
        EXPECT_TRUE(Parse(form).isEmpty());
        std::vector<std::string> expected = {c.function};
        for (std::size_t i = 0; i < c.overloads.size(); ++i) {
            expected.push_back(" " + c.overloads[i]);
            if (i + 1 == c.overloads.size())
                for (const std::string& parameter : c.lastOverload)
                    expected.push_back("  " + parameter);
        }
        std::vector<std::string> tree = Tree(*form.FunctionTreeTV);
        // Only the last overload's parameters are compared; the others are dropped from the tree's lines.
        std::vector<std::string> shown;
        // A parameter line belongs to the last overload when nothing but parameter lines follow
        // it. For abs, "  float x" is dropped because " 01: vec2 - vec2 x" comes later, and "
        // vec4 x" at the end is kept.
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const bool parameter = tree[i].rfind("  ", 0) == 0;
            bool inLast = true;
            for (std::size_t j = i + 1; j < tree.size(); ++j)
                if (tree[j].rfind("  ", 0) != 0)
                    inLast = false;
            if (!parameter || inLast)
                shown.push_back(tree[i]);
        }
        EXPECT_EQ(shown, expected);
        // Fatal, because the next line reads item 0.
        ASSERT_EQ(form.ParsedFunctions().Count(), 1);
        EXPECT_EQ(form.ParsedFunctions().Item(0)->Count(), static_cast<int>(c.overloads.size()));
    }
}

// Every error leaves the caret where parsing stopped, shows the message of its code, and leaves nothing
// parsed, not even the lines before it or the preview of an earlier parse.
TEST_F(ParseStringForm, ErrorsPutTheCaretWhereParsingStoppedAndKeepNothing)
{
    struct Case {
        std::vector<std::string> lines;
        int message, line, column;
    };
    // Line and column count from zero and name the character that could not be accepted, or the
    // end of the line when something is missing. In the first case column 15 is the "[" that
    // follows the comma instead of preceding it; "vec4 f(float x" stops at 14, its length.
    // "EmitVertex( )" fails at the ")" although "EmitVertex()" parses, because of the blank. In
    // the last case the caret belongs at 18, where counting bytes would give 20.
    const Case cases[] = {
        {{"vec4 f(vec2 a, [float b])"}, 98, 0, 15},
        {{"vec4 f(float a [, float b], float c)"}, 99, 0, 26},
        {{"void EmitVertex( )"}, 98, 0, 17},
        {{"void f(void)"}, 98, 0, 11},
        {{"vec4 2D(float x)"}, 97, 0, 5},
        {{"vec4 f(float x"}, 99, 0, 14},
        {{"vec4 f float x)"}, 99, 0, 7},
        {{"vec4 f(float a float b)"}, 100, 0, 15},
        {{"genType abs(genType x)", "", "genType sign(genType x)"}, 98, 1, 0},
        {{"float a(float x)", "float b(float x", "float c(float x)"}, 99, 1, 15},
        // Text before the error that is more than one byte a character: the caret counts characters.
        {{"float a(float x)", "vec4 f(float \xC3\xA4\xC3\xA4 a float b)"}, 100, 1, 18},
    };
    TParseStringForm form;
    ASSERT_TRUE(ShowActive(form));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // A good parse first, so that the empty tree and list checked below prove that the failed
        // parse cleared them.
        Type(form, {"genType abs(genType x)"});
        ASSERT_TRUE(Parse(form).isEmpty());
        ASSERT_GT(form.FunctionTreeTV->topLevelItemCount(), 0);

        Type(form, c.lines);
        // Typing leaves the caret at the end of the text, which is where some of the errors are.
        // Moved to the start, it can only get there if the form puts it there.
        QTest::keyClick(form.StringRE, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(Parse(form), Message(c.message));
        const QTextCursor caret = form.StringRE->textCursor();
        EXPECT_EQ(caret.blockNumber(), c.line);
        EXPECT_EQ(caret.positionInBlock(), c.column);
        EXPECT_EQ(form.focusWidget(), form.StringRE); // the input takes the keys when the window is active
        EXPECT_EQ(form.FunctionTreeTV->topLevelItemCount(), 0);
        EXPECT_EQ(form.ParsedFunctions().Count(), 0);
    }

    // OK after a failed parse merges nothing.
    const int count = GetGlslData().Functions.Count();
    // The first line is valid and the second lacks its ")". Neither may reach the database.
    Type(form, {"float zz_first(float x)", "float zz_second(float x"});
    EXPECT_EQ(Parse(form), Message(99));
    QTest::mouseClick(form.OKBt, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(GetGlslData().Functions.Count(), count);
    EXPECT_EQ(GetGlslData().Functions.Find("zz_first"), nullptr);
}

// Runs the dialog modally; `steps` act on it once it shows. Returns exec's result.
int RunModal(TParseStringForm& form, const std::function<void()>& steps)
{
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        steps();
        // Steps that did not close the dialog would leave exec waiting forever; this ends it with
        // Rejected, which the caller's check of the result then reports where it expects Accepted.
        if (form.isVisible())
            form.reject();
    });
    return form.exec();
}

// OK appends every parsed overload to the database, to a new function or after an existing function's
// own overloads, each time it is pressed; showing the window again starts from nothing.
TEST_F(ParseStringForm, OkAppendsTheOverloadsEveryTimeAndCancelNothing)
{
    TglslFunctionList& functions = GetGlslData().Functions;
    TglslFunction* abs = functions.Find("abs");
    ASSERT_NE(abs, nullptr);
    const int absOwn = abs->Count();
    const TShaderStages absStages = abs->Stages;
    const int count = functions.Count();
    // One function the database already has and one it lacks, to cover both ways of merging.
    const std::vector<std::string> input = {"genType abs(genType x)", "gvec4 zz_new(gsampler2D s)"};

    TParseStringForm form;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // The same form is shown in both rounds, so in the second one these first checks prove
        // that the text, tree and parsed functions of the first are gone.
        const int result = RunModal(form, [&] {
            EXPECT_TRUE(form.StringRE->toPlainText().isEmpty());
            EXPECT_EQ(form.FunctionTreeTV->topLevelItemCount(), 0);
            EXPECT_EQ(form.ParsedFunctions().Count(), 0);
            Type(form, input);
            EXPECT_TRUE(Parse(form).isEmpty());
            QTest::mouseClick(form.OKBt, Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        // Still one more in the second round, since zz_new then exists and only gains overloads.
        // The count of abs grows by four each time: 8 of its own would become 12 and then 16.
        ASSERT_EQ(functions.Count(), count + 1);
        ASSERT_EQ(abs->Count(), absOwn + 4 * round);
        EXPECT_EQ(abs->Stages, absStages);
        const char* types[] = {"float", "vec2", "vec3", "vec4"};
        for (int i = 0; i < 4; ++i) {
            const TglslOverload* overload = abs->Item(absOwn + 4 * (round - 1) + i);
            EXPECT_EQ(overload->ReturnType, types[i]);
            // An overload's name follows its place in the function it was merged into, not its
            // place in the parse: the first one added is numbered absOwn, not 0.
            EXPECT_EQ(overload->Name, OverloadName(absOwn + 4 * (round - 1) + i));
            ASSERT_EQ(overload->Count(), 1);
            EXPECT_EQ(overload->Item(0)->TypeName, types[i]);
        }
        TglslFunction* added = functions.Find("zz_new");
        ASSERT_NE(added, nullptr);
        // A new function goes to the end of the list, whose last index is the old count.
        EXPECT_EQ(functions.IndexOf(added), count);
        EXPECT_EQ(added->Stages, AllShaderStages);
        EXPECT_EQ(added->DescriptionNumber, -1);
        // gvec4 with gsampler2D expands to three overloads, vec4, ivec4 and uvec4, so the second
        // round ends with six and a uvec4 at index 5.
        ASSERT_EQ(added->Count(), 3 * round);
        EXPECT_EQ(added->Item(3 * round - 1)->Name, OverloadName(3 * round - 1));
        EXPECT_EQ(added->Item(3 * round - 1)->ReturnType, "uvec4");
    }

    // Cancel and Escape close without touching the database, however much was parsed.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        const int result = RunModal(form, [&] {
            Type(form, {"float zz_cancelled(float x)"});
            EXPECT_TRUE(Parse(form).isEmpty());
            // Shows that there was something to discard when the dialog is cancelled.
            EXPECT_EQ(form.ParsedFunctions().Count(), 1);
            // Escape is sent to the tree, so it has to close the dialog from a child that is not a
            // button.
            if (escape)
                QTest::keyClick(form.FunctionTreeTV, Qt::Key_Escape);
            else
                QTest::mouseClick(form.AbortBt, Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        // The two rounds above have left zz_new and eight more overloads of abs in the database;
        // cancelling must leave exactly that state.
        EXPECT_EQ(functions.Count(), count + 1);
        EXPECT_EQ(functions.Find("zz_cancelled"), nullptr);
        EXPECT_EQ(abs->Count(), absOwn + 8);
    }
}

} // namespace
