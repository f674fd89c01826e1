/*
 * Edits the pass settings of a TCanvasBuffers in place; the panel keeps no copy of them. The index
 * of PassCB decides whose settings the other controls show. ShowBuffers rebuilds that list and
 * ends in ShowPass, which loads the controls, while ChannelEdited and BufferEdited carry a change
 * back into the settings and call OnChanged. Qt sends the change signals for values set by code as
 * well, so m_showing is raised during loading and the handlers return early, otherwise half-loaded
 * controls would overwrite the settings.
 */
#include "ui/render/uBuffersPanel.h"

#include "gl/uCanvasBuffers.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/render/uChannelChoice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

// Items, ranges and start values are set before the connections are made, so building the controls
// runs no handler. ApplyLanguage comes last because it fills the texts and, through ShowBuffers,
// loads the first pass; the callbacks are still empty then, so each use of one tests it first.
TBuffersPanel::TBuffersPanel(TCanvasBuffers& buffers, QWidget* parent) : QGroupBox(parent), m_buffers(buffers)
{
    setObjectName("BuffersPanel");
    auto* column = new QVBoxLayout(this);
    auto* passRow = new QHBoxLayout;
    PassCB = new QComboBox(this);
    PassCB->setObjectName("PassCB");
    AddBufferBt = new QPushButton(this);
    AddBufferBt->setObjectName("AddBufferBt");
    RemoveBufferBt = new QPushButton(this);
    RemoveBufferBt->setObjectName("RemoveBufferBt");
    EditBufferBt = new QPushButton(this);
    EditBufferBt->setObjectName("EditBufferBt");
    // Two rows, so the group is no wider than the settings column needs to be anyway.
    passRow->addWidget(PassCB, 1);
    passRow->addWidget(EditBufferBt);
    column->addLayout(passRow);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(AddBufferBt, 1);
    buttonRow->addWidget(RemoveBufferBt, 1);
    column->addLayout(buttonRow);

    auto* grid = new QGridLayout;
    FormatCBLab = new QLabel(this);
    FormatCB = new QComboBox(this);
    FormatCB->setObjectName("FormatCB");
    // The item index is cast to and from TBufferFormat, so the order here has to follow the
    // enumeration.
    FormatCB->addItems({"RGBA8", "RGBA16F", "RGBA32F"});
    FormatCBLab->setBuddy(FormatCB);
    SizeCBLab = new QLabel(this);
    SizeCB = new QComboBox(this);
    SizeCB->setObjectName("SizeCB");
    // Two empty places whose texts ApplyLanguage sets by index. Index 0 means the panel's size and
    // index 1 a fixed one, which ShowPass and BufferEdited rely on.
    SizeCB->addItems({QString(), QString()});
    SizeCBLab->setBuddy(SizeCB);
    WidthSE = new QSpinBox(this);
    WidthSE->setObjectName("WidthSE");
    HeightSE = new QSpinBox(this);
    HeightSE->setObjectName("HeightSE");
    for (QSpinBox* spin : {WidthSE, HeightSE}) {
        // The lower end of 1 keeps a fixed side from being 0, since ShowPass takes a side of 0 as
        // "the panel's size".
        spin->setRange(1, TCanvasBuffers::MaxFixedSide);
        spin->setValue(512);
    }
    grid->addWidget(FormatCBLab, 0, 0);
    grid->addWidget(FormatCB, 0, 1, 1, 3);
    grid->addWidget(SizeCBLab, 1, 0);
    grid->addWidget(SizeCB, 1, 1);
    grid->addWidget(WidthSE, 1, 2);
    grid->addWidget(HeightSE, 1, 3);
    for (int n = 0; n < 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        ChannelLabs[i] = new QLabel(QStringLiteral("iChannel%1").arg(n), this);
        SourceCBs[i] = new QComboBox(this);
        SourceCBs[i]->setObjectName(QStringLiteral("SourceCB%1").arg(n));
        FilterCBs[i] = new QComboBox(this);
        FilterCBs[i]->setObjectName(QStringLiteral("FilterCB%1").arg(n));
        FilterCBs[i]->addItems({QString(), QString(), QString()});
        WrapCBs[i] = new QComboBox(this);
        WrapCBs[i]->setObjectName(QStringLiteral("WrapCB%1").arg(n));
        WrapCBs[i]->addItems({QString(), QString()});
        grid->addWidget(ChannelLabs[i], 2 + n, 0);
        grid->addWidget(SourceCBs[i], 2 + n, 1);
        grid->addWidget(FilterCBs[i], 2 + n, 2);
        grid->addWidget(WrapCBs[i], 2 + n, 3);
        for (QComboBox* box : {SourceCBs[i], FilterCBs[i], WrapCBs[i]}) {
            // The choices' longest text must not widen the settings column (and narrow the picture).
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(box == SourceCBs[i] ? 7 : 4);
            connect(box, &QComboBox::currentIndexChanged, this, [this, n] { ChannelEdited(n); });
        }
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    // Clearing and refilling the list in ShowBuffers moves the index several times; the flag holds
    // ShowPass back until the list is complete.
    connect(PassCB, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_showing)
            ShowPass();
    });
    connect(FormatCB, &QComboBox::currentIndexChanged, this, &TBuffersPanel::BufferEdited);
    connect(SizeCB, &QComboBox::currentIndexChanged, this, &TBuffersPanel::BufferEdited);
    connect(WidthSE, &QSpinBox::valueChanged, this, &TBuffersPanel::BufferEdited);
    connect(HeightSE, &QSpinBox::valueChanged, this, &TBuffersPanel::BufferEdited);
    connect(AddBufferBt, &QPushButton::clicked, this, [this] {
        if (OnAddBuffer)
            OnAddBuffer();
    });
    // With the image shown Pass() is -1, which is no buffer, so nothing is reported.
    connect(RemoveBufferBt, &QPushButton::clicked, this, [this] {
        if (Pass() >= 0 && OnRemoveBuffer)
            OnRemoveBuffer(Pass());
    });
    connect(EditBufferBt, &QPushButton::clicked, this, [this] {
        if (Pass() >= 0 && OnEditBuffer)
            OnEditBuffer(Pass());
    });
    ApplyLanguage();
}

