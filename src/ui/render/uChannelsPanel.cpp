/*
 * Shows the image's four channels from TCanvasBuffers as rows and writes edits straight back into
 * them. ShowChannels loads all rows; ChannelEdited stores one row, loads them again because the
 * thumbnail and the flip box depend on the source, and then calls OnChanged. A dropped or chosen
 * picture takes another path: its file name goes to OnImageFile and no setting is changed here.
 * While rows are loading, m_showing keeps the signals of the controls from storing values that are
 * only half set.
 */
#include "ui/render/uChannelsPanel.h"

#include "gl/uCanvasBuffers.h"
#include "ui/common/uDroppedFiles.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/render/uChannelChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A row that takes a file dropped on it.
class TDropRow : public QFrame {
public:
    // Without setAcceptDrops Qt delivers no drag or drop events to the row.
    explicit TDropRow(QWidget* parent) : QFrame(parent) { setAcceptDrops(true); }

    // Gets the path of the dropped file; may be left empty, in which case a drop does nothing.
    std::function<void(const QString&)> OnFile;

protected:
    // The drag has to be accepted here for the row to receive the drop later. One that carries no
    // local file, such as plain text, is left unaccepted.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!DroppedLocalFiles(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!DroppedLocalFiles(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        // Of several files dropped together only the first is used, since a channel reads one
        // source.
        const QStringList files = DroppedLocalFiles(event->mimeData());
        if (files.isEmpty())
            return;
        event->acceptProposedAction();
        if (OnFile)
            OnFile(files.first());
    }
};

// A dark square with a word or a letter: what stands for a channel without a picture.
QPixmap PlaceholderThumbnail(const QString& text)
{
    QPixmap pixmap(TChannelsPanel::ThumbnailSide, TChannelsPanel::ThumbnailSide);
    pixmap.fill(QColor(48, 48, 48));
    QPainter painter(&pixmap);
    painter.setPen(QColor(200, 200, 200));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. Taking 1 off
    // each puts the right and bottom edges on pixel 39 of the 40, inside the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

// Makes the image filter from the formats this Qt installation can read, in the form "Images
// (*.bmp *.png)", so plugins decide what is offered. The names are put in lower case first, so
// that ones differing only in case count as duplicates.
QStringList ImageNameFilters()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << "*." + QString::fromLatin1(format).toLower();
    patterns.removeDuplicates();
    return {NamedText("CHANNEL_IMAGE_FILES", "Images") + " (" + patterns.join(u' ') + ")",
            NamedText("CHANNEL_ALL_FILES", "All files") + " (*)"};
}

} // namespace

// The rows are built and connected first, then ApplyLanguage fills in the texts and loads the
// channels. The owner's callbacks aren't set yet at that point, so the first load sees an empty
// texture list.
TChannelsPanel::TChannelsPanel(TCanvasBuffers& buffers, QWidget* parent)
    : QGroupBox(parent), m_buffers(buffers)
{
    setObjectName("ChannelsPanel");
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName("ChannelImageDialog");
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    for (int n = 0; n < 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        auto* row = new TDropRow(this);
        row->setObjectName(QStringLiteral("ChannelRow%1").arg(n));
        // The row number is copied into the handler, and OnImageFile is looked up at the time of
        // the drop, so the owner may set it after construction.
        row->OnFile = [this, n](const QString& file) {
            if (OnImageFile)
                OnImageFile(n, file);
        };
        Rows[i] = row;
        ChannelLabs[i] = new QLabel(QStringLiteral("iChannel%1").arg(n), row);
        Thumbnails[i] = new QLabel(row);
        Thumbnails[i]->setObjectName(QStringLiteral("Thumbnail%1").arg(n));
        Thumbnails[i]->setFixedSize(ThumbnailSide, ThumbnailSide);
        SourceCBs[i] = new QComboBox(row);
        SourceCBs[i]->setObjectName(QStringLiteral("ChannelSourceCB%1").arg(n));
        ImageBts[i] = new QPushButton(row);
        ImageBts[i]->setObjectName(QStringLiteral("ImageBt%1").arg(n));
        // Inside a dialog Qt lets Enter press an auto-default button; this keeps Enter in another
        // field from opening the picture chooser.
        ImageBts[i]->setAutoDefault(false);
        FilterCBs[i] = new QComboBox(row);
        FilterCBs[i]->setObjectName(QStringLiteral("ChannelFilterCB%1").arg(n));
        // Empty places for now: ApplyLanguage sets the texts by index, and that index is cast to
        // TChannelFilter, so the order matters. The wrap box works the same way with TChannelWrap.
        FilterCBs[i]->addItems({QString(), QString(), QString()});
        WrapCBs[i] = new QComboBox(row);
        WrapCBs[i]->setObjectName(QStringLiteral("ChannelWrapCB%1").arg(n));
        WrapCBs[i]->addItems({QString(), QString()});
        FlipCBs[i] = new QCheckBox(row);
        FlipCBs[i]->setObjectName(QStringLiteral("FlipCB%1").arg(n));

        // Thumbnail on the left; the name, the source and the button above the sampling controls.
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(2, 2, 2, 2);
        grid->addWidget(Thumbnails[i], 0, 0, 2, 1);
        grid->addWidget(ChannelLabs[i], 0, 1);
        grid->addWidget(SourceCBs[i], 0, 2, 1, 2);
        grid->addWidget(ImageBts[i], 0, 4);
        grid->addWidget(FilterCBs[i], 1, 2);
        grid->addWidget(WrapCBs[i], 1, 3);
        grid->addWidget(FlipCBs[i], 1, 4);
        grid->setColumnStretch(2, 1);
        grid->setColumnStretch(3, 1);
        column->addWidget(row);

        for (QComboBox* box : {SourceCBs[i], FilterCBs[i], WrapCBs[i]}) {
            // The choices' longest text must not widen the column (and narrow the picture).
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(box == SourceCBs[i] ? 8 : 4);
            connect(box, &QComboBox::currentIndexChanged, this, [this, n] { ChannelEdited(n); });
        }
        // The signal also comes when ShowChannels sets the box by code, which ChannelEdited
        // ignores by way of m_showing.
        connect(FlipCBs[i], &QCheckBox::toggled, this, [this, n] { ChannelEdited(n); });
        connect(ImageBts[i], &QPushButton::clicked, this, [this, n] { ChooseImage(n); });
    }
    ApplyLanguage();
}

