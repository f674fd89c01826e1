/*
 * Builds a column of render switches and keeps their captions and visibility up to date. The
 * constructor creates the controls and lays them out, then has ApplyLanguage() fill in the
 * translated texts. ShowPaused() remembers its state so that a language change can rewrite the
 * pause button without altering it. No signal is connected here; the owner reaches the controls
 * through the public pointers.
 */
#include "ui/render/uRenderSettingsPart.h"

#include "ui/common/uTextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The order matters: the constructor picks the starting modes by index into this list.
const QStringList kPolygonModes{"GL_POINT", "GL_LINE", "GL_FILL"};
}

TRenderSettingsPart::TRenderSettingsPart(QWidget* parent) : QWidget(parent)
{
    setObjectName("RenderSettingsPart");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        // In a dialog, an auto-default button could be pressed by Enter in another field.
        b->setAutoDefault(false);
        return b;
    };
    // Adds the box to the column at once, so the order of the calls is the order on screen.
    // PostProcessingShaderCB is made by hand because it shares a row with its button.
    const auto checkBox = [this, column](const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(name);
        column->addWidget(box);
        return box;
    };

    auto* modeRow = new QFormLayout;
    ModeCBLab = new QLabel(this);
    ModeCBLab->setObjectName("ModeCBLab");
    ModeCB = new QComboBox(this);
    ModeCB->setObjectName("ModeCB");
    // ApplyLanguage() renames these items by position, so 0 must stay the scene and 1 the canvas.
    ModeCB->addItems({"Scene", "Canvas"});
    // The buddy makes the label's "&" shortcut move the focus to the combo box.
    ModeCBLab->setBuddy(ModeCB);
    modeRow->addRow(ModeCBLab, ModeCB);
    column->addLayout(modeRow);

    // Live preview: the preview follows the editors' text; the shader's time can be held and started
    // again.
    LiveCB = checkBox("LiveCB");
    auto* timeRow = new QHBoxLayout;
    PauseTimeBt = button("PauseTimeBt");
    RestartTimeBt = button("RestartTimeBt");
    timeRow->addWidget(PauseTimeBt);
    timeRow->addWidget(RestartTimeBt);
    column->addLayout(timeRow);

    EnableLightCB = checkBox("EnableLightCB");
    EnableShaderCB = checkBox("EnableShaderCB");
    EnableCullFaceCB = checkBox("EnableCullFaceCB");
    EnableTextureCB = checkBox("EnableTextureCB");
    EnableVSync = checkBox("EnableVSync");

    auto* postProcessingRow = new QHBoxLayout;
    PostProcessingShaderCB = new QCheckBox(this);
    PostProcessingShaderCB->setObjectName("PostProcessingShaderCB");
    PostProcessingShaderBt = button("PostProcessingShaderBt");
    PostProcessingShaderBt->setText("...");
    // As wide as the dots in the current font plus 24 pixels for the button's edges, so the check
    // box gets the rest of the row.
    PostProcessingShaderBt->setMaximumWidth(PostProcessingShaderBt->fontMetrics().horizontalAdvance("...") +
                                            24);
    postProcessingRow->addWidget(PostProcessingShaderCB, 1);
    postProcessingRow->addWidget(PostProcessingShaderBt);
    column->addLayout(postProcessingRow);

    auto* faces = new QFormLayout;
    FrontFaceCBLab = new QLabel("GL_FRONT:", this);
    FrontFaceCBLab->setObjectName("FrontFaceCBLab");
    FrontFaceCB = new QComboBox(this);
    FrontFaceCB->setObjectName("FrontFaceCB");
    FrontFaceCB->addItems(kPolygonModes);
    // Index 2 is GL_FILL; the back faces below start at index 1, GL_LINE.
    FrontFaceCB->setCurrentIndex(2);
    BackFaceCBLab = new QLabel("GL_BACK:", this);
    BackFaceCBLab->setObjectName("BackFaceCBLab");
    BackFaceCB = new QComboBox(this);
    BackFaceCB->setObjectName("BackFaceCB");
    BackFaceCB->addItems(kPolygonModes);
    BackFaceCB->setCurrentIndex(1);
    faces->addRow(FrontFaceCBLab, FrontFaceCB);
    faces->addRow(BackFaceCBLab, BackFaceCB);
    column->addLayout(faces);
    // Takes up spare height, keeping the controls together at the top.
    column->addStretch(1);
    // Must come last, since it writes to controls made throughout the constructor.
    ApplyLanguage();
}

void TRenderSettingsPart::ShowSceneControls(bool show)
{
    // The labels are listed beside their combo boxes, or they would stay behind alone. Controls
    // not listed, such as LiveCB and EnableVSync, keep their visibility.
    for (QWidget* control : std::initializer_list<QWidget*>{
             EnableLightCB, EnableShaderCB, EnableCullFaceCB, EnableTextureCB, PostProcessingShaderCB,
             PostProcessingShaderBt, FrontFaceCBLab, FrontFaceCB, BackFaceCBLab, BackFaceCB})
        control->setVisible(show);
}

void TRenderSettingsPart::ShowPaused(bool paused)
{
    m_paused = paused;
    PauseTimeBt->setText(paused ? StringText(194, "Continue") : StringText(193, "Pause"));
}

void TRenderSettingsPart::ApplyLanguage()
{
    const std::pair<QAbstractButton*, int> buttons[] = {
        {EnableLightCB, 143},          {EnableShaderCB, 144}, {EnableCullFaceCB, 145}, {EnableTextureCB, 147},
        {PostProcessingShaderCB, 153}, {EnableVSync, 156},    {LiveCB, 187},           {RestartTimeBt, 195}};
    // The object name goes along as the second argument, so renaming a control also changes what
    // is passed here.
    for (const auto& [b, number] : buttons)
        b->setText(StringText(number, b->objectName().toStdString()));
    // The pause button is not in the table because its text depends on the state: 194 while
    // paused, 193 while running.
    ShowPaused(m_paused);
    ModeCBLab->setText(NamedText("RENDER_MODE", "&Show:"));
    ModeCB->setItemText(0, NamedText("RENDER_MODE_SCENE", "Scene"));
    ModeCB->setItemText(1, NamedText("RENDER_MODE_CANVAS", "Canvas"));
}
