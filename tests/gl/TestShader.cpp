/*
 * Drives shader objects, the list that holds them and the program built on it against a live GL
 * context, checking compile and link results, log output, ownership and the binary program file.
 * Log lines travel from an object or program through a handler into a recorder that keeps the
 * sender, so a test can tell whose message it was. Expected files are assembled byte by byte from
 * small helpers instead of being taken from a save, which pins the format itself. Exceptions are
 * turned into text so that their exact messages can be compared.
 */
#include "GLTestContext.h"

#include "core/language/uUtils.h"
#include "gl/uglShader.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>

#include <regex>

using ::testing::HasSubstr;

namespace {

// Neither source has a #version line, so GLSL falls back to 1.10, where ftransform and
// gl_FragColor are built in.
const char* const kVertex = "void main()\n{\n    gl_Position = ftransform();\n}\n";
const char* const kFragment = "void main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";

struct TLogEntry {
    // Null for messages of a program; otherwise the shader object that logged the line. It is only
    // compared, not dereferenced.
    const TglShaderObject* sender;
    std::string line;
};

struct TLogRecorder {
    std::vector<TLogEntry> entries;
    // The returned handler captures this recorder by pointer, so the recorder must stay in place
    // and outlive whatever logs through it. The tests therefore declare it before the programs and
    // objects, which are then destroyed first.
    TglLogHandler Handler()
    {
        return [this](const TglShaderObject* sender, const std::string& line) {
            entries.push_back({sender, line});
        };
    }
    std::vector<std::string> LinesOf(const TglShaderObject* sender) const
    {
        std::vector<std::string> lines;
        for (const auto& e : entries)
            if (e.sender == sender)
                lines.push_back(e.line);
        return lines;
    }
};

// Only glShaderException is turned into text; another exception type escapes and fails the test.
// The fixed text for a normal return makes a missing exception show up as a plain string mismatch.
template <class F> std::string ShaderErrorOf(F action)
{
    try {
        action();
    } catch (const glShaderException& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Writes the low byte first whatever the host's byte order: 100 becomes 64 00 00 00 in hex. The
// braced list builds a string of exactly four characters, so zero bytes are kept and do not end
// it.
std::string Le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Header layout: magic length, magic, version, record count, then the records as given. The count
// is not checked against the records, which lets a test build files that lie about their content.
// A count of -1 is written as FF FF FF FF.
std::string ProgramFile(std::int32_t version, std::int32_t count, const std::string& records)
{
    return Le32(14) + "glslShaderFile" + Le32(static_cast<std::uint32_t>(version)) +
           Le32(static_cast<std::uint32_t>(count)) + records;
}

class ShaderTest : public GLTest {};

} // namespace

TEST_F(ShaderTest, GoodPairCompilesAndLinksWithCreationMessages)
{
    TLogRecorder log;
    TglShaderProgram program(log.Handler());
    auto vertex = std::make_unique<TglShaderObject>(GL_VERTEX_SHADER, log.Handler());
    auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER, log.Handler());
    vertex->Source = kVertex;
    fragment->Source = kFragment;
    // Taken before the move below empties the unique_ptr; the object itself stays at this address
    // under the program's ownership.
    TglShaderObject* vertexObject = vertex.get();
    EXPECT_EQ(program.Add(std::move(vertex)), 0);
    EXPECT_EQ(program.Add(std::move(fragment)), 1);

    // Names are upper-case hex with at least four digits: #0003, #00AB, #12345.
    const std::regex created("shader (object|program) created: #([0-9A-F]{4,})");
    // One message from the program and one from each of the two objects, in order of construction.
    // An ASSERT, because the entries are indexed below.
    ASSERT_EQ(log.entries.size(), 3u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(log.entries[0].line, match, created));
    EXPECT_EQ(match[1], "program");
    EXPECT_EQ(std::stoul(match[2], nullptr, 16), program.ID());
    EXPECT_EQ(log.entries[0].sender, nullptr);
    ASSERT_TRUE(std::regex_match(log.entries[1].line, match, created));
    EXPECT_EQ(std::stoul(match[2], nullptr, 16), vertexObject->ID());
    EXPECT_EQ(log.entries[1].sender, vertexObject);
    char expected[32];
    // Pads to four digits but does not cut longer names: 3 gives #0003, 0x12345 gives #12345.
    std::snprintf(expected, sizeof expected, "#%04X", vertexObject->ID());
    EXPECT_THAT(log.entries[1].line, ::testing::EndsWith(expected));

    // Read before Link, so this shows that Add attaches at once.
    GLint attached = 0;
    glGetProgramiv(program.ID(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);

    // Nothing has called Compile, so the checks below also require Link to compile the attached
    // objects itself.
    program.Link();
    EXPECT_TRUE(program.AllCompiled());
    EXPECT_TRUE(program.Linked());
    // A clean compile and link leave empty info logs, which report nothing.
    EXPECT_EQ(log.entries.size(), 3u);

    program.Bind();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program.ID());
    program.Unbind();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

TEST_F(ShaderTest, CompileErrorsReachTheLogInOrderWithTheEditorsLineNumbers)
{
    TLogRecorder log;
    TglShaderProgram program(log.Handler());
    program.Add(std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER, log.Handler()));
    TglShaderObject* fragment = program.Last();
    // Two faults, on lines 3 and 5 as an editor counts them (CR LF breaks on purpose).
    fragment->Source = "void main()\r\n{\r\n    undefinedA = 1.0;\r\n    gl_FragColor = vec4(1.0);\r\n"
                       "    undefinedB = 2.0;\r\n}\r\n";
    // Drops the creation messages, so what follows comes from compiling and linking.
    log.entries.clear();
    program.Link();

    EXPECT_FALSE(fragment->Compiled());
    EXPECT_FALSE(program.AllCompiled());
    EXPECT_FALSE(program.Linked());
    const std::vector<std::string> lines = log.LinesOf(fragment);
    ASSERT_GE(lines.size(), 2u);
    // The value lines.size() stands for "not found"; the ASSERT_LT checks below rule it out before
    // either index is used.
    std::size_t first = lines.size(), second = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A multi-line info log has to arrive split, one line per call, with no stray CR left from
        // the breaks.
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << lines[i];
        if (first == lines.size() && lines[i].find("undefinedA") != std::string::npos)
            first = i;
        if (second == lines.size() && lines[i].find("undefinedB") != std::string::npos)
            second = i;
    }
    ASSERT_LT(first, lines.size());
    ASSERT_LT(second, lines.size());
    EXPECT_LT(first, second);
    EXPECT_THAT(lines[first], HasSubstr("0:3("));
    EXPECT_THAT(lines[second], HasSubstr("0:5("));
}

