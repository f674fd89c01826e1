/*
 * Runs the render window: it builds the editors' shaders, draws the scene into an embedded GL
 * panel and turns mouse, keys and drops into changes of the scene. Initialize has to create the
 * context before anything can be compiled or drawn; after that, GL work asks MakeCurrent first,
 * which picks the panel or a hidden surface. A single-shot timer drives the frames: RenderFrame
 * draws one and ScheduleFrame arms the next while the panel is on the screen. Controls write into
 * m_scene, which the next frame reads, and edits of its nodes are recorded in m_sceneUndo. The
 * widgets can be lent to another window, which m_partsLent tells.
 */
#include <epoxy/gl.h>

#include "ui/render/uRenderForm.h"

#include "core/uLogLine.h"
#include "gl/uModelFile.h"
#include "gl/uSceneBounds.h"
#include "gl/uShadertoySource.h"
#include "gl/uglModel.h"
#include "gl/uglObjects.h"
#include "gl/uglTextureList.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/common/uWindowPlacements.h"
#include "ui/editing/uBasicEditorForm.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/editing/uIncludeViewers.h"
#include "ui/editing/uSynEdit.h"
#include "ui/log/uLogForm.h"
#include "ui/render/uBuffersPanel.h"
#include "ui/render/uChannelsPanel.h"
#include "ui/render/uImageSizeDialog.h"
#include "ui/render/uModelLoader.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uObjPropertiesTree.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uPreviewPart.h"
#include "ui/render/uRecordDialog.h"
#include "ui/render/uRenderPanel.h"
#include "ui/render/uRenderSettingsPart.h"
#include "ui/render/uSceneModel.h"
#include "ui/render/uSceneTreePart.h"
#include "ui/render/uSceneUndo.h"
#include "ui/render/uTextureForm.h"
#include "ui/render/uUniformsPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTime>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr int kMargin = 8;
constexpr int kSettingsWidth = 300;
// The window's record in the placements file.
const char* const kPlacementName = "render";
// One wheel notch (120) in multiplies the camera's distance by this; one out divides by it.
constexpr double kWheelStep = 0.88;
// The length of a matrix column (0 X axis, 1 Y axis, 2 Z axis).
float AxisLength(const TgluMatrix4f& matrix, int axis)
{
    // Matrices lie column by column with four floats each: axis 1 starts at index 4 and uses 4, 5
    // and 6, leaving out the fourth float.
    const auto i = static_cast<std::size_t>(axis * 4);
    return VectorLength({matrix[i], matrix[i + 1], matrix[i + 2]});
}

// Serves scaling and moving alike through the value on the other two axes: AxisVector(1, 2, 1) is
// (1, 2, 1), which stretches Y only, and AxisVector(1, 2, 0) is (0, 2, 0), which shifts along Y
// only.
TgluVector3f AxisVector(int axis, float value, float rest)
{
    TgluVector3f v{rest, rest, rest};
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}

// The index of the single active axis bit, or -1.
int ActiveAxisIndex(std::uint32_t axes)
{
    // No bit or several bits give -1, which PanelMouseMove takes as a drag of the camera instead
    // of the object.
    switch (axes) {
    case TScene::AxisX:
        return 0;
    case TScene::AxisY:
        return 1;
    case TScene::AxisZ:
        return 2;
    default:
        return -1;
    }
}

} // namespace

// The editors come in the order vertex, fragment, geometry, and an entry may be null. Nothing here
// needs a GL context; Initialize makes it later. The dialogs and editors are held by reference or
// pointer and are not deleted by this window.
TRenderForm::TRenderForm(TLogForm& logForm, std::array<TBasicEditorForm*, 3> editors,
                         TTextureForm& textureForm, TNewObjectForm& newObjectForm,
                         TPostProcessingSettingsForm& postProcessingForm, QWidget* parent)
    : QDialog(parent), m_logForm(logForm), m_editors(editors), m_textureForm(textureForm),
      m_newObjectForm(newObjectForm), m_postProcessingForm(postProcessingForm),
      m_scene(textureForm.TextureList())
{
    setObjectName("RenderForm");
    setWindowTitle("Render");
    setMinimumSize(625, 407);
    resize(960, 640);
    // Where the pointer cannot be put back (Wayland), a drag measures each step from the last position.
    // There, too, an embedded surface is never reported exposed: it counts as on the screen while shown.
    // And a client neither places its windows nor learns where the compositor put them.
    m_cursorWarps = !QGuiApplication::platformName().startsWith("wayland");
    m_exposureReported = m_cursorWarps;
    m_placesWindows = m_cursorWarps;
    // The order matters. The controls come first because the other three connect to them, and the
    // loader comes before the undo and drop setup, which listen to it. Qt calls slots in the order
    // they were connected, so when a model has been read the property tree is refreshed first,
    // then the camera frames it, and a dropped model that failed is deleted last.
    CreateControls();
    CreateModelLoader();
    SetUpSceneUndo();
    ConnectDrops();

    // Single shot, because the wait before the next frame is worked out anew after each one.
    m_frameLoop = new QTimer(this);
    m_frameLoop->setSingleShot(true);
    m_frameLoop->setTimerType(Qt::PreciseTimer);
    connect(m_frameLoop, &QTimer::timeout, this, [this] {
        RenderFrame();
        ScheduleFrame();
    });
}

TRenderForm::~TRenderForm()
{
    // The timer goes first, so no frame can start while the members are being torn down.
    m_frameLoop->stop();
    if (isVisible())
        RememberPlacement();
    delete ModelLoader; // no read under way may end in a window half gone
    if (Context.Context && MakeCurrent()) {
        // Every GL object goes while its context is still current.
        ObjPropertiesVST->ShowObject(nullptr);
        // The history holds objects that were taken out of the scene, so it is emptied as well as
        // the scene. The property tree was told to let go before, so it does not point to an
        // object that dies here.
        m_sceneUndo->Clear();
        m_scene.ReleaseGLObjects();
        m_textureForm.TextureList().Clear();
        m_shaderProgram.reset();
    }
    // These callbacks capture this window, while the history itself is destroyed only after this
    // body has ended.
    m_sceneUndo->MakeContextCurrent = nullptr;
    m_sceneUndo->OnRestored = nullptr;
    // The dialogs outlive this window: they must not call back into it.
    m_textureForm.MakeContextCurrent = nullptr;
    m_newObjectForm.MakeContextCurrent = nullptr;
    // Last, since the releases above need the context.
    DestroyRenderContext(Context);
}

