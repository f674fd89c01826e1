/*
 * Implements the colour and style editor for the attributes of the shared GLSL highlighter, with
 * the drop-down and swatch widgets it uses. A list row goes to SelectAttribute, which loads that
 * attribute into the controls; user input goes through SetForegroundColor, SetBackgroundColor and
 * StyleBoxClicked, which write straight into the attribute. The two colour setters serve both
 * directions: they keep swatch and drop-down in step and write to the attribute when its value
 * differs. While no attribute is selected they change the controls alone.
 */
#include "ui/settings/uSyntaxHighlightSettingsForm.h"

#include "core/language/uglslData.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"
#include "ui/editing/uSynEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr TColor clDefault = 0x20000000; // the default colour; stored as clNone

// Packs red into the lowest byte and blue into the third, so pure red gives 0x0000FF and pure blue
// 0xFF0000, the byte order used in the colour table below. Alpha is dropped.
TColor FromQColor(const QColor& color)
{
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QIcon SwatchIcon(TColor color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    if (color == clNone) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, size - 1, size - 1);
        painter.drawLine(0, size - 1, size - 1, 0);
    } else {
        painter.setBrush(ToQColor(color));
        painter.drawRect(0, 0, size - 1, size - 1);
    }
    return QIcon(pixmap);
}

const char* const AttributeDesignNames[TSynHighlighterGLSL::AttributeTotal] = {
    "ATTRIB_COMMENT",  "ATTRIB_IDENTIFIER", "ATTRIB_NUMBER",    "ATTRIB_VARIABLE",  "ATTRIB_CONSTANTS",
    "ATTRIB_FUNCTION", "ATTRIB_TYPE",       "ATTRIB_QUALIFIER", "ATTRIB_DIRECTIVE", "ATTRIB_SYMBOL"};
// String table numbers of the attribute names, by list row. Row 4 uses 92, outside the run from 68
// to 76, so the number cannot be computed from the row.
const int AttributeStrings[TSynHighlighterGLSL::AttributeTotal] = {68, 69, 70, 71, 92, 72, 73, 74, 75, 76};

} // namespace