void TBuffersPanel::ApplyLanguage()
{
    setTitle(NamedText("BUFFERS", "Passes"));
    AddBufferBt->setText(NamedText("BUFFER_ADD", "Add buffer"));
    RemoveBufferBt->setText(NamedText("BUFFER_REMOVE", "Remove"));
    EditBufferBt->setText(NamedText("BUFFER_EDIT", "Edit"));
    FormatCBLab->setText(NamedText("BUFFER_FORMAT", "Format:"));
    SizeCBLab->setText(NamedText("BUFFER_SIZE", "Size:"));
    SizeCB->setItemText(0, NamedText("BUFFER_SIZE_PANEL", "The panel's"));
    SizeCB->setItemText(1, NamedText("BUFFER_SIZE_FIXED", "Fixed"));
    for (QComboBox* box : FilterCBs) {
        box->setItemText(0, NamedText("CHANNEL_LINEAR", "Linear"));
        box->setItemText(1, NamedText("CHANNEL_NEAREST", "Nearest"));
        box->setItemText(2, NamedText("CHANNEL_MIPMAP", "Mipmap"));
    }
    for (QComboBox* box : WrapCBs) {
        box->setItemText(0, NamedText("CHANNEL_CLAMP", "Clamp"));
        box->setItemText(1, NamedText("CHANNEL_REPEAT", "Repeat"));
    }
    // The pass names and source choices are translated texts too, and they are made anew rather
    // than renamed.
    ShowBuffers();
}

// The image takes the first place in the list, so index 0 gives -1 and index 2 gives buffer 1. An
// empty list has index -1 and gives -2, which ShowBuffers clamps to the image.
int TBuffersPanel::Pass() const
{
    return PassCB->currentIndex() - 1;
}

// Out-of-range passes go to the nearest entry: with the image and two buffers, SetPass(5) becomes
// index 2, buffer 1. A changed index reaches ShowPass through the signal; the same index changes
// nothing.
void TBuffersPanel::SetPass(int pass)
{
    PassCB->setCurrentIndex(std::clamp(pass + 1, 0, PassCB->count() - 1));
}

void TBuffersPanel::ShowBuffers()
{
    // Read before the list is cleared, so the chosen pass survives the rebuild. If it was buffer 2
    // and only two buffers are left, it becomes buffer 1; with none left it becomes -1, the image.
    const int pass = std::clamp(Pass(), -1, m_buffers.Count() - 1);
    m_showing = true;
    PassCB->clear();
    PassCB->addItem(NamedText("PASS_IMAGE", "Image"));
    for (int i = 0; i < m_buffers.Count(); ++i)
        PassCB->addItem(WithName(NamedText("BUFFER_CAPTION", "Buffer %s"), Letter(i)));
    PassCB->setCurrentIndex(pass + 1);
    // Lowered before ShowPass, which raises and lowers the flag itself. It is a plain bool without
    // a count, so a caller can't rely on it still being up after ShowPass.
    m_showing = false;
    AddBufferBt->setEnabled(m_buffers.Count() < TCanvasBuffers::MaxBuffers);
    ShowPass();
}

// Gives the live setting of the pass shown, so writing through the reference changes the canvas's
// settings at once. The number must be 0 to 3; it isn't checked.
TChannelInput& TBuffersPanel::Channel(int number) const
{
    TChannelInputs& channels = Pass() < 0 ? m_buffers.ImageChannels : m_buffers.Settings(Pass()).Channels;
    return channels[static_cast<std::size_t>(number)];
}