void TRenderForm::CreateControls()
{
    // The part widgets hold the controls and the form keeps plain pointers to them. Its
    // connections therefore go on working when a part is lent and sits in another window.
    PreviewPart = new TPreviewPart(this);
    RenderPanel = PreviewPart->RenderPanel;
    RenderPanelHost = PreviewPart->RenderPanelHost;
    LiveBanner = PreviewPart->LiveBanner;
    FPSLab = PreviewPart->FPSLab;
    SaveImageBt = PreviewPart->SaveImageBt;
    RecordBt = PreviewPart->RecordBt;

    // The settings column scrolls where the window is shorter than its controls (large scale factors).
    SettingsScroll = new QScrollArea(this);
    SettingsScroll->setObjectName("SettingsScroll");
    SettingsScroll->setFrameShape(QFrame::NoFrame);
    SettingsScroll->setWidgetResizable(true);
    SettingsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SettingsGroup = new QGroupBox;
    SettingsGroup->setObjectName("SettingsGroup");
    SettingsScroll->setWidget(SettingsGroup);
    auto* column = new QVBoxLayout(SettingsGroup);
    column->setSpacing(4);

    SettingsPart = new TRenderSettingsPart(SettingsGroup);
    ModeCBLab = SettingsPart->ModeCBLab;
    ModeCB = SettingsPart->ModeCB;
    LiveCB = SettingsPart->LiveCB;
    PauseTimeBt = SettingsPart->PauseTimeBt;
    RestartTimeBt = SettingsPart->RestartTimeBt;
    EnableLightCB = SettingsPart->EnableLightCB;
    EnableShaderCB = SettingsPart->EnableShaderCB;
    EnableCullFaceCB = SettingsPart->EnableCullFaceCB;
    EnableTextureCB = SettingsPart->EnableTextureCB;
    EnableVSync = SettingsPart->EnableVSync;
    PostProcessingShaderCB = SettingsPart->PostProcessingShaderCB;
    PostProcessingShaderBt = SettingsPart->PostProcessingShaderBt;
    FrontFaceCBLab = SettingsPart->FrontFaceCBLab;
    FrontFaceCB = SettingsPart->FrontFaceCB;
    BackFaceCBLab = SettingsPart->BackFaceCBLab;
    BackFaceCB = SettingsPart->BackFaceCB;

    m_sceneModel = new TSceneModel(m_scene, this);
    SceneTreePart = new TSceneTreePart(m_sceneModel, SettingsGroup);
    ObjectsVST = SceneTreePart->ObjectsVST;
    AddObjBt = SceneTreePart->AddObjBt;
    AddChildBt = SceneTreePart->AddChildBt;
    DelObjBt = SceneTreePart->DelObjBt;
    ClearObjTreeBt = SceneTreePart->ClearObjTreeBt;

    ObjPropertiesVST = new TObjPropertiesTree(SettingsGroup);
    ObjPropertiesVST->setObjectName("ObjPropertiesVST");
    ObjPropertiesVST->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ObjPropertiesVST->setMinimumHeight(100);

    UniformsPanel = new TUniformsPanel(UniformValues, SettingsGroup);
    BuffersPanel = new TBuffersPanel(m_scene.Buffers, SettingsGroup);
    // Hidden for the scene mode the window starts in. AssembleParts notes this state and puts it
    // back after giving the panels their parent.
    BuffersPanel->hide();
    ChannelsPanel = new TChannelsPanel(m_scene.Buffers, SettingsGroup);
    ChannelsPanel->hide();
    AssembleParts();

    // A pick in the panel selects the node and then moves the tree's current row, which ends up
    // here again. The comparison stops the second round from selecting it once more.
    connect(ObjectsVST->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                TSceneNode* node = TSceneModel::NodeOf(current);
                if (node != m_scene.Selected())
                    SelectObject(node);
            });
    // Whatever adds a node, the tree opens its parent to show it; a scene read whole shows open.
    connect(m_sceneModel, &QAbstractItemModel::rowsInserted, ObjectsVST,
            [this](const QModelIndex& parent) { ObjectsVST->expand(parent); });
    connect(m_sceneModel, &QAbstractItemModel::modelReset, ObjectsVST, &QTreeView::expandAll);
    connect(m_sceneModel, &TSceneModel::SelectedObjectChanged, this, [this] {
        ObjPropertiesVST->ShowObject(m_scene.SelectedObject());
        ScheduleFrame();
    });
    connect(AddObjBt, &QPushButton::clicked, this, [this] { AddObject(false); });
    connect(AddChildBt, &QPushButton::clicked, this, [this] { AddObject(true); });
    connect(DelObjBt, &QPushButton::clicked, this, [this] {
        TSceneNode* focused = CurrentNode();
        if (focused && focused != m_scene.Root())
            DeleteNode(focused);
    });
    connect(ClearObjTreeBt, &QPushButton::clicked, this, &TRenderForm::ClearObjectTree);
    // Entry 1 is the canvas; any other index, -1 included, means the scene.
    connect(ModeCB, &QComboBox::currentIndexChanged, this,
            [this](int item) { SetMode(item == 1 ? TSceneMode::Canvas : TSceneMode::Scene); });
    connect(LiveCB, &QCheckBox::toggled, this, &TRenderForm::LiveToggled);
    connect(PauseTimeBt, &QPushButton::clicked, this, [this] {
        ShaderInputs.SetPaused(!ShaderInputs.Paused());
        SettingsPart->ShowPaused(ShaderInputs.Paused());
    });
    connect(RestartTimeBt, &QPushButton::clicked, this, &TRenderForm::RestartTime);
    // The controls edit the scene's switches; the next frame draws with them.
    const std::pair<QCheckBox*, bool TSceneSwitches::*> switches[] = {
        {EnableLightCB, &TSceneSwitches::Lighting},
        {EnableShaderCB, &TSceneSwitches::Shader},
        {EnableCullFaceCB, &TSceneSwitches::CullFace},
        {EnableTextureCB, &TSceneSwitches::Texturing},
        {EnableVSync, &TSceneSwitches::VSync},
        {PostProcessingShaderCB, &TSceneSwitches::PostProcessing}};
    // One handler serves the check boxes through a pointer to member. The field is captured by
    // value, because the table is a local that is gone when a box is toggled.
    for (const auto& [box, field] : switches)
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            m_scene.Switches.*field = on;
            ScheduleFrame();
        });
    // The second handler of this box: the one above stores the switch, this one changes the swap
    // interval, which needs a current context. Before there is one, the click is not lost, since
    // MakeCurrent reads the box when the panel first takes the context.
    connect(EnableVSync, &QCheckBox::toggled, this, [this](bool on) {
        if (ContextReady && MakeCurrent())
            SetVSync(on);
    });
    connect(FrontFaceCB, &QComboBox::currentIndexChanged, this, [this](int item) {
        m_scene.Switches.FrontMode = item;
        ScheduleFrame();
    });
    connect(BackFaceCB, &QComboBox::currentIndexChanged, this, [this](int item) {
        m_scene.Switches.BackMode = item;
        ScheduleFrame();
    });
    connect(PostProcessingShaderBt, &QPushButton::clicked, this, &TRenderForm::EditPostProcessingSize);
    connect(SaveImageBt, &QPushButton::clicked, this, &TRenderForm::SaveImage);
    connect(RecordBt, &QPushButton::clicked, this, &TRenderForm::Record);

    ObjPropertiesVST->TextureCaption = [this](int number) {
        return DecodeText(TextureList().TextureCaption(number));
    };
    // SelectedNumber carries the slot into the dialog and back out. An empty result means
    // cancelled, which keeps it apart from a slot number.
    ObjPropertiesVST->PickTexture = [this](int current) -> std::optional<int> {
        m_textureForm.SelectedNumber = current;
        if (m_textureForm.exec() != QDialog::Accepted)
            return std::nullopt;
        return m_textureForm.SelectedNumber;
    };
    // The cast also passes over a missing selection and objects that are not drawn from vertex
    // buffers; the buffer update itself needs the context.
    ObjPropertiesVST->OnRebuild = [this] {
        auto* object = dynamic_cast<TglDrawObject*>(m_scene.SelectedObject());
        if (object && MakeCurrent())
            object->UpdateVBO();
    };
    ObjPropertiesVST->OnValueChanged = [this] {
        m_scene.NotifyChanged(m_scene.Selected());
        m_sceneUndo->RecordChange();
    };
    m_textureForm.MakeContextCurrent = [this] { MakeCurrent(); };
    m_newObjectForm.MakeContextCurrent = [this] { MakeCurrent(); };
    // The scene and the uniform values both store slot numbers, so a deleted slot would leave them
    // pointing at the wrong picture. They are renumbered before the panels that show them are
    // redrawn.
    connect(&m_textureForm, &TTextureForm::SlotDeleted, this, [this](int number) {
        m_scene.RenumberTextureSlots(number);
        ObjPropertiesVST->viewport()->update();
        UniformValues.RenumberTextureSlots(number);
        UniformsPanel->ShowUniforms();
        ShowChannels();
    });

    // The shader's own uniforms: every frame sets them; a changed control only asks for a frame.
    m_renderer.Uniforms = &UniformValues;
    UniformValues.TextureList = &TextureList();
    UniformsPanel->TextureCount = [this] { return TextureList().Count(); };
    UniformsPanel->TextureCaption = [this](int number) {
        return DecodeText(TextureList().TextureCaption(number));
    };
    UniformsPanel->OnChanged = [this] { ScheduleFrame(); };
    BuffersPanel->TextureCount = [this] { return TextureList().Count(); };
    // The buffers and channels panels show the same m_scene.Buffers, so a change in one has to
    // redraw the other. ConnectDrops sets up the opposite direction.
    BuffersPanel->OnChanged = [this] {
        ChannelsPanel->ShowChannels();
        ScheduleFrame();
    };
    BuffersPanel->OnAddBuffer = [this] { AddBuffer(); };
    BuffersPanel->OnRemoveBuffer = [this](int index) { RemoveBuffer(index); };
    BuffersPanel->OnEditBuffer = [this](int index) {
        if (m_bufferEditors)
            m_bufferEditors->Show(index);
    };

    RenderPanel->OnMouseDown = [this](QMouseEvent* event) { PanelMouseDown(event); };
    RenderPanel->OnMouseMove = [this](QMouseEvent* event) { PanelMouseMove(event); };
    // The shader's pointer input follows the left button alone, but the release of any button ends
    // an object drag, since moving uses the left and turning the right.
    RenderPanel->OnMouseUp = [this](QMouseEvent* event) {
        if (event->button() == Qt::LeftButton)
            ShaderInputs.MouseReleased();
        EndObjectDrag();
    };
    RenderPanel->OnDoubleClick = [this](QMouseEvent* event) { PanelDoubleClick(event); };
    // The panel is a native window of its own inside a container, so a wheel turned over it has to
    // be handed to the form explicitly.
    RenderPanel->OnWheel = [this](QWheelEvent* event) { wheelEvent(event); };
    RenderPanel->OnResize = [this] { ScheduleFrame(); };
    RenderPanel->OnExpose = [this] { ScheduleFrame(); };
}

