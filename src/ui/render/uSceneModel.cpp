/*
 * Presents the scene's nodes to Qt views without copying them. Each valid index carries its node's
 * pointer, which NodeOf() reads back and IndexOf() puts in. The scene's observer calls become the
 * matching model signals, so every Begin call needs its End call after the change.
 */
#include "ui/render/uSceneModel.h"

#include "ui/common/uTextCodec.h"

TSceneModel::TSceneModel(TScene& scene, QObject* parent) : QAbstractItemModel(parent), m_scene(scene)
{
    m_scene.Observer = this;
}

TSceneModel::~TSceneModel()
{
    // Another model may have registered since; its registration must survive this one's end.
    if (m_scene.Observer == this)
        m_scene.Observer = nullptr;
}

TSceneNode* TSceneModel::NodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<TSceneNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TSceneModel::IndexOf(const TSceneNode* node) const
{
    return node ? createIndex(node->Row(), 0, const_cast<TSceneNode*>(node)) : QModelIndex();
}

QModelIndex TSceneModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The invisible top level has one row, the root; a row of 1 or more gets an invalid index.
    if (!parent.isValid())
        return row == 0 ? IndexOf(m_scene.Root()) : QModelIndex();
    const TSceneNode* node = NodeOf(parent);
    if (row >= static_cast<int>(node->Children.size()))
        return {};
    return createIndex(row, 0, node->Children[static_cast<std::size_t>(row)].get());
}

QModelIndex TSceneModel::parent(const QModelIndex& child) const
{
    const TSceneNode* node = NodeOf(child);
    // A node without a parent yields the invalid index, which marks it as top level.
    return node ? IndexOf(node->Parent) : QModelIndex();
}

int TSceneModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->Children.size());
}

int TSceneModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TSceneModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return DecodeText(SceneNodeCaption(m_scene, NodeOf(index)));
}

void TSceneModel::BeginInsert(TSceneNode* parent, int row)
{
    // First and last row are the same because one node goes in at a time.
    beginInsertRows(IndexOf(parent), row, row);
}

void TSceneModel::EndInsert()
{
    endInsertRows();
}

void TSceneModel::BeginRemove(TSceneNode* parent, int row)
{
    beginRemoveRows(IndexOf(parent), row, row);
}

void TSceneModel::EndRemove()
{
    endRemoveRows();
}

void TSceneModel::BeginReset()
{
    beginResetModel();
}

void TSceneModel::EndReset()
{
    endResetModel();
}

void TSceneModel::NodeChanged(TSceneNode* node)
{
    const QModelIndex index = IndexOf(node);
    // The same index as both corners limits the update to one cell.
    emit dataChanged(index, index);
}

void TSceneModel::SelectionChanged()
{
    emit SelectedObjectChanged();
}
