#include <epoxy/gl.h>

#include "ui/render/uRenderForm.h"

#include "gl/uRenderBlock.h"
#include "gl/uglObjects.h"
#include "gl/uglTextureList.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uBasicEditorForm.h"
#include "ui/log/uLogForm.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uObjPropertiesTree.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uRenderPanel.h"
#include "ui/render/uTextureForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr std::int32_t kBlockVersion = 101;
constexpr int kMargin = 8;
constexpr int kSettingsWidth = 300;
// The camera never reaches the rotation centre: the view would collapse to a point.
constexpr float kMinCameraDistance = 0.001f;
const QStringList kPolygonModes{"GL_POINT", "GL_LINE", "GL_FILL"};
constexpr GLenum kPolygonModeValues[] = {GL_POINT, GL_LINE, GL_FILL};

// A scene tree node; it owns its object.
class TSceneNode : public QTreeWidgetItem {
public:
    explicit TSceneNode(std::unique_ptr<TglObject> object) : Object(std::move(object)) {}

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::DisplayRole) {
            if (!parent() && treeWidget() &&
                treeWidget()->indexOfTopLevelItem(const_cast<TSceneNode*>(this)) == 0)
                return QStringLiteral("ROOT");
            return Object ? DecodeText(Object->Name) : QStringLiteral("[unknown]");
        }
        return QTreeWidgetItem::data(column, role);
    }

    std::unique_ptr<TglObject> Object;
};

int CountObjects(const QTreeWidgetItem* node)
{
    int count = TRenderForm::ObjectOfNode(node) ? 1 : 0;
    for (int i = 0; i < node->childCount(); ++i)
        count += CountObjects(node->child(i));
    return count;
}

bool Contains(const QTreeWidgetItem* subtree, const QTreeWidgetItem* node)
{
    for (; node; node = node->parent())
        if (node == subtree)
            return true;
    return false;
}

// The length of a matrix column (0 X axis, 1 Y axis, 2 Z axis).
float AxisLength(const TgluMatrix4f& matrix, int axis)
{
    const auto i = static_cast<std::size_t>(axis * 4);
    return VectorLength({matrix[i], matrix[i + 1], matrix[i + 2]});
}

TgluVector3f AxisVector(int axis, float value, float rest)
{
    TgluVector3f v{rest, rest, rest};
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}

// The index of the single active axis bit, or -1.
int ActiveAxisIndex(std::uint32_t axes)
{
    switch (axes) {
    case TRenderForm::AxisX:
        return 0;
    case TRenderForm::AxisY:
        return 1;
    case TRenderForm::AxisZ:
        return 2;
    default:
        return -1;
    }
}

} // namespace

TRenderForm::TRenderForm(TLogForm& logForm, std::array<TBasicEditorForm*, 3> editors,
                         TTextureForm& textureForm, TNewObjectForm& newObjectForm,
                         TPostProcessingSettingsForm& postProcessingForm, QWidget* parent)
    : QDialog(parent), m_logForm(logForm), m_editors(editors), m_textureForm(textureForm),
      m_newObjectForm(newObjectForm), m_postProcessingForm(postProcessingForm)
{
    setObjectName("RenderForm");
    setWindowTitle("Render");
    setMinimumSize(625, 407);
    resize(960, 640);
    // Where the pointer cannot be put back (Wayland), a drag measures each step from the last position.
    // There, too, an embedded surface is never reported exposed: it counts as on the screen while shown.
    m_cursorWarps = !QGuiApplication::platformName().startsWith("wayland");
    m_exposureReported = m_cursorWarps;
    CreateControls();

    m_frameLoop = new QTimer(this);
    m_frameLoop->setSingleShot(true);
    m_frameLoop->setTimerType(Qt::PreciseTimer);
    connect(m_frameLoop, &QTimer::timeout, this, [this] {
        RenderFrame(false);
        ScheduleFrame();
    });
}

TRenderForm::~TRenderForm()
{
    m_frameLoop->stop();
    if (Context.Context && MakeCurrent()) {
        // Every GL object goes while its context is still current.
        ObjPropertiesVST->ShowObject(nullptr);
        SelectedNode = nullptr;
        ObjectsVST->clear();
        RootNode = nullptr;
        m_textureForm.TextureList().Clear();
        m_postProcessBuffer.reset();
        m_shaderProgram.reset();
    }
    // The dialogs outlive this window: they must not call back into it.
    m_textureForm.MakeContextCurrent = nullptr;
    m_newObjectForm.MakeContextCurrent = nullptr;
    DestroyRenderContext(Context);
}