// Returns whether the program should go on: true with a working context, else the user's answer. A
// failure is caught and leaves ContextReady false; the controls are still set up, so the window
// can be used without drawing.
bool TRenderForm::Initialize()
{
    m_scene.ActiveAxes = 0;
    m_bestSampleCount = 0;
    ContextReady = false;
    try {
        std::vector<int> samples;
        int count = 0;
        // The highest sample count offered wins, so 2, 8 and 4 give 8. After a failed query it
        // stays 0 and the format is requested without samples.
        QueryMultisampleFormats(samples, 16, count);
        if (LastContextError() == 0)
            for (int i = 0; i < count; ++i)
                if (samples[static_cast<std::size_t>(i)] > m_bestSampleCount)
                    m_bestSampleCount = samples[static_cast<std::size_t>(i)];
        std::optional<QSurfaceFormat> format = ChooseBasicPixelFormat(RenderPanel, 1, 32, 24, 0, 0, 0, 0);
        if (format && m_bestSampleCount > 0)
            format->setSamples(m_bestSampleCount);
        if (LastContextError() != 0 || !format)
            throw EShadeforge("invalid pixelformat");
        if (!CreateRenderContext(RenderPanel, format, Context))
            throw EShadeforge("can't create render context");
        if (!MakeCurrent())
            throw EShadeforge("can't activate render context");
        m_shaderProgram = std::make_unique<TglShaderProgram>(
            [this](const TglShaderObject* sender, const std::string& text) {
                LogShaderMessage(sender, true, text);
            });
        // Set after the program exists, so a true ContextReady also promises that m_shaderProgram
        // is not null. CompileProgram and OpenProgramFile rely on that.
        ContextReady = true;
    } catch (const EShadeforge& error) {
        if (BeforeMessage)
            BeforeMessage();
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    }
    m_logForm.AddLogEntry(QString("RenderContext created: Multisampling = %1").arg(m_bestSampleCount));
    // A context made without a version is the newest compatibility profile the driver has (asking for a
    // version by number can end in a core profile on GLX and in no context on EGL).
    if (ContextReady)
        m_logForm.AddLogEntry(WithName(NamedText("CONTEXT_VERSION", "OpenGL context: %s"),
                                       QString::fromStdString(ContextDescription())));

    bool goOn = true;
    if (!ContextReady) {
        if (BeforeMessage)
            BeforeMessage();
        goOn = QMessageBox::question(this, windowTitle(),
                                     StringText(131, "Error while loading OpenGL, open anyway?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    if (EnableCompileCommands)
        EnableCompileCommands(ContextReady);

    ArrangeControls();
    // The tree starts with the root as its current row, because AddObject needs a current node to
    // know where a new object goes.
    ObjectsVST->setCurrentIndex(m_sceneModel->IndexOf(m_scene.Root()));
    FrameTimer.OnUpdate = [this](TgluTimer&) { UpdateFPSLabel(); };
    // The framebuffer is a GL object: without a context there is none, and the pass is never drawn.
    if (ContextReady)
        m_scene.CreatePostProcessBuffer();
    ShowSwitches();
    ApplyLanguage();
    return goOn;
}

// Makes the context current on whichever surface suits the moment and notes it in Context.Surface.
// The panel is tried when it is on the screen, and also at first, while no hidden surface exists.
// If it does not take the context, the hidden surface is made once and kept for later calls. The
// result is false without a context or when neither surface takes it, and callers must then skip
// their GL work.
bool TRenderForm::MakeCurrent()
{
    if (!Context.Context)
        return false;
    // The panel carries the frames while it is on the screen; before that (and where an unmapped window
    // cannot take a context, as on Wayland) a hidden surface keeps the context current for compiling.
    if (PanelOnScreen() || !m_hiddenSurface) {
        if (Context.Context->makeCurrent(RenderPanel)) {
            Context.Surface = RenderPanel;
            // Done on the change to the panel and not for every frame; m_panelWasCurrent remembers
            // that it has happened.
            if (!m_panelWasCurrent && PanelOnScreen()) {
                m_panelWasCurrent = true;
                // The swap interval belongs to the drawable: set it again on the panel.
                SetVSync(EnableVSync->isChecked());
            }
            return true;
        }
    }
    if (!m_hiddenSurface) {
        m_hiddenSurface = std::make_unique<QOffscreenSurface>();
        m_hiddenSurface->setFormat(Context.Context->format());
        m_hiddenSurface->create();
    }
    // Cleared on leaving the panel, so the swap interval is set again when the context comes back
    // to it.
    m_panelWasCurrent = false;
    if (!Context.Context->makeCurrent(m_hiddenSurface.get()))
        return false;
    Context.Surface = m_hiddenSurface.get();
    return true;
}

TglTextureList& TRenderForm::TextureList() const
{
    return m_textureForm.TextureList();
}

void TRenderForm::ApplyLanguage()
{
    SettingsGroup->setTitle(StringText(139, "SettingsGroup"));
    PreviewPart->ApplyLanguage();
    SceneTreePart->ApplyLanguage();
    SettingsPart->ApplyLanguage();
    SettingsPart->ShowPaused(ShaderInputs.Paused());
    UniformsPanel->ApplyLanguage();
    BuffersPanel->ApplyLanguage();
    ChannelsPanel->ApplyLanguage();
    LiveBanner->setText(StringText(196, "Compiling failed: the preview shows the last good program."));
    setWindowTitle(StringText(191, "Render"));
}

// Puts the camera back to its defaults besides placing the controls. Code that only needs the
// layout has to call PlaceControls instead, or the user's view is lost.
void TRenderForm::ArrangeControls()
{
    m_scene.Camera = {};
    // The point (0, 0) stands for no known position: the next move of the pointer only stores its
    // place, so the view does not jump.
    LastMousePos = QPoint(0, 0);
    PlaceControls();
}

void TRenderForm::AssembleParts()
{
    auto* column = static_cast<QVBoxLayout*>(SettingsGroup->layout());
    for (QWidget* part : std::initializer_list<QWidget*>{SettingsPart, SceneTreePart, ObjPropertiesVST,
                                                         UniformsPanel, BuffersPanel, ChannelsPanel}) {
        // Changing a widget's parent hides it, so the state is read before and put back after. The
        // panels that are hidden in the present mode stay hidden that way.
        const bool shown = !part->isHidden();
        part->setParent(SettingsGroup);
        // Of the spare height the scene tree gets one share and the property tree two; the other
        // parts keep the height they ask for.
        column->addWidget(part, part == SceneTreePart ? 1 : part == ObjPropertiesVST ? 2 : 0);
        part->setVisible(shown);
    }
    // Takes the room the tree and the property editor leave on a canvas, so the groups keep their height.
    column->addStretch(0);
    const bool shown = !PreviewPart->isHidden();
    PreviewPart->setParent(this);
    PreviewPart->setVisible(shown);
}

void TRenderForm::PlaceControls()
{
    // While the parts are lent, their geometry is the business of the layout they sit in.
    if (m_partsLent)
        return;
    const int columnHeight = height() - 2 * kMargin;
    // The column widens by the scroll bar when the controls are taller than it, so the bar does
    // not cover them. In a window 960 wide with a column of 300, the column starts at 960 - 300 -
    // 8 = 652 and the preview gets 652 - 8 = 644.
    int settingsWidth = std::max(kSettingsWidth, SettingsGroup->minimumSizeHint().width());
    if (SettingsGroup->minimumSizeHint().height() > columnHeight)
        settingsWidth += SettingsScroll->verticalScrollBar()->sizeHint().width();
    SettingsScroll->setGeometry(width() - settingsWidth - kMargin, kMargin, settingsWidth, columnHeight);
    PreviewPart->setGeometry(0, 0, std::max(1, SettingsScroll->x() - kMargin), height());
}

TRenderParts TRenderForm::Parts() const
{
    return {PreviewPart,   SceneTreePart, ObjPropertiesVST, SettingsPart,
            UniformsPanel, BuffersPanel,  ChannelsPanel};
}

void TRenderForm::LendParts(bool lent)
{
    // Asking for the state already in force does nothing; otherwise the column would get its parts
    // and its stretch a second time.
    if (lent == m_partsLent)
        return;
    // Hidden while m_partsLent is still false, so hideEvent treats it as an ordinary close: it
    // stops the frames, stores the placement and emits PreviewClosed.
    if (lent && isVisible())
        hide();
    m_partsLent = lent;
    if (lent) {
        // The column keeps only its stretch; the parts go wherever the borrower puts them.
        auto* column = SettingsGroup->layout();
        // Deleting a layout item does not delete the widget in it. The parts live on as children
        // of the settings group until the borrower gives them a new parent.
        while (QLayoutItem* item = column->takeAt(0))
            delete item;
        return;
    }
    // m_partsLent is false again by now, which PlaceControls needs to do its work.
    AssembleParts();
    PlaceControls();
}

void TRenderForm::ShowPreview()
{
    // The start page goes in either case, so a lent preview and the window both come up with the
    // drawing surface.
    PreviewPart->ShowStartPage(false);
    if (m_partsLent) {
        if (OnShowPreview)
            OnShowPreview();
        ScheduleFrame();
        return;
    }
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    setModal(false);
    // Placed before it is shown; PlaceBeside sets m_placed, which keeps showEvent from moving the
    // window again.
    PlaceBeside(parentWidget() ? parentWidget() : QApplication::activeWindow());
    show();
}

bool TRenderForm::PreviewShown() const
{
    // A borrower may answer for itself through LentPreviewShown; without that callback the
    // visibility of the widget counts.
    if (m_partsLent)
        return LentPreviewShown ? LentPreviewShown() : PreviewPart->isVisible();
    return isVisible();
}

void TRenderForm::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        // The first show fits the window on its screen, whatever the scale.
        m_placed = true;
        const QScreen* screen = this->screen();
        if (!RestorePlacement() && screen) {
            // At most nine tenths of the screen, but never below the window's minimum: on a screen
            // 1000 wide a window of 960 becomes 900.
            const QRect available = screen->availableGeometry();
            resize(std::max(minimumWidth(), std::min(width(), available.width() * 9 / 10)),
                   std::max(minimumHeight(), std::min(height(), available.height() * 9 / 10)));
            move(available.center() - rect().center());
        }
    }
    QDialog::showEvent(event);
    ArrangeControls();
    ScheduleFrame();
}

void TRenderForm::hideEvent(QHideEvent* event)
{
    // A lent preview goes on drawing while this window is hidden, so the frame loop then has to
    // keep running.
    if (!m_partsLent)
        m_frameLoop->stop();
    // A spontaneous hide comes from the window system, as when the window is minimised. It is no
    // close by the user, so it neither stores the placement nor emits PreviewClosed.
    if (!event->spontaneous())
        RememberPlacement();
    QDialog::hideEvent(event);
    if (!event->spontaneous() && !m_partsLent)
        emit PreviewClosed();
}

bool TRenderForm::RestorePlacement()
{
    return m_windowPlacements && m_windowPlacements->Restore(*this, kPlacementName);
}

void TRenderForm::RememberPlacement()
{
    if (!m_windowPlacements)
        return;
    m_windowPlacements->Remember(*this, kPlacementName);
    m_windowPlacements->Save();
}

void TRenderForm::keyPressEvent(QKeyEvent* event)
{
    // The preview stays until its window is closed: a key meant for a dialog or a popup never ends it.
    if (event->key() == Qt::Key_Escape) {
        // Escape only leaves full screen. QDialog would otherwise take the key as a cancel and
        // close the window.
        if (isFullScreen())
            setWindowState(windowState() & ~Qt::WindowFullScreen);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TRenderForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize moves the controls only; the camera stays where the user put it.
    PlaceControls();
}

// --- compiling -----------------------------------------------------------------------------------------

void TRenderForm::LogShaderMessage(const TglShaderObject* sender, bool fromProgram, const std::string& text)
{
    // The prefix tells where a line comes from: the tag of its stage, "[shader] " for the program
    // as a whole, or a blank when the sender is missing.
    const std::string prefix = sender        ? ShaderStageTag(sender->ShaderType())
                               : fromProgram ? "[shader] "
                                             : " ";
    m_logForm.AddLogEntry(prefix + text);
}

// Fills the given program from the editors and links it; the context must be current.
// CompileProgram passes the program in use and CompileLive a new one. A missing or empty editor
// leaves its stage out, and compile errors do not end the loop, so the log gets the messages of
// all stages. The caller has to ask AllCompiled and Linked for the outcome.
void TRenderForm::BuildProgram(TglShaderProgram& program)
{
    const GLenum types[3] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};
    for (std::size_t stage = 0; stage < 3; ++stage) {
        TBasicEditorForm* editor = m_editors[stage];
        const QString text = editor ? editor->Text() : QString();
        if (text.isEmpty())
            continue;
        // A geometry shader that emits nothing would hide every object without a word: a blank editor or
        // its untouched template stays out of the program, and the log says so.
        if (types[stage] == GL_GEOMETRY_SHADER &&
            (text.trimmed().isEmpty() || editor->HoldsUntouchedTemplate())) {
            m_logForm.AddLogEntry(
                QStringLiteral("[geo] left out of the program: the editor holds no geometry "
                               "shader of its own"));
            continue;
        }
        std::unique_ptr<TglShaderObject> object;
        try {
            object = std::make_unique<TglShaderObject>(
                types[stage], [this](const TglShaderObject* sender, const std::string& line) {
                    LogShaderMessage(sender, false, line);
                });
            object->Source = EncodeText(text, editor->Encoding).toStdString();
            object->Includes = IncludeSearchOf(editor, ProjectFileName ? ProjectFileName() : QString());
            if (TStageSource source = StageSource(types[stage], object->Source); source.WrappedVersion != 0) {
                LogShaderMessage(
                    object.get(), false,
                    ToBytes(WithName(NamedText("SHADERTOY_WRAPPED",
                                               "Shadertoy shader: compiled with its inputs as GLSL "
                                               "%s; the lines are those of the editor."),
                                     QString::number(source.WrappedVersion))));
                // Only CompileSource gets the wrapped text. Source keeps what the editor holds, so
                // the wrapper does not find its way into it.
                object->CompileSource = std::move(source.Text);
            }
            program.Add(std::move(object));
        } catch (const EShadeforge&) {
            // The object is null when its constructor threw; the message then goes out with the
            // plain prefix.
            LogShaderMessage(object.get(), false, "can't create new shader object: ");
        }
    }

    // Must come before Link, because a program's geometry settings take effect only when it is
    // linked.
    ApplyGeometryDefaults(program);
    program.Link();
}

void TRenderForm::BeginCompileLog()
{
    m_logForm.BeginCompile();
    m_logForm.AddLogEntry(QString());
    m_logForm.AddLogEntry(TLogForm::TimeStamp(QTime::currentTime()) + ": start compiling...");
}

void TRenderForm::EndCompileLog()
{
    m_logForm.AddLogEntry(TLogForm::TimeStamp(QTime::currentTime()) + ": compiling finished");
}

void TRenderForm::CompileProgram()
{
    if (!ContextReady || !MakeCurrent())
        return;
    BeginCompileLog();
    // Empties and refills the very program that the frames draw with, so a failed build here
    // leaves no good one behind. CompileLive avoids that by building a second program.
    m_shaderProgram->Clear();
    BuildProgram(*m_shaderProgram);
    const QString failedBuffers = BuildBuffers();
    // The uniform controls follow a program that linked. After a failure they stay as they were,
    // so the user's values are not lost over a typing error.
    if (m_shaderProgram->AllCompiled() && m_shaderProgram->Linked())
        UniformsFromPrograms();

    const QString project = ProjectFileName ? ProjectFileName() : QString();
    // The stages are also written to one file next to the project. Without a project there is no
    // folder for it, and a failed write costs no more than a line in the log.
    if (!project.isEmpty()) {
        const std::filesystem::path target =
            std::filesystem::path(QFileInfo(project).absolutePath().toStdString()) / "Shader.glsl";
        try {
            m_shaderProgram->SaveToFile(target);
        } catch (const EShadeforge& error) {
            LogShaderMessage(nullptr, true, error.what());
        }
    }
    EndCompileLog();
    // The program shown is the one just built, good or not; a buffer that failed keeps its last good one.
    LiveBanner->setText(
        WithName(NamedText("LIVE_BUFFER_LAST_GOOD",
                           "Buffer %s did not compile: the preview uses its last good program."),
                 failedBuffers));
    ShowLiveBanner(!failedBuffers.isEmpty());
    if (ShowLog)
        ShowLog();
}

bool TRenderForm::CompileLive()
{
    if (!ContextReady || !MakeCurrent())
        return false;
    BeginCompileLog();
    std::unique_ptr<TglShaderProgram> program;
    try {
        program = std::make_unique<TglShaderProgram>(
            [this](const TglShaderObject* sender, const std::string& text) {
                LogShaderMessage(sender, true, text);
            });
        BuildProgram(*program);
    } catch (const EShadeforge& error) {
        LogShaderMessage(nullptr, true, error.what());
        program.reset();
    }
    // A program that could not be created, a stage that did not compile and a failed link all
    // count as a failure.
    const bool good = program && program->AllCompiled() && program->Linked();
    // Frames are drawn from the event loop, so the program changes between two of them; a failed one
    // never replaces the program that works.
    if (good)
        m_shaderProgram = std::move(program);
    const QString failedBuffers = BuildBuffers();
    // Even when the stages failed, the buffers may have brought new uniforms. The old program is
    // still linked then, so its controls stay in the list with theirs.
    if (good || m_scene.Buffers.Count() > 0)
        UniformsFromPrograms();
    EndCompileLog();
    // Holds up to two lines, one for the stages and one for the buffers; with none the banner is
    // hidden.
    QStringList banner;
    if (!good)
        banner << StringText(196, "Compiling failed: the preview shows the last good program.");
    if (!failedBuffers.isEmpty())
        banner << WithName(NamedText("LIVE_BUFFER_LAST_GOOD",
                                     "Buffer %s did not compile: the preview uses its last good program."),
                           failedBuffers);
    LiveBanner->setText(banner.join('\n'));
    ShowLiveBanner(!banner.isEmpty());
    ScheduleFrame();
    return good;
}

void TRenderForm::ShowLiveBanner(bool show)
{
    PreviewPart->ShowBanner(show);
}

bool TRenderForm::LiveBannerShown() const
{
    return PreviewPart->BannerShown();
}

void TRenderForm::CompileAndRun()
{
    CompileProgram();
    if (!ContextReady || !m_shaderProgram->AllCompiled() || !m_shaderProgram->Linked())
        return;
    // Time restarts only after a good build. A failed one leaves the clock and the preview as they
    // are, with the log already shown.
    RestartTime();
    ShowPreview();
}

QRect TRenderForm::OtherWindowsArea(const QScreen* screen) const
{
    // The result is one rectangle around all the windows counted, so two small ones in opposite
    // corners cover everything between them. It stays empty when there is none.
    QRect area;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window == this || !window->isVisible() || window->screen() != screen || type == Qt::Popup ||
            type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        area |= window->frameGeometry();
    }
    return area;
}

