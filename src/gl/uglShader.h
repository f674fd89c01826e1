// GL shader objects and the shader program: compiling, linking, reporting every info-log line, and the
// "glslShaderFile" program file.
#pragma once

#include <epoxy/gl.h>

#include "core/language/uStream.h"
#include "core/uShaderIncludes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class glShaderException : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

class TglShaderObject;

// Receives one line of text; the sender is the shader object, or null when the program sends it.
using TglLogHandler = std::function<void(const TglShaderObject* sender, const std::string& line)>;

class TglShaderObject {
public:
    // Raises glShaderException without a current context, below OpenGL 2.0 ("TglShaderObject.Create -
    // shaders unsupported (OpenGL 2.0 needed)") and when GL gives no shader name.
    TglShaderObject(GLenum shaderType, TglLogHandler onLog = {});
    ~TglShaderObject();
    TglShaderObject(const TglShaderObject&) = delete;
    TglShaderObject& operator=(const TglShaderObject&) = delete;

    // Hands Source to GL as held but for its #include lines, expanded from the files Includes finds, so the
    // compiler's line numbers are the editor's; messages about an included file name it. An include that
    // fails is reported as an error on its line and nothing is compiled.
    void Compile();
    bool Compiled() const;

    GLuint ID() const { return m_id; }
    GLenum ShaderType() const { return m_shaderType; }

    std::string Source;
    // What the compiler gets instead of Source when not empty (a wrapped Shadertoy shader): Source stays
    // the editor's text, which the program file keeps.
    std::string CompileSource;
    // Where the text's #include files are found.
    TIncludeSearch Includes;
    TglLogHandler OnLog;

    // The files the last Compile included, found or read before an error stopped it.
    const std::vector<std::filesystem::path>& IncludedFiles() const { return m_includedFiles; }

private:
    void Log(const std::string& line) const;

    GLuint m_id = 0;
    GLenum m_shaderType;
    std::vector<std::filesystem::path> m_includedFiles;
    bool m_includeFailed = false;
};

class TglShaderObjectList {
public:
    TglShaderObjectList() = default;
    virtual ~TglShaderObjectList() = default;
    TglShaderObjectList(const TglShaderObjectList&) = delete;
    TglShaderObjectList& operator=(const TglShaderObjectList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TglShaderObject* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    TglShaderObject* GetShaderObject(int index) const;

    // Appends and returns the new index.
    virtual int Add(std::unique_ptr<TglShaderObject> object);
    // Removes the entry; with free set it is destroyed, otherwise it is handed back to the caller.
    virtual std::unique_ptr<TglShaderObject> Delete(int index, bool free = true);
    // Destroys every entry, last first.
    void Clear();
    // True for an empty list; otherwise only when every entry compiled.
    bool AllCompiled() const;

protected:
    std::vector<std::unique_ptr<TglShaderObject>> m_items;
};

class TglShaderProgram : public TglShaderObjectList {
public:
    // Needs a GL library, a current drawable, a current context and OpenGL 2.0; raises glShaderException
    // otherwise (below 2.0: "TglShaderProgram.Create - shaders unsupported (OpenGL 2.0 needed)").
    explicit TglShaderProgram(TglLogHandler onLog = {});
    ~TglShaderProgram() override;

    // Appends the object and attaches its shader.
    int Add(std::unique_ptr<TglShaderObject> object) override;
    // Detaches the object's shader first.
    std::unique_ptr<TglShaderObject> Delete(int index, bool free = true) override;

    // Compiles every object in order, links and reports the link log; read the outcome through
    // AllCompiled and Linked.
    void Link();
    bool Linked() const;
    void Bind() const;
    void Unbind() const;

    void LoadFromFile(const std::filesystem::path& path);
    void LoadFromStream(TStream* stream);
    // Written whole or not at all.
    void SaveToFile(const std::filesystem::path& path);
    void SaveToStream(TStream* stream);

    GLuint ID() const { return m_id; }
    const std::filesystem::path& FileName() const { return m_fileName; }

    TglLogHandler OnLog;

private:
    GLuint m_id = 0;
    std::filesystem::path m_fileName;
};

// The geometry input (points), output (line strip) and vertex count (6) a program starts with, set before
// it links; harmless without a geometry shader, and skipped on drivers without geometry shaders.
void ApplyGeometryDefaults(const TglShaderProgram& program);

// Splits an info log into lines at CR LF, LF or CR; a final break gives no extra line.
std::vector<std::string> SplitInfoLog(const std::string& log);

// The tag the log puts in front of a shader object's messages: "[vert] ", "[frag] ", "[geo] ", or " "
// for any other type.
std::string ShaderStageTag(GLenum shaderType);
