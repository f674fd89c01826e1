/*
 * Carries a shader project between the windows and its file, asking about unsaved work before
 * anything is replaced. The new and open commands start with QuerySave and stop when it returns
 * false. Saving writes the editors' sources first, because the project records their paths, then
 * builds the project in memory and puts it on disk in one step. Reading parses the bytes into a
 * TProjectData, which ApplyProjectData then spreads over the editors and the render window.
 * SceneState and ApplySceneState use the same format for a draft, without touching the editors or
 * any file. The main window holds the open project's name, and an empty name means none.
 */
#include "ui/app/uProjectCommands.h"

#include "core/uCanvasTemplates.h"
#include "gl/uProjectFile.h"
#include "gl/uglModel.h"
#include "gl/uglObjects.h"
#include "gl/uglTextureList.h"
#include "ui/app/uMainForm.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uBasicEditorForm.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/render/uModelLoader.h"
#include "ui/render/uRenderForm.h"
#include "ui/render/uSceneUndo.h"
#include "ui/render/uUniformsPanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The project's texture folder: "texture" beside the project file, with a trailing separator.
std::string TextureFolderOf(const QString& projectFile)
{
    // For "/work/wave.spr" this gives "/work/texture/". The separator is added by hand because
    // filePath returns none at the end.
    return QDir(QFileInfo(projectFile).absolutePath()).filePath("texture").toStdString() + "/";
}

// The project settings: what the preview shows ("scene" or "canvas"), and the values of the shader's
// own uniforms in their text form.
constexpr const char* kModeSetting = "mode";
constexpr const char* kUniformsSetting = "uniforms";
// WriteProject and SceneState write these three keys and ApplyProjectData looks them up again, so
// a renamed key would no longer find the value in files already saved.
constexpr const char* kBuffersSetting = "buffers";

} // namespace

// Keeps references and plain pointers and deletes none of them, so the windows must outlive this
// object.
TProjectCommands::TProjectCommands(TMainForm& mainForm, std::array<TBasicEditorForm*, 3> editors,
                                   TRenderForm& renderForm)
    : m_mainForm(mainForm), m_editors(editors), m_renderForm(renderForm)
{
}

QWidget* TProjectCommands::DialogParent() const
{
    // Qt reports no active window while the application is in the background; the main window is
    // the parent then.
    return QApplication::activeWindow() ? QApplication::activeWindow() : &m_mainForm;
}

void TProjectCommands::ShowWarning(int number, const QString& fallback, const QString& name) const
{
    // The text is looked up by number, with `fallback` as its English form, and `name` fills the
    // %s in it.
    QMessageBox::warning(DialogParent(), QApplication::applicationDisplayName(),
                         WithName(StringText(number, fallback.toStdString()), name));
}

void TProjectCommands::ShowError(int number, const QString& fallback, const QString& name) const
{
    QMessageBox::critical(DialogParent(), QApplication::applicationDisplayName(),
                          WithName(StringText(number, fallback.toStdString()), name));
}

// Editors and buffer editors count alike: one modified text is enough for the question. On Yes the
// answer is SaveProject's own result, so cancelling a file dialog during the save also stops the
// command that asked.
bool TProjectCommands::QuerySave()
{
    bool modified = false;
    for (const TBasicEditorForm* editor : m_editors)
        modified = modified || editor->Modified;
    // The pointer may be null, so buffers are looked at only when there is an editor set for them.
    if (const TBufferEditors* buffers = m_renderForm.BufferEditors())
        for (int i = 0; i < buffers->Count(); ++i)
            modified = modified || buffers->Editor(i)->Modified;
    if (!modified)
        return true;
    switch (AskYesNoAbort(DialogParent(), StringText(117, "Save?"))) {
    case QMessageBox::Yes:
        return SaveProject();
    case QMessageBox::No:
        return true;
    // Abort ends here, as does any answer other than Yes and No, so an unclear answer never
    // discards work.
    default:
        return false;
    }
}