void TRenderForm::CreateControls()
{
    RenderPanel = new TRenderPanel;
    RenderPanelHost = QWidget::createWindowContainer(RenderPanel, this);
    RenderPanelHost->setObjectName("RenderPanel");
    RenderPanelHost->setMinimumSize(1, 1);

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

    ObjectsVST = new QTreeWidget(SettingsGroup);
    ObjectsVST->setObjectName("ObjectsVST");
    ObjectsVST->setHeaderHidden(true);
    ObjectsVST->setColumnCount(1);
    ObjectsVST->setMinimumHeight(60);
    column->addWidget(ObjectsVST, 1);

    auto* sceneButtons = new QGridLayout;
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(SettingsGroup);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    AddObjBt = button("AddObjBt");
    AddChildBt = button("AddChildBt");
    DelObjBt = button("DelObjBt");
    ClearObjTreeBt = button("ClearObjTreeBt");
    sceneButtons->addWidget(AddObjBt, 0, 0);
    sceneButtons->addWidget(AddChildBt, 0, 1);
    sceneButtons->addWidget(DelObjBt, 1, 0);
    sceneButtons->addWidget(ClearObjTreeBt, 1, 1);
    column->addLayout(sceneButtons);

    ObjPropertiesVST = new TObjPropertiesTree(SettingsGroup);
    ObjPropertiesVST->setObjectName("ObjPropertiesVST");
    ObjPropertiesVST->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ObjPropertiesVST->setMinimumHeight(100);
    column->addWidget(ObjPropertiesVST, 2);

    const auto checkBox = [this, column](const char* name) {
        auto* box = new QCheckBox(SettingsGroup);
        box->setObjectName(name);
        column->addWidget(box);
        return box;
    };
    EnableLightCB = checkBox("EnableLightCB");
    EnableShaderCB = checkBox("EnableShaderCB");
    EnableCullFaceCB = checkBox("EnableCullFaceCB");
    EnableTextureCB = checkBox("EnableTextureCB");
    EnableVSync = checkBox("EnableVSync");

    auto* postProcessingRow = new QHBoxLayout;
    PostProcessingShaderCB = new QCheckBox(SettingsGroup);
    PostProcessingShaderCB->setObjectName("PostProcessingShaderCB");
    PostProcessingShaderBt = button("PostProcessingShaderBt");
    PostProcessingShaderBt->setText("...");
    PostProcessingShaderBt->setMaximumWidth(PostProcessingShaderBt->fontMetrics().horizontalAdvance("...") +
                                            24);
    postProcessingRow->addWidget(PostProcessingShaderCB, 1);
    postProcessingRow->addWidget(PostProcessingShaderBt);
    column->addLayout(postProcessingRow);

    auto* faces = new QFormLayout;
    FrontFaceCBLab = new QLabel("GL_FRONT:", SettingsGroup);
    FrontFaceCBLab->setObjectName("FrontFaceCBLab");
    FrontFaceCB = new QComboBox(SettingsGroup);
    FrontFaceCB->setObjectName("FrontFaceCB");
    FrontFaceCB->addItems(kPolygonModes);
    FrontFaceCB->setCurrentIndex(2);
    BackFaceCBLab = new QLabel("GL_BACK:", SettingsGroup);
    BackFaceCBLab->setObjectName("BackFaceCBLab");
    BackFaceCB = new QComboBox(SettingsGroup);
    BackFaceCB->setObjectName("BackFaceCB");
    BackFaceCB->addItems(kPolygonModes);
    BackFaceCB->setCurrentIndex(1);
    faces->addRow(FrontFaceCBLab, FrontFaceCB);
    faces->addRow(BackFaceCBLab, BackFaceCB);
    column->addLayout(faces);

    // Live preview: the window stays beside the editors and follows their text; the shader's time can
    // be held and started again.
    LiveCB = checkBox("LiveCB");
    auto* timeRow = new QHBoxLayout;
    PauseTimeBt = button("PauseTimeBt");
    RestartTimeBt = button("RestartTimeBt");
    timeRow->addWidget(PauseTimeBt);
    timeRow->addWidget(RestartTimeBt);
    column->addLayout(timeRow);

    LiveBanner = new QLabel(this);
    LiveBanner->setObjectName("LiveBanner");
    LiveBanner->setAlignment(Qt::AlignCenter);
    LiveBanner->setWordWrap(true);
    LiveBanner->setStyleSheet("QLabel { background: #c62828; color: white; padding: 3px; }");
    LiveBanner->hide();

    auto* bottomRow = new QHBoxLayout;
    FPSLab = new QLabel("FPS: 0.000", SettingsGroup);
    FPSLab->setObjectName("FPSLab");
    SaveImageBt = button("SaveImageBt");
    bottomRow->addWidget(FPSLab, 1);
    bottomRow->addWidget(SaveImageBt);
    column->addLayout(bottomRow);

    connect(ObjectsVST, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current != SelectedNode)
            SelectObject(current);
    });
    connect(AddObjBt, &QPushButton::clicked, this, [this] { AddObject(false); });
    connect(AddChildBt, &QPushButton::clicked, this, [this] { AddObject(true); });
    connect(DelObjBt, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* focused = ObjectsVST->currentItem();
        if (focused && focused != RootNode)
            DeleteNode(focused);
    });
    connect(ClearObjTreeBt, &QPushButton::clicked, this, &TRenderForm::ClearObjectTree);
    connect(LiveCB, &QCheckBox::toggled, this, &TRenderForm::LiveToggled);
    connect(PauseTimeBt, &QPushButton::clicked, this, [this] {
        ShaderInputs.SetPaused(!ShaderInputs.Paused());
        ApplyTimeButtonText();
    });
    connect(RestartTimeBt, &QPushButton::clicked, this, [this] { ShaderInputs.Restart(); });
    connect(EnableCullFaceCB, &QCheckBox::toggled, this, [this](bool on) {
        if (!ContextReady || !MakeCurrent())
            return;
        on ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    });
    connect(EnableVSync, &QCheckBox::toggled, this, [this](bool on) {
        if (ContextReady && MakeCurrent())
            SetVSync(on);
        ScheduleFrame();
    });
    connect(FrontFaceCB, &QComboBox::currentIndexChanged, this,
            [this] { ApplyPolygonMode(FrontFaceCB, GL_FRONT); });
    connect(BackFaceCB, &QComboBox::currentIndexChanged, this,
            [this] { ApplyPolygonMode(BackFaceCB, GL_BACK); });
    connect(PostProcessingShaderBt, &QPushButton::clicked, this, &TRenderForm::EditPostProcessingSize);
    connect(SaveImageBt, &QPushButton::clicked, this, &TRenderForm::SaveImage);

    ObjPropertiesVST->TextureCaption = [this](int number) {
        return DecodeText(TextureList().TextureCaption(number));
    };
    ObjPropertiesVST->PickTexture = [this](int current) -> std::optional<int> {
        m_textureForm.SelectedNumber = current;
        if (m_textureForm.exec() != QDialog::Accepted)
            return std::nullopt;
        return m_textureForm.SelectedNumber;
    };
    ObjPropertiesVST->OnRebuild = [this] {
        auto* object = dynamic_cast<TglDrawObject*>(ObjectOfNode(SelectedNode));
        if (object && MakeCurrent())
            object->UpdateVBO();
    };
    ObjPropertiesVST->OnValueChanged = [this] { ObjectsVST->viewport()->update(); };
    m_textureForm.MakeContextCurrent = [this] { MakeCurrent(); };
    m_newObjectForm.MakeContextCurrent = [this] { MakeCurrent(); };
    connect(&m_textureForm, &TTextureForm::SlotDeleted, this, &TRenderForm::RenumberTextureSlots);

    RenderPanel->OnMouseDown = [this](QMouseEvent* event) { PanelMouseDown(event); };
    RenderPanel->OnMouseMove = [this](QMouseEvent* event) { PanelMouseMove(event); };
    RenderPanel->OnDoubleClick = [this](QMouseEvent* event) { PanelDoubleClick(event); };
    RenderPanel->OnWheel = [this](QWheelEvent* event) { wheelEvent(event); };
    RenderPanel->OnResize = [this] { UpdateProjection(); };
    RenderPanel->OnExpose = [this] {
        UpdateProjection();
        ScheduleFrame();
    };
}