// --- colour drop-down ----------------------------------------------------------------------------

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent)
{
    setMaxVisibleItems(20);
    struct Named {
        const char* name;
        TColor color;
    };
    static const Named standard[] = {
        {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    };
    // Standard rows go in before the system ones. SetSelected takes the first row that findData
    // meets, so a system colour equal to a standard one is shown under the standard name.
    for (const Named& entry : standard)
        AddColor(QString::fromLatin1(entry.name), entry.color);
    // System colours as the current palette resolves them: the attribute keeps the plain colour.
    struct Role {
        const char* name;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    static const Role system[] = {
        {"clWindow", QPalette::Active, QPalette::Base},
        {"clWindowText", QPalette::Active, QPalette::Text},
        {"clBtnFace", QPalette::Active, QPalette::Button},
        {"clBtnText", QPalette::Active, QPalette::ButtonText},
        {"clHighlight", QPalette::Active, QPalette::Highlight},
        {"clHighlightText", QPalette::Active, QPalette::HighlightedText},
        {"clGrayText", QPalette::Disabled, QPalette::Text},
        {"clInfoBk", QPalette::Active, QPalette::ToolTipBase},
        {"clInfoText", QPalette::Active, QPalette::ToolTipText},
        {"cl3DLight", QPalette::Active, QPalette::Light},
        {"clBtnShadow", QPalette::Active, QPalette::Mid},
        {"cl3DDkShadow", QPalette::Active, QPalette::Shadow},
    };
    const QPalette palette = QApplication::palette();
    for (const Role& entry : system)
        AddColor(QString::fromLatin1(entry.name), FromQColor(palette.color(entry.group, entry.role)));
    AddColor(QStringLiteral("clNone"), clNone);
    AddColor(QStringLiteral("clDefault"), clDefault);
    addItem(QStringLiteral("Custom..."));
    // This entry has to stay last, because CustomRow is computed as count() - 1.
    setItemData(count() - 1, QVariant());
    // The activated signal comes from user action alone, so the setCurrentIndex calls in
    // SetSelected do not report a choice back.
    connect(this, &QComboBox::activated, this, &TColorComboBox::Activated);
    // Activated has moved the box back to the last real row before this runs, so Selected() gives
    // the previous colour as the dialog's start. A cancelled dialog returns an invalid QColor, and
    // `color` is left untouched.
    AskCustomColor = [this](TColor& color) {
        const QColor chosen = QColorDialog::getColor(ToQColor(Selected()), this);
        if (!chosen.isValid())
            return false;
        color = FromQColor(chosen);
        return true;
    };
    setCurrentIndex(0);
}

// The row's data keeps clDefault as it is while the swatch shows no colour; Selected() converts it
// when the row is read.
void TColorComboBox::AddColor(const QString& name, TColor color)
{
    // The default colour is no colour to the highlighter.
    const TColor stored = color == clDefault ? clNone : color;
    insertItem(count(), SwatchIcon(stored, 14), name, QVariant(static_cast<int>(color)));
}

int TColorComboBox::NoneRow() const
{
    return findData(QVariant(static_cast<int>(clNone)));
}

// Gives clNone for the clNone row, the clDefault row and a row without colour data, such as the
// custom entry or an empty selection.
TColor TColorComboBox::Selected() const
{
    const QVariant data = itemData(currentIndex());
    if (!data.isValid())
        return clNone;
    const TColor color = data.toInt();
    return color == clDefault ? clNone : color;
}

void TColorComboBox::SetSelected(TColor color)
{
    int row = findData(QVariant(static_cast<int>(color)));
    if (row < 0) {
        // A colour of its own: listed once, just above the custom entry.
        row = CustomRow();
        // Inserting at the custom entry's index pushes that entry down by one, so the rows above
        // keep their numbers. The label is eight hex digits in the stored byte order: 0x123456
        // becomes $00123456.
        insertItem(row, SwatchIcon(color, 14),
                   QStringLiteral("$%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper(),
                   QVariant(static_cast<int>(color)));
    }
    setCurrentIndex(row);
    m_lastRow = row;
}

void TColorComboBox::Activated(int row)
{
    if (row == CustomRow()) {
        TColor color = Selected();
        // Goes back before asking, so a cancelled choice leaves the previous colour on display. An
        // accepted colour is not selected here: ColorChosen carries it to the form, whose setter
        // calls SetSelected.
        setCurrentIndex(m_lastRow);
        if (AskCustomColor && AskCustomColor(color))
            emit ColorChosen(color);
        return;
    }
    m_lastRow = row;
    emit ColorChosen(Selected());
}

// --- swatch ----------------------------------------------------------------------------------------

TColorSwatch::TColorSwatch(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(24, 24);
    setCursor(Qt::PointingHandCursor);
}

void TColorSwatch::SetColor(TColor color)
{
    m_color = color;
    update();
}

void TColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = rect().adjusted(0, 0, -1, -1);
    if (m_color == clNone) {
        painter.fillRect(area, palette().color(QPalette::Base));
        painter.drawRect(area);
        painter.drawLine(area.bottomLeft(), area.topRight());
    } else {
        painter.fillRect(area, ToQColor(m_color));
        painter.drawRect(area);
    }
}

void TColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release inside the swatch, as a button does: dragging off it before letting go
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// --- dialog ----------------------------------------------------------------------------------------

TSyntaxHighlightSettingsForm::TSyntaxHighlightSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SyntaxHighlightSettingsForm");
    setMinimumSize(801, 423);

    AttribLB = new QListWidget(this);
    AttribLB->setObjectName("AttribLB");
    for (const char* name : AttributeDesignNames)
        AttribLB->addItem(QString::fromLatin1(name));
    ColorLab = new QLabel(this);
    ColorPB = new TColorSwatch(this);
    ColorCB = new TColorComboBox(this);
    BkgrdColorLab = new QLabel(this);
    BkgrdColorPB = new TColorSwatch(this);
    BkgrdColorCB = new TColorComboBox(this);
    StyleBoldCB = new QCheckBox(this);
    StyleItalicCB = new QCheckBox(this);
    StyleUnderlineCB = new QCheckBox(this);
    // The tag is the bit number of the box's style; StyleBoxClicked turns 0, 1 and 2 into the bits
    // 1, 2 and 4.
    StyleBoldCB->setProperty("tag", 0);
    StyleItalicCB->setProperty("tag", 1);
    StyleUnderlineCB->setProperty("tag", 2);
    ColorDialog = new QColorDialog(this);

    TglslData& data = GetGlslData();
    SynEdit = new TSynEdit(this);
    SynEdit->setObjectName("SynEdit");
    SynEdit->setPlainText(QString::fromLatin1(TSynHighlighterGLSL::SampleText().c_str()));
    m_previewHighlighter = new TGlslSyntaxHighlighter(data.Highlighter(), SynEdit->document());
    m_previewHighlighter->setParent(this);

    auto* left = new QVBoxLayout;
    left->addWidget(AttribLB, 1);
    auto* colours = new QGridLayout;
    colours->addWidget(ColorLab, 0, 0, 1, 2);
    colours->addWidget(ColorPB, 1, 0);
    colours->addWidget(ColorCB, 1, 1);
    colours->addWidget(BkgrdColorLab, 2, 0, 1, 2);
    colours->addWidget(BkgrdColorPB, 3, 0);
    colours->addWidget(BkgrdColorCB, 3, 1);
    colours->setColumnStretch(1, 1);
    left->addLayout(colours);
    left->addWidget(StyleBoldCB);
    left->addWidget(StyleItalicCB);
    left->addWidget(StyleUnderlineCB);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addWidget(SynEdit, 1);

    // A click on the row that is already current changes no row, so clicks are handled as well as
    // row changes, which cover the keyboard.
    connect(AttribLB, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { SelectAttribute(AttribLB->row(item)); });
    connect(AttribLB, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showingAttribute && row >= 0)
            SelectAttribute(row);
    });
    connect(ColorCB, &TColorComboBox::ColorChosen, this, &TSyntaxHighlightSettingsForm::SetForegroundColor);
    connect(BkgrdColorCB, &TColorComboBox::ColorChosen, this,
            &TSyntaxHighlightSettingsForm::SetBackgroundColor);
    connect(ColorPB, &TColorSwatch::clicked, this, [this] { ColorPBClick(false); });
    connect(BkgrdColorPB, &TColorSwatch::clicked, this, [this] { ColorPBClick(true); });
    // Unlike toggled, clicked is not sent by setChecked, so loading an attribute into the boxes
    // does not write to it.
    for (QCheckBox* box : {StyleBoldCB, StyleItalicCB, StyleUnderlineCB})
        connect(box, &QCheckBox::clicked, this, [this, box] { StyleBoxClicked(box); });

    ApplyLanguage();
    // No attribute is selected yet, so these two calls just bring the swatches in line with the
    // first row of the drop-downs, clBlack.
    SetForegroundColor(ColorCB->Selected());
    SetBackgroundColor(BkgrdColorCB->Selected());
}

