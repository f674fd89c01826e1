#include "ui/app/uFlashForm.h"

#include "ui/app/uAboutForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TFlashForm::TFlashForm(const std::filesystem::path& dataBase, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FlashForm");
    setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);

    const int lineHeight = fontMetrics().height();

    // The upper part: the program's picture and name on a dark band.
    Banner = new QWidget(this);
    QPalette dark = Banner->palette();
    dark.setColor(QPalette::Window, QColor(0x1f, 0x2a, 0x3c));
    dark.setColor(QPalette::WindowText, Qt::white);
    Banner->setPalette(dark);
    Banner->setAutoFillBackground(true);
    Image = new QLabel(Banner);
    const QPixmap picture = LoadApplicationPicture(dataBase, lineHeight * 5, *this);
    Image->setPixmap(picture);
    Image->setVisible(!picture.isNull());
    TitleLab = new QLabel("Shadeforge", Banner);
    QFont titleFont = TitleLab->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.4);
    TitleLab->setFont(titleFont);
    auto* banner = new QHBoxLayout(Banner);
    banner->setContentsMargins(lineHeight * 2, lineHeight * 2, lineHeight * 2, lineHeight * 2);
    banner->setSpacing(lineHeight);
    banner->addStretch();
    banner->addWidget(Image);
    banner->addWidget(TitleLab);
    banner->addStretch();

    LogLab = new QLabel(this);
    CreditLab = new QLabel("Made by the Shadeforge developers", this);
    VersionLab = new QLabel(VersionText(), this);
    VersionLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = CreditLab->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    CreditLab->setFont(small);
    VersionLab->setFont(small);
    QPalette grey = CreditLab->palette();
    grey.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    CreditLab->setPalette(grey);
    VersionLab->setPalette(grey);
    // Room for the longest progress text, so the window keeps its size as the texts change.
    LogLab->setMinimumWidth(LogLab->fontMetrics().horizontalAdvance(FlashInitRenderContext) + lineHeight * 4);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(lineHeight * 2);
    footer->addWidget(CreditLab);
    footer->addStretch();
    footer->addWidget(VersionLab);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(lineHeight, lineHeight, lineHeight, lineHeight / 2);
    body->setSpacing(lineHeight / 2);
    body->addWidget(LogLab);
    body->addLayout(footer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Banner);
    layout->addLayout(body);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Sees every window that is about to show, whichever part of the start-up opens it.
    QCoreApplication::instance()->installEventFilter(this);
}

void TFlashForm::Progress(const QString& text)
{
    LogLab->setText(text);
    if (isVisible())
        LogLab->repaint();
    // Input waits until start-up is done: a click now must not reach windows that are half created.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFlashForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

bool TFlashForm::eventFilter(QObject* watched, QEvent* event)
{
    // The Show event comes before the window is mapped, so a modal box never opens under the splash.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal())
            hide();
    }
    return QWidget::eventFilter(watched, event);
}
