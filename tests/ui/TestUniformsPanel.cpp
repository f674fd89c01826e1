// The render window's uniforms panel on the real driver: the controls a Run builds, and real key and mouse
// input on them changing the drawn frame without a compile.
#include "UiTest.h"
#include "ui/app/uLogEditorLink.h"

#include "gl/uglObjects.h"
#include "support/RenderWindows.h"
#include "ui/render/uRenderPanel.h"
#include "ui/render/uUniformsPanel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>

namespace {

// These tests run a small fragment shader in a real render window, operate the controls built from
// its uniforms, and read one pixel of the next frame to see whether the value reached the drawing.
// The fixture holds the windows, the editors and the log. Run comes first in each test, because it
// supplies the fragment text whose declarations the panel lists. Later compiles go straight
// through the form, after a new text is put into the fragment editor. The vertex shader stays the
// same throughout, so a change of colour comes from the fragment shader or its uniforms.
const char* kVertex = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";

struct TUniformsFixture : TRenderWindows {
    TUniformsFixture()
    {
        LinkLogToEditors(Log, {&Vertex, &Fragment, &Geometry}, nullptr);
        EXPECT_TRUE(Form.Initialize());
        Form.MakeCurrent();
        // A cube at the origin fills the middle of the panel with the fragment shader's colour.
        Form.AddObjectNode(Form.Scene().Root(), std::make_unique<TglCube>());
        Form.EnableShaderCB->setChecked(true);
        Vertex.SetText(kVertex);
        Geometry.SetText("");
    }

    // Runs the fragment shader beside the editors and waits until the window draws.
    bool Run(const char* fragment)
    {
        // A form that is still hidden after the run fails at once, since neither wait is reached.
        // The panel is polled separately because an exposed form does not by itself prove that its
        // panel is exposed.
        Fragment.SetText(fragment);
        Form.CompileAndRun();
        return Form.isVisible() && QTest::qWaitForWindowExposed(&Form) &&
               WaitUntil([this] { return Form.RenderPanel->isExposed(); });
    }

    // Finds a control by object name and type: the uniform's name, a dot and the part, such as
    // "speed.Spin0" or "speed.Slider". The result is null when no child matches both, so tests can
    // also use it to prove that a control is absent. Look controls up again after a compile
    // instead of keeping the pointer.
    template <class T> T* Control(const QString& name) const
    {
        return Form.UniformsPanel->findChild<T*>(name);
    }

    // A pixel below the centre of the next frame, clear of the axis lines drawn from the origin.
    QColor CentrePixel()
    {
        const QImage frame = Form.GrabFrame();
        return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2 + 20);
    }

    // Compares red, green and blue, not alpha, each within 6 of 255. The margin absorbs rounding:
    // a channel of 0.5 is 127.5, which may be stored as 127 or 128.
    bool CentreIs(const QColor& colour)
    {
        const QColor pixel = CentrePixel();
        return std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6 &&
               std::abs(pixel.blue() - colour.blue()) <= 6;
    }

    // Counts the log lines that contain the compile marker. The number means something only as a
    // difference: equal counts before and after some input show that it started no compile.
    int CompileBlocks() const { return static_cast<int>(Log.Lines().filter("start compiling...").size()); }

    // Replaces a spin box's text by typing, as a user does.
    static void TypeInto(QAbstractSpinBox* spin, const QString& text)
    {
        QTest::mouseClick(spin, Qt::LeftButton);
        // Selecting the whole text makes the first typed character replace the old number;
        // otherwise the digits would be inserted into it. Return then commits the edit before the
        // caller checks the value or the frame.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, text);
        QTest::keyClick(spin, Qt::Key_Return);
    }