void TProjectCommands::ClearWorkspace()
{
    // The render window's context has to be current before the scene, buffers and textures that
    // live in it are dropped.
    m_renderForm.MakeCurrent();
    m_renderForm.NewScene();
    m_renderForm.ClearBuffers();
    m_renderForm.TextureList().Clear();
    m_renderForm.UniformValues.Clear();
    // The panel is refreshed after the values are cleared, and the channels after the buffers and
    // textures are gone, so both show the emptied state.
    m_renderForm.UniformsPanel->ShowUniforms();
    m_renderForm.ShowChannels();
}

// `sources` follows the order of the editors: vertex, fragment, then the third stage, where the
// callers pass an empty text.
void TProjectCommands::NewSources(const std::array<const char*, 3>& sources)
{
    m_mainForm.ProjectFileName.clear();
    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        m_editors[i]->NewSource();
        m_editors[i]->SetText(QString::fromUtf8(sources[i]));
        // Cleared last, after SetText, so that an untouched template does not raise the save
        // question on the next command.
        m_editors[i]->Modified = false;
    }
}

void TProjectCommands::NewProject()
{
    if (!QuerySave())
        return;
    m_mainForm.ProjectFileName.clear();
    for (TBasicEditorForm* editor : m_editors)
        editor->NewSource();
    ClearWorkspace();
    ++m_workspaceChanges;
}

bool TProjectCommands::NewCanvas()
{
    if (!QuerySave())
        return false;
    NewSources({kCanvasVertexTemplate, kCanvasFragmentTemplate, ""});
    ClearWorkspace();
    m_renderForm.SetMode(TSceneMode::Canvas);
    ++m_workspaceChanges;
    return true;
}

// Differs from NewCanvas only in the fragment text; the vertex shader and the canvas mode are the
// same.
bool TProjectCommands::NewShadertoy()
{
    if (!QuerySave())
        return false;
    NewSources({kCanvasVertexTemplate, kShadertoyTemplate, ""});
    ClearWorkspace();
    m_renderForm.SetMode(TSceneMode::Canvas);
    ++m_workspaceChanges;
    return true;
}

// The scene is filled only after ClearWorkspace, which would otherwise remove the new nodes again.
bool TProjectCommands::NewScene(const QString& modelFile)
{
    if (!QuerySave())
        return false;
    NewSources({kSceneVertexTemplate, kSceneFragmentTemplate, ""});
    ClearWorkspace();
    m_renderForm.SetMode(TSceneMode::Scene);
    TScene& scene = m_renderForm.Scene();
    // A light above, to the right and in front, where the default camera looks from.
    auto light = std::make_unique<TglLightObj>();
    light->Name = NamedText("SCENE_LIGHT", "Light").toStdString();
    light->Matrix = TranslationMatrix({4, 6, 5});
    // The node takes ownership, so the light's name and matrix are set before the move; `light` is
    // empty afterwards.
    m_renderForm.AddObjectNode(scene.Root(), std::move(light));
    if (modelFile.isEmpty()) {
        auto sphere = std::make_unique<TglSphere>();
        sphere->Name = NamedText("SCENE_SPHERE", "Sphere").toStdString();
        // Smooth enough that the highlight shows the shading, and a colour that shows the light.
        sphere->StackCount = 32;
        // Twice as many slices as stacks gives equal steps both ways: 180 / 32 and 360 / 64 are
        // both 5.625 degrees.
        sphere->SliceCount = 64;
        sphere->Color = {0.95f, 0.55f, 0.2f, 1};
        // Builds the mesh from the counts set above, so it must follow them.
        sphere->UpdateVBO();
        m_renderForm.AddObjectNode(scene.Root(), std::move(sphere));
        scene.Camera.Distance = -6;
    } else {
        m_renderForm.AddModel(modelFile);
    }
    // Works on a copy and changes two switches, so the others keep their values when the set is
    // applied.
    TSceneSwitches switches = scene.Switches;
    switches.Shader = true;
    switches.Lighting = true;
    m_renderForm.ApplySwitches(switches);
    // The new scene is where the history starts, not a row of steps to undo.
    m_renderForm.SceneUndo().Clear();
    ++m_workspaceChanges;
    return true;
}

