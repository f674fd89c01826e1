// The about box: the program's name and version, who makes it, and links to its web pages. Its texts
// are the program's own and stay the same in every language.
#pragma once

#include <QDialog>
#include <QString>

#include <filesystem>

class QLabel;
class QPixmap;
class QPushButton;

// "v" and the four-part version of the build (major.minor.release.build), as the about box and the
// splash window show it.
QString VersionText();
// The program's picture, data/icons/shadeforge_256.png in the folder that holds data/ (see
// uDataLocation.h). It may be missing; callers then show no picture.
std::filesystem::path ApplicationIconFile(const std::filesystem::path& dataBase);
// The application picture at `logicalSize` pixels for `window`'s screen scale; null when the file is
// missing or no image.
QPixmap LoadApplicationPicture(const std::filesystem::path& dataBase, int logicalSize, const QWidget& window);

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* ProjectPageUrl = "https://github.com/shadeforge/shadeforge";
    static constexpr const char* HomePageUrl = "https://shadeforge.github.io";

    // `dataBase` is the folder that holds data/; the picture comes from there when it exists.
    explicit TAboutForm(const std::filesystem::path& dataBase, QWidget* parent = nullptr);

    QLabel* IconImg; // empty and hidden without a picture
    QLabel* Label1;  // program name
    QLabel* VersionLab;
    QLabel* Label2; // credit line
    QLabel* Label5; // contact address
    QLabel* Label3; // project page link
    QLabel* Label4; // home page link
    QPushButton* OKBt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OpenLink(const char* url);
};
