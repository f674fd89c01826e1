// The page the preview shows while nothing runs yet: a moving picture is one click away (a new canvas,
// Shadertoy shader or lit 3D scene, a model, any file), and so are the recent projects and files.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TStartPage : public QWidget {
    Q_OBJECT
public:
    explicit TStartPage(QWidget* parent = nullptr);

    void ApplyLanguage();
    // A shader, program or project file the user picks to open, or empty.
    QString ChooseFileToOpen();
    // Fills the recent list (projects first); done whenever the page shows.
    void ShowRecent(const QStringList& projects, const QStringList& files);

    std::function<void()> OnNewCanvas, OnNewShadertoy, OnNewScene, OnOpenModel, OnOpen;
    std::function<void(const QString&)> OnOpenRecent;
    // The recent projects and files to offer, asked for when the page shows.
    std::function<QStringList()> RecentProjects, RecentFiles;

    QLabel* TitleLab;
    QPushButton* NewCanvasBt;
    QPushButton* NewShadertoyBt;
    QPushButton* NewSceneBt;
    QPushButton* OpenModelBt;
    QPushButton* OpenBt;
    QLabel* RecentLab;
    QListWidget* RecentLB;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QElapsedTimer m_opened;
    QString m_openFolder;
};