void TChannelsPanel::ApplyLanguage()
{
    setTitle(NamedText("CHANNELS", "Channels"));
    for (int n = 0; n < 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        ImageBts[i]->setText(NamedText("CHANNEL_IMAGE", "Image..."));
        FlipCBs[i]->setText(NamedText("CHANNEL_FLIP", "Flip"));
        FilterCBs[i]->setItemText(0, NamedText("CHANNEL_LINEAR", "Linear"));
        FilterCBs[i]->setItemText(1, NamedText("CHANNEL_NEAREST", "Nearest"));
        FilterCBs[i]->setItemText(2, NamedText("CHANNEL_MIPMAP", "Mipmap"));
        WrapCBs[i]->setItemText(0, NamedText("CHANNEL_CLAMP", "Clamp"));
        WrapCBs[i]->setItemText(1, NamedText("CHANNEL_REPEAT", "Repeat"));
        Rows[i]->setToolTip(
            NamedText("CHANNEL_DROP_HINT", "Drop a picture here to show it on this channel."));
    }
    OpenDialog->setWindowTitle(NamedText("CHANNEL_IMAGE_TITLE", "Picture for a channel"));
    OpenDialog->setNameFilters(ImageNameFilters());
    // The source lists hold translated texts as well and are built anew here. The filter and wrap
    // items above are only renamed, which leaves their current index alone.
    ShowChannels();
}

// Unlike the passes panel, this one serves the image alone, whichever pass is shown there. The
// reference is to the live setting; the number must be 0 to 3.
TChannelInput& TChannelsPanel::Channel(int number) const
{
    return m_buffers.ImageChannels[static_cast<std::size_t>(number)];
}

// Loads all four rows, not just a changed one. It leaves m_showing lowered at the end, so it
// mustn't be called from within another load that still needs the flag.
void TChannelsPanel::ShowChannels()
{
    m_showing = true;
    for (int n = 0; n < 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        FillSourceChoices(n);
        const TChannelInput& channel = Channel(n);
        FilterCBs[i]->setCurrentIndex(static_cast<int>(channel.Filter));
        WrapCBs[i]->setCurrentIndex(static_cast<int>(channel.Wrap));
        FlipCBs[i]->setChecked(channel.Flip);
        // Only a picture has rows to turn over: a buffer is drawn the way up it is read.
        FlipCBs[i]->setEnabled(channel.Source == TChannelSource::Slot);
        ShowThumbnail(n);
    }
    m_showing = false;
}