void TRenderForm::PlaceBeside(const QWidget* other)
{
    // Where the user left it on these screens wins over any guess.
    if (RestorePlacement()) {
        // Tells showEvent that the placing is done.
        m_placed = true;
        return;
    }
    const QScreen* screen = other ? other->screen() : this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    m_placed = true;
    // The minimum is applied last and wins over the limit of nine tenths on a very small screen.
    QSize size = this->size().boundedTo(available.size() * 9 / 10).expandedTo(minimumSize());
    // Beside every window of the program on that screen (the editors, the main window, the log), so
    // none of them is covered.
    const QRect beside = m_placesWindows ? OtherWindowsArea(screen) : QRect();
    // Empty when no other window is on that screen, or where the platform does not let a program
    // place its windows. The window is centred then.
    if (beside.isEmpty()) {
        resize(size);
        move(available.center() - rect().center());
        return;
    }
    // Right of the other windows when there is room, else left of them, else along the screen's right
    // edge at a size that leaves most of them in view.
    const int frame = frameGeometry().width() - width();
    // The room on each side, without this window's frame. On a screen from 0 to 1919 with other
    // windows from 0 to 999 and no frame, right is 920 and left is 0. A window 960 wide is cut to
    // 920 and put at 1000, so it ends exactly at 1919.
    const int right = available.right() - beside.right() - frame;
    const int left = beside.left() - available.left() - frame;
    if (right < minimumWidth() && left < minimumWidth())
        size.setWidth(std::max(minimumWidth(), available.width() / 2));
    else
        size.setWidth(std::min(size.width(), std::max(right, left)));
    resize(size);
    int x = right >= left ? beside.right() + 1 : beside.left() - size.width() - frame;
    // The last column a window of that width can start at is right() + 1 - width.
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width() - frame));
    move(x, std::clamp(beside.top(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - size.height())));
}

bool TRenderForm::OpenProgramFile(const QString& fileName)
{
    if (!ContextReady || !MakeCurrent())
        return false;
    // The editors' text is replaced: modified ones are asked about first, and Abort keeps everything.
    for (TBasicEditorForm* editor : m_editors)
        if (editor && !editor->QuerySave())
            return false;
    try {
        m_shaderProgram->LoadFromFile(fileName.toStdString());
    } catch (const EShadeforge&) {
        QMessageBox::critical(this, windowTitle(),
                              WithName(StringText(120, "Error while loading %s"), fileName));
        return false;
    }
    // A stage that the file does not have stays an empty text, and its editor is emptied with it.
    // With two objects of one stage the later one wins.
    std::array<QString, 3> sources;
    for (int i = 0; i < m_shaderProgram->Count(); ++i) {
        const TglShaderObject* object = m_shaderProgram->GetShaderObject(i);
        const QString text = DecodeText(object->Source);
        switch (object->ShaderType()) {
        case GL_VERTEX_SHADER:
            sources[0] = text;
            break;
        case GL_FRAGMENT_SHADER:
            sources[1] = text;
            break;
        case GL_GEOMETRY_SHADER:
            sources[2] = text;
            break;
        default:
            break;
        }
    }
    for (std::size_t stage = 0; stage < 3; ++stage)
        if (TBasicEditorForm* editor = m_editors[stage]) {
            const QString before = editor->Text();
            editor->SetText(sources[stage]);
            // The editor keeps its file name; a text that differs from that file's must not be lost
            // silently by the next close.
            editor->Modified = editor->Text() != before || editor->Modified;
            editor->UpdateStatusPanel(1);
        }
    return true;
}

// --- drawing ---------------------------------------------------------------------------------------------

bool TRenderForm::PanelOnScreen() const
{
    // The host is visible only while every widget above it is: this window, or the dock that holds it.
    if (!RenderPanelHost->isVisible() || !RenderPanel->isVisible())
        return false;
    return RenderPanel->isExposed() || !m_exposureReported;
}

bool TRenderForm::Drawing() const
{
    return ContextReady && PanelOnScreen();
}

void TRenderForm::ScheduleFrame()
{
    // Off the screen the loop ends, and nothing here starts it again by itself: the next show,
    // expose or change has to call this method.
    if (!Drawing()) {
        m_frameLoop->stop();
        return;
    }
    // A frame that is already due also serves this request, so many changes between two frames
    // cost one drawing.
    if (m_frameLoop->isActive())
        return;
    int delay = 0;
    if (EnableVSync->isChecked()) {
        // A driver that waits for the vertical blank has used the period up in the swap; one that
        // cannot wait (a virtual screen, some compositors) is held to the screen's rate here.
        const QScreen* screen = RenderPanel->screen();
        const double rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
        // At 60 Hz the period is 16 whole milliseconds. If the last frame started 10 ms ago the
        // next waits 6, and after 20 ms it starts at once. The upper bound covers a system clock
        // set back, which would otherwise make a very long wait.
        const qint64 period = static_cast<qint64>(1000.0 / rate);
        const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_frameStart;
        delay = static_cast<int>(std::clamp<qint64>(period - elapsed, 0, period));
    }
    m_frameLoop->start(delay);
}

