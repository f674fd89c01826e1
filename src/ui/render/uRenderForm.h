// The preview window: it owns the program's one GL context, the shader program built from the three
// editors and the scene, which its tree view and property editor show and edit. It compiles and links on
// the main window's Compile and Run, sends every compiler line to the log, has the frame renderer draw
// frame after frame while the preview is on the screen, and lets the mouse move the camera and the
// selected object. Its controls are parts (ui/render/u*Part, the panels) that it assembles into a window
// of its own or lends to the workspace's docks.
#pragma once

#include "gl/uFrameRenderer.h"
#include "gl/uScene.h"
#include "gl/uShaderInputs.h"
#include "gl/uUniformValues.h"
#include "gl/uglContext.h"
#include "gl/uglShader.h"
#include "gl/uglUtils.h"
#include "ui/render/uOutputFiles.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QKeyEvent;
class QMouseEvent;
class QOffscreenSurface;
class QPushButton;
class QScreen;
class QScrollArea;
class QTimer;
class QTreeView;
class QWheelEvent;
class TBasicEditorForm;
class TBufferEditors;
class TBuffersPanel;
class TChannelsPanel;
class TLogForm;
class TModelLoader;
class TNewObjectForm;
class TObjPropertiesTree;
class TPostProcessingSettingsForm;
class TPreviewPart;
class TRenderPanel;
class TRenderSettingsPart;
class TSceneTreePart;
class TTextureForm;
class TUniformsPanel;
class TWindowPlacements;
class TSceneModel;
class TSceneUndo;
class TglModel;
class TglObject;
class TglTextureList;
struct TRenderBlock;

// The parts of the render window, each a widget that knows nothing of where it sits.
struct TRenderParts {
    TPreviewPart* Preview;
    TSceneTreePart* Scene;
    TObjPropertiesTree* Properties;
    TRenderSettingsPart* Settings;
    TUniformsPanel* Uniforms;
    TBuffersPanel* Buffers;
    TChannelsPanel* Channels;
};

class TRenderForm : public QDialog {
    Q_OBJECT
public:
    TRenderForm(TLogForm& logForm, std::array<TBasicEditorForm*, 3> editors, TTextureForm& textureForm,
                TNewObjectForm& newObjectForm, TPostProcessingSettingsForm& postProcessingForm,
                QWidget* parent = nullptr);
    ~TRenderForm() override;

    // Set before Initialize: what the render window needs of the main window.
    std::function<QString()> ProjectFileName;
    std::function<void(bool)> EnableCompileCommands;
    std::function<void()> ShowLog;
    // Runs before Initialize shows a message (the splash steps aside).
    std::function<void()> BeforeMessage;
    // Told of each file "Save image" or "Record..." wrote (a sequence's first frame), with the message
    // saying so.
    std::function<void(const QString& message, const QString& path)> OnFileWritten;

    // Creates the render context, the shader program and the empty scene. False when there is no
    // context and the user chose not to go on.
    bool Initialize();

    void CompileProgram();
    // Compiles, links and, when both succeed, shows the preview without a modal loop: the editors and
    // menus stay usable while frames are drawn. The shader's time starts again.
    void CompileAndRun();
    // Shows or raises the preview (the window, or the workspace's dock that holds it) with the drawing
    // surface in place of the start page.
    void ShowPreview();
    // The preview is on the screen (the window shown, or the workspace's preview in view).
    bool PreviewShown() const;

    // The parts, for a layout that holds them instead of this window (the workspace).
    TRenderParts Parts() const;
    // Lent: the window hides and the parts belong to whoever placed them; while lent, ShowPreview asks
    // OnShowPreview. Given back: the parts return into this window.
    void LendParts(bool lent);
    bool PartsLent() const { return m_partsLent; }
    std::function<void()> OnShowPreview;
    // Whether the preview is in view where the parts are lent.
    std::function<bool()> LentPreviewShown;
    // Builds a new program from the editors; only when it compiled and linked does it replace the one
    // drawn. One block of log lines per call; the banner tells whether the drawn program is the last
    // good one. True when the new program is in use.
    bool CompileLive();
    bool LiveBannerShown() const;
    void ShowLiveBanner(bool show);
    // Loads a shader program file into the editors (after the save question for modified editors);
    // false when nothing was loaded.
    bool OpenProgramFile(const QString& fileName);

    // One frame on the panel, when it is on the screen.
    void RenderFrame();
    // The next normal frame as an image (device pixels), or a null image when nothing was drawn.
    QImage GrabFrame();
    // Asks for a size and a ".png" name and writes a frame of that size there, drawn offscreen.
    void SaveImage();
    // Asks what to record and records it to PNGs or a video, drawn offscreen (ui/render/uRecordDialog).
    void Record();

    // Where the window was on today's screens in an earlier run; set once before it shows (none: it
    // centres itself, or goes beside the editors for a live run). It keeps the window's geometry when
    // the window hides.
    void SetWindowPlacements(TWindowPlacements* placements) { m_windowPlacements = placements; }