    // Drags a slider's handle to the far right end with the mouse.
    static void DragToEnd(QSlider* slider)
    {
        // QSlider's own initStyleOption is protected, so the option is filled by hand. The style
        // needs the range and the current value to work out where the handle is.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.subControls = QStyle::SC_All;
        const QRect handle =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        // The press has to land on the handle, because a press on the groove does not start a
        // drag.
        QPoint at = handle.center();
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        // Ten moves of an eighth of the width go past the right end from any start: at 160 pixels
        // wide they add up to 200. The clamp keeps each position inside the widget, so the last
        // moves rest on its final column.
        for (int step = 0; step < 10; ++step) {
            at.rx() += slider->width() / 8;
            QTest::mouseMove(slider, QPoint(std::min(at.x(), slider->width() - 1), at.y()));
        }
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, at.y()));
    }
};

// Collects the text of every QLabel below the panel. Sorting makes the result independent of the
// order in which the labels were created, so expected lists must be alphabetical.
QStringList Labels(const TUniformsPanel& panel)
{
    QStringList labels;
    for (const QLabel* label : panel.findChildren<QLabel*>())
        labels << label->text();
    labels.sort();
    return labels;
}

} // namespace

TEST(UniformsPanel, RunListsAControlForEachUniformOfTheShadersOwn)
{
    TUniformsFixture f;
    // Every uniform feeds the final colour, which leaves the driver no ground to drop one as
    // inactive. The trailing comments give the default, then the range in brackets; "color" marks
    // a vector as a colour.
    ASSERT_TRUE(f.Run("#version 110\n"
                      "uniform float u_time;\n"
                      "uniform float speed; // 0.5 [0, 4]\n"
                      "uniform int steps; // 8 [1, 64]\n"
                      "uniform bool on; // true\n"
                      "uniform vec3 dir; // 1 2 3 [-5, 5]\n"
                      "uniform vec3 tint; // color 1 0.5 0\n"
                      "uniform vec4 edgeColour;\n"
                      "uniform sampler2D tex;\n"
                      "void main() {\n"
                      "  vec4 c = texture2D(tex, vec2(0.5)) + edgeColour;\n"
                      "  c.rgb += tint * speed + dir * float(steps) * u_time;\n"
                      "  gl_FragColor = on ? c : vec4(0.0);\n"
                      "}\n"));
    TUniformsPanel* panel = f.Form.UniformsPanel;
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title(), "Uniforms");
    // Eight uniforms are declared and seven are listed: u_time gets no control.
    EXPECT_EQ(Labels(*panel), (QStringList{"dir", "edgeColour", "on", "speed", "steps", "tex", "tint"}));

    auto* speed = f.Control<QDoubleSpinBox>("speed.Spin0");
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->value(), 0.5);
    EXPECT_EQ(std::pair(speed->minimum(), speed->maximum()), std::pair(0.0, 4.0));
    ASSERT_TRUE(f.Control<QSlider>("speed.Slider"));
    EXPECT_EQ(f.Control<QSlider>("speed.Slider")->value(), 125); // 0.5 of [0, 4] in 1000 steps

    auto* steps = f.Control<QSpinBox>("steps.Spin0");
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->value(), 8);
    EXPECT_EQ(std::pair(steps->minimum(), steps->maximum()), std::pair(1, 64));
    // An integer slider holds the value itself, not a position in 1000 steps as for the float.
    EXPECT_EQ(f.Control<QSlider>("steps.Slider")->value(), 8);

    ASSERT_TRUE(f.Control<QCheckBox>("on.Check"));
    EXPECT_TRUE(f.Control<QCheckBox>("on.Check")->isChecked());

    // The three defaults go to the boxes in order, so box 0 holds 1 and box 2 holds 3, while the
    // one range applies to each box.
    for (int c = 0; c < 3; ++c) {
        auto* component = f.Control<QDoubleSpinBox>(QString("dir.Spin%1").arg(c));
        ASSERT_TRUE(component) << c;
        EXPECT_EQ(component->value(), c + 1);
        EXPECT_EQ(component->minimum(), -5);
    }
    EXPECT_FALSE(f.Control<QWidget>("dir.Spin3"));
    EXPECT_FALSE(f.Control<QWidget>("dir.ColourBt"));

    ASSERT_TRUE(f.Control<QPushButton>("tint.ColourBt"));
    // The default 1 0.5 0 becomes 255, 128, 0, as 127.5 rounds up to 128, which is 80 in
    // hexadecimal.
    EXPECT_EQ(f.Control<QPushButton>("tint.ColourBt")->text(), "#ff8000");
    // This vec4 has no comment at all and still gets a colour button, unlike dir.
    EXPECT_TRUE(f.Control<QPushButton>("edgeColour.ColourBt"));

    auto* tex = f.Control<QComboBox>("tex.SlotCB");
    ASSERT_TRUE(tex);
    // The data -1 stands for no choice made in the panel. The shader gives the sampler no value,
    // and GL starts samplers at unit 0.
    EXPECT_EQ(tex->currentData().toInt(), -1);
    EXPECT_EQ(tex->currentText(), "Unit 0, as the shader sets it");

    // A shader without uniforms of its own hides the panel.
    f.Fragment.SetText("#version 110\nuniform float u_time;\n"
                       "void main() { gl_FragColor = vec4(u_time); }\n");
    f.Form.CompileProgram();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(Labels(*panel).isEmpty());
}