void TRenderForm::RenderFrame()
{
    // Noted before the early returns, so the pace is kept even when a call draws nothing. Drags
    // call this method directly, and the timed frames then count from there.
    m_frameStart = QDateTime::currentMSecsSinceEpoch();
    FrameTimer.Update();
    // A recording draws the scene's buffers at its own size: panel frames in between would clear them.
    if (m_recording || !Drawing() || !MakeCurrent())
        return;
    const int w = RenderPanel->PixelWidth(), h = RenderPanel->PixelHeight();
    if (w <= 0 || h <= 0)
        return;
    try {
        m_renderer.DrawFrame(m_scene, m_shaderProgram.get(), &ShaderInputs, w, h);
    } catch (const EShadeforge& error) {
        // The post-processing buffer failed; reported once, the pass stays off until asked for again.
        SetCheckedSilently(*PostProcessingShaderCB, false);
        m_logForm.AddLogEntry(QString::fromUtf8(error.what()));
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
        return;
    }
    // The pixels are read before the swap, because the content of the back buffer is undefined
    // after it.
    if (m_capture)
        *m_capture = TFrameRenderer::ReadPixels(w, h);
    Context.Context->swapBuffers(RenderPanel);
    // Reached only by a frame that was put on the screen; the returns above leave the shader's
    // inputs untouched.
    ShaderInputs.FrameDrawn();
}

// Called by the frame timer and by the loader when its count changes, so the number of models
// being read is right even while no frames are drawn.
void TRenderForm::UpdateFPSLabel()
{
    QString text = "FPS: " + QString::number(static_cast<double>(FrameTimer.FPS), 'f', 3);
    if (ModelLoader->Pending() > 0)
        text += "  " + WithName(NamedText("MODEL_LOADING", "Loading models (%s)..."),
                                QString::number(ModelLoader->Pending()));
    FPSLab->setText(text);
}

void TRenderForm::CreateModelLoader()
{
    ModelLoader = new TModelLoader(m_scene, this);
    ModelLoader->MakeContextCurrent = [this] { return ContextReady && MakeCurrent(); };
    ModelLoader->OnError = [this](const QString& message) {
        m_logForm.AddLogEntry(WithName(NamedText("MODEL_NOT_LOADED", "Model not loaded: %s"), message));
    };
    connect(ModelLoader, &TModelLoader::PendingChanged, this, &TRenderForm::UpdateFPSLabel);
    connect(ModelLoader, &TModelLoader::Loaded, this, [this](TglModel* model) {
        // The tree shows the model as it was before its file was read. When it is the one on
        // display, it has to be shown again to bring up the new data.
        if (ObjPropertiesVST->Object() == model)
            ObjPropertiesVST->ShowObject(model);
        ScheduleFrame();
    });
    ObjPropertiesVST->OnReloadModel = [this](TglModel& model) { ModelLoader->Load(model); };
}

QImage TRenderForm::GrabFrame()
{
    // The first frame after a resize may go to buffers the driver replaces at the swap: the captured
    // frame follows a settled one.
    RenderFrame();
    // m_capture points to this local for one frame only and is cleared before the return. The
    // image stays null when that frame could not be drawn.
    QImage image;
    m_capture = &image;
    RenderFrame();
    m_capture = nullptr;
    return image;
}

void TRenderForm::SaveImage()
{
    if (!ContextReady || !MakeCurrent())
        return;
    const QSize panel(RenderPanel->PixelWidth(), RenderPanel->PixelHeight());
    // The size of the last image saved, else the panel's.
    QSize initial = Outputs.ImageSize();
    if (initial.isEmpty())
        initial = panel.isEmpty() ? QSize(800, 450) : panel;
    const std::optional<QSize> size = AskImageSize(this, initial, TgluFrameBufferObject::MaxSize());
    if (!size)
        return;
    QFileDialog dialog(this);
    dialog.setObjectName("SaveImageDialog");
    PrepareSaveDialog(dialog, StringText(189, "PNG images (*.png)|*.png"));
    const QFileInfo proposed(Outputs.ProposedImage(ProjectFileName ? ProjectFileName() : QString(),
                                                   m_editors[1] ? m_editors[1]->FileName : QString()));
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    // Each round is one choice of a file: No to overwriting opens the dialog again, while Abort or
    // a closed question ends the saving.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        QString name = dialog.selectedFiles().first();
        // The extension is added before the test for an existing file, so the question names the
        // file that would really be replaced.
        if (!name.toLower().endsWith(".png"))
            name += ".png";
        if (QFileInfo::exists(name)) {
            const auto answer =
                QMessageBox::question(this, windowTitle(), WithName(StringText(113, "Overwrite %s?"), name),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort);
            if (answer == QMessageBox::No)
                continue;
            if (answer != QMessageBox::Yes)
                return;
        }
        // Drawn anew at the chosen size, without the axes and handles of the panel.
        QImage image;
        // The dialogs above ran the event loop, and a panel frame may have moved the context to
        // another surface since the check at the top.
        try {
            if (MakeCurrent())
                image = m_renderer.RenderImage(m_scene, m_shaderProgram.get(), &ShaderInputs, size->width(),
                                               size->height());
        } catch (const EShadeforge& error) {
            m_logForm.AddLogEntry(QString::fromUtf8(error.what()));
        }
        // QSaveFile writes beside the target and replaces it only in commit, so an error on the
        // way leaves an existing file as it was. A null image is found before anything is opened.
        QSaveFile file(name);
        if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") ||
            !file.commit()) {
            QMessageBox::critical(this, windowTitle(),
                                  WithName(StringText(190, "The image could not be saved to %s."), name));
            return;
        }
        Outputs.RememberImage(name, *size);
        if (OnFileWritten)
            OnFileWritten(WithName(NamedText("IMAGE_SAVED", "Saved %s"), name), name);
        return;
    }
}

void TRenderForm::Record()
{
    if (!ContextReady || !MakeCurrent())
        return;
    TRecordTarget target;
    target.PanelSize = QSize(RenderPanel->PixelWidth(), RenderPanel->PixelHeight());
    target.MaximumSide = TgluFrameBufferObject::MaxSize();
    target.ProjectFile = ProjectFileName ? ProjectFileName() : QString();
    target.FragmentFile = m_editors[1] ? m_editors[1]->FileName : QString();
    // Drawn offscreen as Save image does, with the window's scene, program and uniform values; the
    // events between frames may have made the panel current meanwhile.
    target.Render = [this](TShaderInputs& inputs, int width, int height) {
        // The recording brings its own inputs and clock; only the pointer's position is taken over
        // from the window.
        inputs.SetMouse(ShaderInputs.MouseX(), ShaderInputs.MouseY());
        if (!MakeCurrent())
            return QImage();
        // The recording's buffers start from zero at its start time.
        if (!m_recording)
            m_scene.Buffers.Clear();
        // Switched on by the first frame and not before the settings dialog, so the panel goes on
        // drawing while the user chooses. The same flag tells the first frame from the later ones,
        // which must keep the buffers.
        m_recording = true;
        return m_renderer.RenderImage(m_scene, m_shaderProgram.get(), &inputs, width, height);
    };
    const QString written = RecordFromWindow(this, target, Outputs);
    // The panel's buffers start again too.
    if (m_recording && MakeCurrent())
        m_scene.Buffers.Clear();
    // Lets the panel draw again. When the settings dialog was cancelled the flag was never set,
    // and the running buffers have been left alone.
    m_recording = false;
    ScheduleFrame();
    if (!written.isEmpty() && OnFileWritten)
        OnFileWritten(WithName(NamedText("RECORDED", "Recorded %s"), written), written);
}

// --- settings ----------------------------------------------------------------------------------------

void TRenderForm::EditPostProcessingSize()
{
    TgluFrameBufferObject* buffer = m_scene.PostProcessBuffer();
    if (!buffer)
        return;
    // Filled from the buffer on each call, so values typed and then cancelled do not come back.
    m_postProcessingForm.BufferWidth = buffer->Width();
    m_postProcessingForm.BufferHeight = buffer->Height();
    if (m_postProcessingForm.exec() != QDialog::Accepted || !MakeCurrent())
        return;
    // The two sides are set one after the other: an error on the width leaves the height
    // unchanged, and the user gets the message.
    try {
        buffer->SetWidth(m_postProcessingForm.BufferWidth);
        buffer->SetHeight(m_postProcessingForm.BufferHeight);
    } catch (const EShadeforge& error) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    }
}

// --- scene tree --------------------------------------------------------------------------------------

TSceneNode* TRenderForm::CurrentNode() const
{
    return TSceneModel::NodeOf(ObjectsVST->currentIndex());
}

void TRenderForm::SetCurrentNode(TSceneNode* node)
{
    ObjectsVST->setCurrentIndex(m_sceneModel->IndexOf(node));
}

TSceneNode* TRenderForm::AddObjectNode(TSceneNode* parent, std::unique_ptr<TglObject> object)
{
    TSceneNode* node = m_scene.AddNode(parent, std::move(object));
    const QModelIndex index = m_sceneModel->IndexOf(node);
    ObjectsVST->scrollTo(index);
    // Making the row current also selects the node in the scene, through the handler of the tree's
    // selection.
    ObjectsVST->setCurrentIndex(index);
    if (ObjectsVST->isVisible())
        ObjectsVST->setFocus();
    // Recorded once the node stands in the scene, so that undo can take it out again.
    m_sceneUndo->Added(node);
    return node;
}

// Returns the model before its file has been read: the node appears at once, and the loader's
// Loaded signal brings the result. Null without a context. A missing parent means the root.
TglModel* TRenderForm::AddModel(const QString& fileName, TSceneNode* parent)
{
    if (!ContextReady)
        return nullptr;
    MakeCurrent();
    auto object = std::make_unique<TglModel>();
    object->FileName = fileName.toStdString();
    object->Name = QFileInfo(fileName).fileName().toStdString();
    // Taken before the ownership moves to the node; the pointer stays good as long as the scene or
    // the history keeps the object.
    TglModel* model = object.get();
    AddObjectNode(parent ? parent : m_scene.Root(), std::move(object));
    LoadAndFrame(*model);
    return model;
}

bool TRenderForm::SelectObject(TSceneNode* node)
{
    return m_scene.Select(node);
}

void TRenderForm::DeleteNode(TSceneNode* node)
{
    if (!node || node == m_scene.Root())
        return;
    MakeCurrent();
    // The node goes through the history, so it can be brought back.
    m_sceneUndo->Delete(node);
}

void TRenderForm::ClearObjectTree()
{
    MakeCurrent();
    // Goes through the history as well, unlike NewScene, which drops it.
    m_sceneUndo->ClearScene();
    SetCurrentNode(m_scene.Root());
}

void TRenderForm::NewScene()
{
    // A new scene has no past; the history's objects go with the context current.
    MakeCurrent();
    m_sceneUndo->Clear();
    m_scene.Clear();
    SetCurrentNode(m_scene.Root());
    SetMode(TSceneMode::Scene);
    ArrangeControls();
}

