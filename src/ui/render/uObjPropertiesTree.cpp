/*
 * Shows an object's fields as a tree of captions and values and writes edits straight back into
 * the object. ShowObject builds rows that hold pointers into it; CellText reads through them and
 * SetRowText writes through them, so the object must stay alive until Clear or the next
 * ShowObject. m_generation grows with each Clear, and line editors, the texture picker and the
 * reload button compare it before they act. Clicks, double-clicks and Enter lead to EditRow, and a
 * successful edit ends in ValueChanged, which tells the owner on a later turn of the event loop.
 */
#include "ui/render/uObjPropertiesTree.h"

#include "core/language/uStream.h"
#include "gl/uglModel.h"
#include "gl/uglObjects.h"
#include "ui/common/uTextCodec.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

// Numbers are shown and read the way the user's locale writes them, without group separators.
QLocale NumberLocale()
{
    // Without the option 1234.5 would read 1,234.50000 in a US English locale.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// The ranges UpdateVBO holds the mesh parameters to; typed values are held to them before the
// rebuild, so the stored value is never one the mesh code would refuse.
struct TRange {
    // Doubles hold every 32-bit integer and every float exactly, so one type serves both kinds of
    // row.
    double Min, Max;
};
constexpr TRange kPlaneDivisions{1, kMaxMeshDivisions};
constexpr TRange kSphereStacks{2, kMaxMeshDivisions};
constexpr TRange kSphereSlices{3, kMaxMeshDivisions};
constexpr TRange kCylinderCounts{0, kMaxMeshDivisions};
constexpr TRange kSphereStackAngle{0, 2};
constexpr TRange kSliceAngle{0, 1};

// A row that stores no text of its own: display and edit text are worked out from Data whenever
// the view asks, so a value changed elsewhere shows at the next repaint.
class TObjPropertyItem : public QTreeWidgetItem {
public:
    // Lets NodeData tell these rows from plain ones before it casts.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    TObjPropertyItem() : QTreeWidgetItem(kType) {}

    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (const auto* tree = qobject_cast<const TObjPropertiesTree*>(treeWidget()))
                return tree->CellText(this, column);
        }
        return QTreeWidgetItem::data(column, role);
    }

    TObjNodeData Data;
};

} // namespace

QString FormatPropertyFloat(float x)
{
    const QLocale locale = NumberLocale();
    // Five decimals are shown: -0.000004 times 1e5 is -0.4, which rounds to zero and so prints
    // 0.00000.
    double value = x;
    if (!std::isfinite(value))
        return locale.toString(value);
    // A value that rounds to zero shows as zero, never as "-0.00000".
    if (std::round(value * 1e5) == 0)
        value = 0;
    return locale.toString(value, 'f', 5);
}

// Line editors for the value column; a commit is dropped when the tree was emptied since the editor
// opened (the row and the value it referred to may be gone).
class TObjPropertiesTree::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TObjPropertiesTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // The editor carries the generation it was opened in; setModelData compares it with the
        // tree's.
        editor->setProperty("generation", QVariant::fromValue<qulonglong>(m_tree->m_generation));
        m_tree->m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || line->property("generation").toULongLong() != m_tree->m_generation)
            return;
        if (QTreeWidgetItem* item = m_tree->itemFromIndex(index))
            m_tree->SetRowText(item, line->text());
    }

private:
    TObjPropertiesTree* m_tree;
};

TObjPropertiesTree::TObjPropertiesTree(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("ObjPropertiesVST");
    setColumnCount(2);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    // Edits start only as this class decides (a click after the edit timer, Enter, a double-click).
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setItemDelegate(new TDelegate(this));
    header()->setStretchLastSection(true);
    EditTimer.setSingleShot(true);
    EditTimer.setInterval(100);
    connect(&EditTimer, &QTimer::timeout, this, &TObjPropertiesTree::EditTimerFired);
    ApplyLanguage();
}

TObjPropertiesTree::~TObjPropertiesTree()
{
    EditTimer.stop();
}

void TObjPropertiesTree::ApplyLanguage()
{
    setHeaderLabels({StringText(185, "Property"), StringText(186, "Value")});
}

void TObjPropertiesTree::Clear()
{
    // The order matters: the timer and the editor go first, while the rows still exist, and the
    // generation grows before they are deleted, so that a commit or a picker still under way finds
    // itself outdated.
    EditTimer.stop();
    CloseEditorWithoutCommit();
    ++m_generation;
    m_object = nullptr;
    clear();
}