bool TRenderForm::Initialize()
{
    ActiveAxes = 0;
    ObjectCount = 0;
    m_bestSampleCount = 0;
    ContextReady = false;
    try {
        std::vector<int> samples;
        int count = 0;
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
        ContextReady = true;
    } catch (const EShadeforge& error) {
        if (BeforeMessage)
            BeforeMessage();
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    }
    m_logForm.AddLogEntry(QString("RenderContext created: Multisampling = %1").arg(m_bestSampleCount));

    bool goOn = true;
    if (ContextReady) {
        InitGLState();
    } else {
        if (BeforeMessage)
            BeforeMessage();
        goOn = QMessageBox::question(this, windowTitle(),
                                     StringText(131, "Error while loading OpenGL, open anyway?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    if (EnableCompileCommands)
        EnableCompileCommands(ContextReady);

    ArrangeControls();
    RootNode = AddObjectNode(nullptr, nullptr);
    FrameTimer.OnUpdate = [this](TgluTimer&) { UpdateFPSLabel(); };
    // The framebuffer is a GL object: without a context there is none, and the pass is never drawn.
    if (ContextReady)
        m_postProcessBuffer = std::make_unique<TgluFrameBufferObject>();
    ApplyLanguage();
    return goOn;
}

bool TRenderForm::MakeCurrent()
{
    if (!Context.Context)
        return false;
    // The panel carries the frames while it is on the screen; before that (and where an unmapped window
    // cannot take a context, as on Wayland) a hidden surface keeps the context current for compiling.
    if (PanelOnScreen() || !m_hiddenSurface) {
        if (Context.Context->makeCurrent(RenderPanel)) {
            Context.Surface = RenderPanel;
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

void TRenderForm::InitGLState()
{
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_LINE);
}

void TRenderForm::ApplyLanguage()
{
    const auto text = [](const QWidget* control, int number) {
        return StringText(number, control->objectName().toStdString());
    };
    SettingsGroup->setTitle(text(SettingsGroup, 139));
    const std::pair<QAbstractButton*, int> buttons[] = {
        {AddObjBt, 140},       {AddChildBt, 141},      {DelObjBt, 142},
        {EnableLightCB, 143},  {EnableShaderCB, 144},  {EnableCullFaceCB, 145},
        {ClearObjTreeBt, 146}, {EnableTextureCB, 147}, {PostProcessingShaderCB, 153},
        {EnableVSync, 156},    {SaveImageBt, 188},     {LiveCB, 187},
        {RestartTimeBt, 195}};
    for (const auto& [button, number] : buttons)
        button->setText(text(button, number));
    ApplyTimeButtonText();
    LiveBanner->setText(StringText(196, "Compiling failed: the preview shows the last good program."));
    setWindowTitle(StringText(191, "Render"));
}

void TRenderForm::ApplyTimeButtonText()
{
    PauseTimeBt->setText(ShaderInputs.Paused() ? StringText(194, "Continue") : StringText(193, "Pause"));
}

void TRenderForm::ArrangeControls()
{
    CameraDistance = -10;
    CameraRotX = 35;
    CameraRotY = -25;
    CameraTarget = {0, 0, 0};
    LastMousePos = QPoint(0, 0);
    PlaceControls();
}

void TRenderForm::PlaceControls()
{
    const int columnHeight = height() - 2 * kMargin;
    int settingsWidth = std::max(kSettingsWidth, SettingsGroup->minimumSizeHint().width());
    if (SettingsGroup->minimumSizeHint().height() > columnHeight)
        settingsWidth += SettingsScroll->verticalScrollBar()->sizeHint().width();
    SettingsScroll->setGeometry(width() - settingsWidth - kMargin, kMargin, settingsWidth, columnHeight);
    const int panelWidth = std::max(1, SettingsScroll->x() - kMargin);
    // The banner sits above the panel: a native GL surface would cover anything laid over it.
    const int bannerHeight = LiveBanner->isVisibleTo(this) ? LiveBanner->heightForWidth(panelWidth) : 0;
    LiveBanner->setGeometry(0, 0, panelWidth, bannerHeight);
    RenderPanelHost->setGeometry(0, bannerHeight, panelWidth, std::max(1, height() - bannerHeight));
}

void TRenderForm::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        // The first show fits the window on its screen, whatever the scale.
        m_placed = true;
        if (const QScreen* screen = this->screen()) {
            const QRect available = screen->availableGeometry();
            resize(std::max(minimumWidth(), std::min(width(), available.width() * 9 / 10)),
                   std::max(minimumHeight(), std::min(height(), available.height() * 9 / 10)));
            move(available.center() - rect().center());
        }
    }
    QDialog::showEvent(event);
    ArrangeControls();
    UpdateProjection();
    ScheduleFrame();
}

void TRenderForm::hideEvent(QHideEvent* event)
{
    m_frameLoop->stop();
    QDialog::hideEvent(event);
}

void TRenderForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize moves the controls only; the camera stays where the user put it.
    PlaceControls();
}

void TRenderForm::SetPerspective(double aspect)
{
    const double fovy = 45.0 * std::numbers::pi / 180.0;
    const double f = 1.0 / std::tan(fovy / 2);
    const double zNear = 0.01, zFar = 1000;
    const GLdouble m[16] = {f / aspect,
                            0,
                            0,
                            0,
                            0,
                            f,
                            0,
                            0,
                            0,
                            0,
                            (zFar + zNear) / (zNear - zFar),
                            -1,
                            0,
                            0,
                            2 * zFar * zNear / (zNear - zFar),
                            0};
    glMultMatrixd(m);
}

void TRenderForm::UpdateProjection()
{
    if (!ContextReady || !PanelOnScreen() || !MakeCurrent())
        return;
    const int w = RenderPanel->PixelWidth(), h = RenderPanel->PixelHeight();
    if (w <= 0 || h <= 0)
        return;
    m_projectionSize = QSize(w, h);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetPerspective(static_cast<double>(w) / h);
    glMatrixMode(GL_MODELVIEW);
}

// --- compiling -----------------------------------------------------------------------------------------

void TRenderForm::LogShaderMessage(const TglShaderObject* sender, bool fromProgram, const std::string& text)
{
    const std::string prefix = sender        ? ShaderStageTag(sender->ShaderType())
                               : fromProgram ? "[shader] "
                                             : " ";
    m_logForm.AddLogEntry(prefix + text);
}

void TRenderForm::BuildProgram(TglShaderProgram& program)
{
    const GLenum types[3] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER};
    for (std::size_t stage = 0; stage < 3; ++stage) {
        TBasicEditorForm* editor = m_editors[stage];
        const QString text = editor ? editor->Text() : QString();
        if (text.isEmpty())
            continue;
        std::unique_ptr<TglShaderObject> object;
        try {
            object = std::make_unique<TglShaderObject>(
                types[stage], [this](const TglShaderObject* sender, const std::string& line) {
                    LogShaderMessage(sender, false, line);
                });
            object->Source = EncodeText(text, editor->Encoding).toStdString();
            program.Add(std::move(object));
        } catch (const EShadeforge&) {
            LogShaderMessage(object.get(), false, "can't create new shader object: ");
        }
    }

    // Geometry input, output and vertex count; harmless without a geometry shader. Drivers without
    // geometry shaders lack the parameter call altogether.
    if (CurrentExtensions().ARB_geometry_shader4 && epoxy_has_gl_extension("GL_ARB_geometry_shader4")) {
        glProgramParameteriARB(program.ID(), 0x8DDB, GL_POINTS);
        glProgramParameteriARB(program.ID(), 0x8DDC, GL_LINE_STRIP);
        glProgramParameteriARB(program.ID(), 0x8DDA, 6);
    }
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
    m_shaderProgram->Clear();
    BuildProgram(*m_shaderProgram);

    const QString project = ProjectFileName ? ProjectFileName() : QString();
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
    // The program shown is the one just built, good or not.
    ShowLiveBanner(false);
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
    const bool good = program && program->AllCompiled() && program->Linked();
    // Frames are drawn from the event loop, so the program changes between two of them; a failed one
    // never replaces the program that works.
    if (good)
        m_shaderProgram = std::move(program);
    EndCompileLog();
    ShowLiveBanner(!good);
    ScheduleFrame();
    return good;
}

void TRenderForm::ShowLiveBanner(bool show)
{
    if (LiveBanner->isVisibleTo(this) == show)
        return;
    LiveBanner->setVisible(show);
    PlaceControls();
}

bool TRenderForm::LiveBannerShown() const
{
    return LiveBanner->isVisibleTo(this);
}

void TRenderForm::CompileAndRun(bool modal)
{
    CompileProgram();
    if (!ContextReady || !m_shaderProgram->AllCompiled() || !m_shaderProgram->Linked())
        return;
    ShaderInputs.Restart();
    if (modal) {
        exec();
        return;
    }
    if (isVisible()) {
        raise();
        return;
    }
    setModal(false);
    PlaceBeside(parentWidget() ? parentWidget() : QApplication::activeWindow());
    show();
}

void TRenderForm::PlaceBeside(const QWidget* other)
{
    const QScreen* screen = other ? other->screen() : this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    m_placed = true;
    QSize size = this->size().boundedTo(available.size() * 9 / 10).expandedTo(minimumSize());
    if (!other) {
        resize(size);
        move(available.center() - rect().center());
        return;
    }
    // Right of the other window when there is room, else left of it, else along the screen's right edge
    // at a size that leaves most of the other window in view.
    const QRect beside = other->frameGeometry();
    const int frame = frameGeometry().width() - width();
    const int right = available.right() - beside.right() - frame;
    const int left = beside.left() - available.left() - frame;
    if (right < minimumWidth() && left < minimumWidth())
        size.setWidth(std::max(minimumWidth(), available.width() / 2));
    else
        size.setWidth(std::min(size.width(), std::max(right, left)));
    resize(size);
    int x = right >= left ? beside.right() + 1 : beside.left() - size.width() - frame;
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() - size.width() - frame));
    move(x, std::clamp(beside.top(), available.top(),
                       std::max(available.top(), available.bottom() - size.height())));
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
    if (!isVisible() || !RenderPanel->isVisible())
        return false;
    return RenderPanel->isExposed() || !m_exposureReported;
}

