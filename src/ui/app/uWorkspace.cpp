#include "ui/app/uWorkspace.h"

#include "ui/app/uMainForm.h"
#include "ui/common/uTextCodec.h"
#include "ui/common/uWindowPlacements.h"
#include "ui/render/uBuffersPanel.h"
#include "ui/render/uChannelsPanel.h"
#include "ui/render/uObjPropertiesTree.h"
#include "ui/render/uPreviewPart.h"
#include "ui/render/uRenderForm.h"
#include "ui/render/uRenderSettingsPart.h"
#include "ui/render/uSceneTreePart.h"
#include "ui/render/uUniformsPanel.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>

namespace {

// Bumped when the docks change, so an older arrangement is not forced on the new set.
constexpr int kLayoutVersion = 2;

} // namespace

TWorkspace::TWorkspace(TMainForm& mainForm, TRenderForm& renderForm, QObject* parent)
    : QObject(parent), m_mainForm(mainForm), m_renderForm(renderForm)
{
    PreviewDock = MakeDock("PreviewDock");
    SceneDock = MakeDock("SceneDock");
    PropertiesDock = MakeDock("PropertiesDock");
    RenderSettingsDock = MakeDock("RenderSettingsDock");
    UniformsDock = MakeDock("UniformsDock");
    BuffersDock = MakeDock("BuffersDock");
    ChannelsDock = MakeDock("ChannelsDock");
    // The right docks reach down past the log, which stays below the editors; their tabs sit on top,
    // where a narrow column still has room for the titles.
    m_mainForm.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    m_mainForm.setTabPosition(Qt::RightDockWidgetArea, QTabWidget::North);
    m_mainForm.installEventFilter(this);
    m_mainForm.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                              QMainWindow::AllowNestedDocks);

    FullScreenItem = new QAction(&m_mainForm);
    FullScreenItem->setObjectName("FullScreenItem");
    FullScreenItem->setShortcut(QKeySequence(Qt::Key_F11));
    FullScreenItem->setShortcutContext(Qt::ApplicationShortcut);
    FullScreenItem->setCheckable(true);
    connect(FullScreenItem, &QAction::triggered, this, [this](bool on) {
        if (m_active) {
            SetFullScreen(on);
            return;
        }
        // The classic render window goes full screen itself; Escape there brings it back.
        FullScreenItem->setChecked(false);
        if (m_renderForm.isVisible())
            m_renderForm.setWindowState(m_renderForm.windowState() ^ Qt::WindowFullScreen);
    });
    // Escape leaves the full screen only: elsewhere it stays the editors' and dialogs' key.
    m_leaveFullScreen = new QAction(&m_mainForm);
    m_leaveFullScreen->setObjectName("LeaveFullScreenItem");
    m_leaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
    m_leaveFullScreen->setShortcutContext(Qt::ApplicationShortcut);
    m_leaveFullScreen->setEnabled(false);
    m_mainForm.addAction(m_leaveFullScreen);
    connect(m_leaveFullScreen, &QAction::triggered, this, [this] { SetFullScreen(false); });
    ResetLayoutItem = new QAction(&m_mainForm);
    ResetLayoutItem->setObjectName("ResetLayoutItem");
    connect(ResetLayoutItem, &QAction::triggered, this, &TWorkspace::ArrangeDefault);

    QMenu* docks = m_mainForm.DocksItem;
    for (QDockWidget* dock : Docks())
        docks->addAction(dock->toggleViewAction());
    docks->addSeparator();
    docks->addAction(ResetLayoutItem);
    m_mainForm.ViewItem->insertAction(docks->menuAction(), FullScreenItem);

    // Closing the preview's dock ends a live run as closing the render window does.
    connect(PreviewDock->toggleViewAction(), &QAction::triggered, this, [this](bool shown) {
        if (!shown)
            emit m_renderForm.PreviewClosed();
    });
    connect(&m_renderForm, &TRenderForm::ModeChanged, this, [this] {
        if (m_active)
            FollowMode();
    });
    ApplyLanguage();
}

TWorkspace::~TWorkspace()
{
    if (m_active)
        Leave();
}

QDockWidget* TWorkspace::MakeDock(const char* name)
{
    auto* dock = new QDockWidget(&m_mainForm);
    dock->setObjectName(name);
    dock->hide();
    return dock;
}

std::vector<QDockWidget*> TWorkspace::Docks() const
{
    return {PreviewDock,  SceneDock,   PropertiesDock, RenderSettingsDock,
            UniformsDock, BuffersDock, ChannelsDock};
}

