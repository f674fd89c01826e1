/*
 * Builds a window with a tab page per shader stage and a log panel below them, and places both by
 * hand instead of through a layout. Window resizes, showing or hiding the log, and border drags
 * all end in LayoutPanels, which works from the wanted log height and the current window size. A
 * drag starts with a mouse press seen by the event filter; from then on a timer polls the pointer
 * until the button is up.
 */
#include "ui/editing/uEditorsForm.h"

#include "core/language/uglslData.h"
#include "gl/uKeyState.h"
#include "ui/common/uTextCodec.h"

#include <QCursor>
#include <QFrame>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TEditorsForm::TEditorsForm(QWidget* parent) : QWidget(parent)
{
    setObjectName("EditorsForm");
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    PageControl->setDocumentMode(true);
    const char* pageNames[3] = {"VertexShaderEditorTS", "FragmentShaderEditorTS", "GeometryShaderEditorTS"};
    QWidget** pages[3] = {&VertexShaderEditorTS, &FragmentShaderEditorTS, &GeometryShaderEditorTS};
    for (int i = 0; i < 3; ++i) {
        QWidget* page = new QWidget(PageControl);
        page->setObjectName(pageNames[i]);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        PageControl->addTab(page, pageNames[i]);
        *pages[i] = page;
    }
    // Qt reports index -1 when no page is left, which must not be cast to a stage.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && OnShowStageEditor)
            OnShowStageEditor(static_cast<TShaderStage>(index));
    });

    LogFormPanel = new QFrame(this);
    LogFormPanel->setObjectName("LogFormPanel");
    LogFormPanel->setCursor(Qt::SizeVerCursor);
    LogFormPanel->setFrameStyle(QFrame::NoFrame);
    auto* logLayout = new QVBoxLayout(LogFormPanel);
    // The top margin is the handle the user drags.
    logLayout->setContentsMargins(0, 5, 0, 0);
    LogFormPanel->installEventFilter(this);

    ResizeTimer = new QTimer(this);
    ResizeTimer->setObjectName("ResizeTimer");
    // Runs only during a drag, moving the border at most once every 10 ms.
    ResizeTimer->setInterval(10);
    connect(ResizeTimer, &QTimer::timeout, this, &TEditorsForm::ResizeTimerTimer);

    resize(800, 700);
    ApplyLanguage();
}

QWidget* TEditorsForm::Page(TShaderStage stage) const
{
    switch (stage) {
    case ssVertex:
        return VertexShaderEditorTS;
    case ssFragment:
        return FragmentShaderEditorTS;
    case ssGeometry:
        return GeometryShaderEditorTS;
    default:
        return nullptr;
    }
}

// Tabs 0 to 2 are addressed by position, so the stage pages must stay first in this order.
void TEditorsForm::ApplyLanguage()
{
    setWindowTitle(StringText(108, "EditorsForm"));
    PageControl->setTabText(0, StringText(54, "VertexShaderEditorTS"));
    PageControl->setTabText(1, StringText(55, "FragmentShaderEditorTS"));
    PageControl->setTabText(2, StringText(56, "GeometryShaderEditorTS"));
}

bool TEditorsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LogFormPanel && event->type() == QEvent::MouseButtonPress)
        ResizeTimer->start();
    // The press is only observed; the base returns false, so the panel still receives it.
    return QWidget::eventFilter(watched, event);
}

void TEditorsForm::ResizeTimerTimer()
{
    // The button is asked of the system: the release may happen outside every window of ours.
    if (!IsKeyDown(TVirtualKey::LeftButton)) {
        ResizeTimer->stop();
        return;
    }
    const int y = mapFromGlobal(QCursor::pos()).y();
    // Outside this range the border stays at its last place. In a window 700 high, y = 500 gives a
    // log height of 200, and only 101 to 674 are accepted.
    if (y > MinimumPagesHeight && y < height() - MinimumLogHeight) {
        m_logHeight = height() - y;
        LayoutPanels();
    }
}

void TEditorsForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanels();
}

void TEditorsForm::ShowLogPanel(bool show)
{
    m_logPanelShown = show;
    LogFormPanel->setVisible(show);
    LayoutPanels();
}

// The wanted height is limited here but not overwritten, so a log squeezed by a small window grows
// back with it. With 160 wanted, a height of 700 gives the log 160 and the pages 540; a height of
// 200 gives 100 each. At 110 the log keeps its minimum of 25 and the pages get 85, less than their
// own minimum.
void TEditorsForm::LayoutPanels()
{
    if (!m_logPanelShown) {
        PageControl->setGeometry(0, 0, width(), height());
        return;
    }
    // The log panel follows the bottom edge and keeps its height; the pages take the rest.
    const int logHeight =
        std::clamp(m_logHeight, MinimumLogHeight, std::max(MinimumLogHeight, height() - MinimumPagesHeight));
    const int pagesHeight = height() - logHeight;
    PageControl->setGeometry(0, 0, width(), pagesHeight);
    LogFormPanel->setGeometry(0, pagesHeight, width(), logHeight);
}