bool TRenderForm::Drawing() const
{
    return ContextReady && PanelOnScreen();
}

void TRenderForm::ScheduleFrame()
{
    if (!Drawing()) {
        m_frameLoop->stop();
        return;
    }
    if (m_frameLoop->isActive())
        return;
    int delay = 0;
    if (EnableVSync->isChecked()) {
        // A driver that waits for the vertical blank has used the period up in the swap; one that
        // cannot wait (a virtual screen, some compositors) is held to the screen's rate here.
        const QScreen* screen = RenderPanel->screen();
        const double rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
        const qint64 period = static_cast<qint64>(1000.0 / rate);
        const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_frameStart;
        delay = static_cast<int>(std::clamp<qint64>(period - elapsed, 0, period));
    }
    m_frameLoop->start(delay);
}

void TRenderForm::RenderFrame(bool picking)
{
    if (!picking) {
        m_frameStart = QDateTime::currentMSecsSinceEpoch();
        FrameTimer.Update();
    }
    if (!Drawing() || !MakeCurrent())
        return;
    const int panelHeight = RenderPanel->PixelHeight();
    if (panelHeight <= 0 || RenderPanel->PixelWidth() <= 0)
        return;
    // A size change may reach the panel before the window counts as visible.
    if (QSize(RenderPanel->PixelWidth(), panelHeight) != m_projectionSize)
        UpdateProjection();

    bool postProcessing = !picking && PostProcessingShaderCB->isChecked() && m_postProcessBuffer;
    if (postProcessing) {
        try {
            m_postProcessBuffer->Bind();
        } catch (const EShadeforge& error) {
            // Reported once: the pass stays off until the user asks for it again.
            postProcessing = false;
            SetCheckedSilently(*PostProcessingShaderCB, false);
            m_logForm.AddLogEntry(QString::fromUtf8(error.what()));
            QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
            return;
        }
    }

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, CameraDistance);
    glRotatef(CameraRotX, 1, 0, 0);
    glRotatef(CameraRotY, 0, 1, 0);
    glTranslatef(CameraTarget.x, CameraTarget.y, CameraTarget.z);

    GLuint index = 0;
    if (picking) {
        glInitNames();
        glPushName(0);
    } else {
        std::uint32_t flags = 0x01;
        if (EnableLightCB->isChecked()) {
            // Lights deleted since the last frame must not keep shining.
            for (GLint light = 0; light < CurrentExtensions().MaxLights; ++light)
                glDisable(GL_LIGHT0 + static_cast<GLenum>(light));
            glEnable(GL_LIGHTING);
            DrawTree(RootNode, dfLighting, index);
            flags |= dfLighting;
        }
        if (EnableShaderCB->isChecked() && !PostProcessingShaderCB->isChecked())
            BindProgramWithInputs();
        if (EnableTextureCB->isChecked())
            flags |= dfTexturing;
        index = 0;
        DrawTree(RootNode, flags, index);
        glDisable(GL_LIGHTING);
        m_shaderProgram->Unbind();
    }
    if (picking) {
        index = 0;
        DrawTree(RootNode, 0x05, index);
    }

    glDepthFunc(GL_ALWAYS);
    if (!picking) {
        glColor4f(1, 1, 1, 1);
        DrawMarkers();
    } else {
        DrawSelectedHandles(true);
    }
    glDepthFunc(GL_LESS);

    if (picking)
        return;
    if (postProcessing) {
        RunPostProcessingPass();
        return;
    }
    if (m_capture)
        *m_capture = [&] {
            const int w = RenderPanel->PixelWidth(), h = RenderPanel->PixelHeight();
            QImage image(w, h, QImage::Format_RGBX8888);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
            return image.mirrored();
        }();
    Context.Context->swapBuffers(RenderPanel);
    ShaderInputs.FrameDrawn();
}

