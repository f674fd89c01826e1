// The splash window shown while the language database loads and the windows are created. It stays on
// top of every window, so it steps aside before any message or question of the start-up shows.
#pragma once

#include <QWidget>

#include <filesystem>

class QLabel;

// The progress texts of the start-up, in their order. The first is shown before the string table
// exists.
inline constexpr const char* FlashLoadingData = "Loading OpenGL Shading Language Data...";
inline constexpr const char* FlashInitEditor = "Initialize Editor...";
inline constexpr const char* FlashInitRenderContext = "Initialize OpenGL Render Context...";

class TFlashForm : public QWidget {
    Q_OBJECT
public:
    // `dataBase` is the folder that holds data/; the picture comes from there when it exists.
    explicit TFlashForm(const std::filesystem::path& dataBase, QWidget* parent = nullptr);

    // Shows `text` as the current step and lets the pending paint and window events through (no user
    // input), so the splash is up to date before the next long step runs.
    void Progress(const QString& text);

    QWidget* Banner;
    QLabel* Image; // the program's picture; hidden when there is none
    QLabel* TitleLab;
    QLabel* LogLab;
    QLabel* CreditLab;
    QLabel* VersionLab;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
