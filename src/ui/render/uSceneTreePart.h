// The scene tree with its commands: add an object beside or below the current node, delete it, clear
// the scene. The buttons only report; the owner does the work on the scene.
#pragma once

#include <QWidget>

class QAbstractItemModel;
class QPushButton;
class QTreeView;

class TSceneTreePart : public QWidget {
    Q_OBJECT
public:
    explicit TSceneTreePart(QAbstractItemModel* model, QWidget* parent = nullptr);
    void ApplyLanguage();

    QTreeView* ObjectsVST;
    QPushButton* AddObjBt;
    QPushButton* AddChildBt;
    QPushButton* DelObjBt;
    QPushButton* ClearObjTreeBt;
};