void TWorkspace::ApplyLanguage()
{
    PreviewDock->setWindowTitle(NamedText("DOCK_PREVIEW", "Preview"));
    SceneDock->setWindowTitle(NamedText("DOCK_SCENE", "Scene"));
    PropertiesDock->setWindowTitle(NamedText("DOCK_PROPERTIES", "Properties"));
    RenderSettingsDock->setWindowTitle(NamedText("DOCK_RENDER_SETTINGS", "Render settings"));
    UniformsDock->setWindowTitle(NamedText("DOCK_UNIFORMS", "Uniforms"));
    BuffersDock->setWindowTitle(NamedText("DOCK_BUFFERS", "Buffers"));
    ChannelsDock->setWindowTitle(NamedText("DOCK_CHANNELS", "Channels"));
    FullScreenItem->setText(NamedText("VIEW_FULL_SCREEN", "&Full screen preview"));
    ResetLayoutItem->setText(NamedText("VIEW_RESET_LAYOUT", "&Reset layout"));
}

void TWorkspace::Enter()
{
    if (m_active)
        return;
    m_active = true;
    m_renderForm.LendParts(true);
    const TRenderParts parts = m_renderForm.Parts();
    // A part hidden because it has nothing to show stays hidden in its dock (a scroll area shows
    // whatever it is given).
    const std::pair<QWidget*, bool> partsHidden[] = {{parts.Scene, parts.Scene->isHidden()},
                                                     {parts.Properties, parts.Properties->isHidden()},
                                                     {parts.Settings, parts.Settings->isHidden()},
                                                     {parts.Uniforms, parts.Uniforms->isHidden()},
                                                     {parts.Buffers, parts.Buffers->isHidden()}};
    PreviewDock->setWidget(parts.Preview);
    SceneDock->setWidget(parts.Scene);
    PropertiesDock->setWidget(parts.Properties);
    // The long groups scroll where the dock is shorter than they are.
    const auto scrolled = [](QWidget* part) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The group keeps its own height at the top instead of spreading its rows over a tall dock.
        QSizePolicy policy = part->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Maximum);
        part->setSizePolicy(policy);
        // The scroll area shows what it takes; a part the mode hides stays hidden, and its dock with it.
        const bool hidden = part->isHidden();
        scroll->setWidget(part);
        part->setHidden(hidden);
        return scroll;
    };
    RenderSettingsDock->setWidget(scrolled(parts.Settings));
    UniformsDock->setWidget(scrolled(parts.Uniforms));
    BuffersDock->setWidget(scrolled(parts.Buffers));
    ChannelsDock->setWidget(scrolled(parts.Channels));
    for (const auto& [part, wasHidden] : partsHidden)
        part->setVisible(!wasHidden);
    m_renderForm.OnShowPreview = [this] { ShowPreview(); };
    m_renderForm.LentPreviewShown = [this] { return PreviewShown(); };

    m_hiddenByMode.clear();
    const QByteArray kept = m_mainForm.WindowPlacements().Layout(LayoutName);
    if (kept.isEmpty() || !m_mainForm.restoreState(kept, kLayoutVersion))
        ArrangeDefault();
    FollowMode();
    // Before the first show the window's size is not final yet: the docks take their sizes again then.
    if (!m_mainForm.isVisible())
        QTimer::singleShot(0, this, [this, kept] {
            if (!m_active)
                return;
            m_hiddenByMode.clear();
            if (kept.isEmpty() || !m_mainForm.restoreState(kept, kLayoutVersion))
                ArrangeDefault();
            FollowMode();
        });
}

void TWorkspace::Leave()
{
    if (!m_active)
        return;
    if (m_fullScreen)
        SetFullScreen(false);
    KeepLayout();
    for (QDockWidget* dock : Docks())
        dock->hide();
    m_renderForm.OnShowPreview = nullptr;
    m_renderForm.LentPreviewShown = nullptr;
    // The parts leave the docks (and the scroll areas made for them) for the render window again.
    m_renderForm.LendParts(false);
    for (QDockWidget* dock : {RenderSettingsDock, UniformsDock, BuffersDock, ChannelsDock})
        delete dock->widget();
    m_active = false;
}

void TWorkspace::KeepLayout()
{
    if (!m_active || m_fullScreen)
        return;
    // The docks the mode hid count as open: the next start may be in the other mode.
    for (QDockWidget* dock : m_hiddenByMode)
        dock->show();
    m_mainForm.WindowPlacements().RememberLayout(LayoutName, m_mainForm.saveState(kLayoutVersion));
    for (QDockWidget* dock : m_hiddenByMode)
        dock->hide();
}