// The file dialog starts in the open project's folder, if there is one. Cancelling it after the
// save question leaves the current project open.
void TProjectCommands::OpenProject()
{
    if (!QuerySave())
        return;
    QFileDialog dialog(DialogParent());
    dialog.setObjectName("OpenProjectDialog");
    // Qt's own dialog is used instead of the platform's, so it is a real widget that carries the
    // object name given above.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFilters(StringText(112, "")));
    if (!m_mainForm.ProjectFileName.isEmpty())
        dialog.setDirectory(QFileInfo(m_mainForm.ProjectFileName).absolutePath());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ReadProject(dialog.selectedFiles().first());
}

void TProjectCommands::OpenProjectFile(const QString& fileName)
{
    if (QuerySave())
        ReadProject(fileName);
}

// Only chooses a name: nothing is written, and whether the file exists is left to WriteProject,
// which sees the name with its final extension.
QString TProjectCommands::ChooseProjectName()
{
    QFileDialog dialog(DialogParent());
    dialog.setObjectName("SaveProjectDialog");
    PrepareSaveDialog(dialog, StringText(112, ""));
    const QString current = m_mainForm.ProjectFileName;
    if (!current.isEmpty())
        dialog.setDirectory(QFileInfo(current).absolutePath());
    dialog.selectFile(current.isEmpty() ? QStringLiteral("Shader.spr") : QFileInfo(current).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString name = dialog.selectedFiles().first();
    // The test ignores case: "wave" becomes "wave.spr" and "wave.txt" becomes "wave.txt.spr",
    // while "Wave.SPR" stays as it is.
    if (!name.toLower().endsWith(".spr"))
        name += ".spr";
    return name;
}

// An editor with a file saves to it, one with text but no file asks for a name, and an empty one
// without a file is skipped. False means the project file was not written, though sources saved
// before the stop remain saved.
bool TProjectCommands::SaveProject()
{
    for (TBasicEditorForm* editor : m_editors) {
        // A source that cannot be saved stops the project save: the project would name a stale file.
        if (!editor->FileName.isEmpty()) {
            if (!editor->Save())
                return false;
        } else if (!editor->Text().isEmpty() && !editor->SaveAs()) {
            return false;
        }
    }
    // Buffers without a file are passed over here, since WriteProject derives their names from the
    // project's path, which may not be chosen yet.
    if (const TBufferEditors* buffers = m_renderForm.BufferEditors())
        for (int i = 0; i < buffers->Count(); ++i)
            if (!buffers->Editor(i)->FileName.isEmpty() && !buffers->Editor(i)->Save())
                return false;
    if (!m_mainForm.ProjectFileName.isEmpty())
        return WriteProject(m_mainForm.ProjectFileName, true);
    const QString name = ChooseProjectName();
    return !name.isEmpty() && WriteProject(name, false);
}

// Each editor holding text asks for a new name, even when it already has a file, and the project
// name is asked last. The first refusal ends the command.
bool TProjectCommands::SaveProjectAs()
{
    for (TBasicEditorForm* editor : m_editors)
        if (!editor->Text().isEmpty() && !editor->SaveAs())
            return false;
    const QString name = ChooseProjectName();
    return !name.isEmpty() && WriteProject(name, false);
}

bool TProjectCommands::WriteProject(const QString& fileName, bool ownName)
{
    if (!ownName && QFileInfo::exists(fileName)) {
        switch (AskYesNoAbort(DialogParent(), WithName(StringText(113, "Overwrite %s?"), fileName))) {
        case QMessageBox::Yes:
            break;
        case QMessageBox::No: {
            const QString other = ChooseProjectName();
            // The newly chosen name goes through the same check, so the question repeats until a
            // free name is given, an overwrite is accepted or the user cancels.
            return !other.isEmpty() && WriteProject(other, false);
        }
        default:
            return false;
        }
    }
    // A buffer never saved goes beside the project, named after it ("wave-buffer-a.frag").
    if (const TBufferEditors* buffers = m_renderForm.BufferEditors())
        for (int i = 0; i < buffers->Count(); ++i) {
            TBasicEditorForm* editor = buffers->Editor(i);
            if (!editor->FileName.isEmpty())
                continue;
            const QFileInfo project(fileName);
            // completeBaseName drops only the last extension: "wave.v2.spr" gives names starting
            // with "wave.v2-buffer-". This must precede BuffersText below, so that the buffers
            // have their files when they are recorded.
            const QString name = project.absoluteDir().filePath(
                project.completeBaseName() + QStringLiteral("-buffer-") +
                QChar(TCanvasBuffers::Letter(i)).toLower() + editor->StageExtension());
            if (!editor->SaveSourceFile(name, false))
                return false;
        }
    m_renderForm.MakeCurrent();
    // Models go into the "models" folder beside the project, which then names them relative to itself.
    try {
        // Runs before WriteToStream, because the scene's model paths must already point to the
        // copies when they are written.
        CopyModelsIntoFolder(m_renderForm.Scene(), QFileInfo(fileName).absolutePath().toStdString());
    } catch (const EShadeforge&) {
        ShowError(120, "Error while saving %s", fileName);
        return false;
    }
    m_renderForm.ModelLoader->Rewatch();
    // Everything is collected in memory, so the project file on disk is not touched until the
    // content is complete.
    TMemoryStream stream;
    std::array<std::string, 3> paths;
    // An editor without a file leaves an empty path, which ApplyProjectData reads back as an empty
    // editor with no warning.
    for (std::size_t i = 0; i < 3; ++i)
        paths[i] = m_editors[i]->FileName.toStdString();
    WriteProjectHeader(stream, paths);
    m_renderForm.WriteToStream(stream);
    m_renderForm.TextureList().WriteTextureBlock(stream, TextureFolderOf(fileName));
    WriteProjectSettings(stream,
                         {{kModeSetting, m_renderForm.Mode() == TSceneMode::Canvas ? "canvas" : "scene"},
                          {kUniformsSetting, m_renderForm.UniformValues.WriteText()},
                          {kBuffersSetting, m_renderForm.BuffersText()}});
    try {
        // Replaces the file as a whole: when the write fails, the previous project file is still
        // there.
        WriteFileAtomically(fileName.toStdString(), stream.Bytes());
    } catch (const EShadeforge&) {
        ShowError(120, "Error while saving %s", fileName);
        return false;
    }
    // Reached only after a successful write, so a failed save neither renames the open project nor
    // enters the recent list.
    m_mainForm.ProjectFileName = fileName;
    m_mainForm.Recent().AddProject(fileName);
    return true;
}

bool TProjectCommands::ReadProject(const QString& fileName)
{
    m_mainForm.ProjectFileName.clear();
    if (!QFileInfo(fileName).isFile()) {
        ShowWarning(119, "File not found: %s", fileName);
        return false;
    }
    // The whole file is checked before anything changes: a damaged project leaves everything as it was.
    m_renderForm.MakeCurrent();
    TProjectData data;
    try {
        // Reading and parsing share one try block, so an unreadable file and a malformed one end
        // in the same message.
        TMemoryStream stream(ReadFileBytes(fileName.toStdString()));
        data = ReadProjectData(stream);
    } catch (const EShadeforge&) {
        ShowError(120, "Error while loading %s", fileName);
        return false;
    }

    ApplyProjectData(data, QFileInfo(fileName).absolutePath(), TextureFolderOf(fileName), true);
    ++m_workspaceChanges;
    m_mainForm.ProjectFileName = fileName;
    m_mainForm.Recent().AddProject(fileName);
    return true;
}

// Shared by ReadProject and ApplySceneState. `data` is consumed, since its render block is moved
// out, so it cannot be applied twice.
void TProjectCommands::ApplyProjectData(TProjectData& data, const QString& folder,
                                        const std::string& textureFolder, bool loadSources)
{
    if (data.Version < 100)
        return;
    // With `loadSources` false the loop runs zero times, and the editors keep their texts and
    // files.
    for (std::size_t i = 0; i < 3 && loadSources; ++i) {
        TBasicEditorForm* editor = m_editors[i];
        const QString path = QString::fromStdString(data.SourcePaths[i]);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            editor->LoadSourceFile(path);
            continue;
        }
        if (!path.isEmpty())
            ShowWarning(119, "File not found: %s", path);
        // No file behind the editor: a later save must never write its empty text over another file.
        editor->NewSource();
        editor->SetText(QString());
    }
    m_renderForm.ApplyRenderBlock(std::move(data.Render));
    // Needs the scene from the render block above: the models to load are the ones it names, with
    // relative names resolved against `folder`.
    m_renderForm.ModelLoader->LoadAll(folder);
    // Anything other than "canvas", a missing setting included, selects the scene.
    m_renderForm.SetMode(ProjectSetting(data, kModeSetting) == "canvas" ? TSceneMode::Canvas
                                                                        : TSceneMode::Scene);
    // The values wait for the next link of a program with uniforms of those names and types.
    m_renderForm.UniformValues.Clear();
    m_renderForm.UniformValues.ReadText(ProjectSetting(data, kUniformsSetting));
    m_renderForm.UniformsPanel->ShowUniforms();
    m_renderForm.LoadBuffers(ProjectSetting(data, kBuffersSetting), folder);
    TglTextureList& textures = m_renderForm.TextureList();
    textures.TextureFolder = textureFolder;
    // The names are optional in the data, so they are dereferenced only when present.
    if (data.TextureNames)
        textures.LoadTextureNames(*data.TextureNames, textures.TextureFolder);
    // Comes last, when both the buffers and the textures that can feed the channels are in place.
    m_renderForm.ShowChannels();
}