// Call this only with m_showing raised: clearing and filling the box changes its index, and
// ChannelEdited would then store whatever item happens to be current.
void TBuffersPanel::FillSourceChoices(int number)
{
    QComboBox* box = SourceCBs[static_cast<std::size_t>(number)];
    box->clear();
    box->addItem(NamedText("CHANNEL_NONE", "Nothing"), ChoiceData(TChannelSource::None, 0));
    // At least four slots are offered, even with a shorter texture list or no TextureCount
    // connected.
    const int slotCount = std::max(TextureCount ? TextureCount() : 0, 4);
    for (int slot = 0; slot < slotCount; ++slot)
        box->addItem(WithName(NamedText("CHANNEL_SLOT", "Slot %s"), QString::number(slot)),
                     ChoiceData(TChannelSource::Slot, slot));
    for (int buffer = 0; buffer < m_buffers.Count(); ++buffer) {
        // What a buffer reads of itself or a later buffer is that buffer's last frame.
        const bool lastFrame = Pass() >= 0 && buffer >= Pass();
        // With buffer 1 shown, buffer 0 is listed plainly while buffers 1 and 2 are marked as last
        // frame. For the image no buffer is marked.
        box->addItem(WithName(NamedText(lastFrame ? "CHANNEL_BUFFER_LAST" : "CHANNEL_BUFFER",
                                        lastFrame ? "Buffer %s, last frame" : "Buffer %s"),
                              Letter(buffer)),
                     ChoiceData(TChannelSource::Buffer, buffer));
    }
    // The item is found by its packed data, not its position. A channel that reads nothing may
    // still hold an old Index, so 0 is used for it to match the first item.
    const TChannelInput& channel = Channel(number);
    const int at =
        box->findData(ChoiceData(channel.Source, channel.Source == TChannelSource::None ? 0 : channel.Index));
    // A source that isn't in the list gives -1 and is shown as the first item; the setting itself
    // isn't touched here.
    box->setCurrentIndex(std::max(at, 0));
}

// Loads every control from the settings of the pass shown. The format and size controls are hidden
// for the image, which has no such settings here.
void TBuffersPanel::ShowPass()
{
    m_showing = true;
    const int pass = Pass();
    const bool buffer = pass >= 0;
    // The buttons keep their places, so a second click never lands on another one.
    RemoveBufferBt->setEnabled(buffer);
    EditBufferBt->setEnabled(buffer);
    for (QWidget* control :
         std::initializer_list<QWidget*>{FormatCBLab, FormatCB, SizeCBLab, SizeCB, WidthSE, HeightSE})
        control->setVisible(buffer);
    if (buffer) {
        const TBufferSettings& settings = m_buffers.Settings(pass);
        FormatCB->setCurrentIndex(static_cast<int>(settings.Format));
        // Both sides must be above 0 to count as fixed; BufferEdited stores 0 for both when the
        // panel's size is chosen.
        const bool fixed = settings.Width > 0 && settings.Height > 0;
        SizeCB->setCurrentIndex(fixed ? 1 : 0);
        // Without a fixed size the spin boxes keep their last numbers, and BufferEdited takes
        // those up when Fixed is chosen.
        if (fixed) {
            WidthSE->setValue(settings.Width);
            HeightSE->setValue(settings.Height);
        }
        WidthSE->setEnabled(fixed);
        HeightSE->setEnabled(fixed);
    }
    for (int n = 0; n < 4; ++n) {
        FillSourceChoices(n);
        const TChannelInput& channel = Channel(n);
        FilterCBs[static_cast<std::size_t>(n)]->setCurrentIndex(static_cast<int>(channel.Filter));
        WrapCBs[static_cast<std::size_t>(n)]->setCurrentIndex(static_cast<int>(channel.Wrap));
    }
    m_showing = false;
}

// Stores source, filter and wrap together, whichever of the three boxes changed. The channel's
// flip has no control here and keeps its value.
void TBuffersPanel::ChannelEdited(int number)
{
    if (m_showing)
        return;
    const auto i = static_cast<std::size_t>(number);
    const int data = SourceCBs[i]->currentData().toInt();
    TChannelInput& channel = Channel(number);
    SetChannelChoice(channel, data);
    // A box without a current item has index -1, which is no enumeration value, so the first one
    // is used.
    channel.Filter = static_cast<TChannelFilter>(std::max(FilterCBs[i]->currentIndex(), 0));
    channel.Wrap = static_cast<TChannelWrap>(std::max(WrapCBs[i]->currentIndex(), 0));
    if (OnChanged)
        OnChanged();
}

// Both the format and the size are written on each edit. The image has no buffer settings, so the
// pass is tested before Settings is asked for it.
void TBuffersPanel::BufferEdited()
{
    if (m_showing || Pass() < 0)
        return;
    TBufferSettings& settings = m_buffers.Settings(Pass());
    settings.Format = static_cast<TBufferFormat>(std::max(FormatCB->currentIndex(), 0));
    const bool fixed = SizeCB->currentIndex() == 1;
    settings.Width = fixed ? WidthSE->value() : 0;
    settings.Height = fixed ? HeightSE->value() : 0;
    // Nothing reloads the controls after an edit, so the spin boxes have to follow the size choice
    // here.
    WidthSE->setEnabled(fixed);
    HeightSE->setEnabled(fixed);
    if (OnChanged)
        OnChanged();
}
