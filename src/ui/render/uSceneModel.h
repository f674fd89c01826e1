// The scene's tree as an item model for the render window's tree view: one column with each node's
// caption, the root as the single top-level row. It holds no data of its own; the scene tells it of
// every change (TSceneObserver) and it passes that on to its views.
#pragma once

#include "gl/uScene.h"

#include <QAbstractItemModel>

class TSceneModel : public QAbstractItemModel, private TSceneObserver {
    Q_OBJECT
public:
    explicit TSceneModel(TScene& scene, QObject* parent = nullptr);
    ~TSceneModel() override;

    QModelIndex IndexOf(const TSceneNode* node) const;
    static TSceneNode* NodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    // The scene's selected object changed (or went).
    void SelectedObjectChanged();

private:
    void BeginInsert(TSceneNode* parent, int row) override;
    void EndInsert() override;
    void BeginRemove(TSceneNode* parent, int row) override;
    void EndRemove() override;
    void BeginReset() override;
    void EndReset() override;
    void NodeChanged(TSceneNode* node) override;
    void SelectionChanged() override;

    TScene& m_scene;
};