TEST_F(ShaderTest, LinkErrorsComeFromTheProgram)
{
    TLogRecorder log;
    TglShaderProgram program(log.Handler());
    program.Add(std::make_unique<TglShaderObject>(GL_VERTEX_SHADER, log.Handler()));
    program.Last()->Source = "void main() { gl_Position = ftransform(); }";
    program.Add(std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER, log.Handler()));
    // Compiles alone, but nothing defines the function it calls.
    program.Last()->Source = "vec4 shade();\nvoid main() { gl_FragColor = shade(); }";
    log.entries.clear();
    program.Link();
    EXPECT_TRUE(program.AllCompiled());
    EXPECT_FALSE(program.Linked());
    const std::vector<std::string> programLines = log.LinesOf(nullptr);
    ASSERT_FALSE(programLines.empty());
    // The name may stand in the first or the last line of the linker's message, so both are joined
    // and searched together.
    EXPECT_THAT(programLines.front() + programLines.back(), HasSubstr("shade"));
}

TEST_F(ShaderTest, EmptySourceReportsNoCodeAndIsNotCompiled)
{
    TLogRecorder log;
    TglShaderObjectList list;
    // An empty list counts as compiled, since it holds no object that failed. Adding one object
    // without code turns the answer to false below.
    EXPECT_TRUE(list.AllCompiled());
    list.Add(std::make_unique<TglShaderObject>(GL_VERTEX_SHADER, log.Handler()));
    log.entries.clear();
    list.Last()->Compile();
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].line, "error while compiling: no bound shader code");
    EXPECT_FALSE(list.Last()->Compiled());
    EXPECT_FALSE(list.AllCompiled());
}

