// The channels of a canvas's image, iChannel0-3, as rows a picture is dropped on: each row shows what its
// channel reads (nothing, a picture of the texture list or a buffer) with a thumbnail, picks a picture
// with "Image...", and sets the filter, the wrap and the vertical flip. A control changes the settings
// only; the owner turns a picture file into a texture slot and draws with them.
#pragma once

#include <QGroupBox>
#include <QHash>
#include <QPixmap>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class TCanvasBuffers;
struct TChannelInput;

class TChannelsPanel : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int ThumbnailSide = 40;

    explicit TChannelsPanel(TCanvasBuffers& buffers, QWidget* parent = nullptr);

    // The rows show the image's channels again (after a change elsewhere: the Passes group, the texture
    // dialog, a project read).
    void ShowChannels();
    void ApplyLanguage();

    // The texture list: its number of slots and a slot's picture file (empty for an empty slot).
    std::function<int()> TextureCount;
    std::function<QString(int)> TextureFile;
    // A picture file for a channel, chosen or dropped on its row: the owner makes it a slot the channel
    // reads. False when the file cannot be used (the owner says why; nothing changed).
    std::function<bool(int, const QString&)> OnImageFile;
    // A setting changed.
    std::function<void()> OnChanged;

    std::array<QWidget*, 4> Rows{};
    std::array<QLabel*, 4> ChannelLabs{};
    std::array<QLabel*, 4> Thumbnails{};
    std::array<QComboBox*, 4> SourceCBs{};
    std::array<QPushButton*, 4> ImageBts{};
    std::array<QComboBox*, 4> FilterCBs{};
    std::array<QComboBox*, 4> WrapCBs{};
    std::array<QCheckBox*, 4> FlipCBs{};
    QFileDialog* OpenDialog;

private:
    TChannelInput& Channel(int number) const;
    void FillSourceChoices(int number);
    void ShowThumbnail(int number);
    QPixmap PictureThumbnail(const QString& file);
    void ChannelEdited(int number);
    void ChooseImage(int number);

    TCanvasBuffers& m_buffers;
    bool m_showing = false;
    // Thumbnails by file, size and time of change, so a refresh reads no picture twice.
    QHash<QString, QPixmap> m_thumbnails;
};
