/*
 * Builds one row of Qt controls for each uniform in m_values and writes the user's edits back
 * there. ShowUniforms discards the rows and builds them anew after a link, a Reset or a language
 * change, with CreateControls choosing the kind of control. The handlers keep the uniform's name
 * rather than a reference into m_values, and their edits end in SetValue, which stores the value
 * and reports it through OnChanged. Controls get their first value before their signals are
 * connected, so building the rows changes no uniform.
 */
#include <epoxy/gl.h>

#include "ui/render/uUniformsPanel.h"

#include "gl/uUniformValues.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A QSlider holds integers only, so a float's range is cut into this many steps: over 0 to 2 one
// step is 0.002.
constexpr int kSliderSteps = 1000;
// Integer controls stay within what a slider and a spin box can hold.
constexpr double kIntLimit = 1e9;

// A choice that reads the texture list again whenever it opens, so slots added meanwhile show.
class TSlotChoice : public QComboBox {
public:
    std::function<void()> Refill;
    void showPopup() override
    {
        // The refill has to come before the base call, which lays the popup out from the items
        // present at that moment.
        if (Refill)
            Refill();
        QComboBox::showPopup();
    }
};

// The control's range: the uniform's, widened to hold its value.
std::pair<double, double> RangeOf(const TUniformValue& uniform)
{
    // Without the widening a spin box would clamp the value and show another number than the
    // uniform holds. Limits 0 and 1 with the value (0.5, 3) give 0 to 3, shared by both
    // components.
    double low = uniform.Min, high = uniform.Max;
    for (int c = 0; c < uniform.Components; ++c) {
        low = std::min(low, uniform.Value[static_cast<std::size_t>(c)]);
        high = std::max(high, uniform.Value[static_cast<std::size_t>(c)]);
    }
    // These ends are later cast to int, which is undefined for a double that an int cannot hold.
    if (uniform.Kind != TUniformKind::Float) {
        low = std::clamp(low, -kIntLimit, kIntLimit);
        high = std::clamp(high, -kIntLimit, kIntLimit);
    }
    return {low, high};
}

// Components outside 0 to 1 are clamped for display alone, so 1.5 shows as 1 while the uniform
// keeps 1.5. With fewer than four components the colour is opaque.
QColor ColourOf(const TUniformValue& uniform)
{
    const auto channel = [&uniform](std::size_t c) {
        return static_cast<float>(std::clamp(uniform.Value[c], 0.0, 1.0));
    };
    return QColor::fromRgbF(channel(0), channel(1), channel(2), uniform.Components == 4 ? channel(3) : 1.0f);
}

// The text leaves alpha out: a half transparent red still reads #ff0000.
void ShowColour(QPushButton& button, const QColor& colour)
{
    QPixmap swatch(24, 12);
    swatch.fill(colour);
    button.setIcon(QIcon(swatch));
    button.setText(colour.name(QColor::HexRgb));
}

QDoubleSpinBox* FloatSpinBox(double low, double high, double value)
{
    auto* spin = new QDoubleSpinBox;
    // Decimals come before the range and the value, because the spin box rounds both to the
    // decimals set at that time; the default of two would turn a limit of 0.125 into 0.13.
    spin->setDecimals(3);
    spin->setRange(low, high);
    // A hundredth of the range per step; an empty range would give a step of 0, so it gets 0.01.
    spin->setSingleStep(high > low ? (high - low) / 100 : 0.01);
    spin->setValue(value);
    return spin;
}

// Expects limits that already went through RangeOf. The casts cut fractions off, so 2.7 becomes 2.
QSpinBox* IntSpinBox(double low, double high, double value)
{
    auto* spin = new QSpinBox;
    spin->setRange(static_cast<int>(low), static_cast<int>(high));
    spin->setValue(static_cast<int>(std::clamp(value, -kIntLimit, kIntLimit)));
    return spin;
}

// QAbstractSpinBox has no value of its own, so the concrete type is looked up; another kind of
// spin box yields 0.
double SpinValue(const QAbstractSpinBox& spin)
{
    if (const auto* floating = qobject_cast<const QDoubleSpinBox*>(&spin))
        return floating->value();
    if (const auto* integral = qobject_cast<const QSpinBox*>(&spin))
        return integral->value();
    return 0;
}

} // namespace

