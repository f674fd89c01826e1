// The preview window: it owns the program's one GL context, the shader program built from the three
// editors, the scene tree with its property editor, the camera and the post-processing framebuffer. It
// compiles and links on the main window's Compile and Run, sends every compiler line to the log, draws
// frame after frame while it is visible, and lets the mouse move the camera and the selected object.
#pragma once

#include "gl/uShaderInputs.h"
#include "gl/uglContext.h"
#include "gl/uglShader.h"
#include "gl/uglUtils.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QOffscreenSurface;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWheelEvent;
class TBasicEditorForm;
class TLogForm;
class TNewObjectForm;
class TObjPropertiesTree;
class TPostProcessingSettingsForm;
class TRenderPanel;
class TTextureForm;
class TglObject;
class TglTextureList;
struct TRenderBlock;

class TRenderForm : public QDialog {
    Q_OBJECT
public:
    // Axis bits of ActiveAxes.
    static constexpr std::uint32_t AxisX = 1, AxisY = 2, AxisZ = 4;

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

    // Creates the render context, the shader program and the empty scene. False when there is no
    // context and the user chose not to go on.
    bool Initialize();

    void CompileProgram();
    // Compiles, links and, when both succeed, shows the window: modal, or beside the other windows so
    // the editors stay usable while frames are drawn. The shader's time starts again.
    void CompileAndRun(bool modal = true);
    // Builds a new program from the editors; only when it compiled and linked does it replace the one
    // drawn. One block of log lines per call; the banner tells whether the drawn program is the last
    // good one. True when the new program is in use.
    bool CompileLive();
    bool LiveBannerShown() const;
    void ShowLiveBanner(bool show);
    // Loads a shader program file into the editors (after the save question for modified editors);
    // false when nothing was loaded.
    bool OpenProgramFile(const QString& fileName);

    // One frame; the picking pass draws pick names into the selection buffer instead.
    void RenderFrame(bool picking);
    // The next normal frame as an image (device pixels), or a null image when nothing was drawn.
    QImage GrabFrame();
    // Asks for a ".png" name and writes the current frame there.
    void SaveImage();

    void NewScene();
    void WriteToStream(TStream& stream);
    // Parses the whole block first; on a fault it raises and the scene and settings stay as they were.
    void ReadFromStream(TStream& stream);
    // Replaces the scene and the settings with a block read whole.
    void ApplyRenderBlock(TRenderBlock block);
    void ApplyLanguage();
    void ArrangeControls();

    // The pick name under a point of the panel (device pixels, y from the bottom), 0 for none.
    GLuint Pick(int x, int y);
    bool SelectObject(QTreeWidgetItem* node);
    QTreeWidgetItem* AddObjectNode(QTreeWidgetItem* parent, std::unique_ptr<TglObject> object);
    // Deletes a node with its subtree; the root stays.
    void DeleteNode(QTreeWidgetItem* node);
    void ClearObjectTree();
    static TglObject* ObjectOfNode(const QTreeWidgetItem* node);
    // The node at a pre-order position (root 0), or null past the last node.
    QTreeWidgetItem* NodeAt(int index) const;

    // Makes the render context current on the panel when it is on the screen, else on a hidden surface.
    bool MakeCurrent();

    TglShaderProgram* ShaderProgram() const { return m_shaderProgram.get(); }
    TgluFrameBufferObject* PostProcessBuffer() const { return m_postProcessBuffer.get(); }
    TglTextureList& TextureList() const;

    TRenderPanel* RenderPanel;
    QWidget* RenderPanelHost;
    QScrollArea* SettingsScroll;
    QGroupBox* SettingsGroup;
    QTreeWidget* ObjectsVST;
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
    QCheckBox* LiveCB;
    QPushButton* PauseTimeBt;
    QPushButton* RestartTimeBt;
    QLabel* LiveBanner;

    // u_time, u_resolution, u_mouse and u_frame for the shaders that declare them.
    TShaderInputs ShaderInputs;

    bool ContextReady = false;
    TRenderContext Context;
    TgluTimer FrameTimer;
    QTreeWidgetItem* RootNode = nullptr;
    QTreeWidgetItem* SelectedNode = nullptr;
    int ObjectCount = 0;
    std::uint32_t ActiveAxes = 0;
    float CameraDistance = -10;
    float CameraRotX = 35;
    float CameraRotY = -25;
    TgluVector3f CameraTarget;
    QPoint LastMousePos;

signals:
    void LiveToggled(bool on);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void CreateControls();
    void PlaceControls();
    void PlaceBeside(const QWidget* other);
    void ApplyTimeButtonText();
    void InitGLState();
    void BuildProgram(TglShaderProgram& program);
    void BindProgramWithInputs();
    void BeginCompileLog();
    void EndCompileLog();
    void LogShaderMessage(const TglShaderObject* sender, bool fromProgram, const std::string& text);
    void UpdateFPSLabel();
    void UpdateProjection();
    void SetPerspective(double aspect);
    void DrawTree(QTreeWidgetItem* node, std::uint32_t flags, GLuint& index);
    void DrawMarkers();
    void DrawSelectedHandles(bool picking);
    void RunPostProcessingPass();
    void ScheduleFrame();
    bool Drawing() const;
    bool PanelOnScreen() const;
    void ApplyPolygonMode(QComboBox* box, GLenum face);
    void AddObject(bool asChild);
    void EditPostProcessingSize();
    void RenumberTextureSlots(int deletedNumber);

    void PanelMouseDown(QMouseEvent* event);
    void PanelMouseMove(QMouseEvent* event);
    void PanelDoubleClick(QMouseEvent* event);
    void Zoom(float factor);
    QPoint DevicePoint(const QPoint& point) const;

    TLogForm& m_logForm;
    std::array<TBasicEditorForm*, 3> m_editors;
    TTextureForm& m_textureForm;
    TNewObjectForm& m_newObjectForm;
    TPostProcessingSettingsForm& m_postProcessingForm;

    std::unique_ptr<TglShaderProgram> m_shaderProgram;
    std::unique_ptr<TgluFrameBufferObject> m_postProcessBuffer;
    std::unique_ptr<QOffscreenSurface> m_hiddenSurface;
    QTimer* m_frameLoop;
    qint64 m_frameStart = 0;
    int m_bestSampleCount = 0;
    bool m_cursorWarps = true;
    bool m_exposureReported = true;
    bool m_panelWasCurrent = false;
    bool m_placed = false;
    QImage* m_capture = nullptr;
    QSize m_projectionSize;
};