void TObjPropertiesTree::CloseEditorWithoutCommit()
{
    if (m_editor) {
        // closeEditor takes the delegate's event filter off first, so the focus leaving the editor
        // commits nothing.
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    }
    m_editor = nullptr;
}

void TObjPropertiesTree::ShowObject(TglObject* object)
{
    Clear();
    if (!object)
        return;
    m_object = object;

    // The old setting is put back at the end rather than plain true, so a caller that switched
    // updates off keeps them off.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    QString caption;
    // Kind picks only the caption; which rows follow depends on the object's class through the
    // casts below.
    switch (object->Kind) {
    case okPlane:
        caption = "Plane Object";
        break;
    case okCube:
        caption = "Cube Object";
        break;
    case okSphere:
        caption = "Sphere Object";
        break;
    case okCylinder:
        caption = "Cylinder Object";
        break;
    case okModel:
        caption = NamedText("MODEL_OBJECT", "Model Object");
        break;
    case okLight:
        caption = "Light Object";
        break;
    default:
        caption = "Unknown Object";
        break;
    }
    QTreeWidgetItem* head = AddRow(nullptr, caption, false, vkNone, {}, false);
    AddRow(head, "Name", false, vkText, &object->Name, true);
    AddMatrixRows(object->Matrix, AddRow(head, "Matrix", false, vkNone, {}, false));

    if (auto* drawable = dynamic_cast<TglDrawObject*>(object)) {
        AddVector4Rows(drawable->Color, AddRow(head, "Color", false, vkNone, {}, false), "rgba");
        AddMaterialRows(drawable->FrontMaterial, AddRow(head, "FrontMaterial", false, vkNone, {}, false));
        AddMaterialRows(drawable->BackMaterial, AddRow(head, "BackMaterial", false, vkNone, {}, false));
        AddTextureRows(drawable->Textures, AddRow(head, "Textures", false, vkNone, {}, false));
    }

    // Applied after AddRow, which leaves the limits at the node's defaults; rows not passed
    // through here keep those.
    const auto ranged = [](QTreeWidgetItem* row, TRange range) {
        NodeData(row)->MinValue = range.Min;
        NodeData(row)->MaxValue = range.Max;
    };
    if (auto* plane = dynamic_cast<TglPlane*>(object)) {
        // Here the rebuild flag is set, as the mesh is made from these numbers; the name, matrix,
        // colour, material and texture rows above leave it off.
        ranged(AddRow(head, "hDivs", true, vkInteger, &plane->hDivs, true), kPlaneDivisions);
        ranged(AddRow(head, "vDivs", true, vkInteger, &plane->vDivs, true), kPlaneDivisions);
    } else if (auto* sphere = dynamic_cast<TglSphere*>(object)) {
        AddRow(head, "BasicRadius", true, vkFloat, &sphere->BasicRadius, true);
        QTreeWidgetItem* stacks = AddRow(head, "Stacks", false, vkNone, {}, false);
        // Typing 1 for a sphere's stack Count stores 2, the smallest number in its range.
        ranged(AddRow(stacks, "Count", true, vkInteger, &sphere->StackCount, true), kSphereStacks);
        ranged(AddRow(stacks, "Start", true, vkFloat, &sphere->StackStart, true), kSphereStackAngle);
        ranged(AddRow(stacks, "End", true, vkFloat, &sphere->StackEnd, true), kSphereStackAngle);
        QTreeWidgetItem* slices = AddRow(head, "Slices", false, vkNone, {}, false);
        ranged(AddRow(slices, "Count", true, vkInteger, &sphere->SliceCount, true), kSphereSlices);
        ranged(AddRow(slices, "Start", true, vkFloat, &sphere->SliceStart, true), kSliceAngle);
        ranged(AddRow(slices, "End", true, vkFloat, &sphere->SliceEnd, true), kSliceAngle);
    } else if (auto* cylinder = dynamic_cast<TglCylinder*>(object)) {
        ranged(AddRow(head, "Stacks", true, vkInteger, &cylinder->StackCount, true), kCylinderCounts);
        AddRow(head, "Height", true, vkFloat, &cylinder->Height, true);
        AddRow(head, "Top", true, vkFloat, &cylinder->Top, true);
        AddRow(head, "Bottom", true, vkFloat, &cylinder->Bottom, true);
        AddRow(head, "TopRadius", true, vkFloat, &cylinder->TopRadius, true);
        AddRow(head, "BottomRadius", true, vkFloat, &cylinder->BottomRadius, true);
        QTreeWidgetItem* slices = AddRow(head, "Slices", false, vkNone, {}, false);
        ranged(AddRow(slices, "Count", true, vkInteger, &cylinder->SliceCount, true), kCylinderCounts);
        ranged(AddRow(slices, "Start", true, vkFloat, &cylinder->SliceStart, true), kSliceAngle);
        ranged(AddRow(slices, "End", true, vkFloat, &cylinder->SliceEnd, true), kSliceAngle);
    } else if (auto* light = dynamic_cast<TglLightObj*>(object)) {
        // Marked for a rebuild like the shape parameters; a light has no mesh, so none happens.
        AddRow(head, "LightID", true, vkInteger, &light->LightID, true);
        AddVector4Rows(light->Ambient, AddRow(head, "Ambient", false, vkNone, {}, false), "rgba");
        AddVector4Rows(light->Diffuse, AddRow(head, "Diffuse", false, vkNone, {}, false), "rgba");
        AddVector4Rows(light->Specular, AddRow(head, "Specular", false, vkNone, {}, false), "rgba");
    } else if (auto* model = dynamic_cast<TglModel*>(object)) {
        AddModelRows(*model, head);
    }

    head->setExpanded(true);
    setUpdatesEnabled(updates);
}