TEST_F(ShaderTest, ListIndexErrorsAndOwnership)
{
    TglShaderProgram program;
    EXPECT_EQ(program.Last(), nullptr);
    // The messages name the list class although the calls go through a program.
    EXPECT_EQ(ShaderErrorOf([&] { program.GetShaderObject(-1); }),
              "TglShaderObjectList.GetShaderObject - index out of bounds (-1)");
    EXPECT_EQ(ShaderErrorOf([&] { program.Delete(0); }),
              "TglShaderObjectList.Delete - index out of bounds (0)");

    program.Add(std::make_unique<TglShaderObject>(GL_VERTEX_SHADER));
    program.Add(std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER));
    EXPECT_EQ(ShaderErrorOf([&] { program.GetShaderObject(2); }),
              "TglShaderObjectList.GetShaderObject - index out of bounds (2)");

    // Deleting without freeing detaches and hands the object back, still a live GL shader.
    std::unique_ptr<TglShaderObject> kept = program.Delete(0, false);
    // Stops here on null, because the next lines dereference the object.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->ShaderType(), static_cast<GLenum>(GL_VERTEX_SHADER));
    EXPECT_TRUE(glIsShader(kept->ID()));
    GLint attached = 0;
    glGetProgramiv(program.ID(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);
    // The remaining object has moved down from index 1 to 0.
    EXPECT_EQ(program.GetShaderObject(0)->ShaderType(), static_cast<GLenum>(GL_FRAGMENT_SHADER));

    // The name is read first because Delete with true destroys the object. GL keeps a deleted
    // shader alive while it is attached, so the glIsShader check below also shows that it was
    // detached.
    const GLuint freed = program.GetShaderObject(0)->ID();
    EXPECT_EQ(program.Delete(0, true), nullptr);
    EXPECT_FALSE(glIsShader(freed));
    EXPECT_EQ(program.Count(), 0);
}

TEST_F(ShaderTest, CreationNeedsACurrentContext)
{
    // Both constructors run without a context. Each is expected to throw, and then no destructor
    // runs for the half-made object.
    GLTestContext::Instance().DoneCurrent();
    const std::string message = ShaderErrorOf([] { TglShaderProgram program; });
    const std::string objectMessage = ShaderErrorOf([] { TglShaderObject object(GL_VERTEX_SHADER); });
    // The context is restored before the messages are compared, so a mismatch cannot leave the
    // thread without one.
    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
    EXPECT_EQ(message, "TglShaderProgram.Create - no valid device context");
    EXPECT_EQ(objectMessage, "TglShaderObject.Create - no valid render context");
}

TEST_F(ShaderTest, EmptyProgramFileIsExactly26Bytes)
{
    TglShaderProgram program;
    TMemoryStream stream;
    program.SaveToStream(&stream);
    // 4 bytes of magic length, 14 of magic, 4 of version and 4 of count make 26.
    EXPECT_EQ(stream.Bytes(), ProgramFile(100, 0, ""));
    EXPECT_EQ(stream.Bytes().size(), 26u);
    EXPECT_EQ(ShaderErrorOf([&] { program.SaveToStream(nullptr); }),
              "TglShaderProgram.SaveToStream - stream is nil");
    EXPECT_EQ(ShaderErrorOf([&] { program.LoadFromStream(nullptr); }),
              "TglShaderProgram.LoadFromStream - stream is nil");
}

TEST_F(ShaderTest, ProgramFileRoundTripsByteExact)
{
    TempDir dir;
    // These bytes are not valid UTF-8, and the line breaks are mixed, so a re-encoding or a
    // text-mode write would change the file.
    const std::string vertexSource = "// \xE4\xF6\xFC bytes kept\r\nvoid main() {}\n";
    TglShaderProgram program;
    program.Add(std::make_unique<TglShaderObject>(GL_VERTEX_SHADER));
    program.Last()->Source = vertexSource;
    // Left without source on purpose: its record is just the type and a length of 0, and it must
    // survive the round trip.
    program.Add(std::make_unique<TglShaderObject>(GL_GEOMETRY_SHADER));
    program.Add(std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER));
    program.Last()->Source = kFragment;
    program.SaveToFile(dir / "Shader.glsl");
    EXPECT_EQ(program.FileName(), dir / "Shader.glsl");

    // Each record is the GL type, the source length in bytes and the source without a terminating
    // zero.
    const std::string expected =
        ProgramFile(100, 3,
                    Le32(GL_VERTEX_SHADER) + Le32(static_cast<std::uint32_t>(vertexSource.size())) +
                        vertexSource + Le32(GL_GEOMETRY_SHADER) + Le32(0) + Le32(GL_FRAGMENT_SHADER) +
                        Le32(static_cast<std::uint32_t>(std::strlen(kFragment))) + kFragment);
    EXPECT_EQ(ReadFileBytes(dir / "Shader.glsl"), expected);

    TLogRecorder log;
    TglShaderProgram loaded(log.Handler());
    loaded.Add(std::make_unique<TglShaderObject>(GL_VERTEX_SHADER)); // replaced by the load
    loaded.LoadFromFile(dir / "Shader.glsl");
    EXPECT_EQ(loaded.FileName(), dir / "Shader.glsl");
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.GetShaderObject(0)->Source, vertexSource);
    EXPECT_EQ(loaded.GetShaderObject(1)->ShaderType(), static_cast<GLenum>(GL_GEOMETRY_SHADER));
    EXPECT_EQ(loaded.GetShaderObject(2)->Source, kFragment);
    GLint attached = 0;
    glGetProgramiv(loaded.ID(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 3);

    TMemoryStream again;
    loaded.SaveToStream(&again);
    EXPECT_EQ(again.Bytes(), expected);
    // Saving to a stream clears the file name that LoadFromFile had set.
    EXPECT_TRUE(loaded.FileName().empty());
}