// Empty slots are left out, so an item's position isn't its slot number; the packed data of the
// item carries it instead. Needs m_showing raised, because refilling the box changes its index.
void TChannelsPanel::FillSourceChoices(int number)
{
    QComboBox* box = SourceCBs[static_cast<std::size_t>(number)];
    const TChannelInput& channel = Channel(number);
    box->clear();
    box->addItem(NamedText("CHANNEL_NONE", "Nothing"), ChoiceData(TChannelSource::None, 0));
    // The pictures of the texture list by their file names; the slot this channel reads even when empty.
    const int slotCount = TextureCount ? TextureCount() : 0;
    const bool readsSlot = channel.Source == TChannelSource::Slot;
    // The loop runs past the end of the texture list when the channel reads a later slot. With two
    // slots in the list and a channel on slot 5 it goes up to 5: slots 2 to 4 add nothing, and
    // slot 5 is listed as empty, so the box can still show the channel's setting.
    for (int slot = 0; slot < std::max(slotCount, readsSlot ? channel.Index + 1 : 0); ++slot) {
        // The bound is tested first, so TextureFile is never asked for a slot beyond the list.
        const QString file = slot < slotCount && TextureFile ? TextureFile(slot) : QString();
        if (!file.isEmpty())
            box->addItem(QStringLiteral("(%1) %2").arg(slot).arg(QFileInfo(file).fileName()),
                         ChoiceData(TChannelSource::Slot, slot));
        else if (readsSlot && slot == channel.Index)
            box->addItem(WithName(NamedText("CHANNEL_SLOT_EMPTY", "Slot %s, empty"), QString::number(slot)),
                         ChoiceData(TChannelSource::Slot, slot));
    }
    for (int buffer = 0; buffer < m_buffers.Count(); ++buffer)
        box->addItem(WithName(NamedText("CHANNEL_BUFFER", "Buffer %s"), Letter(buffer)),
                     ChoiceData(TChannelSource::Buffer, buffer));
    // For a channel that reads nothing a leftover Index is ignored, as the "Nothing" item was
    // stored with index 0.
    const int at =
        box->findData(ChoiceData(channel.Source, channel.Source == TChannelSource::None ? 0 : channel.Index));
    box->setCurrentIndex(std::max(at, 0));
    // The box is sized for few characters, so a long file name may be cut off; the tooltip holds
    // it whole.
    box->setToolTip(box->currentText());
}

// The pixmap stays null when the channel reads nothing, the slot is empty or past the list, or the
// picture can't be read. All of these end in the "-" square.
void TChannelsPanel::ShowThumbnail(int number)
{
    const TChannelInput& channel = Channel(number);
    QPixmap pixmap;
    if (channel.Source == TChannelSource::Buffer) {
        pixmap = PlaceholderThumbnail(Letter(channel.Index));
    } else if (channel.Source == TChannelSource::Slot && TextureFile && TextureCount &&
               channel.Index < TextureCount()) {
        // The flip is applied to a local pixmap after this call, so the cached thumbnail stays
        // upright and serves flipped and unflipped channels alike.
        const QString file = TextureFile(channel.Index);
        if (!file.isEmpty())
            pixmap = PictureThumbnail(file);
        // As the canvas shows it.
        if (!pixmap.isNull() && channel.Flip)
            pixmap = QPixmap::fromImage(pixmap.toImage().mirrored());
    }
    if (pixmap.isNull())
        pixmap = PlaceholderThumbnail(QStringLiteral("-"));
    Thumbnails[static_cast<std::size_t>(number)]->setPixmap(pixmap);
}

// Returns the picture scaled to the thumbnail's side, or a null pixmap when it can't be read.
QPixmap TChannelsPanel::PictureThumbnail(const QString& file)
{
    const QFileInfo info(file);
    // A key looks like "/p/a.png|2048|5000": path, bytes, time in milliseconds. Saving the picture
    // again changes the time or size, so the old entry no longer matches and the file is read
    // anew.
    const QString key = info.absoluteFilePath() + u'|' + QString::number(info.size()) + u'|' +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    if (const auto found = m_thumbnails.constFind(key); found != m_thumbnails.constEnd())
        return found.value();
    // The reader scales while it decodes where the format can, and refuses pictures above Qt's
    // allocation limit.
    QImageReader reader(file);
    const QSize size = reader.size();
    // A picture of 400 x 200 is read as 40 x 20, and one of 10 x 10 is enlarged to 40 x 40. The
    // scaled size has to be set before read().
    if (size.isValid() && !size.isEmpty())
        reader.setScaledSize(size.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    const QPixmap pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    // A failed read is stored too, as a null pixmap, so a broken file isn't decoded again at each
    // refresh until it changes on disk.
    m_thumbnails.insert(key, pixmap);
    return pixmap;
}

// Takes over the whole row whichever control changed, and does nothing while ShowChannels is
// loading.
void TChannelsPanel::ChannelEdited(int number)
{
    if (m_showing)
        return;
    const auto i = static_cast<std::size_t>(number);
    const int data = SourceCBs[i]->currentData().toInt();
    TChannelInput& channel = Channel(number);
    SetChannelChoice(channel, data);
    channel.Filter = static_cast<TChannelFilter>(std::max(FilterCBs[i]->currentIndex(), 0));
    channel.Wrap = static_cast<TChannelWrap>(std::max(WrapCBs[i]->currentIndex(), 0));
    // Choosing a buffer or nothing drops the flip, and the reload below unchecks the box. Going
    // back to a picture therefore starts unflipped.
    channel.Flip = channel.Source == TChannelSource::Slot && FlipCBs[i]->isChecked();
    // Runs before OnChanged, so the rows already match the settings when the owner is told.
    ShowChannels();
    if (OnChanged)
        OnChanged();
}

// All four rows share the one dialog; the row number tells the owner which channel the file is
// for. Cancelling changes nothing.
void TChannelsPanel::ChooseImage(int number)
{
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    if (OnImageFile)
        OnImageFile(number, OpenDialog->selectedFiles().first());
}