void TObjPropertiesTree::AddModelRows(TglModel& model, QTreeWidgetItem* head)
{
    AddRow(head, NamedText("MODEL_FILE", "File"), false, vkText, &model.FileName, false);
    AddRow(head, NamedText("MODEL_VERTICES", "Vertices"), false, vkInteger, &model.VertexCount, false);
    AddRow(head, NamedText("MODEL_TRIANGLES", "Triangles"), false, vkInteger, &model.TriangleCount, false);
    AddRow(head, NamedText("MODEL_MESHES", "Sub-meshes"), false, vkInteger, &model.MeshCount, false);
    // Decided while the rows are built: an error that comes or goes later adds or removes this row
    // only after another ShowObject.
    if (!model.Error.empty())
        AddRow(head, NamedText("MODEL_ERROR", "Error"), false, vkText, &model.Error, false);
    // The row must be in the tree before setItemWidget can place the button in its value column;
    // the tree then owns the button.
    QTreeWidgetItem* reload = AddRow(head, QString(), false, vkNone, {}, false);
    auto* button = new QPushButton(NamedText("MODEL_RELOAD", "Reload"));
    button->setObjectName("ReloadModelBt");
    connect(button, &QPushButton::clicked, this, [this, &model, generation = m_generation] {
        // The rows refer into the model: it is the one shown while the generation holds.
        if (generation == m_generation && OnReloadModel)
            OnReloadModel(model);
    });
    setItemWidget(reload, 1, button);
}

QTreeWidgetItem* TObjPropertiesTree::AddRow(QTreeWidgetItem* parent, const QString& caption, bool rebuild,
                                            TObjValueKind kind, TObjValueRef valueRef, bool editable)
{
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    // Filled before it joins the tree, so the view never reads a half-made row. The parent or the
    // tree owns it from then on.
    auto* item = new TObjPropertyItem;
    item->Data.Caption = caption;
    item->Data.Editable = editable;
    item->Data.RebuildOnChange = rebuild;
    item->Data.ValueRef = valueRef;
    item->Data.ValueKind = kind;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A texture row gets no editable flag although CanEdit accepts it: its value comes from the
    // picker, not from a line editor.
    if (editable && item->Data.HasValue() && (kind == vkText || kind == vkInteger || kind == vkFloat))
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    setUpdatesEnabled(updates);
    return item;
}

void TObjPropertiesTree::AddVector4Rows(TgluVector4f& values, QTreeWidgetItem* parent, const char* letters)
{
    float* const components[4] = {&values.x, &values.y, &values.z, &values.w};
    for (int i = 0; i < 4; ++i)
        AddRow(parent, QString(QChar(letters[i])), false, vkFloat, components[i], true);
}

void TObjPropertiesTree::AddVector4Rows(float* values, QTreeWidgetItem* parent, const char* letters)
{
    // Needs four floats in a row behind the pointer, and at least four letters.
    for (int i = 0; i < 4; ++i)
        AddRow(parent, QString(QChar(letters[i])), false, vkFloat, values + i, true);
}

