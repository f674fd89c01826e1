/*
 * Shows a list of object kinds and, on OK, makes the chosen object and holds it until the caller
 * takes it. accept maps the list index to a class, asking for a file first when a model is chosen;
 * TakeCreatedObject then hands the result over. Objects own GL buffers, so MakeContextCurrent is
 * called through PrepareContext before one is made or freed. A small item delegate paints the list
 * with its separator entry and sets the row size.
 */
#include "ui/render/uNewObjectForm.h"

#include "gl/uModelFile.h"
#include "gl/uglModel.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kItemHeight = 16;
constexpr int kTextLeft = 5;
constexpr int kTextTop = 1;
constexpr int kLineInset = 2;

// Draws the kinds as plain text lines and the "-" item as a separator line across the item.
class TObjectTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The copy lets the style draw the background from an option without text or icon, while
        // the text is kept aside for the drawing below.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QString text = item.text;
        // The panel only (selection and hover background); the text is ours.
        item.text.clear();
        item.icon = QIcon();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);

        // Disabled is tested first, so a disabled item in an active window takes the disabled
        // colours.
        const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (item.state & QStyle::State_Active) ? QPalette::Active
                                                                                 : QPalette::Inactive;
        const QPalette::ColorRole role =
            (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(item.palette.color(group, role), 1));
        const QRect rect = item.rect;
        // In an item 100 wide and 16 high the line covers columns 2 to 97 of row 8.
        if (text == "-") {
            // A filled row of whole logical pixels: sharp at every screen scale, and no pen cap reaching
            // past the ends.
            painter->fillRect(QRect(rect.left() + kLineInset, rect.top() + rect.height() / 2,
                                    rect.width() - 2 * kLineInset, 1),
                              painter->pen().color());
        } else {
            painter->setFont(item.font);
            painter->drawText(rect.adjusted(kTextLeft, kTextTop, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              text);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // A larger font than the usual one grows the items rather than clipping the text.
        const QFontMetrics metrics(item.font);
        const int width = kTextLeft + metrics.horizontalAdvance(item.text) + kTextLeft;
        // A font 12 high needs 14 and keeps the usual 16; one 20 high gives 22.
        return {width, std::max(kItemHeight, metrics.height() + 2 * kTextTop)};
    }
};

} // namespace

TNewObjectForm::TNewObjectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("NewObjectForm");

    ObjTypeCB = new QComboBox(this);
    ObjTypeCB->setObjectName("ObjTypeCB");
    // The order must match the Item values, since accept reads the index as one. The "-" text is
    // what the delegate turns into a line.
    ObjTypeCB->addItems({"Plane", "Cube", "Sphere", "Cylinder", "-", "Light", "Model"});
    ObjTypeCB->setItemDelegate(new TObjectTypeDelegate(ObjTypeCB));
    OKBt = new QPushButton(this);
    CancelBt = new QPushButton(this);
    OKBt->setDefault(true);
    CancelBt->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBt);
    buttons->addWidget(CancelBt);
    auto* main = new QVBoxLayout(this);
    main->addWidget(ObjTypeCB);
    main->addStretch();
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    // Wide enough for the caption in the title bar: the fixed size follows the layout, so the width is
    // held there rather than on the window.
    main->addStrut(260);

    connect(OKBt, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBt, &QPushButton::clicked, this, &QDialog::reject);

    ApplyLanguage();
}

TNewObjectForm::~TNewObjectForm()
{
    // Done here and not left to the member's own destruction, which would free the GL buffers in
    // whatever context is current then.
    if (m_createdObject) {
        PrepareContext();
        m_createdObject.reset();
    }
}

void TNewObjectForm::ApplyLanguage()
{
    setWindowTitle(StringText(183, "NewObjectForm"));
    // Only the model entry is translated; the other kinds keep the names given in the constructor.
    ObjTypeCB->setItemText(ModelItem, NamedText("MODEL_KIND", "Model"));
    OKBt->setText(StringText(33, "OKBt"));
    CancelBt->setText(StringText(34, "CancelBt"));
}

std::unique_ptr<TglObject> TNewObjectForm::TakeCreatedObject()
{
    // The move leaves m_createdObject null, so a second call returns null until the next OK.
    return std::move(m_createdObject);
}

void TNewObjectForm::PrepareContext()
{
    if (MakeContextCurrent)
        MakeContextCurrent();
}

void TNewObjectForm::showEvent(QShowEvent* event)
{
    // Each showing starts from Plane, so a reused dialog does not keep the last kind.
    ObjTypeCB->setCurrentIndex(PlaneItem);
    QDialog::showEvent(event);
}

void TNewObjectForm::accept()
{
    const int item = ObjTypeCB->currentIndex();
    // No selection is index -1 and fails the first test.
    const bool creates = item >= PlaneItem && item <= ModelItem && item != SeparatorItem;
    // Asked before the context is made current: the file dialog runs its own event loop, in which
    // other drawing could switch contexts.
    const QString modelFile = creates && item == ModelItem ? ChooseModelFile() : QString();
    PrepareContext();
    // An object of an earlier OK that nobody took is not handed out for this one.
    m_createdObject.reset();
    if (!creates || (item == ModelItem && modelFile.isEmpty())) {
        reject();
        return;
    }
    switch (item) {
    case PlaneItem:
        m_createdObject = std::make_unique<TglPlane>();
        break;
    case CubeItem:
        m_createdObject = std::make_unique<TglCube>();
        break;
    case SphereItem:
        m_createdObject = std::make_unique<TglSphere>();
        break;
    case CylinderItem:
        m_createdObject = std::make_unique<TglCylinder>();
        break;
    case ModelItem: {
        auto model = std::make_unique<TglModel>();
        // For /m/cup.obj the object keeps the whole path in FileName and takes cup.obj as its
        // Name.
        model->FileName = modelFile.toStdString();
        model->Name = QFileInfo(modelFile).fileName().toStdString();
        m_createdObject = std::move(model);
        break;
    }
    // Only LightItem gets here, since the separator and indexes out of range were turned away
    // above.
    default:
        m_createdObject = std::make_unique<TglLightObj>();
        break;
    }
    QDialog::accept();
}

QString TNewObjectForm::ChooseModelFile()
{
    QFileDialog dialog(this);
    dialog.setObjectName("OpenModelDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(
        {NamedText("MODEL_FILES", "Models") + " (" + QString::fromStdString(ModelFilePatterns()) + ")",
         NamedText("ALL_FILES", "All files") + " (*)"});
    // Empty until a first file was picked; a cancelled dialog leaves it unchanged.
    if (!m_modelFolder.isEmpty())
        dialog.setDirectory(m_modelFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QFileInfo file(dialog.selectedFiles().first());
    m_modelFolder = file.absolutePath();
    return file.absoluteFilePath();
}
