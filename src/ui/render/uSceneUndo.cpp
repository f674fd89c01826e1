#include "ui/render/uSceneUndo.h"

#include "core/language/uStream.h"
#include "gl/uScene.h"
#include "ui/common/uTextCodec.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace {

// A node taken out of the tree or put into it. An added node is in the tree when its command is pushed;
// a deleted one is taken out by the push. Where it was is read when it is taken, so the children of one
// parent taken one after another (a cleared scene) come back in their order when undone in reverse.
class TPlaceCommand : public QUndoCommand {
public:
    TPlaceCommand(TSceneUndo& owner, TSceneNode* node, bool added, const QString& text,
                  QUndoCommand* parent = nullptr)
        : QUndoCommand(text, parent), m_owner(owner), m_node(node), m_added(added), m_skipRedo(added)
    {
    }
    ~TPlaceCommand() override
    {
        if (m_held)
            m_owner.Free(std::move(m_held));
    }
    void redo() override
    {
        if (std::exchange(m_skipRedo, false))
            return;
        m_added ? Put() : Take();
    }
    void undo() override { m_added ? Take() : Put(); }

private:
    void Take()
    {
        TScene& scene = m_owner.Scene();
        if (m_held || !scene.Contains(m_node))
            return;
        m_parent = m_node->Parent;
        m_row = m_node->Row();
        m_held = scene.DetachNode(m_node);
    }
    void Put()
    {
        TScene& scene = m_owner.Scene();
        if (!m_held || !scene.Contains(m_parent))
            return;
        scene.InsertNode(m_parent, m_row, std::move(m_held));
        if (m_owner.OnRestored)
            m_owner.OnRestored(m_node);
    }

    TSceneUndo& m_owner;
    TSceneNode* m_node;
    TSceneNode* m_parent = nullptr;
    int m_row = 0;
    std::unique_ptr<TSceneNode> m_held;
    const bool m_added;
    bool m_skipRedo;
};

// An object's values before and after one change; the change is made when the command is pushed.
class TChangeCommand : public QUndoCommand {
public:
    TChangeCommand(TSceneUndo& owner, TSceneNode* node, std::string before, std::string after,
                   const QString& text)
        : QUndoCommand(text), m_owner(owner), m_node(node), m_before(std::move(before)),
          m_after(std::move(after))
    {
    }
    void redo() override
    {
        if (!std::exchange(m_skipRedo, false))
            m_owner.Restore(m_node, m_after);
    }
    void undo() override { m_owner.Restore(m_node, m_before); }

private:
    TSceneUndo& m_owner;
    TSceneNode* m_node;
    std::string m_before, m_after;
    bool m_skipRedo = true;
};

QString ChangeText()
{
    return NamedText("UNDO_CHANGE_OBJECT", "Change object");
}

} // namespace

TSceneUndo::TSceneUndo(TScene& scene, QObject* parent) : m_scene(scene), m_stack(new QUndoStack(parent)) {}

TSceneUndo::~TSceneUndo()
{
    Clear();
}

void TSceneUndo::Run(const std::function<void()>& step)
{
    const bool replaying = std::exchange(m_replaying, true);
    try {
        step();
    } catch (...) {
        m_replaying = replaying;
        throw;
    }
    m_replaying = replaying;
}

void TSceneUndo::Added(TSceneNode* node)
{
    if (!node || !m_scene.Contains(node))
        return;
    m_stack->push(new TPlaceCommand(*this, node, true, NamedText("UNDO_ADD_OBJECT", "Add object")));
}

void TSceneUndo::Delete(TSceneNode* node)
{
    if (!node || node == m_scene.Root() || !m_scene.Contains(node))
        return;
    RecordChange();
    Run([&] {
        m_stack->push(
            new TPlaceCommand(*this, node, false, NamedText("UNDO_DELETE_OBJECT", "Delete object")));
    });
}

void TSceneUndo::ClearScene()
{
    RecordChange();
    if (m_scene.Root()->Children.empty())
        return;
    auto* clear = new QUndoCommand(NamedText("UNDO_CLEAR_SCENE", "Clear scene"));
    for (const auto& child : m_scene.Root()->Children)
        new TPlaceCommand(*this, child.get(), false, clear->text(), clear);
    Run([&] { m_stack->push(clear); });
}

void TSceneUndo::Watch(TSceneNode* node)
{
    if (node == m_watched)
        return;
    if (!m_replaying)
        RecordChange();
    m_watched = node;
    m_watchedState = StateOf(node);
}

bool TSceneUndo::RecordChange(const QString& text)
{
    if (!m_watched || !m_scene.Contains(m_watched)) {
        m_watched = nullptr;
        m_watchedState.clear();
        return false;
    }
    std::string state = StateOf(m_watched);
    if (state == m_watchedState)
        return false;
    m_stack->push(new TChangeCommand(*this, m_watched, std::exchange(m_watchedState, state), state,
                                     text.isEmpty() ? ChangeText() : text));
    return true;
}

void TSceneUndo::Undo()
{
    RecordChange();
    Run([&] { m_stack->undo(); });
}

void TSceneUndo::Redo()
{
    RecordChange();
    Run([&] { m_stack->redo(); });
}

void TSceneUndo::Clear()
{
    m_watched = nullptr;
    m_watchedState.clear();
    m_stack->clear();
}

void TSceneUndo::Free(std::unique_ptr<TSceneNode> subtree) const
{
    // The objects hold GL buffers of the render context; without it they go as the scene's would.
    if (MakeContextCurrent)
        MakeContextCurrent();
    subtree.reset();
}

std::string TSceneUndo::StateOf(const TSceneNode* node)
{
    if (!node || !node->Object)
        return {};
    TMemoryStream stream;
    node->Object->WriteToStream(stream);
    return stream.Bytes();
}

void TSceneUndo::Restore(TSceneNode* node, const std::string& state)
{
    if (!node || !node->Object || !m_scene.Contains(node))
        return;
    // Reading a shape's record rebuilds its mesh.
    if (MakeContextCurrent)
        MakeContextCurrent();
    TMemoryStream stream(state);
    node->Object->ReadFromStream(stream);
    if (node == m_watched)
        m_watchedState = StateOf(node);
    m_scene.NotifyChanged(node);
    if (OnRestored)
        OnRestored(node);
}
