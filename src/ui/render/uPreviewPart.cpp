/*
 * Stacks a banner, a page area and a bottom row in one column, so a shown banner takes height from
 * the preview instead of covering it. The page area holds the native drawing surface, wrapped in a
 * container widget, and at most one start page beside it. Switching that page is what hides or
 * shows the surface.
 */
#include "ui/render/uPreviewPart.h"

#include "ui/common/uTextCodec.h"
#include "ui/render/uRenderPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TPreviewPart::TPreviewPart(QWidget* parent) : QWidget(parent)
{
    setObjectName("PreviewPart");
    RenderPanel = new TRenderPanel;
    RenderPanelHost = QWidget::createWindowContainer(RenderPanel, this);
    RenderPanelHost->setObjectName("RenderPanel");
    // A tiny minimum lets the surrounding layout shrink the surface freely; the stretch of the
    // page area gives it the spare room.
    RenderPanelHost->setMinimumSize(1, 1);
    RenderPanelHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Drops reach the surface's own window; the host is only its frame.
    RenderPanelHost->setAcceptDrops(false);

    // The banner sits above the surface, never over it: a native GL surface covers whatever lies on it.
    LiveBanner = new QLabel(this);
    LiveBanner->setObjectName("LiveBanner");
    LiveBanner->setAlignment(Qt::AlignCenter);
    LiveBanner->setWordWrap(true);
    LiveBanner->setStyleSheet("QLabel { background: #c62828; color: white; padding: 3px; }");
    LiveBanner->hide();

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(RenderPanelHost);

    FPSLab = new QLabel("FPS: 0.000", this);
    FPSLab->setObjectName("FPSLab");
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    SaveImageBt = button("SaveImageBt");
    RecordBt = button("RecordBt");

    auto* bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(4, 2, 4, 2);
    bottomRow->addWidget(FPSLab, 1);
    bottomRow->addWidget(SaveImageBt);
    bottomRow->addWidget(RecordBt);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(LiveBanner);
    column->addWidget(m_pages, 1);
    column->addLayout(bottomRow);
    ApplyLanguage();
}

void TPreviewPart::SetStartPage(QWidget* page)
{
    // The old page leaves the stack before it is deleted. Passing null just drops it, and the
    // surface is then the one page left.
    if (m_startPage) {
        m_pages->removeWidget(m_startPage);
        delete m_startPage;
    }
    m_startPage = page;
    if (page)
        m_pages->addWidget(page);
}

void TPreviewPart::ShowStartPage(bool show)
{
    // Without a start page a request for one shows the surface.
    m_pages->setCurrentWidget(show && m_startPage ? m_startPage : RenderPanelHost);
}

bool TPreviewPart::StartPageShown() const
{
    return m_startPage && m_pages->currentWidget() == m_startPage;
}

void TPreviewPart::ShowBanner(bool show)
{
    LiveBanner->setVisible(show);
}

bool TPreviewPart::BannerShown() const
{
    // isVisibleTo asks whether the banner would show if this widget did, so the answer also holds
    // while the whole preview is hidden.
    return LiveBanner->isVisibleTo(this);
}

void TPreviewPart::ApplyLanguage()
{
    SaveImageBt->setText(StringText(188, "SaveImageBt"));
    RecordBt->setText(NamedText("RECORD_BUTTON", "Record..."));
}