void TRenderForm::BindProgramWithInputs()
{
    m_shaderProgram->Bind();
    if (m_shaderProgram->Linked())
        ShaderInputs.Apply(m_shaderProgram->ID(), RenderPanel->PixelWidth(), RenderPanel->PixelHeight());
}

namespace {

// Red, green and blue lines of this length along the X, Y and Z axes from the origin.
void DrawAxisLines(float length)
{
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        const TgluVector3f end = AxisVector(axis, length, 0);
        glColor3f(axis == 0, axis == 1, axis == 2);
        glVertex3f(0, 0, 0);
        glVertex3f(end.x, end.y, end.z);
    }
    glEnd();
}

} // namespace

void TRenderForm::DrawMarkers()
{
    DrawAxisLines(1);
    DrawSelectedHandles(false);

    // The rotation centre.
    glLoadIdentity();
    glTranslatef(0, 0, CameraDistance);
    glRotatef(CameraRotX, 1, 0, 0);
    glRotatef(CameraRotY, 0, 1, 0);
    DrawAxisLines(0.3f);
}

void TRenderForm::RunPostProcessingPass()
{
    m_postProcessBuffer->Unbind();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[3] <= 0)
        return;
    const float h = std::tan(std::numbers::pi_v<float> / 8) * 100;
    const float w = static_cast<float>(viewport[2]) * h / static_cast<float>(viewport[3]);
    glTranslatef(0, 0, -100);
    if (EnableShaderCB->isChecked())
        BindProgramWithInputs();
    glColor4f(1, 1, 1, 1);
    m_postProcessBuffer->BindTexture(true);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-w, -h, 0);
    glTexCoord2f(1, 0);
    glVertex3f(w, -h, 0);
    glTexCoord2f(1, 1);
    glVertex3f(w, h, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-w, h, 0);
    glEnd();
    m_postProcessBuffer->UnbindTexture(true);
    if (EnableShaderCB->isChecked())
        m_shaderProgram->Unbind();
    if (m_capture) {
        QImage image(viewport[2], viewport[3], QImage::Format_RGBX8888);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        *m_capture = image.mirrored();
    }
    Context.Context->swapBuffers(RenderPanel);
    ShaderInputs.FrameDrawn();
}