void TWorkspace::ArrangeDefault()
{
    for (QDockWidget* dock : Docks()) {
        dock->setFloating(false);
        m_mainForm.addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    m_mainForm.splitDockWidget(PreviewDock, SceneDock, Qt::Horizontal);
    m_mainForm.splitDockWidget(SceneDock, PropertiesDock, Qt::Vertical);
    m_mainForm.tabifyDockWidget(PropertiesDock, RenderSettingsDock);
    m_mainForm.tabifyDockWidget(RenderSettingsDock, UniformsDock);
    m_mainForm.tabifyDockWidget(UniformsDock, BuffersDock);
    m_mainForm.tabifyDockWidget(BuffersDock, ChannelsDock);
    m_hiddenByMode.clear();
    for (QDockWidget* dock : Docks())
        dock->show();
    if (m_mainForm.LogDock) {
        m_mainForm.LogDock->setFloating(false);
        m_mainForm.addDockWidget(Qt::BottomDockWidgetArea, m_mainForm.LogDock);
        m_mainForm.LogDock->show();
    }
    FollowMode();
    PropertiesDock->raise();
    FitDockSizes();
    // The window may still change its size as it comes up (maximised by the window manager): the shares
    // follow it until it has settled.
    m_fitPending = true;
    QTimer::singleShot(1500, this, [this] { m_fitPending = false; });
}

void TWorkspace::FitDockSizes()
{
    // Editors, preview and groups share the width about 7 : 6 : 3; the log takes a fifth of the height.
    const int width = m_mainForm.width();
    m_mainForm.resizeDocks({PreviewDock, SceneDock}, {width * 6 / 16, width * 3 / 16}, Qt::Horizontal);
    m_mainForm.resizeDocks({SceneDock}, {m_mainForm.height() / 3}, Qt::Vertical);
    if (m_mainForm.LogDock)
        m_mainForm.resizeDocks({m_mainForm.LogDock}, {m_mainForm.height() / 5}, Qt::Vertical);
}

bool TWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_mainForm && event->type() == QEvent::Resize && m_fitPending && m_active)
        QTimer::singleShot(0, this, [this] {
            if (m_active)
                FitDockSizes();
        });
    return QObject::eventFilter(watched, event);
}

void TWorkspace::FollowMode()
{
    // A dock hides while its part has nothing to show, and comes back with it; one the user closed
    // stays closed.
    const TRenderParts parts = m_renderForm.Parts();
    const std::pair<QDockWidget*, QWidget*> modal[] = {{SceneDock, parts.Scene},
                                                       {PropertiesDock, parts.Properties},
                                                       {BuffersDock, parts.Buffers},
                                                       {ChannelsDock, parts.Channels}};
    for (const auto& [dock, part] : modal) {
        if (part->isHidden()) {
            if (!dock->isHidden()) {
                dock->hide();
                m_hiddenByMode.insert(dock);
            }
        } else if (m_hiddenByMode.erase(dock) > 0) {
            dock->show();
        }
    }
    // On a canvas the channels come first: a picture is the first thing most canvases take.
    if (!SceneDock->isHidden())
        PropertiesDock->raise();
    else if (!ChannelsDock->isHidden())
        ChannelsDock->raise();
    else if (!BuffersDock->isHidden())
        BuffersDock->raise();
}

void TWorkspace::ShowPreview()
{
    if (!m_active)
        return;
    PreviewDock->show();
    PreviewDock->raise();
}

bool TWorkspace::PreviewShown() const
{
    return m_active && PreviewDock->isVisible();
}

void TWorkspace::SetFullScreen(bool on)
{
    if (on == m_fullScreen || (on && !m_active))
        return;
    if (on) {
        m_stateBeforeFullScreen = m_mainForm.saveState(kLayoutVersion);
        m_wasMaximised = m_mainForm.isMaximized();
        m_fullScreen = true;
        PreviewDock->setFloating(false);
        for (QDockWidget* dock : m_mainForm.findChildren<QDockWidget*>())
            if (dock != PreviewDock)
                dock->hide();
        PreviewDock->show();
        m_mainForm.centralWidget()->hide();
        m_mainForm.menuBar()->hide();
        m_mainForm.ToolBar->hide();
        m_mainForm.showFullScreen();
    } else {
        m_fullScreen = false;
        m_mainForm.menuBar()->show();
        m_mainForm.ToolBar->show();
        m_mainForm.centralWidget()->show();
        if (m_wasMaximised)
            m_mainForm.showMaximized();
        else
            m_mainForm.showNormal();
        m_mainForm.restoreState(m_stateBeforeFullScreen, kLayoutVersion);
    }
    m_leaveFullScreen->setEnabled(m_fullScreen);
    FullScreenItem->setChecked(m_fullScreen);
}
