/*
 * Builds the about box and the helpers that supply its version text and application picture. The
 * constructor creates the labels, styles two of them as links and installs the dialog as their
 * event filter. A left click released on a link passes through eventFilter to OpenLink, which
 * hands the address to the desktop and shows a warning if that fails. The box centres itself on
 * its screen whenever it is shown.
 */
#include "ui/app/uAboutForm.h"

#include "ui/app/uIcons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#ifndef SHADEFORGE_VERSION
#error "SHADEFORGE_VERSION must be defined by the build"
#endif

QString VersionText()
{
    // QStringLiteral needs a literal at compile time, so the build must define the version as a
    // quoted string.
    return QStringLiteral("v") + QStringLiteral(SHADEFORGE_VERSION);
}

std::filesystem::path ApplicationIconFile(const std::filesystem::path& dataBase)
{
    return dataBase / "data" / "icons" / "shadeforge_256.png";
}

// Scales the icon to fit a square of logicalSize while keeping its proportions. The result is null
// when the image cannot be read, and the caller is expected to cope with that.
QPixmap LoadApplicationPicture(const std::filesystem::path& dataBase, int logicalSize, const QWidget& window)
{
    // A missing or broken file reads as a null image.
    const QImage image = QImage::fromData(ReadPictureFile(ApplicationIconFile(dataBase)));
    if (image.isNull())
        return {};
    const qreal ratio = window.devicePixelRatioF();
    // At a ratio of 1.5, a logical size of 96 gives 144 device pixels. Setting the ratio on the
    // pixmap afterwards makes it take up 96 again, with sharp detail.
    const int size = qRound(logicalSize * ratio);
    QPixmap pixmap =
        QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

TAboutForm::TAboutForm(const std::filesystem::path& dataBase, QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutForm");
    setWindowTitle("About");

    auto centred = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    // The picture label starts empty because its size depends on font metrics and its content on a
    // file, both dealt with further down.
    IconImg = centred({});
    Label1 = centred("Shadeforge");
    VersionLab = centred(VersionText());
    Label2 = centred("Made by the Shadeforge developers");
    Label5 = centred("shadeforge@users.noreply.github.com");
    Label3 = centred("Shadeforge Projectpage");
    Label4 = centred("Shadeforge developers' homepage");
    OKBt = new QPushButton("OK", this);
    OKBt->setDefault(true);

    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    Label1->setFont(titleFont);
    QFont creditFont = Label2->font();
    creditFont.setBold(true);
    Label2->setFont(creditFont);
    for (QLabel* link : {Label3, Label4}) {
        QFont font = link->font();
        font.setUnderline(true);
        link->setFont(font);
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
        link->setPalette(palette);
        link->setCursor(Qt::PointingHandCursor);
        // A plain QLabel has no clicked signal, so its mouse events are watched through the
        // dialog's eventFilter.
        link->installEventFilter(this);
    }

    // Spacing and picture size are derived from the font height, so the layout grows with the
    // user's font.
    const int lineHeight = fontMetrics().height();
    const QPixmap picture = LoadApplicationPicture(dataBase, lineHeight * 6, *this);
    IconImg->setPixmap(picture);
    // Hiding the label when there is no picture keeps it from leaving a gap at the top.
    IconImg->setVisible(!picture.isNull());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(lineHeight * 2, lineHeight, lineHeight * 2, lineHeight);
    layout->addWidget(IconImg);
    layout->addWidget(Label1);
    layout->addWidget(VersionLab);
    layout->addSpacing(lineHeight);
    layout->addWidget(Label2);
    layout->addWidget(Label5);
    layout->addSpacing(lineHeight / 2);
    layout->addWidget(Label3);
    layout->addWidget(Label4);
    layout->addSpacing(lineHeight);
    layout->addWidget(OKBt, 0, Qt::AlignHCenter);
    // The dialog is held at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBt, &QPushButton::clicked, this, &QDialog::accept);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Label3 || watched == Label4) && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = static_cast<QLabel*>(watched);
        // Qt sends the release to the label that was pressed even if the pointer has left it.
        // Checking the position lets the user cancel a click by dragging away.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            OpenLink(watched == Label3 ? ProjectPageUrl : HomePageUrl);
            return true;
        }
    }
    // Events not handled above go to the base class, so the labels keep their normal behaviour.
    return QDialog::eventFilter(watched, event);
}

void TAboutForm::showEvent(QShowEvent* event)
{
    // The base class runs first, and the frame is measured after it. The frame includes the title
    // bar, and the available area leaves out panels and docks, so the whole window is centred in
    // the usable space.
    QDialog::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TAboutForm::OpenLink(const char* url)
{
    // The browser starts on its own; the about box stays open.
    if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(url))))
        QMessageBox::warning(
            this, QApplication::applicationDisplayName(),
            QStringLiteral("The web page %1 could not be opened.").arg(QString::fromLatin1(url)));
}
