#include "ui/render/uTextureForm.h"

#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kPictureFilter = "All (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|"
                                       "Portable Network Graphics (*.png)|*.png|"
                                       "JPEG Image File (*.jpg)|*.jpg|"
                                       "JPEG Image File (*.jpeg)|*.jpeg|"
                                       "Bitmaps (*.bmp)|*.bmp";

// Qt reads the patterns in a description's parentheses as a blank-separated list, so the table's
// ";"-separated lists in descriptions are turned into that form first.
QStringList PictureNameFilters(const QString& filter)
{
    QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i].replace(u';', u' ');
    return NameFilters(parts.join(u'|'));
}

} // namespace

TTextureForm::TTextureForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TextureForm");
    setMinimumSize(385, 199);

    TextureLB = new QListWidget(this);
    TextureLB->setObjectName("TextureLB");
    TextureLB->setSelectionMode(QAbstractItemView::SingleSelection);
    AddTextureBt = new QPushButton(this);
    DelTextureBt = new QPushButton(this);
    LoadTextureBt = new QPushButton(this);
    OKBt = new QPushButton(this);
    AbortBt = new QPushButton(this);
    OKBt->setDefault(true);
    for (QPushButton* button : {AddTextureBt, DelTextureBt, LoadTextureBt, AbortBt})
        button->setAutoDefault(false);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName("OpenDialog");
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(AddTextureBt);
    buttons->addWidget(DelTextureBt);
    buttons->addWidget(LoadTextureBt);
    buttons->addStretch();
    buttons->addWidget(OKBt);
    buttons->addWidget(AbortBt);
    auto* main = new QHBoxLayout(this);
    main->addWidget(TextureLB, 1);
    main->addLayout(buttons);

    connect(AddTextureBt, &QPushButton::clicked, this, [this] { AddTexture(); });
    connect(DelTextureBt, &QPushButton::clicked, this, [this] { DeleteTexture(); });
    connect(LoadTextureBt, &QPushButton::clicked, this, [this] { LoadTexture(); });
    connect(OKBt, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbortBt, &QPushButton::clicked, this, &QDialog::reject);

    m_textureList.OnError = [this](const std::string& message) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(), DecodeText(message),
                              QMessageBox::Ok);
    };

    ApplyLanguage();
}

TTextureForm::~TTextureForm()
{
    // The textures are GL objects of the render context.
    if (m_textureList.Count() > 0) {
        PrepareContext();
        m_textureList.Clear();
    }
}

void TTextureForm::ApplyLanguage()
{
    setWindowTitle(StringText(181, "TextureForm"));
    AddTextureBt->setText(StringText(150, "AddTextureBt"));
    DelTextureBt->setText(StringText(151, "DelTextureBt"));
    LoadTextureBt->setText(StringText(152, "LoadTextureBt"));
    OKBt->setText(StringText(33, "OKBt"));
    AbortBt->setText(StringText(34, "AbortBt"));
    OpenDialog->setNameFilters(PictureNameFilters(StringText(182, kPictureFilter)));
    // The slot lines carry the table's "empty" and "no texture" texts.
    if (isVisible()) {
        const int line = SelectedLine();
        RefreshList();
        SelectLine(line);
    }
}

QString TTextureForm::SlotLine(int number) const
{
    if (const TglTexture* texture = m_textureList.Texture(number))
        return DecodeText(m_textureList.DisplayName(texture->FileName().string()));
    return DecodeText(TglTextureList::EmptySlotLine());
}

void TTextureForm::RefreshList()
{
    TextureLB->clear();
    TextureLB->addItem(DecodeText(TglTextureList::NoTextureLine()));
    for (int i = 0; i < m_textureList.Count(); ++i)
        TextureLB->addItem(SlotLine(i));
    SelectLine(SelectedNumber + 1);
}

int TTextureForm::SelectedLine() const
{
    // The selection, not the current item: the list makes its first line current on focus without
    // selecting it, and that is no choice of the user's.
    const QList<QListWidgetItem*> selected = TextureLB->selectedItems();
    return selected.isEmpty() ? -1 : TextureLB->row(selected.first());
}

void TTextureForm::SelectLine(int line)
{
    if (line >= 0 && line < TextureLB->count()) {
        TextureLB->setCurrentRow(line);
        TextureLB->scrollToItem(TextureLB->item(line));
    } else {
        TextureLB->clearSelection();
        TextureLB->setCurrentRow(-1);
    }
}

void TTextureForm::PrepareContext()
{
    if (MakeContextCurrent)
        MakeContextCurrent();
}

void TTextureForm::done(int result)
{
    SelectedNumber = SelectedLine() - 1;
    QDialog::done(result);
}

void TTextureForm::showEvent(QShowEvent* event)
{
    RefreshList();
    QDialog::showEvent(event);
}

void TTextureForm::AddTexture()
{
    const int number = m_textureList.AddSlot();
    TextureLB->addItem(SlotLine(number));
    SelectLine(number + 1);
}

void TTextureForm::DeleteTexture()
{
    const int line = SelectedLine();
    const int number = line - 1;
    if (number < 0 || number >= m_textureList.Count())
        return;
    PrepareContext();
    m_textureList.DeleteSlot(number);
    delete TextureLB->takeItem(line);
    // The next slot takes the deleted one's place in the selection (the previous one at the end).
    SelectLine(std::min(line, TextureLB->count() - 1));
    emit SlotDeleted(number);
}

void TTextureForm::LoadTexture()
{
    // With no slot selected (no line, or the no-texture line, which the dialog selects for an object
    // without texture) the file goes into a new slot.
    const int line = SelectedLine();
    const bool newSlot = line <= 0;
    if (!newSlot && line - 1 >= m_textureList.Count())
        return;
    const int answer = OpenDialog->exec();
    KeepNamePopupWithTheFileDialog();
    if (answer != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    const std::filesystem::path file(QFile::encodeName(OpenDialog->selectedFiles().first()).toStdString());
    PrepareContext();
    const int number = newSlot ? m_textureList.AddSlot() : line - 1;
    // A failed load keeps the slot and its line as they were; a slot made for it goes again.
    if (!m_textureList.LoadSlot(number, file, false)) {
        if (newSlot)
            m_textureList.DeleteSlot(number);
        return;
    }
    if (newSlot) {
        TextureLB->addItem(SlotLine(number));
        SelectLine(number + 1);
    } else {
        TextureLB->item(number + 1)->setText(SlotLine(number));
    }
}

void TTextureForm::KeepNamePopupWithTheFileDialog()
{
    // The file dialog completes a typed name from a folder that loads in the background, so its list can
    // pop up after the dialog has closed; it would then take the next key or click meant for this window.
    if (!m_namePopup)
        if (auto* nameEdit = OpenDialog->findChild<QLineEdit*>("fileNameEdit");
            nameEdit && nameEdit->completer()) {
            m_namePopup = nameEdit->completer()->popup();
            m_namePopup->installEventFilter(this);
        }
    if (m_namePopup)
        m_namePopup->hide();
}

bool TTextureForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_namePopup && event->type() == QEvent::Show && !OpenDialog->isVisible())
        QMetaObject::invokeMethod(m_namePopup, &QWidget::hide, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}