void TObjPropertiesTree::AddMaterialRows(TglMaterial& material, QTreeWidgetItem* parent)
{
    AddVector4Rows(material.Ambient, AddRow(parent, "Ambient", false, vkNone, {}, false), "rgba");
    AddVector4Rows(material.Diffuse, AddRow(parent, "Diffuse", false, vkNone, {}, false), "rgba");
    AddVector4Rows(material.Specular, AddRow(parent, "Specular", false, vkNone, {}, false), "rgba");
    AddVector4Rows(material.Emission, AddRow(parent, "Emission", false, vkNone, {}, false), "rgba");
    AddRow(parent, "Shininess", false, vkFloat, &material.Shininess, true);
}

void TObjPropertiesTree::AddMatrixRows(TgluMatrix4f& matrix, QTreeWidgetItem* parent)
{
    static const char* const axes[4] = {"maAxisX", "maAxisY", "maAxisZ", "maPos"};
    // Each axis is four consecutive floats: maPos, with i = 3, covers elements 12 to 15.
    for (int i = 0; i < 4; ++i)
        AddVector4Rows(matrix.data() + 4 * i, AddRow(parent, axes[i], false, vkNone, {}, false), "xyzw");
}

void TObjPropertiesTree::AddTextureRows(std::vector<std::int32_t>& textureSlots, QTreeWidgetItem* parent)
{
    // The rows point at the vector's elements. Resizing it may move them, so the object must be
    // shown again after that.
    for (std::size_t i = 0; i < textureSlots.size(); ++i)
        AddRow(parent, "Texture" + QString::number(i), false, vkTexture, &textureSlots[i], true);
}

TObjNodeData* TObjPropertiesTree::NodeData(QTreeWidgetItem* item)
{
    // The type test makes the cast below valid; any other row, or null, gives null.
    if (!item || item->type() != TObjPropertyItem::kType)
        return nullptr;
    return &static_cast<TObjPropertyItem*>(item)->Data;
}

QString TObjPropertiesTree::CellText(const QTreeWidgetItem* item, int column) const
{
    const TObjNodeData* data = NodeData(const_cast<QTreeWidgetItem*>(item));
    if (!data)
        return {};
    if (column == 0)
        return data->Caption;
    if (column != 1)
        return {};
    if (auto* const* text = std::get_if<std::string*>(&data->ValueRef))
        return DecodeText(**text);
    if (auto* const* number = std::get_if<float*>(&data->ValueRef))
        return FormatPropertyFloat(**number);
    if (auto* const* integer = std::get_if<std::int32_t*>(&data->ValueRef)) {
        // A texture slot shows the owner's caption for its number, or the bare number when no
        // TextureCaption is set.
        if (data->ValueKind == vkTexture && TextureCaption)
            return TextureCaption(**integer);
        return QString::number(**integer);
    }
    // Group rows point at no value and leave the second column empty.
    return {};
}

bool TObjPropertiesTree::CanEdit(const QTreeWidgetItem* item, int column)
{
    const TObjNodeData* data = NodeData(const_cast<QTreeWidgetItem*>(item));
    return column == 1 && data && data->Editable && data->HasValue() && data->ValueKind != vkNone;
}

void TObjPropertiesTree::EditRow(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // A row that cannot be edited opens or closes instead, so Enter works on group rows too.
    if (!CanEdit(item, 1)) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    TObjNodeData* data = NodeData(item);
    if (data->ValueKind != vkTexture) {
        setCurrentItem(item, 1);
        editItem(item, 1);
        return;
    }
    auto* const* slot = std::get_if<std::int32_t*>(&data->ValueRef);
    if (!slot || !PickTexture)
        return;
    std::int32_t* value = *slot;
    // Taken before the picker opens, because value points into the object shown at this moment.
    const std::uint64_t generation = m_generation;
    std::optional<std::int32_t> chosen;
    try {
        chosen = PickTexture(*value);
    } catch (const EShadeforge& e) {
        // The slot was not touched, so only the message goes out and OnValueChanged is not called.
        ValueChanged(QString::fromUtf8(e.what()), false);
        return;
    }
    // The picker is modal; the rows (and the object) may have gone meanwhile.
    if (generation != m_generation || !chosen)
        return;
    *value = *chosen;
    // The value was written without the item model knowing, so the view has to be told to repaint.
    viewport()->update();
    ValueChanged({}, true);
}