void TRenderForm::SetMode(TSceneMode mode)
{
    m_scene.Mode = mode;
    const bool scene = mode == TSceneMode::Scene;
    {
        // The combo box calls SetMode when its index changes, so without the blocker a change from
        // code would run the whole method twice.
        const QSignalBlocker blocker(ModeCB);
        ModeCB->setCurrentIndex(scene ? 0 : 1);
    }
    // A canvas draws the program alone: the tree, the objects' properties and the switches of the
    // scene's drawing have nothing to act on.
    SceneTreePart->setVisible(scene);
    ObjPropertiesVST->setVisible(scene);
    SettingsPart->ShowSceneControls(scene);
    // The buffers panel needs both a canvas and the editors behind it. SetBufferEditors applies
    // the same rule when the editors arrive later.
    BuffersPanel->setVisible(!scene && m_bufferEditors);
    ChannelsPanel->setVisible(!scene);
    if (!scene)
        m_scene.ActiveAxes = 0;
    PlaceControls();
    ScheduleFrame();
    emit ModeChanged(mode);
}

void TRenderForm::AddObject(bool asChild)
{
    // Without a current node there is no place for the object, and without a context the dialog
    // could not create one.
    TSceneNode* focused = CurrentNode();
    if (!focused || !ContextReady)
        return;
    if (m_newObjectForm.exec() != QDialog::Accepted)
        return;
    std::unique_ptr<TglObject> object = m_newObjectForm.TakeCreatedObject();
    if (!object)
        return;
    // Asked before the object is moved into the scene. It is null for anything but a model, and
    // only a model has a file left to read.
    auto* model = dynamic_cast<TglModel*>(object.get());
    // The root has no siblings: "Add object" on it adds to it, where an empty scene's first object goes.
    AddObjectNode(asChild || focused == m_scene.Root() ? focused : focused->Parent, std::move(object));
    if (model)
        LoadAndFrame(*model);
}

// --- the project block -------------------------------------------------------------------------------

void TRenderForm::WriteToStream(TStream& stream)
{
    m_scene.WriteToStream(stream);
}

void TRenderForm::ReadFromStream(TStream& stream)
{
    MakeCurrent();
    // The block is read completely before the scene is touched, so a stream that fails with an
    // exception leaves the old scene standing.
    ApplyRenderBlock(ReadRenderBlock(stream));
}

void TRenderForm::ApplyRenderBlock(TRenderBlock block)
{
    MakeCurrent();
    // The scene is replaced: no step of the old one can be undone in it.
    m_sceneUndo->Clear();
    m_scene.ApplyRenderBlock(std::move(block));
    SetCurrentNode(m_scene.Root());
    ShowSwitches();
}

void TRenderForm::ApplySwitches(const TSceneSwitches& switches)
{
    m_scene.Switches = switches;
    ShowSwitches();
    ScheduleFrame();
}

void TRenderForm::ShowSwitches()
{
    // Setting the controls runs their handlers, which write into m_scene.Switches. Working from a
    // copy keeps the values steady until the last control is set.
    const TSceneSwitches switches = m_scene.Switches;
    const auto setItem = [](QComboBox* box, std::int32_t item) {
        // A stored number outside the list shows as no choice: in a box with three entries, 5
        // becomes -1.
        box->setCurrentIndex(item >= 0 && item < box->count() ? item : -1);
    };
    setItem(FrontFaceCB, switches.FrontMode);
    setItem(BackFaceCB, switches.BackMode);
    EnableLightCB->setChecked(switches.Lighting);
    EnableShaderCB->setChecked(switches.Shader);
    EnableCullFaceCB->setChecked(switches.CullFace);
    EnableTextureCB->setChecked(switches.Texturing);
    EnableVSync->setChecked(switches.VSync);
    PostProcessingShaderCB->setChecked(switches.PostProcessing);
}

// --- mouse -------------------------------------------------------------------------------------------

QPoint TRenderForm::DevicePoint(const QPoint& point) const
{
    // Pointer events come in logical pixels while GL counts device pixels: at a ratio of 1.5 the
    // point (101, 40) becomes (152, 60).
    const qreal ratio = RenderPanel->devicePixelRatio();
    return {static_cast<int>(std::lround(point.x() * ratio)),
            static_cast<int>(std::lround(point.y() * ratio))};
}

// Takes device pixels with y counted from the bottom. The result is 0 when nothing is hit or
// drawn, up to the object count it is a node's number, and above that it is a handle of the
// selected object.
GLuint TRenderForm::Pick(int x, int y)
{
    if (!Drawing() || !MakeCurrent())
        return 0;
    return m_renderer.Pick(m_scene, RenderPanel->PixelWidth(), RenderPanel->PixelHeight(), x, y);
}

void TRenderForm::PanelMouseDown(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = DevicePoint(event->position().toPoint());
    // Counted from the bottom as GL does: in a panel 600 pixels high, a press 10 below the top is
    // at 590.
    ShaderInputs.MousePressed(static_cast<float>(point.x()),
                              static_cast<float>(RenderPanel->PixelHeight() - point.y()));
    // A canvas has nothing to pick: the press is the shader's alone.
    if (m_scene.Mode == TSceneMode::Canvas)
        return;
    // The native panel gives no widget the focus, so this flag is what lets SceneHasFocus send
    // undo and redo to the scene after a click.
    m_panelClicked = true;
    const GLuint name = Pick(point.x(), RenderPanel->PixelHeight() - point.y());
    if (name != 0) {
        TSceneNode* node = m_scene.NodeAt(static_cast<int>(name));
        // A handle has a name but no node. Returning here keeps the selection and the axis found
        // while hovering, which the drag that may follow needs.
        if (!node)
            return; // a handle of the selected object
        // The axis belonged to the old selection's handles; hovering over the new ones sets it
        // afresh.
        m_scene.ActiveAxes = 0;
        if (SelectObject(node))
            SetCurrentNode(node);
    } else {
        SelectObject(nullptr);
        SetCurrentNode(m_scene.Root());
    }
}

void TRenderForm::PanelMouseMove(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // The shader's pointer input: device pixels with the origin at the bottom left.
    const QPoint device = DevicePoint(position);
    ShaderInputs.SetMouse(static_cast<float>(device.x()),
                          static_cast<float>(RenderPanel->PixelHeight() - device.y()));
    // A canvas has no camera or objects to move: the pointer is the shader's alone.
    if (m_scene.Mode == TSceneMode::Canvas) {
        LastMousePos = position;
        return;
    }
    // No start point is known after the controls were arranged, so this move only stores one.
    if (LastMousePos == QPoint(0, 0)) {
        LastMousePos = position;
        return;
    }
    const float dx = static_cast<float>(position.x() - LastMousePos.x());
    const float dy = static_cast<float>(position.y() - LastMousePos.y());
    const bool left = event->buttons() & Qt::LeftButton;
    const bool right = event->buttons() & Qt::RightButton;
    TSceneCamera& camera = m_scene.Camera;
    TglObject* selected = m_scene.SelectedObject();
    // The axis was set while hovering, in the last part of this method. It does not change while a
    // button is down, so a drag stays on its axis even when the pointer leaves the handle.
    const int axis = ActiveAxisIndex(m_scene.ActiveAxes);

    // With no axis the left button slides the camera's target, up and down with Shift; on an axis
    // it moves the object, or scales it with Ctrl. The right button turns the camera or the
    // object, and both buttons together zoom.
    if (left && !right) {
        if (axis < 0) {
            if (event->modifiers() & Qt::ShiftModifier) {
                camera.Target.y -= dy / 100;
            } else {
                // Turns the pointer's step by the camera's heading, so the target follows the
                // directions seen on the screen. At a RotY of 90, a dx of 100 moves the target by
                // 1 along Z and not along X.
                const float a = camera.RotY / 180.0f * std::numbers::pi_v<float>;
                camera.Target.x += std::cos(a) * dx / 100 - std::sin(a) * dy / 100;
                camera.Target.z += std::sin(a) * dx / 100 + std::cos(a) * dy / 100;
            }
        } else if (selected) {
            const float panelWidth = static_cast<float>(RenderPanel->width());
            if ((event->modifiers() & Qt::ControlModifier) && selected->Kind != okLight) {
                // With a panel 1000 wide, a Distance of -5 and a dx of 20, the factor is (1000 +
                // 100) / 1000 = 1.1. It is multiplied onto the present matrix, so the steps of a
                // drag add up.
                const float factor = panelWidth > 0 ? (panelWidth - camera.Distance * dx) / panelWidth : 1;
                // A scale that flattens or mirrors the object could never be dragged back.
                const TgluMatrix4f scaled =
                    MatrixMultiply(selected->Matrix, ScaleMatrix(AxisVector(axis, factor, 1)));
                if (factor > 0 && AxisLength(scaled, axis) > 1e-6f && std::isfinite(factor)) {
                    selected->Matrix = scaled;
                    // Only remembered here. EndObjectDrag records the drag as a whole when a
                    // button is released, so undo takes back the full movement and not a single
                    // step.
                    m_dragText = NamedText("UNDO_SCALE_OBJECT", "Scale object");
                }
            } else {
                // The translation is applied in the object's own axes, which its scale stretches,
                // so the step is divided by the axis length. With a dx of 50, a Distance of -10
                // and a length of 2, the step is 0.25 and the object moves 0.5 in its parent's
                // space. The test below keeps a flattened axis out of the division.
                const float length = AxisLength(selected->Matrix, axis);
                if (length > 1e-6f) {
                    const float step = -dx * camera.Distance / 1000 / length;
                    selected->Matrix =
                        MatrixMultiply(selected->Matrix, TranslationMatrix(AxisVector(axis, step, 0)));
                    m_dragText = NamedText("UNDO_MOVE_OBJECT", "Move object");
                }
            }
            ObjPropertiesVST->viewport()->update();
        }
    } else if (right && !left) {
        if (axis < 0) {
            // One pixel turns the camera by one degree.
            camera.RotX += dy;
            camera.RotY += dx;
        } else if (selected && selected->Kind != okLight) {
            selected->Matrix = MatrixMultiply(selected->Matrix, RotationMatrix(AxisVector(axis, 1, 0), dx));
            m_dragText = NamedText("UNDO_ROTATE_OBJECT", "Rotate object");
            ObjPropertiesVST->viewport()->update();
        }
    } else if (left && right) {
        camera.Zoom(dy / 50);
    }

    if (left || right) {
        // Where the pointer can be put back, it returns to where the drag began and LastMousePos
        // stays unchanged. A drag is then not stopped by the edge of the screen.
        if (m_cursorWarps)
            QCursor::setPos(RenderPanel->screen(), RenderPanel->mapToGlobal(LastMousePos));
        else
            LastMousePos = position;
        // Drawn straight away, so the view follows the pointer without waiting for the timer.
        RenderFrame();
    } else {
        LastMousePos = position;
    }

    // Handles are looked for only while no button is down and an object other than the root is
    // selected, which also saves a pick for most moves without a selection.
    if (!left && !right && m_scene.Selected() && m_scene.Selected() != m_scene.Root()) {
        const QPoint point = DevicePoint(position);
        const GLuint name = Pick(point.x(), RenderPanel->PixelHeight() - point.y());
        const auto count = static_cast<GLuint>(m_scene.ObjectCount());
        // With 4 objects the names 5, 6 and 7 are the three handles and give the bits for X, Y and
        // Z; anything else clears the axis. The first comparison also keeps the unsigned
        // subtraction from wrapping.
        m_scene.ActiveAxes = name > count && name - count - 1 < 3 ? 1u << (name - count - 1) : 0;
    }
}