TEST_F(ShaderTest, ReadingDamagedOrOldFiles)
{
    const std::string record = Le32(GL_VERTEX_SHADER) + Le32(4) + "abcd";
    const std::string damaged = "TglShaderProgram.LoadFromStream - the file is truncated or damaged";
    // The counts show how far a load gets. An object is added before its source is read, so a
    // source of 100 bytes with only 2 present still leaves 2 objects, while the unknown type
    // 0x1234 fails at creation and adds none.
    const struct {
        const char* name;
        // A std::string with its own length, because the files contain zero bytes.
        std::string bytes;
        std::string error; // empty: loads
        int count;
    } cases[] = {
        {"version 99 empties", ProgramFile(99, 1, record), "", 0},
        {"one record", ProgramFile(100, 1, record), "", 1},
        {"wrong magic", Le32(14) + "glslShaderFilX" + Le32(100) + Le32(0),
         "TglShaderProgram.LoadFromStream - incompatible file format", 0},
        {"magic longer than the file", Le32(0x7FFFFFFF) + "glsl",
         "TglShaderProgram.LoadFromStream - incompatible file format", 0},
        {"2 GiB of source in 40 bytes",
         ProgramFile(100, 1, Le32(GL_VERTEX_SHADER) + Le32(0x7FFFFFFF) + "abcdef"), damaged, 1},
        {"absurd record count", ProgramFile(100, 0x7FFFFFFF, record), damaged, 0},
        {"negative record count", ProgramFile(100, -1, record), damaged, 0},
        {"second source cut short", ProgramFile(100, 2, record + Le32(GL_FRAGMENT_SHADER) + Le32(100) + "ab"),
         damaged, 2},
        {"unknown shader type", ProgramFile(100, 1, Le32(0x1234) + Le32(0)),
         "TglShaderObject.Create - can't create ShaderObject", 0},
        {"ends inside the header", ProgramFile(100, 0, "").substr(0, 24), damaged, 0},
    };
    // Ties the size in that case's name to its data: 26 of header, 8 of type and length, 6 of
    // source. The index must follow if cases are inserted before it.
    ASSERT_EQ(cases[4].bytes.size(), 40u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TglShaderProgram program;
        // Present before the load and counted in no expected result, so even a rejected header
        // must have emptied the program: "one record" ends with 1 object, not 2.
        program.Add(std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER));
        TMemoryStream stream(c.bytes);
        EXPECT_EQ(ShaderErrorOf([&] { program.LoadFromStream(&stream); }),
                  c.error.empty() ? "(nothing raised)" : c.error);
        // A failed load keeps what it read so far, attached.
        EXPECT_EQ(program.Count(), c.count);
    }
}

TEST_F(ShaderTest, LoadFromFileNamesAMissingFile)
{
    TempDir dir;
    TglShaderProgram program;
    EXPECT_EQ(ShaderErrorOf([&] { program.LoadFromFile(dir / "missing.glsl"); }),
              "TglShaderProgram.LoadFromFile - file not found: " + (dir / "missing.glsl").string());
    // A failed load must not leave the missing path behind as the program's file name.
    EXPECT_TRUE(program.FileName().empty());
}