// Writes typed text through the row's pointer and rebuilds the mesh where the row asks for it.
// Returns false, with nothing written and no one told, when the text does not parse, the number
// does not fit or the row takes no text; a number outside the row's range is held to it and counts
// as success.
bool TObjPropertiesTree::SetRowText(QTreeWidgetItem* item, const QString& text)
{
    TObjNodeData* data = NodeData(item);
    if (!data || !data->Editable)
        return false;

    if (auto* const* target = std::get_if<std::string*>(&data->ValueRef)) {
        **target = ToBytes(text);
    } else if (auto* const* number = std::get_if<float*>(&data->ValueRef)) {
        bool ok = false;
        // Read in the same locale as it is shown, so a German one accepts 0,5.
        const float value = NumberLocale().toFloat(text.trimmed(), &ok);
        if (!ok || !std::isfinite(value))
            return false;
        **number = static_cast<float>(std::clamp(static_cast<double>(value), data->MinValue, data->MaxValue));
    } else if (auto* const* integer = std::get_if<std::int32_t*>(&data->ValueRef)) {
        // Texture slots are integers as well but change only through the picker in EditRow.
        if (data->ValueKind != vkInteger)
            return false;
        bool ok = false;
        // Base 10 is fixed: 010 is ten and 0x10 is refused.
        const qlonglong value = text.toLongLong(&ok, 10);
        if (!ok)
            return false;
        // A cylinder count of -5 becomes 0. A range wider than 32 bits can let 3000000000 through
        // the clamp, and the test below then refuses it.
        const double held = std::clamp(static_cast<double>(value), data->MinValue, data->MaxValue);
        if (held < std::numeric_limits<std::int32_t>::min() ||
            held > std::numeric_limits<std::int32_t>::max())
            return false;
        **integer = static_cast<std::int32_t>(held);
    } else {
        return false;
    }

    QString error;
    // The new value is already stored here and stays even if the rebuild throws; the error text is
    // passed on together with the change.
    if (data->RebuildOnChange && m_object && m_object->IsDrawable() && OnRebuild) {
        try {
            OnRebuild();
        } catch (const EShadeforge& e) {
            error = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            // Out of memory for a large mesh, for one: the edit stays, the message says why no mesh.
            error = QString::fromUtf8(e.what());
        }
    }
    viewport()->update();
    ValueChanged(error, true);
    return true;
}

void TObjPropertiesTree::ValueChanged(const QString& error, bool changed)
{
    // On the next turn of the event loop: the edit handlers are done by then, so the owner may even
    // show another object from its handler, and the message box does not run inside the editor's
    // commit.
    QTimer::singleShot(0, this, [this, error, changed] {
        // The message comes first, and the owner hears of the change once it has been closed. With
        // the tree as context the call is dropped if the tree is destroyed before its turn.
        if (!error.isEmpty()) {
            QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), error,
                            QMessageBox::Ok, this);
            box.exec();
        }
        if (changed && OnValueChanged)
            OnValueChanged();
    });
}

void TObjPropertiesTree::EditTimerFired()
{
    EditTimer.stop();
    // The current row is looked up only now and may differ from the one clicked, so it is tested
    // again.
    QTreeWidgetItem* item = currentItem();
    if (item && CanEdit(item, 1))
        EditRow(item);
}

void TObjPropertiesTree::mousePressEvent(QMouseEvent* event)
{
    // Any press calls off an edit still waiting from the one before.
    EditTimer.stop();
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    // The expand arrow left of the caption is the tree's own.
    const bool onBranch = index.isValid() && index.column() == 0 && position.x() < visualRect(index).left();
    // The base class runs before the timer starts, so the clicked row is already the current one
    // when EditTimerFired looks for it.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid() || onBranch)
        return;
    QTreeWidgetItem* item = itemFromIndex(index);
    if (!item)
        return;
    // Only the value column starts an edit; a click on the caption of the same row falls to the
    // other branch.
    if (CanEdit(item, index.column()))
        EditTimer.start();
    else
        item->setExpanded(!item->isExpanded());
}

// A double-click on either column edits the row's value, because EditTimerFired looks at column 1
// of the current row whatever was hit.
void TObjPropertiesTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    if (index.isValid() && index.column() == 0 && position.x() < visualRect(index).left()) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The first click already opened or closed a group row; the second one does not undo it.
    if (event->button() == Qt::LeftButton && currentItem())
        EditTimer.start();
    event->accept();
}

void TObjPropertiesTree::keyPressEvent(QKeyEvent* event)
{
    // With an editor open this Enter is passed on to the base class, so it cannot start a second
    // edit.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState &&
        currentItem()) {
        EditTimer.stop();
        EditRow(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
