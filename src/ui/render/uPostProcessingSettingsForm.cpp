#include "ui/render/uPostProcessingSettingsForm.h"

#include "ui/common/uTextCodec.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The whole text is one decimal integer (an optional sign, then digits) that fits an int.
bool ParseWholeInteger(const QString& text, int& value)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return false;
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (ok)
        value = parsed;
    return ok;
}

// Valid text in the edit's usual text colour (black on a light desktop, still readable on a dark one),
// invalid text in red.
void ShowValid(QLineEdit& edit, bool valid)
{
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Text,
                     valid ? QApplication::palette(&edit).color(QPalette::Text) : QColor(Qt::red));
    edit.setPalette(palette);
}

} // namespace

TPostProcessingSettingsForm::TPostProcessingSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("PostProcessingSettingsForm");

    WidthLab = new QLabel(this);
    WidthEd = new QLineEdit(this);
    WidthEd->setObjectName("WidthEd");
    WidthLab->setBuddy(WidthEd);
    HeightLab = new QLabel(this);
    HeightEd = new QLineEdit(this);
    HeightEd->setObjectName("HeightEd");
    HeightLab->setBuddy(HeightEd);
    for (QLineEdit* edit : {WidthEd, HeightEd}) {
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->installEventFilter(this);
    }
    OKBt = new QPushButton(this);
    AbortBt = new QPushButton(this);
    OKBt->setDefault(true);
    AbortBt->setAutoDefault(false);

    auto* fields = new QFormLayout;
    fields->addRow(WidthLab, WidthEd);
    fields->addRow(HeightLab, HeightEd);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBt);
    buttons->addWidget(AbortBt);
    auto* main = new QVBoxLayout(this);
    main->addLayout(fields);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for the caption in the title bar: the fixed size follows the layout, so the width is
    // held there rather than on the window.
    main->addStrut(260);

    connect(WidthEd, &QLineEdit::textChanged, this, [this] { EditChanged(WidthEd, BufferWidth); });
    connect(HeightEd, &QLineEdit::textChanged, this, [this] { EditChanged(HeightEd, BufferHeight); });
    connect(OKBt, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbortBt, &QPushButton::clicked, this, &QDialog::reject);

    ApplyLanguage();
}

void TPostProcessingSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(184, "PostProcessingSettingsForm"));
    WidthLab->setText(StringText(154, "WidthEd") + ":");
    HeightLab->setText(StringText(155, "HeightEd") + ":");
    OKBt->setText(StringText(33, "OKBt"));
    AbortBt->setText(StringText(34, "AbortBt"));
}

void TPostProcessingSettingsForm::showEvent(QShowEvent* event)
{
    WidthEd->setText(QString::number(BufferWidth));
    HeightEd->setText(QString::number(BufferHeight));
    // An unchanged text sends no change, and it may still be red from the last time.
    EditChanged(WidthEd, BufferWidth);
    EditChanged(HeightEd, BufferHeight);
    QDialog::showEvent(event);
}

bool TPostProcessingSettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == WidthEd || watched == HeightEd) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shortcuts (Ctrl+V, Ctrl+A, ...) and keys that type no printable character (backspace,
        // delete, arrows, Enter, Escape) keep their meaning; of the printable characters only digits
        // pass.
        const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
        bool printable = false;
        for (const QChar c : text)
            printable = printable || c.isPrint();
        if (!shortcut && printable) {
            for (const QChar c : text)
                if (c < u'0' || c > u'9')
                    return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPostProcessingSettingsForm::EditChanged(QLineEdit* edit, int& value)
{
    const bool valid = ParseWholeInteger(edit->text(), value);
    ShowValid(*edit, valid);
}