TSyntaxHighlightSettingsForm::~TSyntaxHighlightSettingsForm()
{
    // The preview's adapter goes before its editor, and stops listening to the highlighter.
    delete m_previewHighlighter;
}

void TSyntaxHighlightSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(62, "SyntaxHighlightSettingsForm"));
    ColorLab->setText(StringText(63, "ColorLab"));
    BkgrdColorLab->setText(StringText(64, "BkgrdColorLab"));
    StyleBoldCB->setText(StringText(65, "StyleBoldCB"));
    StyleItalicCB->setText(StringText(66, "StyleItalicCB"));
    StyleUnderlineCB->setText(StringText(67, "StyleUnderlineCB"));
    for (int row = 0; row < TSynHighlighterGLSL::AttributeTotal; ++row)
        AttribLB->item(row)->setText(StringText(AttributeStrings[row], "AttribLB"));
}

void TSyntaxHighlightSettingsForm::SelectAttribute(int row)
{
    if (row < 0 || row >= TSynHighlighterGLSL::AttributeTotal)
        return;
    // Set before the colour setters run, because they write to this attribute; otherwise the
    // previous one would receive the new one's colours.
    m_selectedAttribute = GetGlslData().Highlighter().AttributeByIndex(row);
    // Blocks the currentRowChanged handler, which would otherwise call this method again from
    // inside setCurrentRow.
    m_showingAttribute = true;
    AttribLB->setCurrentRow(row);
    m_showingAttribute = false;
    if (!m_selectedAttribute)
        return;
    // Writing the attribute's own values back changes nothing.
    SetForegroundColor(m_selectedAttribute->Foreground());
    SetBackgroundColor(m_selectedAttribute->Background());
    StyleBoldCB->setChecked(m_selectedAttribute->HasStyle(fsBold));
    StyleItalicCB->setChecked(m_selectedAttribute->HasStyle(fsItalic));
    StyleUnderlineCB->setChecked(m_selectedAttribute->HasStyle(fsUnderline));
}