TEST(UniformsPanel, SliderAndSpinBoxChangeTheFrameWithoutACompile)
{
    TUniformsFixture f;
    ASSERT_TRUE(
        f.Run("#version 110\n"
              "uniform float red; // 0 [0, 1]\n"
              "uniform int blue; // 0 [0, 255]\n"
              "uniform bool green;\n"
              "void main() { gl_FragColor = vec4(red, green ? 1.0 : 0.0, float(blue) / 255.0, 1.0); }\n"));
    // Starting from black shows that each colour seen later comes from the control just used.
    ASSERT_TRUE(f.CentreIs(Qt::black)) << f.CentrePixel().name().toStdString();
    // Taken after Run, so the compile that built the program is not counted.
    const int blocks = f.CompileBlocks();

    auto* red = f.Control<QSlider>("red.Slider");
    ASSERT_TRUE(red);
    f.DragToEnd(red);
    EXPECT_EQ(red->value(), red->maximum());
    EXPECT_EQ(f.Control<QDoubleSpinBox>("red.Spin0")->value(), 1.0);
    EXPECT_TRUE(f.CentreIs(Qt::red)) << f.CentrePixel().name().toStdString();

    auto* blue = f.Control<QSpinBox>("blue.Spin0");
    ASSERT_TRUE(blue);
    f.TypeInto(blue, "128");
    EXPECT_EQ(blue->value(), 128);
    EXPECT_EQ(f.Control<QSlider>("blue.Slider")->value(), 128);
    // Blue is 128 / 255, which comes back as 128, and red must keep the value set by the drag.
    EXPECT_TRUE(f.CentreIs(QColor(255, 0, 128))) << f.CentrePixel().name().toStdString();

    auto* green = f.Control<QCheckBox>("green.Check");
    QStyleOptionButton option;
    option.initFrom(green);
    // The click aims at the indicator, since the centre of a stretched check box can lie outside
    // the area that reacts.
    QTest::mouseClick(green, Qt::LeftButton, {},
                      green->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, green).center());
    EXPECT_TRUE(green->isChecked());
    EXPECT_TRUE(f.CentreIs(QColor(255, 255, 128))) << f.CentrePixel().name().toStdString();

    EXPECT_EQ(f.CompileBlocks(), blocks) << f.Log.Lines().join('\n').toStdString();
}