TUniformsPanel::TUniformsPanel(TUniformValues& values, QWidget* parent) : QGroupBox(parent), m_values(values)
{
    setObjectName("UniformsGroup");
    auto* column = new QVBoxLayout(this);
    column->setSpacing(4);
    // An empty host exists from the start, since ShowUniforms replaces m_rowsHost without testing
    // for null.
    m_rowsHost = new QWidget(this);
    m_rows = new QGridLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rowsHost);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ResetBt = new QPushButton(this);
    ResetBt->setObjectName("UniformsResetBt");
    ResetBt->setAutoDefault(false);
    buttons->addWidget(ResetBt);
    column->addLayout(buttons);
    connect(ResetBt, &QPushButton::clicked, this, [this] {
        // The existing controls do not follow m_values by themselves, so the rows are rebuilt
        // after the reset to show the initial values.
        m_values.Reset();
        ShowUniforms();
        if (OnChanged)
            OnChanged();
    });
    // The captions come with the owner's ApplyLanguage: the string table may not be set up yet.
    hide();
}

void TUniformsPanel::ApplyLanguage()
{
    setTitle(NamedText("UNIFORMS", "Uniforms"));
    ResetBt->setText(NamedText("UNIFORMS_RESET", "Reset"));
    // The rows are rebuilt too, because a sampler's choice keeps its translated "Unit" caption
    // from the time it was created.
    ShowUniforms();
}

void TUniformsPanel::ProgramLinked(const TglShaderProgram& program)
{
    // The values come first: ShowUniforms reads the new list of uniforms from them.
    m_values.Rebuild(program);
    ShowUniforms();
}

void TUniformsPanel::ProgramsLinked(const std::vector<const TglShaderProgram*>& programs)
{
    m_values.Rebuild(programs);
    ShowUniforms();
}

void TUniformsPanel::ShowUniforms()
{
    // The old controls go at once, so nothing finds them any more, and are deleted once their events
    // are done.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    auto* host = new QWidget(this);
    auto* rows = new QGridLayout(host);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setColumnStretch(1, 1);
    // replaceWidget hands back the layout item of the old host, which the caller has to delete;
    // the old widget itself survives that and is dealt with below.
    delete layout->replaceWidget(m_rowsHost, host);
    m_rowsHost->setParent(nullptr);
    m_rowsHost->deleteLater();
    m_rowsHost = host;
    m_rows = rows;

    int row = 0;
    for (const TUniformValue& uniform : m_values.Uniforms()) {
        auto* label = new QLabel(QString::fromStdString(uniform.Name), host);
        label->setToolTip(QString::fromStdString(uniform.TypeName));
        QWidget* controls = CreateControls(uniform);
        controls->setParent(host);
        // Sliders and spin boxes sit in a plain host widget, so the label's buddy is the host's
        // focus proxy; check boxes, buttons and combo boxes have none and are the buddy
        // themselves.
        label->setBuddy(controls->focusProxy() ? controls->focusProxy() : controls);
        rows->addWidget(label, row, 0);
        rows->addWidget(controls, row, 1);
        ++row;
    }
    // With no rows the whole group goes, Reset included.
    setVisible(row > 0);
}

// Returns a widget without parent, which ShowUniforms has to adopt. Bool and Sampler are settled
// in the switch; Float and Int go on to the tests below it, where the colour flag wins over the
// number of components.
QWidget* TUniformsPanel::CreateControls(const TUniformValue& uniform)
{
    switch (uniform.Kind) {
    case TUniformKind::Bool: {
        auto* box = new QCheckBox;
        box->setObjectName(QString::fromStdString(uniform.Name + ".Check"));
        box->setChecked(uniform.Value[0] != 0);
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QString name = QString::fromStdString(uniform.Name);
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { SetValue(name, {on ? 1.0 : 0.0}); });
        return box;
    }
    case TUniformKind::Sampler:
        return CreateSlotChoice(uniform);
    case TUniformKind::Float:
    case TUniformKind::Int:
        break;
    }
    if (uniform.Colour)
        return CreateColourButton(uniform);
    if (uniform.Components == 1)
        return CreateSlider(uniform);
    return CreateSpinBoxes(uniform);
}

