// The editors window: the three stage editors as tab pages and, below them, the panel that receives
// the log; the border between the two is dragged with the mouse.
#pragma once

#include "core/language/uglslClasses.h"

#include <QWidget>

#include <functional>

class QFrame;
class QTabWidget;
class QTimer;

class TEditorsForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinimumPagesHeight = 100;
    static constexpr int MinimumLogHeight = 25;

    explicit TEditorsForm(QWidget* parent = nullptr);

    QTabWidget* PageControl;
    QWidget* VertexShaderEditorTS;
    QWidget* FragmentShaderEditorTS;
    QWidget* GeometryShaderEditorTS;
    QFrame* LogFormPanel;
    QTimer* ResizeTimer;

    // The page of a stage (0..2): the container its editor docks into.
    QWidget* Page(TShaderStage stage) const;
    // Without the log panel (the log docked elsewhere) the pages fill the window.
    void ShowLogPanel(bool show);
    void ApplyLanguage();

    // The user chose a page: the owner makes that stage's editor the active one.
    std::function<void(TShaderStage)> OnShowStageEditor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ResizeTimerTimer();
    void LayoutPanels();

    int m_logHeight = 160;
    bool m_logPanelShown = true;
};