TEST(UniformsPanel, ResetRestoresTheDefaultsAndARecompileKeepsTheValues)
{
    TUniformsFixture f;
    // The single default of gain fills both components; tint is therefore multiplied by 1 and
    // drawn at full strength.
    const char* shader = "#version 110\n"
                         "uniform vec3 tint; // color 0 1 0\n"
                         "uniform vec2 gain; // 1 [0, 1]\n"
                         "void main() { gl_FragColor = vec4(tint * gain.x * gain.y, 1.0); }\n";
    ASSERT_TRUE(f.Run(shader));
    EXPECT_TRUE(f.CentreIs(Qt::green)) << f.CentrePixel().name().toStdString();

    // The colour button asks for the colour; the vector's boxes take typed numbers.
    WhenModal<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(Qt::blue);
        dialog->accept();
    });
    // The handler is registered before this click, because the click opens the dialog that it has
    // to answer.
    QTest::mouseClick(f.Control<QPushButton>("tint.ColourBt"), Qt::LeftButton);
    EXPECT_TRUE(f.CentreIs(Qt::blue)) << f.CentrePixel().name().toStdString();
    f.TypeInto(f.Control<QDoubleSpinBox>("gain.Spin1"), "0.5");
    EXPECT_TRUE(f.CentreIs(QColor(0, 0, 128))) << f.CentrePixel().name().toStdString();

    // A recompile (an edit elsewhere in the text) keeps the values, and the controls show them.
    f.Fragment.SetText(QString(shader) + "// edited\n");
    f.Form.CompileProgram();
    // Without this check a failed build could pass unnoticed, since the old program and its
    // controls would show the same values.
    ASSERT_TRUE(f.Form.ShaderProgram()->Linked());
    EXPECT_EQ(f.Control<QPushButton>("tint.ColourBt")->text(), "#0000ff");
    EXPECT_EQ(f.Control<QDoubleSpinBox>("gain.Spin1")->value(), 0.5);
    EXPECT_TRUE(f.CentreIs(QColor(0, 0, 128))) << f.CentrePixel().name().toStdString();

    // Reset goes back to the defaults in the shader's comments, not to the values carried over by
    // the recompile.
    QTest::mouseClick(f.Form.UniformsPanel->ResetBt, Qt::LeftButton);
    EXPECT_EQ(f.Control<QPushButton>("tint.ColourBt")->text(), "#00ff00");
    EXPECT_EQ(f.Control<QDoubleSpinBox>("gain.Spin1")->value(), 1.0);
    EXPECT_TRUE(f.CentreIs(Qt::green)) << f.CentrePixel().name().toStdString();
}

TEST(UniformsPanel, LiveRebuildShowsTheNewUniformsAndAFailedOneKeepsThePanel)
{
    TUniformsFixture f;
    ASSERT_TRUE(f.Run("#version 110\n"
                      "uniform float red; // 0 [0, 1]\n"
                      "void main() { gl_FragColor = vec4(red, 0.0, 0.0, 1.0); }\n"));
    // The value must differ from the default 0, or the rebuild below could not show whether it was
    // kept.
    f.TypeInto(f.Control<QDoubleSpinBox>("red.Spin0"), "1");
    EXPECT_TRUE(f.CentreIs(Qt::red)) << f.CentrePixel().name().toStdString();

    f.Fragment.SetText("#version 110\n"
                       "uniform float red; // 0 [0, 1]\n"
                       "uniform float blue; // 1\n"
                       "void main() { gl_FragColor = vec4(red, 0.0, blue, 1.0); }\n");
    ASSERT_TRUE(f.Form.CompileLive());
    ASSERT_EQ(Labels(*f.Form.UniformsPanel), (QStringList{"blue", "red"}));
    EXPECT_EQ(f.Control<QDoubleSpinBox>("red.Spin0")->value(), 1.0);
    // Magenta needs both halves: red kept at 1 from before the rebuild, and the new blue starting
    // at its default 1.
    EXPECT_TRUE(f.CentreIs(Qt::magenta)) << f.CentrePixel().name().toStdString();

    // The last good program goes on drawing with its controls.
    f.Fragment.SetText("#version 110\nvoid main() { gl_FragColor = undeclared; }\n");
    EXPECT_FALSE(f.Form.CompileLive());
    EXPECT_EQ(Labels(*f.Form.UniformsPanel), (QStringList{"blue", "red"}));
    // The remaining controls must still drive the running program: taking blue from 1 to 0 turns
    // magenta into red.
    f.TypeInto(f.Control<QDoubleSpinBox>("blue.Spin0"), "0");
    EXPECT_TRUE(f.CentreIs(Qt::red)) << f.CentrePixel().name().toStdString();
}