// The slider never stores a value itself: it moves the spin box, and the spin box's handler calls
// SetValue and brings the slider in line.
QWidget* TUniformsPanel::CreateSlider(const TUniformValue& uniform)
{
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromStdString(uniform.Name + ".Slider"));
    const QString name = QString::fromStdString(uniform.Name);
    const auto [low, high] = RangeOf(uniform);
    QAbstractSpinBox* spinBox = nullptr;
    if (uniform.Kind == TUniformKind::Int) {
        auto* spin = IntSpinBox(low, high, uniform.Value[0]);
        slider->setRange(spin->minimum(), spin->maximum());
        slider->setValue(spin->value());
        // A tenth of the range, but at least 1, since 0 to 5 would give 0. The limit of 1e9 on
        // both ends keeps the difference within an int.
        slider->setPageStep(std::max(1, (spin->maximum() - spin->minimum()) / 10));
        // The two controls set each other, and this ends because setValue emits nothing when the
        // value stays the same.
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, &QSpinBox::valueChanged, this, [this, name, slider](int value) {
            slider->setValue(value);
            SetValue(name, {static_cast<double>(value)});
        });
        spinBox = spin;
    } else {
        auto* spin = FloatSpinBox(low, high, uniform.Value[0]);
        // Maps a value to a slider step: in the range 0 to 2 the value 0.5 becomes step 250. An
        // empty range gives 0 instead of a division by zero.
        const auto toSlider = [low, high](double value) {
            return high > low ? static_cast<int>(std::lround((value - low) / (high - low) * kSliderSteps))
                              : 0;
        };
        slider->setRange(0, kSliderSteps);
        slider->setPageStep(kSliderSteps / 10);
        slider->setValue(toSlider(uniform.Value[0]));
        connect(slider, &QSlider::valueChanged, spin,
                [spin, low, high](int step) { spin->setValue(low + (high - low) * step / kSliderSteps); });
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, name, slider, toSlider](double value) {
            // Unblocked, the slider would write its coarser position back. With the range 0 to 10
            // a typed 1.234 moves it to step 123, which would turn the typed value into 1.23.
            const QSignalBlocker blocker(slider);
            slider->setValue(toSlider(value));
            SetValue(name, {value});
        });
        spinBox = spin;
    }
    spinBox->setObjectName(QString::fromStdString(uniform.Name + ".Spin0"));
    spinBox->setMinimumWidth(64);
    // A spin box's size hint grows with the digits of its limits; ignoring it lets the 3 to 2
    // stretch below divide the row.
    spinBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    slider->setMinimumWidth(40);
    row->addWidget(slider, 3);
    row->addWidget(spinBox, 2);
    host->setFocusProxy(slider);
    return host;
}

QWidget* TUniformsPanel::CreateSpinBoxes(const TUniformValue& uniform)
{
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const QString name = QString::fromStdString(uniform.Name);
    const auto [low, high] = RangeOf(uniform);
    // Every component's box sends the whole vector.
    auto spins = std::make_shared<std::vector<QAbstractSpinBox*>>();
    // The handlers get copies of this lambda before the vector is complete; through the shared
    // pointer each copy sees the boxes added later.
    const auto send = [this, name, spins] {
        // Unused components stay 0: a two-component vector showing 1 and 2 is sent as 1, 2, 0, 0.
        std::array<double, 4> value{};
        for (std::size_t c = 0; c < spins->size(); ++c)
            value[c] = SpinValue(*(*spins)[c]);
        SetValue(name, value);
    };
    for (int c = 0; c < uniform.Components; ++c) {
        const double value = uniform.Value[static_cast<std::size_t>(c)];
        QAbstractSpinBox* spin = nullptr;
        if (uniform.Kind == TUniformKind::Int) {
            auto* box = IntSpinBox(low, high, value);
            connect(box, &QSpinBox::valueChanged, this, send);
            spin = box;
        } else {
            auto* box = FloatSpinBox(low, high, value);
            connect(box, &QDoubleSpinBox::valueChanged, this, send);
            spin = box;
        }
        spin->setObjectName(QString::fromStdString(uniform.Name + ".Spin" + std::to_string(c)));
        spin->setMinimumWidth(40);
        spin->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        row->addWidget(spin, 1);
        spins->push_back(spin);
    }
    // Needs at least one component, as front() of an empty vector is undefined.
    host->setFocusProxy(spins->front());
    return host;
}