// Drawables (0x01) with pick names (0x04), lights (0x08) and textures (0x10); the selected object's handles
// are DrawSelectedHandles'.
void TRenderForm::DrawTree(QTreeWidgetItem* node, std::uint32_t flags, GLuint& index)
{
    if (!node)
        return;
    const GLuint ownIndex = index++;
    glPushMatrix();
    if (TglObject* object = ObjectOfNode(node)) {
        glMultMatrixf(object->Matrix.data());
        if (object->Kind == okLight && (flags & dfLighting))
            static_cast<TglLightObj*>(object)->Apply(false);
        if (object->IsDrawable() && (flags & 0x01)) {
            if (flags & 0x04)
                glLoadName(ownIndex);
            static_cast<TglDrawObject*>(object)->Draw(flags);
        }
    }
    for (int i = 0; i < node->childCount(); ++i)
        DrawTree(node->child(i), flags, index);
    glPopMatrix();
}

void TRenderForm::DrawSelectedHandles(bool picking)
{
    // Only the selected object has handles: the walk goes straight down the path to it.
    TglObject* selected = ObjectOfNode(SelectedNode);
    if (!selected)
        return;
    std::vector<const TglObject*> path;
    for (const QTreeWidgetItem* node = SelectedNode; node; node = node->parent())
        if (const TglObject* object = ObjectOfNode(node))
            path.push_back(object);
    glPushMatrix();
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        glMultMatrixf((*it)->Matrix.data());
    GLuint ownIndex = 0;
    for (QTreeWidgetItemIterator it(ObjectsVST); *it && *it != SelectedNode; ++it)
        ++ownIndex;
    selected->DrawAxes(picking ? static_cast<GLuint>(ObjectCount + 1) : ownIndex, ActiveAxes);
    glPopMatrix();
}

void TRenderForm::UpdateFPSLabel()
{
    FPSLab->setText("FPS: " + QString::number(static_cast<double>(FrameTimer.FPS), 'f', 3));
}

QImage TRenderForm::GrabFrame()
{
    // The first frame after a resize may go to buffers the driver replaces at the swap: the captured
    // frame follows a settled one.
    RenderFrame(false);
    QImage image;
    m_capture = &image;
    RenderFrame(false);
    m_capture = nullptr;
    return image;
}

void TRenderForm::SaveImage()
{
    const QImage image = GrabFrame();
    if (image.isNull())
        return;
    QFileDialog dialog(this);
    dialog.setObjectName("SaveImageDialog");
    PrepareSaveDialog(dialog, StringText(189, "PNG images (*.png)|*.png"));
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        QString name = dialog.selectedFiles().first();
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
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
            QMessageBox::critical(this, windowTitle(),
                                  WithName(StringText(190, "The image could not be saved to %s."), name));
        return;
    }
}

// --- settings ----------------------------------------------------------------------------------------

void TRenderForm::ApplyPolygonMode(QComboBox* box, GLenum face)
{
    const int item = box->currentIndex();
    if (item < 0 || item > 2 || !ContextReady || !MakeCurrent())
        return;
    glPolygonMode(face, kPolygonModeValues[item]);
}

void TRenderForm::EditPostProcessingSize()
{
    if (!m_postProcessBuffer)
        return;
    m_postProcessingForm.BufferWidth = m_postProcessBuffer->Width();
    m_postProcessingForm.BufferHeight = m_postProcessBuffer->Height();
    if (m_postProcessingForm.exec() != QDialog::Accepted || !MakeCurrent())
        return;
    try {
        m_postProcessBuffer->SetWidth(m_postProcessingForm.BufferWidth);
        m_postProcessBuffer->SetHeight(m_postProcessingForm.BufferHeight);
    } catch (const EShadeforge& error) {
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    }
}

// --- scene tree --------------------------------------------------------------------------------------

TglObject* TRenderForm::ObjectOfNode(const QTreeWidgetItem* node)
{
    const auto* sceneNode = dynamic_cast<const TSceneNode*>(node);
    return sceneNode ? sceneNode->Object.get() : nullptr;
}

QTreeWidgetItem* TRenderForm::NodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    QTreeWidgetItemIterator it(ObjectsVST);
    for (; *it && index > 0; ++it)
        --index;
    return *it;
}

QTreeWidgetItem* TRenderForm::AddObjectNode(QTreeWidgetItem* parent, std::unique_ptr<TglObject> object)
{
    if (object) {
        if (auto* drawable = dynamic_cast<TglDrawObject*>(object.get()))
            drawable->TextureList = &TextureList();
        ++ObjectCount;
    }
    auto* node = new TSceneNode(std::move(object));
    if (parent) {
        parent->addChild(node);
        parent->setExpanded(true);
    } else {
        ObjectsVST->addTopLevelItem(node);
    }
    ObjectsVST->scrollToItem(node);
    ObjectsVST->setCurrentItem(node);
    if (isVisible())
        ObjectsVST->setFocus();
    return node;
}

bool TRenderForm::SelectObject(QTreeWidgetItem* node)
{
    SelectedNode = nullptr;
    ObjPropertiesVST->ShowObject(nullptr);
    TglObject* object = ObjectOfNode(node);
    if (!object)
        return false;
    SelectedNode = node;
    ObjPropertiesVST->ShowObject(object);
    return true;
}

void TRenderForm::DeleteNode(QTreeWidgetItem* node)
{
    if (!node || node == RootNode)
        return;
    // Nothing may point into the objects once they are gone: the property rows, the selection and the
    // active handle go first.
    if (Contains(node, SelectedNode)) {
        ObjPropertiesVST->ShowObject(nullptr);
        SelectedNode = nullptr;
        ActiveAxes = 0;
    }
    ObjectCount -= CountObjects(node);
    MakeCurrent();
    delete node;
}

void TRenderForm::ClearObjectTree()
{
    ObjPropertiesVST->ShowObject(nullptr);
    SelectedNode = nullptr;
    ActiveAxes = 0;
    MakeCurrent();
    RootNode = nullptr;
    ObjectsVST->clear();
    // An emptied tree starts counting again, so pick names and handle names never overlap.
    ObjectCount = 0;
    RootNode = AddObjectNode(nullptr, nullptr);
}