void TRenderForm::PanelDoubleClick(QMouseEvent*)
{
    if (m_scene.Mode == TSceneMode::Canvas)
        return;
    // The target and the angles go back, but the distance stays as the user has it.
    m_scene.Camera.Target = {0, 0, 0};
    m_scene.Camera.RotX = 35;
    m_scene.Camera.RotY = -25;
}

void TRenderForm::wheelEvent(QWheelEvent* event)
{
    if (m_scene.Mode != TSceneMode::Canvas) {
        // In proportion to the distance, so a notch feels the same near and far, and out undoes in.
        const double notches = event->angleDelta().y() / 120.0;
        // One notch in gives 0.88 - 1 = -0.12, and one out 1 / 0.88 - 1, about 0.136; the two
        // factors multiply to 1. Fine wheels that send parts of a notch get the matching root.
        m_scene.Camera.Zoom(static_cast<float>(std::pow(kWheelStep, notches) - 1));
    }
    event->accept();
}

// --- canvas buffers ----------------------------------------------------------------------------------

void TRenderForm::SetBufferEditors(TBufferEditors* editors)
{
    m_bufferEditors = editors;
    BuffersPanel->setVisible(m_bufferEditors && m_scene.Mode == TSceneMode::Canvas);
}

bool TRenderForm::AddBuffer()
{
    // The editors and m_scene.Buffers are parallel lists that share their index, so whatever adds
    // to one or removes from it has to do the same to the other.
    if (!m_bufferEditors || m_scene.Buffers.Count() >= TCanvasBuffers::MaxBuffers)
        return false;
    const int index = m_scene.Buffers.Add();
    // A new buffer reads its own last frame on channel 0, as its template expects.
    m_scene.Buffers.Settings(index).Channels[0] = {TChannelSource::Buffer, index, TChannelFilter::Linear,
                                                   TChannelWrap::Clamp};
    m_bufferEditors->Add();
    // The panels are refreshed once both lists have grown, and only then is the new buffer chosen
    // in them.
    BuffersPanel->ShowBuffers();
    BuffersPanel->SetPass(index);
    ChannelsPanel->ShowChannels();
    // On the screen the new buffer draws at once; its template reads its own last frame.
    if (PreviewShown() && ContextReady && MakeCurrent()) {
        // Only the buffers are built here; the program of the three stages stays as it is. Off the
        // screen the build waits for the next compile.
        BeginCompileLog();
        BuildBuffers();
        UniformsFromPrograms();
        EndCompileLog();
        ScheduleFrame();
    }
    m_bufferEditors->Show(index);
    return true;
}

bool TRenderForm::RemoveBuffer(int index)
{
    if (!m_bufferEditors || index < 0 || index >= m_bufferEditors->Count())
        return false;
    // Asked before anything is removed, so a cancelled question leaves the buffer and its editor
    // whole.
    if (!m_bufferEditors->Editor(index)->QuerySave())
        return false;
    m_bufferEditors->Remove(index);
    if (MakeCurrent())
        m_scene.Buffers.Remove(index);
    BuffersPanel->ShowBuffers();
    ChannelsPanel->ShowChannels();
    ScheduleFrame();
    return true;
}

void TRenderForm::ClearBuffers()
{
    if (m_bufferEditors)
        m_bufferEditors->RemoveAll();
    if (MakeCurrent())
        m_scene.Buffers.Reset();
    BuffersPanel->ShowBuffers();
    ChannelsPanel->ShowChannels();
}

void TRenderForm::LoadBuffers(const std::string& text, const QString& projectFolder)
{
    ClearBuffers();
    if (!m_bufferEditors)
        return;
    // The text restores the settings of the buffers. The loop then adds one editor for each, which
    // keeps the two lists in step.
    m_scene.Buffers.ReadText(text);
    for (int i = 0; i < m_scene.Buffers.Count(); ++i) {
        TBasicEditorForm* editor = m_bufferEditors->Add();
        const QString file = QString::fromStdString(m_scene.Buffers.Settings(i).File);
        const QString path = file.isEmpty() ? QString() : QDir(projectFolder).absoluteFilePath(file);
        // A relative name has been resolved against the project's folder. A buffer that names no
        // file gets an empty editor without a word, while a missing file is reported first.
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            editor->LoadSourceFile(path);
            continue;
        }
        if (!path.isEmpty())
            QMessageBox::warning(this, windowTitle(), WithName(StringText(119, "File not found: %s"), path));
        // No file behind the editor: a later save must never write its empty text over another file.
        editor->NewSource();
        editor->SetText(QString());
        editor->Modified = false;
    }
    BuffersPanel->ShowBuffers();
    ChannelsPanel->ShowChannels();
}

std::string TRenderForm::BuffersText()
{
    // The editors know the current file names, which may have changed since loading, so these are
    // copied into the settings just before writing.
    if (m_bufferEditors)
        for (int i = 0; i < m_bufferEditors->Count() && i < m_scene.Buffers.Count(); ++i)
            m_scene.Buffers.Settings(i).File = m_bufferEditors->Editor(i)->FileName.toStdString();
    return m_scene.Buffers.WriteText();
}

void TRenderForm::RestartTime()
{
    ShaderInputs.Restart();
    // A buffer may read its own last frame, so without clearing them the picture from before the
    // restart would carry on.
    if (ContextReady && MakeCurrent())
        m_scene.Buffers.Clear();
    ScheduleFrame();
}

// Builds each buffer from its editor and returns the letters of those that failed, joined by
// commas; an empty result means none did. A failed buffer keeps its last good program, whereas a
// blank editor takes the program away. The context must be current.
QString TRenderForm::BuildBuffers()
{
    QString failed;
    if (!m_bufferEditors)
        return failed;
    for (int index = 0; index < m_bufferEditors->Count() && index < m_scene.Buffers.Count(); ++index) {
        TBasicEditorForm* editor = m_bufferEditors->Editor(index);
        const QString text = editor->Text();
        const std::string tag = std::string("[buffer ") + TCanvasBuffers::Letter(index) + "] ";
        // The lines name the buffer, so the log marks no stage's editor with them; the buffer's own
        // editor gets its marks here.
        std::vector<TErrorMark> marks;
        // An error may be reported behind the last line, such as a missing brace at the end of the
        // text. Its mark is pulled back to a line that exists.
        const int lineCount = editor->SynEdit->LineCount();
        const TglLogHandler log = [&](const TglShaderObject* sender, const std::string& line) {
            m_logForm.AddLogEntry(QString::fromStdString(tag + line));
            if (!sender)
                return;
            // The fragment stage's tag is put in front for the parser only; the log has already
            // got the line with the buffer's own tag.
            if (const auto error = ParseLogLine(ShaderStageTag(GL_FRAGMENT_SHADER) + line))
                marks.push_back({std::min(error->Line, lineCount), DecodeText(error->Message)});
        };
        if (text.trimmed().isEmpty()) {
            m_scene.Buffers.SetProgram(index, nullptr);
            editor->SynEdit->ClearErrorMarks();
            continue;
        }
        std::unique_ptr<TglShaderProgram> program;
        try {
            program =
                BuildBufferProgram(EncodeText(text, editor->Encoding).toStdString(), log,
                                   IncludeSearchOf(editor, ProjectFileName ? ProjectFileName() : QString()));
        } catch (const EShadeforge& error) {
            log(nullptr, error.what());
        }
        editor->SynEdit->SetErrorMarks(std::move(marks));
        if (program && program->AllCompiled() && program->Linked()) {
            // The log handler refers to this call: the program keeps none.
            program->OnLog = nullptr;
            for (int i = 0; i < program->Count(); ++i)
                program->GetShaderObject(i)->OnLog = nullptr;
            m_scene.Buffers.SetProgram(index, std::move(program));
        } else {
            failed += failed.isEmpty() ? QString() : QStringLiteral(", ");
            failed += QChar(TCanvasBuffers::Letter(index));
        }
    }
    return failed;
}

void TRenderForm::UniformsFromPrograms()
{
    // The panel gets the programs in one call, the stages' first and then the buffers', so that it
    // can show the uniforms of all of them together. Buffers without a program are passed over.
    std::vector<const TglShaderProgram*> programs;
    if (m_shaderProgram && m_shaderProgram->Linked())
        programs.push_back(m_shaderProgram.get());
    for (int index = 0; index < m_scene.Buffers.Count(); ++index)
        if (const TglShaderProgram* program = m_scene.Buffers.Program(index))
            programs.push_back(program);
    // With nothing linked the controls stay as they are.
    if (!programs.empty())
        UniformsPanel->ProgramsLinked(programs);
}

// --- undo and framing ----------------------------------------------------------------------------------