QWidget* TUniformsPanel::CreateColourButton(const TUniformValue& uniform)
{
    auto* button = new QPushButton;
    button->setObjectName(QString::fromStdString(uniform.Name + ".ColourBt"));
    button->setAutoDefault(false);
    ShowColour(*button, ColourOf(uniform));
    const QString name = QString::fromStdString(uniform.Name);
    const bool alpha = uniform.Components == 4;
    connect(button, &QPushButton::clicked, this, [this, name, alpha, button] {
        // Looked up at each click, because the value may have changed since the button was made,
        // and the name may be gone.
        const TUniformValue* current = m_values.Find(name.toStdString());
        if (!current)
            return;
        QColorDialog dialog(ColourOf(*current), this);
        dialog.setObjectName("UniformColourDialog");
        dialog.setWindowTitle(WithName(NamedText("UNIFORM_COLOUR_TITLE", "Colour of %s"), name));
        dialog.setOption(QColorDialog::ShowAlphaChannel, alpha);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QColor colour = dialog.currentColor();
        ShowColour(*button, colour);
        // A uniform without alpha sends 1 as its fourth component.
        SetValue(name, {colour.redF(), colour.greenF(), colour.blueF(), alpha ? colour.alphaF() : 1.0});
    });
    return button;
}

// Each item carries its slot number as data, with -1 for the shader's own unit in row 0, so slot 2
// stands in row 3.
QWidget* TUniformsPanel::CreateSlotChoice(const TUniformValue& uniform)
{
    auto* choice = new TSlotChoice;
    choice->setObjectName(QString::fromStdString(uniform.Name + ".SlotCB"));
    choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choice->setMinimumContentsLength(8);
    const QString name = QString::fromStdString(uniform.Name);
    const QString ownUnit = WithName(NamedText("UNIFORM_OWN_UNIT", "Unit %s, as the shader sets it"),
                                     QString::number(uniform.InitialUnit));
    choice->Refill = [this, choice, ownUnit, name] {
        const TUniformValue* current = m_values.Find(name.toStdString());
        const int chosen = current ? static_cast<int>(current->Value[0]) : -1;
        // The first item added to an empty combo box becomes current; unblocked, that would store
        // -1 over the chosen slot.
        const QSignalBlocker blocker(choice);
        choice->clear();
        choice->addItem(ownUnit, -1);
        const int count = TextureCount ? TextureCount() : 0;
        // A chosen slot beyond the end of the list still gets an item: with two slots and slot 4
        // chosen, 0 to 4 are listed.
        for (int slot = 0; slot < std::max(count, chosen + 1); ++slot)
            choice->addItem(TextureCaption ? TextureCaption(slot) : QString::number(slot), slot);
        choice->setCurrentIndex(std::max(0, choice->findData(chosen)));
    };
    // Filled once now, so the closed box already shows the stored choice.
    choice->Refill();
    connect(choice, &QComboBox::currentIndexChanged, this, [this, choice, name](int index) {
        // An index of -1 means that no item is current and carries no slot to store.
        if (index >= 0)
            SetValue(name, {choice->itemData(index).toDouble()});
    });
    return choice;
}

// Callers name the leading components and the rest are 0. Set is evaluated first, so the value is
// stored even when no OnChanged hook is there.
void TUniformsPanel::SetValue(const QString& name, const std::array<double, 4>& value)
{
    if (m_values.Set(name.toStdString(), value) && OnChanged)
        OnChanged();
}
