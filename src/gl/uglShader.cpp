/*
 * Compiles shader sources, links them into a GL program, and stores the sources in a small tagged
 * file. The program owns its shader objects through the list it extends, and its overrides keep
 * GL's attachments in step with that list. Linking first compiles each object, which expands
 * includes and reports the info log line by line through the log handler. Failures there are
 * logged rather than thrown, so callers query the status afterwards. Construction and file errors
 * raise glShaderException instead. Everything except the stream writing assumes that the right GL
 * context is current.
 */
#include <epoxy/gl.h>

#include "gl/uglShader.h"

#include "core/language/uUtils.h"
#include "gl/uSceneAttributes.h"
#include "gl/uglUtils.h"

#include <cstdio>

namespace {

const char* const kMagic = "glslShaderFile";
constexpr std::int32_t kVersion = 100;
// A record is at least its type and its source length.
constexpr std::int64_t kMinimumRecordSize = 8;

// Hex digits padded to at least four: 10 gives "000A". A 32-bit name needs at most eight digits
// and the terminating zero, so it fits the buffer.
std::string HexName(GLuint name)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X", name);
    return text;
}

// Fetches an info log; a length below 2 is an empty log (at most a terminating zero).
template <class GetLength, class GetLog>
std::string FetchInfoLog(GLuint id, GetLength getLength, GetLog getLog)
{
    GLint length = 0;
    getLength(id, GL_INFO_LOG_LENGTH, &length);
    if (length < 2)
        return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    getLog(id, length, &written, log.data());
    // The text ends at the first zero byte or at the written count, whichever comes first. With no
    // zero byte find returns npos, the largest size, so the count decides; a negative count is
    // treated as 0.
    log.resize(std::min(log.find('\0'), static_cast<std::size_t>(std::max(written, 0))));
    return log;
}

} // namespace

std::vector<std::string> SplitInfoLog(const std::string& log)
{
    return SplitLines(log);
}

std::string ShaderStageTag(GLenum shaderType)
{
    switch (shaderType) {
    case GL_VERTEX_SHADER:
        return "[vert] ";
    case GL_FRAGMENT_SHADER:
        return "[frag] ";
    case GL_GEOMETRY_SHADER:
        return "[geo] ";
    default:
        return " ";
    }
}

// --- TglShaderObject --------------------------------------------------------------------------------

TglShaderObject::TglShaderObject(GLenum shaderType, TglLogHandler onLog)
    : OnLog(std::move(onLog)), m_shaderType(shaderType)
{
    // Without a context, or below OpenGL 2.0, the shader entry points are missing: calling one would end
    // the process.
    if (!HasCurrentRenderContext())
        throw glShaderException("TglShaderObject.Create - no valid render context");
    if (!ShadersSupported())
        throw glShaderException("TglShaderObject.Create - shaders unsupported (OpenGL 2.0 needed)");
    m_id = glCreateShader(shaderType);
    if (m_id == 0)
        throw glShaderException("TglShaderObject.Create - can't create ShaderObject");
    Log("shader object created: #" + HexName(m_id));
}

TglShaderObject::~TglShaderObject()
{
    // An attached shader is only marked for deletion by GL and lives until it is detached or its
    // program goes.
    glDeleteShader(m_id);
}

void TglShaderObject::Log(const std::string& line) const
{
    // Calling an empty std::function throws, and the handler is optional.
    if (OnLog)
        OnLog(this, line);
}

void TglShaderObject::Compile()
{
    if (Source.empty()) {
        Log("error while compiling: no bound shader code");
        return;
    }
    // CompileSource replaces Source only when it has text, yet the test above looks at Source
    // alone: with an empty Source nothing is compiled, whatever CompileSource holds.
    TExpandedSource code = ExpandIncludes(CompileSource.empty() ? Source : CompileSource, Includes);
    m_includedFiles = std::move(code.Files);
    // Source number 0 is the object's own text and number n stands for names[n - 1], so the order
    // of the files must be kept.
    std::vector<std::string> names;
    for (const std::filesystem::path& file : m_includedFiles)
        names.push_back(IncludeDisplayName(file, Includes));
    m_includeFailed = code.Error.has_value();
    if (m_includeFailed) {
        // In the driver's own form, so the log marks and jumps to the line as for any compile error.
        const TIncludeError& error = *code.Error;
        Log(NameIncludedSource(std::to_string(error.Source) + ":" + std::to_string(error.Line) +
                                   "(1): error: " + IncludeErrorText(error),
                               names));
        // The editor's own #include line is marked as well.
        if (error.Source != 0 && error.IncludedSource >= 1 &&
            static_cast<std::size_t>(error.IncludedSource) <= names.size())
            Log("0:" + std::to_string(error.IncludeLine) + "(1): error: " +
                IncludedFileErrorText(names[static_cast<std::size_t>(error.IncludedSource) - 1]));
        return;
    }
    const GLchar* text = code.Text.data();
    // Sources longer than GLint can state are cut there; no editor holds such a text.
    const auto length = static_cast<GLint>(std::min<std::size_t>(code.Text.size(), 0x7FFFFFFF));
    // The length is passed explicitly, and GL copies the text during this call, so the expanded
    // source may go when the method returns.
    glShaderSource(m_id, 1, &text, &length);
    glCompileShader(m_id);
    for (const std::string& line : SplitInfoLog(FetchInfoLog(m_id, glGetShaderiv, glGetShaderInfoLog)))
        Log(NameIncludedSource(line, names));
}

