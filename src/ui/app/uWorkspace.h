// The workspace (view mode 3): the main window holds the editors in its centre and the render window's
// parts in docks beside them (the preview, the scene tree, the properties, the render settings, the
// uniforms, the buffers, the channels); the log is the main window's own dock below the editors. Each dock
// can float, close and come back through View > Panels; F11 shows the preview alone on the full screen and
// Escape brings the workspace back. The arrangement is kept per screen setup with the window placements.
#pragma once

#include <QByteArray>
#include <QObject>

#include <set>
#include <vector>

class QAction;
class QDockWidget;
class QWidget;
class TMainForm;
class TRenderForm;

class TWorkspace : public QObject {
    Q_OBJECT
public:
    // The layout's record in the placements file.
    static constexpr const char* LayoutName = "workspace";

    TWorkspace(TMainForm& mainForm, TRenderForm& renderForm, QObject* parent = nullptr);
    ~TWorkspace() override;

    // The render window lends its parts to the docks, which show as the kept layout (or the default one)
    // places them.
    void Enter();
    // The layout is kept and the parts go back into the render window.
    void Leave();
    bool Active() const { return m_active; }

    // Shows the preview's dock in front (Run).
    void ShowPreview();
    bool PreviewShown() const;
    // The preview alone on the full screen, and back.
    void SetFullScreen(bool on);
    bool FullScreen() const { return m_fullScreen; }
    // The docks where a first start puts them, for the main window's size.
    void ArrangeDefault();
    // Keeps the arrangement for today's screens (written with the placements).
    void KeepLayout();
    void ApplyLanguage();

    QDockWidget* PreviewDock;
    QDockWidget* SceneDock;
    QDockWidget* PropertiesDock;
    QDockWidget* RenderSettingsDock;
    QDockWidget* UniformsDock;
    QDockWidget* BuffersDock;
    QDockWidget* ChannelsDock;
    QAction* FullScreenItem;
    QAction* ResetLayoutItem;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDockWidget* MakeDock(const char* name);
    // The default shares of the width and height for the window's size.
    void FitDockSizes();
    std::vector<QDockWidget*> Docks() const;
    // The docks of the parts that have nothing to show in the current mode hide; the others show.
    void FollowMode();

    TMainForm& m_mainForm;
    TRenderForm& m_renderForm;
    QAction* m_leaveFullScreen;
    bool m_active = false;
    bool m_fullScreen = false;
    bool m_wasMaximised = false;
    // A default arrangement follows the window's first changes of size.
    bool m_fitPending = false;
    QByteArray m_stateBeforeFullScreen;
    // Docks hidden because their part has nothing to show in this mode (not by the user).
    std::set<QDockWidget*> m_hiddenByMode;
};
