// The render window's group of controls for the shader's own uniforms: a slider with a spin box for a
// float or int, a check box for a bool, a spin box per component for a vector, a colour button for a
// colour and a texture slot choice for a sampler, and Reset. A control changes the value only; the next
// frame draws with it.
#pragma once

#include <QGroupBox>

#include <array>
#include <functional>
#include <vector>

class QGridLayout;
class QPushButton;
class QWidget;
class TglShaderProgram;
class TUniformValues;
struct TUniformValue;

class TUniformsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TUniformsPanel(TUniformValues& values, QWidget* parent = nullptr);

    // After a link (its context current): the values read the program's uniforms and the controls follow.
    void ProgramLinked(const TglShaderProgram& program);
    // The same for every pass of a canvas, the image's program first.
    void ProgramsLinked(const std::vector<const TglShaderProgram*>& programs);
    // Builds the controls anew from the values' uniforms; hidden when there are none.
    void ShowUniforms();
    void ApplyLanguage();

    // The texture list for the sampler choices: its number of slots and a slot's caption.
    std::function<int()> TextureCount;
    std::function<QString(int)> TextureCaption;
    // A value changed.
    std::function<void()> OnChanged;

    QPushButton* ResetBt;

private:
    // The controls of one uniform, named after it: "<name>.Slider", "<name>.Spin0" to "<name>.Spin3",
    // "<name>.Check", "<name>.ColourBt", "<name>.SlotCB".
    QWidget* CreateControls(const TUniformValue& uniform);
    QWidget* CreateSlider(const TUniformValue& uniform);
    QWidget* CreateSpinBoxes(const TUniformValue& uniform);
    QWidget* CreateColourButton(const TUniformValue& uniform);
    QWidget* CreateSlotChoice(const TUniformValue& uniform);
    void SetValue(const QString& name, const std::array<double, 4>& value);

    TUniformValues& m_values;
    QGridLayout* m_rows;
    QWidget* m_rowsHost;
};