bool TglShaderObject::Compiled() const
{
    // After a failed include GL was never given the new text, and its status would still be that
    // of an earlier compile.
    if (m_includeFailed)
        return false;
    GLint status = 0;
    glGetShaderiv(m_id, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// --- TglShaderObjectList ----------------------------------------------------------------------------

TglShaderObject* TglShaderObjectList::GetShaderObject(int index) const
{
    if (index < 0 || index >= Count())
        throw glShaderException("TglShaderObjectList.GetShaderObject - index out of bounds (" +
                                std::to_string(index) + ")");
    return m_items[static_cast<std::size_t>(index)].get();
}

int TglShaderObjectList::Add(std::unique_ptr<TglShaderObject> object)
{
    m_items.push_back(std::move(object));
    return Count() - 1;
}

// The index is checked before anything moves. With free set the caller gets a null pointer back,
// because the object is already destroyed.
std::unique_ptr<TglShaderObject> TglShaderObjectList::Delete(int index, bool free)
{
    if (index < 0 || index >= Count())
        throw glShaderException("TglShaderObjectList.Delete - index out of bounds (" + std::to_string(index) +
                                ")");
    // Ownership is taken out first; erasing the slot while it still held the object would destroy
    // it even when the caller wants it back.
    std::unique_ptr<TglShaderObject> object = std::move(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    if (free)
        object.reset();
    return object;
}

void TglShaderObjectList::Clear()
{
    // Delete is virtual, so clearing a program also detaches each shader. Removing from the end
    // keeps the remaining indices valid.
    while (Count() > 0)
        Delete(Count() - 1, true);
}

bool TglShaderObjectList::AllCompiled() const
{
    for (const auto& object : m_items)
        if (!object->Compiled())
            return false;
    return true;
}

// --- TglShaderProgram -------------------------------------------------------------------------------

TglShaderProgram::TglShaderProgram(TglLogHandler onLog) : OnLog(std::move(onLog))
{
    if (!GLLibraryAvailable())
        throw glShaderException("TglShaderProgram.Create - OpenGL not initialized");
    if (!HasCurrentDrawable())
        throw glShaderException("TglShaderProgram.Create - no valid device context");
    if (!HasCurrentRenderContext())
        throw glShaderException("TglShaderProgram.Create - no valid render context");
    if (!ShadersSupported())
        throw glShaderException("TglShaderProgram.Create - shaders unsupported (OpenGL 2.0 needed)");
    // Reached only after the checks above, since the entry point needs both a current context and
    // OpenGL 2.0.
    m_id = glCreateProgram();
    if (OnLog)
        OnLog(nullptr, "shader program created: #" + HexName(m_id));
}

TglShaderProgram::~TglShaderProgram()
{
    // Deleting the program detaches its shaders, so the objects destroyed next can really release
    // theirs.
    glDeleteProgram(m_id);
    m_items.clear();
}

int TglShaderProgram::Add(std::unique_ptr<TglShaderObject> object)
{
    // The name is read before the move, which leaves the pointer null.
    const GLuint shader = object->ID();
    const int index = TglShaderObjectList::Add(std::move(object));
    glAttachShader(m_id, shader);
    return index;
}

std::unique_ptr<TglShaderObject> TglShaderProgram::Delete(int index, bool free)
{
    // A bad index skips the detach and is left to the base method, which raises the exception.
    if (index >= 0 && index < Count())
        glDetachShader(m_id, m_items[static_cast<std::size_t>(index)]->ID());
    return TglShaderObjectList::Delete(index, free);
}

void TglShaderProgram::Link()
{
    // An object whose include failed keeps its previously compiled shader in GL, so the link can
    // succeed with old code. That is why Linked alone does not tell whether the current sources
    // are in use.
    for (const auto& object : m_items)
        object->Compile();
    // Names the program does not declare are ignored; a layout qualifier in the shader wins.
    for (GLuint location = 0; location < saCount; ++location)
        glBindAttribLocation(m_id, location, kSceneAttributeNames[location]);
    glLinkProgram(m_id);
    for (const std::string& line : SplitInfoLog(FetchInfoLog(m_id, glGetProgramiv, glGetProgramInfoLog)))
        if (OnLog)
            OnLog(nullptr, line);
}

bool TglShaderProgram::Linked() const
{
    GLint status = 0;
    glGetProgramiv(m_id, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

void TglShaderProgram::Bind() const
{
    glUseProgram(m_id);
}

void TglShaderProgram::Unbind() const
{
    glUseProgram(0);
}

// The layout is magic, version, object count, then type and source for each object; LoadFromStream
// reads in the same order. CompileSource and the includes are not stored.
void TglShaderProgram::SaveToStream(TStream* stream)
{
    if (!stream)
        throw glShaderException("TglShaderProgram.SaveToStream - stream is nil");
    WriteString(kMagic, *stream);
    WriteInt(kVersion, *stream);
    WriteInt(Count(), *stream);
    for (const auto& object : m_items) {
        WriteInt(static_cast<std::int32_t>(object->ShaderType()), *stream);
        WriteString(object->Source, *stream);
    }
    // A bare stream has no path; SaveToFile sets the name after this call.
    m_fileName.clear();
}

void TglShaderProgram::LoadFromStream(TStream* stream)
{
    if (!stream)
        throw glShaderException("TglShaderProgram.LoadFromStream - stream is nil");
    // The old objects go before the data is checked, so a failed load leaves the program empty or
    // holding the records read so far.
    Clear();
    m_fileName.clear();
    const char* const damaged = "TglShaderProgram.LoadFromStream - the file is truncated or damaged";
    // Running out of data anywhere past the magic is turned into the "truncated or damaged"
    // message by the outer catch.
    try {
        std::string magic;
        try {
            magic = ReadString(*stream);
        } catch (const EEndOfStream&) {
            // A magic whose length runs past the data is no magic of ours either.
        }
        if (magic != kMagic)
            throw glShaderException("TglShaderProgram.LoadFromStream - incompatible file format");
        // A version below 100 ends the load without an error and with no objects; 100 and higher
        // are read on.
        if (ReadInt(*stream) < kVersion)
            return;
        const std::int32_t count = ReadInt(*stream);
        // Bounds the count by the bytes left before any shader is created: with 20 bytes
        // remaining, at most 20 / 8 = 2 records are accepted.
        if (count < 0 || count > stream->Remaining() / kMinimumRecordSize)
            throw glShaderException(damaged);
        for (std::int32_t i = 0; i < count; ++i) {
            const auto type = static_cast<GLenum>(ReadInt(*stream));
            // Add attaches the shader and makes it the last entry, which the next line relies on.
            // The type goes to GL unchecked here; the constructor raises if GL creates no shader
            // for it.
            Add(std::make_unique<TglShaderObject>(type));
            Last()->Source = ReadTextBlock(*stream, damaged);
        }
    } catch (const EEndOfStream&) {
        throw glShaderException(damaged);
    }
}

void TglShaderProgram::SaveToFile(const std::filesystem::path& path)
{
    TMemoryStream stream;
    SaveToStream(&stream);
    // The whole file is built in memory first, and the name is recorded only once the write has
    // succeeded.
    WriteFileAtomically(path, stream.Bytes());
    m_fileName = path;
}

void TglShaderProgram::LoadFromFile(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload does not throw, so an unreadable path ends in the same "file not
    // found" message as a missing one.
    if (!std::filesystem::is_regular_file(path, error))
        throw glShaderException("TglShaderProgram.LoadFromFile - file not found: " + path.string());
    std::string bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const EStreamError& e) {
        throw glShaderException(std::string("TglShaderProgram.LoadFromFile - ") + e.what());
    }
    TMemoryStream stream(std::move(bytes));
    LoadFromStream(&stream);
    // Set last because LoadFromStream clears the name; after a failed load it stays empty.
    m_fileName = path;
}

void ApplyGeometryDefaults(const TglShaderProgram& program)
{
    // Drivers without geometry shaders lack the parameter call altogether.
    if (!CurrentExtensions().ARB_geometry_shader4 || !epoxy_has_gl_extension("GL_ARB_geometry_shader4"))
        return;
    // These settings belong to the program object and are read by GL when it links.
    glProgramParameteriARB(program.ID(), 0x8DDB, GL_POINTS);
    glProgramParameteriARB(program.ID(), 0x8DDC, GL_LINE_STRIP);
    glProgramParameteriARB(program.ID(), 0x8DDA, 6);
}