std::string TProjectCommands::SceneState()
{
    // As a project is written, but nothing is copied: the textures keep the paths they have. The editors'
    // files are no part of it: an editor keeps its own draft.
    TMemoryStream stream;
    // Three empty source paths keep the header in the form ReadProjectData expects.
    WriteProjectHeader(stream, {});
    m_renderForm.WriteToStream(stream);
    TglTextureList::WriteTextureNames(stream, m_renderForm.TextureList().FileNames());
    WriteProjectSettings(stream,
                         {{kModeSetting, m_renderForm.Mode() == TSceneMode::Canvas ? "canvas" : "scene"},
                          {kUniformsSetting, m_renderForm.UniformValues.WriteText()},
                          {kBuffersSetting, m_renderForm.BuffersText()}});
    return stream.Bytes();
}

// Parsing comes first, so bytes that fail to read return before the scene is touched. Success does
// not raise the workspace counter, unlike ReadProject.
bool TProjectCommands::ApplySceneState(const std::string& state, const QString& projectFileName)
{
    m_renderForm.MakeCurrent();
    TProjectData data;
    try {
        TMemoryStream stream(state);
        data = ReadProjectData(stream);
    } catch (const EShadeforge&) {
        return false;
    }
    // A draft of an unnamed project has no folder, so both the folder and the texture folder are
    // passed empty.
    const QString folder = projectFileName.isEmpty() ? QString() : QFileInfo(projectFileName).absolutePath();
    ApplyProjectData(data, folder,
                     projectFileName.isEmpty() ? std::string() : TextureFolderOf(projectFileName), false);
    return true;
}
