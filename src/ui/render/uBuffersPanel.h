// The render window's group for a canvas's passes: which pass is shown (the image or a buffer), the
// buttons that add and remove buffers and open a buffer's editor, and for the pass shown what each of
// its four channels reads (nothing, a texture slot or a buffer, with filter and wrap) and, for a buffer,
// its format and size. A control changes the settings only; the next frame draws with them.
#pragma once

#include <QGroupBox>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TCanvasBuffers;
struct TChannelInput;

class TBuffersPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TBuffersPanel(TCanvasBuffers& buffers, QWidget* parent = nullptr);

    // The controls show the list and the chosen pass again (after a project was read, a buffer added).
    void ShowBuffers();
    // The pass shown: -1 for the image, else the buffer.
    int Pass() const;
    void SetPass(int pass);
    void ApplyLanguage();

    // The texture list's number of slots, for the channel choices.
    std::function<int()> TextureCount;
    std::function<void()> OnAddBuffer;
    std::function<void(int)> OnRemoveBuffer;
    std::function<void(int)> OnEditBuffer;
    // A setting changed.
    std::function<void()> OnChanged;

    QComboBox* PassCB;
    QPushButton* AddBufferBt;
    QPushButton* RemoveBufferBt;
    QPushButton* EditBufferBt;
    QLabel* FormatCBLab;
    QComboBox* FormatCB;
    QLabel* SizeCBLab;
    QComboBox* SizeCB;
    QSpinBox* WidthSE;
    QSpinBox* HeightSE;
    std::array<QLabel*, 4> ChannelLabs{};
    std::array<QComboBox*, 4> SourceCBs{};
    std::array<QComboBox*, 4> FilterCBs{};
    std::array<QComboBox*, 4> WrapCBs{};

private:
    TChannelInput& Channel(int number) const;
    void ShowPass();
    void FillSourceChoices(int number);
    void ChannelEdited(int number);
    void BufferEdited();

    TCanvasBuffers& m_buffers;
    bool m_showing = false;
};