    // The editors of a canvas's buffers; set once before Initialize (none: a canvas has no buffers).
    void SetBufferEditors(TBufferEditors* editors);
    TBufferEditors* BufferEditors() const { return m_bufferEditors; }
    // A new buffer after the last, with its editor shown; false at four.
    bool AddBuffer();
    // Removes a buffer with its editor after the save question for it; false when the user kept it.
    bool RemoveBuffer(int index);
    // Every buffer and its editor go, without a question (a new or another project).
    void ClearBuffers();
    // The buffer list of a project: the editors load the files it names (a relative name from
    // `projectFolder`); a file that cannot be read leaves its editor empty with one warning.
    void LoadBuffers(const std::string& text, const QString& projectFolder);
    // The buffer list for the project, naming the editors' files.
    std::string BuffersText();
    // Time, frame count and the buffers' contents start again from zero.
    void RestartTime();
    // A picture file becomes a new texture slot that the image's channel reads, upright; false (the log
    // says why, nothing changed) for a file that is no readable picture.
    bool FillChannel(int channel, const QString& file);
    // The channel a picture dropped on the canvas fills: the first that reads nothing or an empty slot,
    // else channel 0.
    int FirstFreeChannel() const;
    // The groups that show the image's channels show them again.
    void ShowChannels();

    TScene& Scene() { return m_scene; }
    TSceneModel& SceneModel() const { return *m_sceneModel; }

    void NewScene();
    // The scene's switches, with the controls showing them.
    void ApplySwitches(const TSceneSwitches& switches);
    // Scene or canvas; the controls of the scene show only with the scene.
    void SetMode(TSceneMode mode);
    TSceneMode Mode() const { return m_scene.Mode; }
    void WriteToStream(TStream& stream);
    // Parses the whole block first; on a fault it raises and the scene and settings stay as they were.
    void ReadFromStream(TStream& stream);
    // Replaces the scene and the settings with a block read whole; the controls follow.
    void ApplyRenderBlock(TRenderBlock block);
    void ApplyLanguage();
    void ArrangeControls();

    // The pick name under a point of the panel (device pixels, y from the bottom), 0 for none.
    GLuint Pick(int x, int y);
    // Selects the node's object (false for a node without one) and shows it in the property editor.
    bool SelectObject(TSceneNode* node);
    // Adds a node to the scene and makes it the tree's current node.
    TSceneNode* AddObjectNode(TSceneNode* parent, std::unique_ptr<TglObject> object);
    // Adds a model of `fileName` under `parent` (the root when none) and starts reading it.
    TglModel* AddModel(const QString& fileName, TSceneNode* parent = nullptr);
    // Deletes a node with its subtree; the root stays.
    void DeleteNode(TSceneNode* node);
    void ClearObjectTree();
    // The tree view's current node (what Add and Delete work on), and moving it.
    TSceneNode* CurrentNode() const;
    void SetCurrentNode(TSceneNode* node);

    // The history of the scene's changes (ui/render/uSceneUndo).
    TSceneUndo& SceneUndo() const { return *m_sceneUndo; }
    // Whether the scene has the keyboard: the focus in the tree, the property editor or the settings, or
    // the last click was on the panel.
    bool SceneHasFocus() const;
    // Undoes or redoes the scene's last step when the scene has the keyboard; false when it has not.
    bool UndoSceneStep();
    bool RedoSceneStep();
    // Aims the camera so the selected object fills the view, or the whole scene when none is selected.
    void FrameSelected();

    // Makes the render context current on the panel when it is on the screen, else on a hidden surface.
    bool MakeCurrent();

    TglShaderProgram* ShaderProgram() const { return m_shaderProgram.get(); }
    TgluFrameBufferObject* PostProcessBuffer() const { return m_scene.PostProcessBuffer(); }
    TglTextureList& TextureList() const;

    TPreviewPart* PreviewPart;
    TSceneTreePart* SceneTreePart;
    TRenderSettingsPart* SettingsPart;
    TRenderPanel* RenderPanel;
    QWidget* RenderPanelHost;
    QScrollArea* SettingsScroll;
    QGroupBox* SettingsGroup;
    // The parts' controls under the names the window gives them.
    QLabel* ModeCBLab;
    QComboBox* ModeCB;
    QTreeView* ObjectsVST;
    QPushButton* AddObjBt;
    QPushButton* AddChildBt;
    QPushButton* DelObjBt;
    QPushButton* ClearObjTreeBt;
    TObjPropertiesTree* ObjPropertiesVST;
    QCheckBox* EnableLightCB;
    QCheckBox* EnableShaderCB;
    QCheckBox* EnableCullFaceCB;
    QCheckBox* EnableTextureCB;
    QCheckBox* EnableVSync;
    QCheckBox* PostProcessingShaderCB;
    QPushButton* PostProcessingShaderBt;
    QLabel* FrontFaceCBLab;
    QComboBox* FrontFaceCB;
    QLabel* BackFaceCBLab;
    QComboBox* BackFaceCB;
    QLabel* FPSLab;
    QPushButton* SaveImageBt;
    QPushButton* RecordBt;
    QCheckBox* LiveCB;
    QPushButton* PauseTimeBt;
    QPushButton* RestartTimeBt;
    QLabel* LiveBanner;
    TUniformsPanel* UniformsPanel;
    TBuffersPanel* BuffersPanel;
    TChannelsPanel* ChannelsPanel;
    // Reads the scene's models in the background and uploads them into this window's context.
    TModelLoader* ModelLoader;

