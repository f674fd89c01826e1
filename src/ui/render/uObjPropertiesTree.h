// The property editor of the render window: a two-column tree listing every editable value of the
// selected scene object, edited in place; a changed shape parameter rebuilds the object's mesh.
#pragma once

#include "gl/uglUtils.h"

#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QLineEdit;
class TglModel;
class TglObject;

// `x` rounded to 5 decimals in the current locale, always with the locale's decimal separator and exactly
// five digits after it (0.5 gives "0.50000").
QString FormatPropertyFloat(float x);

enum TObjValueKind : int {
    vkNone = 0, // group row
    vkText = 1,
    vkInteger = 2,
    vkFloat = 3,
    vkTexture = 4, // a texture slot number, -1 for none
};

// Where a row's value lives inside the shown object.
using TObjValueRef = std::variant<std::monostate, std::string*, std::int32_t*, float*>;

struct TObjNodeData {
    QString Caption;
    bool Editable = false;
    bool RebuildOnChange = false;
    TObjValueRef ValueRef;
    TObjValueKind ValueKind = vkNone;
    // Typed numbers are held to this range before they are stored (the range the mesh code accepts).
    double MinValue = -std::numeric_limits<double>::infinity();
    double MaxValue = std::numeric_limits<double>::infinity();

    bool HasValue() const { return ValueRef.index() != 0; }
};

class TObjPropertiesTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TObjPropertiesTree(QWidget* parent = nullptr);
    ~TObjPropertiesTree() override;

    // Lists the rows of `object` under a header row naming its kind; nullptr empties the tree. The rows
    // refer into the object, so the owner shows nullptr (or another object) before it frees the object
    // shown; an edit under way is dropped then.
    void ShowObject(TglObject* object);
    void Clear();
    TglObject* Object() const { return m_object; }

    // A row under `parent` (the top level when null); the row owns its data.
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QString& caption, bool rebuild, TObjValueKind kind,
                            TObjValueRef valueRef, bool editable);
    // Four float rows captioned by the four `letters` ("rgba", "xyzw").
    void AddVector4Rows(TgluVector4f& values, QTreeWidgetItem* parent, const char* letters);
    // The same for four consecutive floats of an array.
    void AddVector4Rows(float* values, QTreeWidgetItem* parent, const char* letters);
    void AddMaterialRows(TglMaterial& material, QTreeWidgetItem* parent);
    void AddMatrixRows(TgluMatrix4f& matrix, QTreeWidgetItem* parent);
    void AddTextureRows(std::vector<std::int32_t>& textureSlots, QTreeWidgetItem* parent);

    static TObjNodeData* NodeData(QTreeWidgetItem* item);
    // The text of a cell: the caption in column 0, the value in column 1.
    QString CellText(const QTreeWidgetItem* item, int column) const;

    // Starts editing the value of `item` (column 1) when its row allows it: texture rows ask
    // PickTexture, others open the text editor. Other rows are opened or closed instead.
    void EditRow(QTreeWidgetItem* item);
    // Takes `text` as the new value of `item` when it parses (numbers held to the row's range), then
    // rebuilds the shown drawable's mesh when the row asks for it; returns whether the text was taken.
    bool SetRowText(QTreeWidgetItem* item, const QString& text);

    // Starts editing the focused row when it fires; a click on a value cell or a double-click starts it.
    QTimer EditTimer;

    // The description of a texture slot number (the texture dialog's).
    std::function<QString(std::int32_t slot)> TextureCaption;
    // Lets the user choose a texture slot for a row showing `current`; nothing when cancelled. An
    // EShadeforge it raises is shown in a message box and changes nothing.
    std::function<std::optional<std::int32_t>(std::int32_t current)> PickTexture;
    // Rebuilds the mesh of the shown drawable after a shape parameter changed. The new value stays when
    // it raises; its message is shown in a message box.
    std::function<void()> OnRebuild;
    // Reads a model's file again (the Reload button of a model).
    std::function<void(TglModel&)> OnReloadModel;
    // Runs after any value changed (on the next turn of the event loop), e.g. to repaint a renamed node.
    std::function<void()> OnValueChanged;

    void ApplyLanguage();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class TDelegate;
    friend class TDelegate;

    static bool CanEdit(const QTreeWidgetItem* item, int column);
    // The file, what it holds, the reason it could not be read, and the Reload button.
    void AddModelRows(TglModel& model, QTreeWidgetItem* head);
    void EditTimerFired();
    void CloseEditorWithoutCommit();
    // Shows `error` when there is one and tells the owner of a change, once the handlers are done.
    void ValueChanged(const QString& error, bool changed);

    TglObject* m_object = nullptr;
    // Counts every emptying of the tree, so an edit or a pick started before it never writes after it.
    std::uint64_t m_generation = 0;
    QPointer<QLineEdit> m_editor;
};