void TRenderForm::NewScene()
{
    ClearObjectTree();
    ArrangeControls();
}

void TRenderForm::AddObject(bool asChild)
{
    QTreeWidgetItem* focused = ObjectsVST->currentItem();
    if (!focused || (!asChild && focused == RootNode) || !ContextReady)
        return;
    if (m_newObjectForm.exec() != QDialog::Accepted)
        return;
    std::unique_ptr<TglObject> object = m_newObjectForm.TakeCreatedObject();
    if (!object)
        return;
    QTreeWidgetItem* parent = asChild ? focused : focused->parent();
    AddObjectNode(parent, std::move(object));
}

void TRenderForm::RenumberTextureSlots(int deletedNumber)
{
    for (QTreeWidgetItemIterator it(ObjectsVST); *it; ++it)
        if (auto* drawable = dynamic_cast<TglDrawObject*>(ObjectOfNode(*it)))
            ::RenumberTextureSlots(drawable->Textures, deletedNumber);
    ObjPropertiesVST->viewport()->update();
}

// --- the project block -------------------------------------------------------------------------------

void TRenderForm::WriteToStream(TStream& stream)
{
    WriteInt(kBlockVersion, stream);
    const std::function<void(QTreeWidgetItem*)> writeNode = [&](QTreeWidgetItem* node) {
        TglObject* object = ObjectOfNode(node);
        WriteInt(object ? object->Kind : 0, stream);
        if (object)
            object->WriteToStream(stream);
        WriteUInt(static_cast<std::uint32_t>(node->childCount()), stream);
        for (int i = 0; i < node->childCount(); ++i)
            writeNode(node->child(i));
    };
    writeNode(RootNode);
    WriteInt(FrontFaceCB->currentIndex(), stream);
    WriteInt(BackFaceCB->currentIndex(), stream);
    WriteBool(EnableLightCB->isChecked(), stream);
    WriteBool(EnableShaderCB->isChecked(), stream);
    WriteBool(EnableCullFaceCB->isChecked(), stream);
    WriteBool(EnableTextureCB->isChecked(), stream);
    WriteBool(EnableVSync->isChecked(), stream);
    WriteBool(PostProcessingShaderCB->isChecked(), stream);
    WriteInt(m_postProcessBuffer ? m_postProcessBuffer->Width() : 512, stream);
    WriteInt(m_postProcessBuffer ? m_postProcessBuffer->Height() : 512, stream);
}

void TRenderForm::ReadFromStream(TStream& stream)
{
    MakeCurrent();
    ApplyRenderBlock(ReadRenderBlock(stream));
}

void TRenderForm::ApplyRenderBlock(TRenderBlock block)
{
    MakeCurrent();
    if (block.Version <= 99) {
        ClearObjectTree();
        return;
    }
    // The block is whole: replace the scene and the settings.
    ObjPropertiesVST->ShowObject(nullptr);
    SelectedNode = nullptr;
    ActiveAxes = 0;
    ObjectsVST->setUpdatesEnabled(false);
    RootNode = nullptr;
    ObjectsVST->clear();
    ObjectCount = 0;
    std::vector<TRenderBlockNode>& nodes = block.Nodes;
    std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem* parent =
            nodes[i].Parent < 0 ? nullptr : items[static_cast<std::size_t>(nodes[i].Parent)];
        items[i] = AddObjectNode(parent, std::move(nodes[i].Object));
    }
    RootNode = items.front();
    ObjectsVST->setCurrentItem(RootNode);

    const auto setItem = [](QComboBox* box, std::int32_t item) {
        box->setCurrentIndex(item >= 0 && item < box->count() ? item : -1);
    };
    setItem(FrontFaceCB, block.FrontItem);
    setItem(BackFaceCB, block.BackItem);
    EnableLightCB->setChecked(block.Light);
    EnableShaderCB->setChecked(block.Shader);
    EnableCullFaceCB->setChecked(block.CullFace);
    EnableTextureCB->setChecked(block.Texture);
    EnableVSync->setChecked(block.VSync);
    PostProcessingShaderCB->setChecked(block.PostProcessing);
    if (m_postProcessBuffer) {
        const auto setSize = [](auto set, std::optional<std::int32_t> value) {
            try {
                if (!value)
                    throw EShadeforge("no size");
                set(*value);
            } catch (const EShadeforge&) {
                set(256);
            }
        };
        setSize([this](std::int32_t w) { m_postProcessBuffer->SetWidth(w); }, block.BufferWidth);
        setSize([this](std::int32_t h) { m_postProcessBuffer->SetHeight(h); }, block.BufferHeight);
    }
    ApplyPolygonMode(FrontFaceCB, GL_FRONT);
    ApplyPolygonMode(BackFaceCB, GL_BACK);
    ObjectsVST->setUpdatesEnabled(true);
}

// --- mouse -------------------------------------------------------------------------------------------

QPoint TRenderForm::DevicePoint(const QPoint& point) const
{
    const qreal ratio = RenderPanel->devicePixelRatio();
    return {static_cast<int>(std::lround(point.x() * ratio)),
            static_cast<int>(std::lround(point.y() * ratio))};
}

