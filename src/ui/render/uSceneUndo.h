// The render window's history of scene changes: every user action on the scene (an object added or
// deleted, the scene cleared, an object's values changed by a drag or in the property editor) is one
// command on a QUndoStack. A removed subtree stays whole in its command, objects, textures and GL
// buffers, so an undo puts the very objects back where they were.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QObject;
class QUndoStack;
class TScene;
struct TSceneNode;

class TSceneUndo {
public:
    TSceneUndo(TScene& scene, QObject* parent);
    ~TSceneUndo();
    TSceneUndo(const TSceneUndo&) = delete;
    TSceneUndo& operator=(const TSceneUndo&) = delete;

    QUndoStack& Stack() const { return *m_stack; }

    // Makes the render context current, so commands can free the objects they hold; false without one.
    std::function<bool()> MakeContextCurrent;
    // An undo or redo brought a node back or changed its object: the views show it.
    std::function<void(TSceneNode*)> OnRestored;

    // Records a node the scene just got.
    void Added(TSceneNode* node);
    // Takes a node with its subtree out of the scene as one step; the root stays.
    void Delete(TSceneNode* node);
    // Takes every object out of the scene as one step.
    void ClearScene();
    // The object whose changes the history follows (the selected one); a change of the one followed
    // before is recorded first.
    void Watch(TSceneNode* node);
    // Records the followed object's change since it was watched or last recorded as one step; false
    // when it did not change. The step is called `text` ("Change object" when empty).
    bool RecordChange(const QString& text = {});
    void Undo();
    void Redo();
    // Forgets every step, freeing what they held (the scene was replaced).
    void Clear();

    // Frees a subtree a command held, with the render context current.
    void Free(std::unique_ptr<TSceneNode> subtree) const;
    // The object's values as its record; empty for a node without object.
    static std::string StateOf(const TSceneNode* node);
    // Puts a recorded state back into the node's object (a node that left the scene is left alone).
    void Restore(TSceneNode* node, const std::string& state);
    TScene& Scene() const { return m_scene; }
    // A command is being done or undone: selection changes it causes are no user's changes.
    bool Replaying() const { return m_replaying; }

private:
    void Run(const std::function<void()>& step);

    TScene& m_scene;
    QUndoStack* m_stack;
    TSceneNode* m_watched = nullptr;
    std::string m_watchedState;
    bool m_replaying = false;
};