void TSyntaxHighlightSettingsForm::SetForegroundColor(TColor color)
{
    ColorPB->SetColor(color);
    ColorCB->SetSelected(color);
    if (m_selectedAttribute && m_selectedAttribute->Foreground() != color)
        m_selectedAttribute->SetForeground(color);
}

void TSyntaxHighlightSettingsForm::SetBackgroundColor(TColor color)
{
    BkgrdColorPB->SetColor(color);
    BkgrdColorCB->SetSelected(color);
    if (!m_selectedAttribute)
        return;
    if (m_selectedAttribute->Background() != color)
        m_selectedAttribute->SetBackground(color);
    // The identifier attribute's background doubles as the background of the editor area. This
    // also runs when that attribute is merely selected, so the callback has to accept calls
    // without a change.
    if (m_selectedAttribute == &GetGlslData().Highlighter().IdentifierAttri()) {
        if (OnEditorBackgroundChanged)
            OnEditorBackgroundChanged();
        ApplyPreviewBackground();
    }
}

void TSyntaxHighlightSettingsForm::ApplyPreviewBackground()
{
    // Read from the identifier attribute, not the selected one, so the result does not depend on
    // the current row. With no colour set, the application's base colour replaces an earlier
    // custom one.
    const TColor background = GetGlslData().Highlighter().IdentifierAttri().Background();
    QPalette palette = SynEdit->palette();
    palette.setColor(QPalette::Base, background == clNone ? QApplication::palette().color(QPalette::Base)
                                                          : ToQColor(background));
    SynEdit->setPalette(palette);
}

void TSyntaxHighlightSettingsForm::StyleBoxClicked(QCheckBox* box)
{
    // With nothing selected there is no style to change: the first attribute is loaded, and its
    // styles overwrite the tick just made.
    if (!m_selectedAttribute) {
        SelectAttribute(0);
        return;
    }
    // Changes one bit and keeps the others. For the box with tag 2 the bit is 4: ticking it turns
    // style 1 into 5, unticking turns 5 back into 1.
    const TFontStyles bit = static_cast<TFontStyles>(1u << box->property("tag").toInt());
    TFontStyles style = m_selectedAttribute->Style();
    style = box->isChecked() ? static_cast<TFontStyles>(style | bit) : static_cast<TFontStyles>(style & ~bit);
    m_selectedAttribute->SetStyle(style);
}

void TSyntaxHighlightSettingsForm::ColorPBClick(bool background)
{
    TColorSwatch* swatch = background ? BkgrdColorPB : ColorPB;
    // With no colour there is nothing to start from, so the shared dialog keeps the colour it had.
    if (swatch->Color() != clNone)
        ColorDialog->setCurrentColor(ToQColor(swatch->Color()));
    if (ColorDialog->exec() != QDialog::Accepted)
        return;
    const TColor color = FromQColor(ColorDialog->selectedColor());
    if (background)
        SetBackgroundColor(color);
    else
        SetForegroundColor(color);
}

void TSyntaxHighlightSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example after minimising; it must not
    // reset the selected row or move the window.
    if (event->spontaneous())
        return;
    SelectAttribute(0);
    // SelectAttribute sets the preview's background just for the identifier attribute, so it is
    // set here whatever the first row is.
    ApplyPreviewBackground();
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
