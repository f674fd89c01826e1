#include <epoxy/gl.h>

#include "gl/uRenderCommand.h"

#include "core/language/uUtils.h"
#include "core/uCommandLine.h"
#include "core/uLogLine.h"
#include "gl/uCanvasBuffers.h"
#include "gl/uFrameRenderer.h"
#include "gl/uHeadlessContext.h"
#include "gl/uProjectFile.h"
#include "gl/uRecording.h"
#include "gl/uScene.h"
#include "gl/uShaderInputs.h"
#include "gl/uShadertoySource.h"
#include "gl/uUniformValues.h"
#include "gl/uglModel.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr GLenum kStageTypes[3] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};

// What the command draws: the three stages' texts and the files their line numbers refer to.
struct TRenderInput {
    std::array<std::string, 3> Sources;
    std::array<std::string, 3> Files;
    std::string Uniforms; // a project's values of the shader's own uniforms, in their text form
    // A canvas's buffers (the scene holds their settings): their sources and files.
    std::vector<std::string> BufferSources;
    std::vector<std::string> BufferFiles;
    std::string ProjectFolder; // where includes are looked for after the including file's folder
};

std::size_t StageIndex(GLenum type)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (kStageTypes[i] == type)
            return i;
    return 1;
}

// The project's texture folder: "texture" beside the project file, with a trailing separator.
std::string TextureFolderOf(const std::filesystem::path& project)
{
    return (std::filesystem::absolute(project).parent_path() / "texture").string() + "/";
}

// Reads FILE into the input and, for a project, the scene; raises EShadeforge with the reason.
TRenderInput ReadInput(const std::filesystem::path& file, TScene& scene, TglTextureList& textures,
                       std::ostream& errors)
{
    TRenderInput input;
    switch (StageOfFile(file.string())) {
    case TFileStage::Fragment:
        input.Sources[1] = ReadFileBytes(file);
        input.Files[1] = file.string();
        scene.Mode = TSceneMode::Canvas;
        return input;
    case TFileStage::Program: {
        TglShaderProgram program;
        program.LoadFromFile(file);
        for (int i = 0; i < program.Count(); ++i) {
            const TglShaderObject* object = program.GetShaderObject(i);
            input.Sources[StageIndex(object->ShaderType())] = object->Source;
        }
        input.Files.fill(file.string());
        scene.Mode = TSceneMode::Canvas;
        return input;
    }
    case TFileStage::Project: {
        TMemoryStream stream(ReadFileBytes(file));
        TProjectData data = ReadProjectData(stream);
        if (data.Version < 100)
            throw EShadeforge("the project holds no sources or scene (an old version)");
        // Source paths are stored as the program saved them; a relative one is taken from the project.
        const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
        input.ProjectFolder = folder.string();
        for (std::size_t i = 0; i < 3; ++i) {
            if (data.SourcePaths[i].empty())
                continue;
            const std::filesystem::path source = folder / std::filesystem::path(data.SourcePaths[i]);
            input.Sources[i] = ReadFileBytes(source);
            input.Files[i] = source.string();
        }
        scene.CreatePostProcessBuffer();
        scene.ApplyRenderBlock(std::move(data.Render));
        // A model that cannot be read is reported and left out; the rest of the scene is drawn.
        LoadSceneModels(scene, folder, [&](const std::string& message) {
            errors << file.string() << ": " << message << '\n';
        });
        textures.TextureFolder = TextureFolderOf(file);
        if (data.TextureNames)
            textures.LoadTextureNames(*data.TextureNames, textures.TextureFolder);
        scene.Mode = ProjectSetting(data, "mode") == "canvas" ? TSceneMode::Canvas : TSceneMode::Scene;
        input.Uniforms = ProjectSetting(data, "uniforms");
        scene.Buffers.ReadText(ProjectSetting(data, "buffers"));
        for (int i = 0; i < scene.Buffers.Count(); ++i) {
            const std::string& name = scene.Buffers.Settings(i).File;
            if (name.empty())
                throw EShadeforge(std::string("buffer ") + TCanvasBuffers::Letter(i) + " has no source file");
            const std::filesystem::path source = folder / std::filesystem::path(name);
            input.BufferSources.push_back(ReadFileBytes(source));
            input.BufferFiles.push_back(source.string());
        }
        if (scene.Mode == TSceneMode::Scene)
            scene.Switches.Shader = true; // the point of rendering a project is its program
        return input;
    }
    default:
        throw EShadeforge("not a .frag, .glsl or .spr file");
    }
}

bool Blank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The progress line: frame N/M and, once a few frames give a fair mean, the time left.
void ShowProgress(std::ostream& errors, const TRecordProgress& progress)
{
    errors << "\rframe " << progress.Done << '/' << progress.Total;
    if (progress.Done < progress.Total)
        errors << ", " << static_cast<long long>(std::ceil(progress.SecondsLeft)) << " s left";
    errors << "\x1b[K" << std::flush; // clears what a longer line before left
}

} // namespace

