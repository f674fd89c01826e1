// The preview: the GL drawing surface, the banner above it that tells a failed live build, the start
// page shown in the surface's place while nothing runs yet, and the row below with the frame rate, Save
// image and Record. It sits in the classic render window or in a dock of the workspace alike.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class TRenderPanel;

class TPreviewPart : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPart(QWidget* parent = nullptr);

    // The page shown instead of the drawing surface while nothing runs; owned from then on.
    void SetStartPage(QWidget* page);
    void ShowStartPage(bool show);
    bool StartPageShown() const;
    void ShowBanner(bool show);
    bool BannerShown() const;
    void ApplyLanguage();

    TRenderPanel* RenderPanel;
    QWidget* RenderPanelHost;
    QLabel* LiveBanner;
    QLabel* FPSLab;
    QPushButton* SaveImageBt;
    QPushButton* RecordBt;

private:
    QStackedWidget* m_pages;
    QWidget* m_startPage = nullptr;
};