void TRenderForm::SetUpSceneUndo()
{
    m_sceneUndo = std::make_unique<TSceneUndo>(m_scene, this);
    m_sceneUndo->MakeContextCurrent = [this] { return MakeCurrent(); };
    m_sceneUndo->OnRestored = [this](TSceneNode* node) {
        // A model taken out while it was read missed its result.
        std::vector<TSceneNode*> open{node};
        // Walks the whole restored branch with a stack of its own, since a model may sit at any
        // depth below the node. One that is neither loaded nor marked with an error never got its
        // result and is read now; one that failed is not tried again.
        while (!open.empty()) {
            TSceneNode* at = open.back();
            open.pop_back();
            if (auto* model = dynamic_cast<TglModel*>(at->Object.get());
                model && !model->Loaded() && model->Error.empty())
                ModelLoader->Load(*model);
            for (const auto& child : at->Children)
                open.push_back(child.get());
        }
        SetCurrentNode(node);
        ObjPropertiesVST->viewport()->update();
        ScheduleFrame();
    };
    // RecordChange is called without a node, so the history has to be told which one is being
    // edited.
    connect(m_sceneModel, &TSceneModel::SelectedObjectChanged, this,
            [this] { m_sceneUndo->Watch(m_scene.Selected()); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A click on the panel clears the widget focus (now is null); a widget that takes it ends the claim,
        // but not the Edit menu opened to undo.
        if (now && now != RenderPanelHost && now->window()->windowType() != Qt::Popup)
            m_panelClicked = false;
    });
    // F alone, or with Shift, frames the selection. With Ctrl, Alt or Meta the key is left for
    // shortcuts.
    RenderPanel->OnKey = [this](QKeyEvent* event) {
        if (event->key() == Qt::Key_F &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            FrameSelected();
            event->accept();
        }
    };
    connect(ModelLoader, &TModelLoader::Loaded, this, [this](TglModel* model) {
        // Only loads started by LoadAndFrame are in this set. A reload from the property editor or
        // after an undo does not move the camera, and erasing makes each load count once.
        if (m_framedLoads.erase(model->LoadNumber) > 0)
            FrameNode(m_scene.NodeOf(model));
    });
}

bool TRenderForm::SceneHasFocus() const
{
    if (m_panelClicked)
        return true;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // The uniforms, buffers and channels panels are not among these, because the scene's history
    // does not cover them.
    const QWidget* const parts[] = {SceneTreePart, ObjPropertiesVST, SettingsPart, RenderPanelHost};
    for (const QWidget* part : parts)
        if (focus == part || part->isAncestorOf(focus))
            return true;
    return false;
}

bool TRenderForm::UndoSceneStep()
{
    // The result tells whether the scene claimed the command, not whether there was a step to
    // undo. On false the caller can offer it to something else.
    if (!SceneHasFocus())
        return false;
    MakeCurrent();
    m_sceneUndo->Undo();
    ScheduleFrame();
    return true;
}

bool TRenderForm::RedoSceneStep()
{
    if (!SceneHasFocus())
        return false;
    MakeCurrent();
    m_sceneUndo->Redo();
    ScheduleFrame();
    return true;
}

void TRenderForm::EndObjectDrag()
{
    // The text is set only by a drag that changed the object, so a plain click records nothing.
    // Exchanging it for an empty one keeps a second button's release from recording the drag
    // twice.
    if (!m_dragText.isEmpty())
        m_sceneUndo->RecordChange(std::exchange(m_dragText, QString()));
}

void TRenderForm::FrameSelected()
{
    FrameNode(m_scene.Selected());
}

void TRenderForm::FrameNode(const TSceneNode* node)
{
    if (m_scene.Mode == TSceneMode::Canvas)
        return;
    // Without a node the whole scene is framed. When there is nothing to measure, the camera stays
    // where it is.
    const std::optional<TBounds> bounds = node ? NodeWorldBounds(*node) : SceneWorldBounds(m_scene);
    if (!bounds)
        return;
    // Only the ratio of the sides matters, 2 for a panel of 800 by 400. A panel without a size
    // counts as square, which avoids a division by zero.
    const double w = RenderPanel->width(), h = RenderPanel->height();
    FrameBounds(m_scene.Camera, *bounds, w > 0 && h > 0 ? w / h : 1.0);
    ScheduleFrame();
}

void TRenderForm::LoadAndFrame(TglModel& model)
{
    ModelLoader->Load(model);
    // The number is read after Load has been called, so it belongs to this reading and not to an
    // earlier one of the same model.
    m_framedLoads.insert(model.LoadNumber);
}

// --- channels and drops ------------------------------------------------------------------------------

void TRenderForm::ShowChannels()
{
    ChannelsPanel->ShowChannels();
    BuffersPanel->ShowBuffers();
}

// Puts a picture file on one of the Image pass's channels 0 to 3 and returns whether it is in use.
// A missing context or an unreadable file is logged with its reason; a channel outside the range
// is turned down silently.
bool TRenderForm::FillChannel(int channel, const QString& file)
{
    if (channel < 0 || channel >= 4)
        return false;
    if (!ContextReady || !MakeCurrent()) {
        LogUnusedDrop(file, NamedText("NO_RENDER_CONTEXT", "there is no render context"));
        return false;
    }
    std::string why;
    // Read before a slot is chosen, so a file that is no picture leaves the channel and the
    // texture list as they were.
    std::unique_ptr<TglTexture> texture =
        TglTextureList::ReadImage(QFile::encodeName(file).toStdString(), why);
    if (!texture) {
        LogUnusedDrop(file, DecodeText(why));
        return false;
    }
    const int slot = m_scene.Buffers.PictureSlot(channel, TextureList());
    TextureList().PutTexture(slot, std::move(texture));
    TChannelInput& input = m_scene.Buffers.ImageChannels[static_cast<std::size_t>(channel)];
    input.Source = TChannelSource::Slot;
    input.Index = slot;
    input.Flip = false;
    ShowChannels();
    ScheduleFrame();
    return true;
}

int TRenderForm::FirstFreeChannel() const
{
    // A channel whose slot has no texture shows nothing, so it counts as free like an unset one.
    for (int n = 0; n < 4; ++n) {
        const TChannelInput& channel = m_scene.Buffers.ImageChannels[static_cast<std::size_t>(n)];
        if (channel.Source == TChannelSource::None ||
            (channel.Source == TChannelSource::Slot && !TextureList().Texture(channel.Index)))
            return n;
    }
    // With all four in use, the drop replaces the picture on channel 0.
    return 0;
}

void TRenderForm::ConnectDrops()
{
    ChannelsPanel->TextureCount = [this] { return TextureList().Count(); };
    ChannelsPanel->TextureFile = [this](int slot) {
        const TglTexture* texture = TextureList().Texture(slot);
        return texture ? QFile::decodeName(texture->FileName().string().c_str()) : QString();
    };
    ChannelsPanel->OnImageFile = [this](int channel, const QString& file) {
        return FillChannel(channel, file);
    };
    ChannelsPanel->OnChanged = [this] {
        BuffersPanel->ShowBuffers();
        ScheduleFrame();
    };
    // The dialog loads pictures into slots: the rows show them.
    connect(&m_textureForm, &QDialog::finished, this, [this] { ShowChannels(); });

    // Every local file is taken: one that cannot be used is named in the log.
    RenderPanel->OnDragEnter = [this](const QStringList&) { return ContextReady; };
    // Of several files dropped at once, the first one is used.
    RenderPanel->OnDrop = [this](const QStringList& files, const QPoint& point) {
        PanelDrop(files.first(), point);
    };
    connect(ModelLoader, &TModelLoader::Loaded, this, [this](TglModel* model) {
        // Models that came from the dialog or a project are not in this list and stay in the scene
        // even when their file could not be read.
        const auto dropped = std::find(m_droppedModels.begin(), m_droppedModels.end(), model);
        if (dropped == m_droppedModels.end())
            return;
        m_droppedModels.erase(dropped);
        if (model->Loaded())
            return;
        // The loader logged why; the model leaves the scene it was dropped on.
        for (int index = 1; TSceneNode* node = m_scene.NodeAt(index); ++index)
            if (node->Object.get() == model) {
                // The loop ends here because the deletion changes the numbers that NodeAt goes by.
                DeleteNode(node);
                break;
            }
    });
}

void TRenderForm::LogUnusedDrop(const QString& file, const QString& why)
{
    m_logForm.AddLogEntry(WithName(NamedText("DROP_NOT_USED", "File not used: %s"), file) + " - " + why);
}

// On a canvas a file becomes a channel's picture. In a scene its name decides: one that fits a
// model pattern is added as an object, anything else is tried as a texture for the object under
// the pointer.
void TRenderForm::PanelDrop(const QString& file, const QPoint& point)
{
    if (m_scene.Mode == TSceneMode::Canvas) {
        FillChannel(FirstFreeChannel(), file);
        return;
    }
    // The patterns come as one text separated by spaces. QDir::match ignores case, so an extension
    // in capitals fits too.
    const QStringList modelPatterns =
        QString::fromStdString(ModelFilePatterns()).split(u' ', Qt::SkipEmptyParts);
    if (QDir::match(modelPatterns, QFileInfo(file).fileName()))
        DropModel(file);
    else
        DropOnObject(file, point);
}

void TRenderForm::DropModel(const QString& file)
{
    if (!QFileInfo(file).isFile()) {
        LogUnusedDrop(file, NamedText("DROP_NO_FILE", "not a readable file"));
        return;
    }
    // Noted until the loader reports back, so that a model which cannot be read is taken out
    // again. Without a context there is no model and nothing to note.
    if (TglModel* model = AddModel(file))
        m_droppedModels.push_back(model);
}

void TRenderForm::DropOnObject(const QString& file, const QPoint& point)
{
    const QPoint device = DevicePoint(point);
    const GLuint name = Pick(device.x(), RenderPanel->PixelHeight() - device.y());
    TSceneNode* node = name != 0 ? m_scene.NodeAt(static_cast<int>(name)) : nullptr;
    // Past the nodes the names are the selected object's handles, which sit on it.
    if (name != 0 && !node)
        node = m_scene.Selected();
    // The root, a light or an empty spot under the pointer has no textures to set and ends with a
    // line in the log.
    auto* object = node ? dynamic_cast<TglDrawObject*>(node->Object.get()) : nullptr;
    if (!object) {
        LogUnusedDrop(file, NamedText("DROP_NO_OBJECT", "no object under the pointer to texture"));
        return;
    }
    if (!MakeCurrent())
        return;
    std::string why;
    std::unique_ptr<TglTexture> texture =
        TglTextureList::ReadImage(QFile::encodeName(file).toStdString(), why);
    if (!texture) {
        LogUnusedDrop(file, DecodeText(why));
        return;
    }
    // The slot after the last one, so a texture that other objects use is not replaced.
    const int slot = TextureList().Count();
    TextureList().PutTexture(slot, std::move(texture));
    // An object without textures first gets one entry holding -1, so that the first place exists
    // to be filled.
    if (object->Textures.empty())
        object->Textures.resize(1, -1);
    object->Textures[0] = slot;
    m_scene.NotifyChanged(node);
    if (SelectObject(node))
        SetCurrentNode(node);
    // Shown again even when the object was selected before, since selecting it a second time need
    // not refresh the tree.
    ObjPropertiesVST->ShowObject(object);
    ScheduleFrame();
}