GLuint TRenderForm::Pick(int x, int y)
{
    if (!Drawing() || !MakeCurrent())
        return 0;
    const int panelWidth = RenderPanel->PixelWidth(), panelHeight = RenderPanel->PixelHeight();
    if (panelWidth <= 0 || panelHeight <= 0)
        return 0;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::array<GLuint, 256> buffer{};
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The pick region: 5 x 5 pixels around the point fill the view.
    const double region = 5;
    glTranslated((viewport[2] - 2 * (x - viewport[0])) / region,
                 (viewport[3] - 2 * (y - viewport[1])) / region, 0);
    glScaled(viewport[2] / region, viewport[3] / region, 1);
    SetPerspective(static_cast<double>(panelWidth) / panelHeight);
    glMatrixMode(GL_MODELVIEW);
    RenderFrame(true);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    GLint hits = glRenderMode(GL_RENDER);
    // An overflowing buffer reports -1; what it holds is still read, record by record.
    if (hits < 0)
        hits = std::numeric_limits<GLint>::max();

    GLuint best = 0;
    GLuint minimum = std::numeric_limits<GLuint>::max();
    std::size_t at = 0;
    for (GLint hit = 0; hit < hits && at + 3 <= buffer.size(); ++hit) {
        const GLuint names = buffer[at];
        const GLuint depth = buffer[at + 1];
        if (names == 0 || at + 3 + names > buffer.size())
            break;
        const GLuint name = buffer[at + 3 + names - 1];
        if (depth < minimum || name > static_cast<GLuint>(ObjectCount)) {
            best = name;
            minimum = depth;
        }
        at += 3 + names;
    }
    return best;
}

void TRenderForm::PanelMouseDown(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = DevicePoint(event->position().toPoint());
    const GLuint name = Pick(point.x(), RenderPanel->PixelHeight() - point.y());
    if (name != 0) {
        QTreeWidgetItem* node = NodeAt(static_cast<int>(name));
        if (!node)
            return; // a handle of the selected object
        ActiveAxes = 0;
        if (SelectObject(node)) {
            const QSignalBlocker blocker(ObjectsVST);
            ObjectsVST->setCurrentItem(node);
        }
    } else {
        SelectObject(nullptr);
        const QSignalBlocker blocker(ObjectsVST);
        ObjectsVST->setCurrentItem(RootNode);
    }
}

void TRenderForm::Zoom(float factor)
{
    const float distance = CameraDistance + CameraDistance * factor;
    // The camera never passes through the rotation centre or reaches it.
    if (CameraDistance < 0 && distance > -kMinCameraDistance)
        CameraDistance = -kMinCameraDistance;
    else if (CameraDistance > 0 && distance < kMinCameraDistance)
        CameraDistance = kMinCameraDistance;
    else if (std::isfinite(distance))
        CameraDistance = distance;
}

void TRenderForm::PanelMouseMove(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // The shader's pointer input: device pixels with the origin at the bottom left.
    const QPoint device = DevicePoint(position);
    ShaderInputs.SetMouse(static_cast<float>(device.x()),
                          static_cast<float>(RenderPanel->PixelHeight() - device.y()));
    if (LastMousePos == QPoint(0, 0)) {
        LastMousePos = position;
        return;
    }
    const float dx = static_cast<float>(position.x() - LastMousePos.x());
    const float dy = static_cast<float>(position.y() - LastMousePos.y());
    const bool left = event->buttons() & Qt::LeftButton;
    const bool right = event->buttons() & Qt::RightButton;
    TglObject* selected = ObjectOfNode(SelectedNode);
    const int axis = ActiveAxisIndex(ActiveAxes);

    if (left && !right) {
        if (axis < 0) {
            if (event->modifiers() & Qt::ShiftModifier) {
                CameraTarget.y -= dy / 100;
            } else {
                const float a = CameraRotY / 180.0f * std::numbers::pi_v<float>;
                CameraTarget.x += std::cos(a) * dx / 100 - std::sin(a) * dy / 100;
                CameraTarget.z += std::sin(a) * dx / 100 + std::cos(a) * dy / 100;
            }
        } else if (selected) {
            const float panelWidth = static_cast<float>(RenderPanel->width());
            if ((event->modifiers() & Qt::ControlModifier) && selected->Kind != okLight) {
                const float factor = panelWidth > 0 ? (panelWidth - CameraDistance * dx) / panelWidth : 1;
                // A scale that flattens or mirrors the object could never be dragged back.
                const TgluMatrix4f scaled =
                    MatrixMultiply(selected->Matrix, ScaleMatrix(AxisVector(axis, factor, 1)));
                if (factor > 0 && AxisLength(scaled, axis) > 1e-6f && std::isfinite(factor))
                    selected->Matrix = scaled;
            } else {
                const float length = AxisLength(selected->Matrix, axis);
                if (length > 1e-6f) {
                    const float step = -dx * CameraDistance / 1000 / length;
                    selected->Matrix =
                        MatrixMultiply(selected->Matrix, TranslationMatrix(AxisVector(axis, step, 0)));
                }
            }
            ObjPropertiesVST->viewport()->update();
        }
    } else if (right && !left) {
        if (axis < 0) {
            CameraRotX += dy;
            CameraRotY += dx;
        } else if (selected && selected->Kind != okLight) {
            selected->Matrix = MatrixMultiply(selected->Matrix, RotationMatrix(AxisVector(axis, 1, 0), dx));
            ObjPropertiesVST->viewport()->update();
        }
    } else if (left && right) {
        Zoom(dy / 50);
    }

    if (left || right) {
        if (m_cursorWarps)
            QCursor::setPos(RenderPanel->screen(), RenderPanel->mapToGlobal(LastMousePos));
        else
            LastMousePos = position;
        RenderFrame(false);
    } else {
        LastMousePos = position;
    }

    if (!left && !right && SelectedNode && SelectedNode != RootNode) {
        const QPoint point = DevicePoint(position);
        const GLuint name = Pick(point.x(), RenderPanel->PixelHeight() - point.y());
        const auto count = static_cast<GLuint>(ObjectCount);
        ActiveAxes = name > count && name - count - 1 < 3 ? 1u << (name - count - 1) : 0;
    }
}

void TRenderForm::PanelDoubleClick(QMouseEvent*)
{
    CameraTarget = {0, 0, 0};
    CameraRotX = 35;
    CameraRotY = -25;
}

void TRenderForm::wheelEvent(QWheelEvent* event)
{
    Zoom(-static_cast<float>(event->angleDelta().y()) / 5000);
    event->accept();
}
