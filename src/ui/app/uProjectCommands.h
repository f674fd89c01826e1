// The project commands of the main window: new, open, save and save as, with the save question, the
// choice of a ".spr" name and the overwrite question. A project is read whole before it replaces the
// editors, the scene and the textures, and written whole or not at all.
#pragma once

#include <QString>

#include <array>
#include <string>

class QWidget;
class TBasicEditorForm;
class TMainForm;
class TRenderForm;
struct TProjectData;

class TProjectCommands {
public:
    TProjectCommands(TMainForm& mainForm, std::array<TBasicEditorForm*, 3> editors, TRenderForm& renderForm);

    // The save question when an editor is modified: false when the command must stop.
    bool QuerySave();
    void NewProject();
    // A new project whose editors hold the canvas shaders and whose preview is a canvas; false when the
    // save question stopped it.
    bool NewCanvas();
    // A canvas whose fragment editor holds a Shadertoy shader; false when the save question stopped it.
    bool NewShadertoy();
    // A new project with a lit 3D scene: a light and a sphere, or the model of `modelFile`, drawn by a
    // core-profile Blinn-Phong pair in the editors; false when the save question stopped it.
    bool NewScene(const QString& modelFile = QString());
    void OpenProject();
    // The command line's project: as OpenProject without the file dialog.
    void OpenProjectFile(const QString& fileName);
    bool SaveProject();
    bool SaveProjectAs();

    bool ReadProject(const QString& fileName);
    // `ownName`: the path is the open project's, so no overwrite question.
    bool WriteProject(const QString& fileName, bool ownName);
    // Asks for a project name with ".spr" appended when missing; empty when cancelled.
    QString ChooseProjectName();

    // Counts the times the editors, the scene and the textures were replaced (a new project or canvas, a
    // project read): a command the user stopped (Abort to the save question, a damaged file) leaves it.
    int WorkspaceChanges() const { return m_workspaceChanges; }

    // The scene, the textures' paths and the project settings in the project format, copying nothing:
    // what a draft keeps of the work beside the editors' texts.
    std::string SceneState();
    // Puts a SceneState back, the project's folder resolving its relative names; false (nothing changed)
    // for bytes that do not read whole.
    bool ApplySceneState(const std::string& state, const QString& projectFileName);

private:
    // Empties the scene, the buffers, the textures and the uniform values.
    void ClearWorkspace();
    // A new unnamed project whose editors hold `sources`, unmodified.
    void NewSources(const std::array<const char*, 3>& sources);
    // Replaces the editors' files, the scene, the settings and the textures with a project's, read whole.
    // `loadSources`: the editors take the project's files too.
    void ApplyProjectData(TProjectData& data, const QString& folder, const std::string& textureFolder,
                          bool loadSources);
    QWidget* DialogParent() const;
    void ShowWarning(int number, const QString& fallback, const QString& name) const;
    void ShowError(int number, const QString& fallback, const QString& name) const;

    TMainForm& m_mainForm;
    std::array<TBasicEditorForm*, 3> m_editors;
    TRenderForm& m_renderForm;
    int m_workspaceChanges = 0;
};