int RunRenderCommand(const TRenderOptions& options, std::ostream& errors, bool progress)
{
    const std::filesystem::path file(options.File);
    THeadlessContext context;
    if (!context.Create()) {
        errors << "shadeforge render: no OpenGL: " << context.Error() << '\n';
        return rsFailed;
    }
    if (!ShadersSupported() || !FrameBuffersSupported()) {
        errors << "shadeforge render: the OpenGL driver has no shaders or no framebuffer objects\n";
        return rsFailed;
    }

    // Declared after the context, the GL objects below all go while it is still current.
    TglTextureList textures;
    textures.OnError = [&errors, &file](const std::string& message) {
        errors << file.string() << ": " << message << '\n';
    };
    TScene scene(textures);
    TRenderInput input;
    try {
        input = ReadInput(file, scene, textures, errors);
    } catch (const EShadeforge& error) {
        errors << file.string() << ": " << error.what() << '\n';
        return rsBadArguments;
    }

    // Each compiler line names the file of its stage and, where the driver gives one, the line.
    const TglLogHandler log = [&](const TglShaderObject* sender, const std::string& line) {
        const std::size_t stage = sender ? StageIndex(sender->ShaderType()) : 1;
        const std::string& where = sender ? input.Files[stage] : options.File;
        if (sender) {
            if (const auto error = ParseLogLine(ShaderStageTag(sender->ShaderType()) + line)) {
                errors << where << ':' << error->Line << ": " << error->Message << '\n';
                return;
            }
        }
        if (!Blank(line))
            errors << where << ": " << line << '\n';
    };
    // The log is attached after creation: the objects' notices of their own birth are no messages.
    auto program = std::make_unique<TglShaderProgram>();
    program->OnLog = log;
    for (std::size_t stage = 0; stage < 3; ++stage) {
        if (Blank(input.Sources[stage]))
            continue;
        auto object = std::make_unique<TglShaderObject>(kStageTypes[stage]);
        object->OnLog = log;
        object->Source = input.Sources[stage];
        object->Includes = {input.Files[stage], input.ProjectFolder};
        // A Shadertoy shader is compiled wrapped with its inputs; its lines stay the file's.
        if (TStageSource source = StageSource(kStageTypes[stage], object->Source); source.WrappedVersion != 0)
            object->CompileSource = std::move(source.Text);
        program->Add(std::move(object));
    }
    ApplyGeometryDefaults(*program);
    program->Link();
    if (program->Count() == 0 || !program->AllCompiled() || !program->Linked()) {
        if (program->Count() == 0)
            errors << file.string() << ": no shader to draw\n";
        return rsFailed;
    }

    // The buffers, each with its file's name in its messages.
    std::vector<const TglShaderProgram*> programs = {program.get()};
    for (int index = 0; index < scene.Buffers.Count(); ++index) {
        const std::string& where = input.BufferFiles[static_cast<std::size_t>(index)];
        const TglLogHandler bufferLog = [&](const TglShaderObject* sender, const std::string& line) {
            if (sender)
                if (const auto error = ParseLogLine(ShaderStageTag(GL_FRAGMENT_SHADER) + line)) {
                    errors << where << ':' << error->Line << ": " << error->Message << '\n';
                    return;
                }
            if (!Blank(line))
                errors << where << ": " << line << '\n';
        };
        auto pass = BuildBufferProgram(input.BufferSources[static_cast<std::size_t>(index)], bufferLog,
                                       {where, input.ProjectFolder});
        if (!pass->AllCompiled() || !pass->Linked())
            return rsFailed;
        pass->OnLog = nullptr;
        for (int i = 0; i < pass->Count(); ++i)
            pass->GetShaderObject(i)->OnLog = nullptr;
        programs.push_back(pass.get());
        scene.Buffers.SetProgram(index, std::move(pass));
    }

    // The shader's own uniforms: the project's values first, then the command line's.
    TUniformValues uniforms;
    uniforms.TextureList = &textures;
    uniforms.ReadText(input.Uniforms);
    uniforms.Rebuild(programs);
    for (const std::string& assignment : options.Uniforms)
        if (const std::string problem = uniforms.Assign(assignment); !problem.empty()) {
            errors << "shadeforge render: --uniform " << assignment << ": " << problem << '\n';
            return rsBadArguments;
        }

    TRecordSettings settings;
    settings.Start = options.Time;
    settings.Frames = options.Frames;
    settings.Fps = options.Fps;
    settings.Width = options.Width;
    settings.Height = options.Height;
    settings.Output = options.Output;
    TRecordingInputs inputs;
    TFrameRenderer renderer;
    renderer.Uniforms = &uniforms;
    const bool showProgress = progress && (options.Frames > 1 || IsVideoName(options.Output));
    try {
        Record(
            settings,
            [&](double time, int) {
                return renderer.RenderImage(scene, program.get(), &inputs.At(time), options.Width,
                                            options.Height);
            },
            [&](const TRecordProgress& step) {
                if (showProgress)
                    ShowProgress(errors, step);
                return true;
            });
    } catch (const EShadeforge& error) {
        errors << (showProgress ? "\n" : "") << error.what() << '\n';
        return rsFailed;
    }
    if (showProgress)
        errors << '\n';
    return rsWritten;
}