    // u_time, u_resolution, u_mouse and u_frame for the shaders that declare them.
    TShaderInputs ShaderInputs;
    // The values of the shader's own uniforms, which UniformsPanel shows and every frame sets.
    TUniformValues UniformValues;

    bool ContextReady = false;
    TRenderContext Context;
    TgluTimer FrameTimer;
    QPoint LastMousePos;
    // The proposed names and folders of images and recordings, and the choices kept for them.
    TOutputFiles Outputs;

signals:
    void LiveToggled(bool on);
    // The preview went from the screen by the user's hand (the window or its dock closed).
    void PreviewClosed();
    // Scene or canvas.
    void ModeChanged(TSceneMode mode);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    // The parts into this window's column, in their order.
    void AssembleParts();
    void PlaceControls();
    void PlaceBeside(const QWidget* other);
    // Takes the geometry kept for today's screens; false when there is none.
    bool RestorePlacement();
    void RememberPlacement();
    // The frames of the program's other visible windows on `screen`, united.
    QRect OtherWindowsArea(const QScreen* screen) const;
    void BuildProgram(TglShaderProgram& program);
    // Builds every buffer's program from its editor; one that compiles and links replaces the buffer's,
    // one that fails leaves the last good one and marks its editor. The letters of those that failed.
    QString BuildBuffers();
    // The image's program and the buffers' for the uniform controls.
    void UniformsFromPrograms();
    void BeginCompileLog();
    void EndCompileLog();
    void LogShaderMessage(const TglShaderObject* sender, bool fromProgram, const std::string& text);
    void UpdateFPSLabel();
    void CreateModelLoader();
    // The switches and face modes of the scene shown in the check boxes and drop-downs.
    void ShowSwitches();
    void ScheduleFrame();
    bool Drawing() const;
    bool PanelOnScreen() const;
    void AddObject(bool asChild);
    void EditPostProcessingSize();

    void PanelMouseDown(QMouseEvent* event);
    void PanelMouseMove(QMouseEvent* event);
    void PanelDoubleClick(QMouseEvent* event);
    QPoint DevicePoint(const QPoint& point) const;
    // Records the drag's change of the selected object as one step.
    void EndObjectDrag();
    void FrameNode(const TSceneNode* node);
    // Reads a model the user added and frames it once it is read.
    void LoadAndFrame(TglModel& model);
    // The history, the keyboard claim of the panel and the framing of models the user adds.
    void SetUpSceneUndo();
    // Files dropped on the panel: a picture fills a channel of a canvas or textures the object under
    // it; a model joins the scene.
    void ConnectDrops();
    void PanelDrop(const QString& file, const QPoint& point);
    void DropOnObject(const QString& file, const QPoint& point);
    void DropModel(const QString& file);
    void LogUnusedDrop(const QString& file, const QString& why);

    TBufferEditors* m_bufferEditors = nullptr;
    TWindowPlacements* m_windowPlacements = nullptr;
    TLogForm& m_logForm;
    std::array<TBasicEditorForm*, 3> m_editors;
    TTextureForm& m_textureForm;
    TNewObjectForm& m_newObjectForm;
    TPostProcessingSettingsForm& m_postProcessingForm;

    TScene m_scene;
    TSceneModel* m_sceneModel;
    TFrameRenderer m_renderer;
    std::unique_ptr<TglShaderProgram> m_shaderProgram;
    std::unique_ptr<QOffscreenSurface> m_hiddenSurface;
    QTimer* m_frameLoop;
    qint64 m_frameStart = 0;
    int m_bestSampleCount = 0;
    bool m_cursorWarps = true;
    bool m_exposureReported = true;
    bool m_placesWindows = true;
    bool m_panelWasCurrent = false;
    bool m_placed = false;
    bool m_recording = false;
    bool m_partsLent = false;
    QImage* m_capture = nullptr;
    std::unique_ptr<TSceneUndo> m_sceneUndo;
    // What the drag under way did to the selected object ("Move object"), empty while it did nothing.
    QString m_dragText;
    // The panel has no widget focus of its own: a click on it gives the scene the keyboard until
    // another widget takes the focus.
    bool m_panelClicked = false;
    // The loads of models to frame when they are read.
    std::set<std::uint64_t> m_framedLoads;
    std::vector<const TglModel*> m_droppedModels; // still being read: one that fails leaves the scene
};
