/*
 * Puts a tree view over a grid of four command buttons. The model comes from the caller and the
 * buttons are left unconnected, so the owner wires both through the public pointers.
 */
#include "ui/render/uSceneTreePart.h"

#include "ui/common/uTextCodec.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TSceneTreePart::TSceneTreePart(QAbstractItemModel* model, QWidget* parent) : QWidget(parent)
{
    setObjectName("SceneTreePart");
    ObjectsVST = new QTreeView(this);
    ObjectsVST->setObjectName("ObjectsVST");
    ObjectsVST->setHeaderHidden(true);
    // The view does not take ownership of the model; its lifetime stays with the caller.
    ObjectsVST->setModel(model);
    ObjectsVST->setMinimumHeight(60);

    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    AddObjBt = button("AddObjBt");
    AddChildBt = button("AddChildBt");
    DelObjBt = button("DelObjBt");
    ClearObjTreeBt = button("ClearObjTreeBt");
    auto* buttons = new QGridLayout;
    buttons->addWidget(AddObjBt, 0, 0);
    buttons->addWidget(AddChildBt, 0, 1);
    buttons->addWidget(DelObjBt, 1, 0);
    buttons->addWidget(ClearObjTreeBt, 1, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Only the tree has a stretch factor, so extra height goes to it and not to the buttons.
    column->addWidget(ObjectsVST, 1);
    column->addLayout(buttons);
    ApplyLanguage();
}

void TSceneTreePart::ApplyLanguage()
{
    const std::pair<QPushButton*, int> buttons[] = {
        {AddObjBt, 140}, {AddChildBt, 141}, {DelObjBt, 142}, {ClearObjTreeBt, 146}};
    // Can be called again after a language change, as it only replaces texts.
    for (const auto& [b, number] : buttons)
        b->setText(StringText(number, b->objectName().toStdString()));
}
