// The preview scene as data: the object tree, the selection with its active handle, the camera, the
// drawing switches, the post-processing buffer and the texture slots the objects refer to. The render
// window shows and edits it, the frame renderer draws it, and a project's render block is read into it
// and written from it; none of that needs a window. Objects are GL objects: whoever adds, deletes or
// replaces them has the scene's context current.
#pragma once

#include "gl/uCanvasBuffers.h"
#include "gl/uRenderBlock.h"
#include "gl/uglObjects.h"
#include "gl/uglUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TglTextureList;

// One node of the tree. It owns its object, which is null for the root and for a stored kind this
// program does not know. The tree is changed through TScene only, which keeps its counts and views right.
struct TSceneNode {
    std::unique_ptr<TglObject> Object;
    TSceneNode* Parent = nullptr;
    std::vector<std::unique_ptr<TSceneNode>> Children;

    // The position among the parent's children (0 for the root).
    int Row() const;
};

struct TSceneCamera {
    float Distance = -10;
    float RotX = 35;
    float RotY = -25;
    TgluVector3f Target{0, 0, 0};

    // Moves the camera by `factor` of its distance; it never reaches or passes the rotation centre.
    void Zoom(float factor);
};

// What a frame draws with. The face modes index GL_POINT, GL_LINE, GL_FILL; -1 leaves the mode alone.
struct TSceneSwitches {
    bool Lighting = false;
    bool Shader = false;
    bool CullFace = false;
    bool Texturing = false;
    bool VSync = false;
    bool PostProcessing = false;
    std::int32_t FrontMode = 2;
    std::int32_t BackMode = 1;
};

// What a frame shows: the objects of the tree, or the program alone on one quad that covers the frame
// (a canvas: clip-space corners in gl_Vertex, texture coordinates 0..1, texture slots 0-3 on units 0-3).
enum class TSceneMode : std::int32_t { Scene = 0, Canvas = 1 };

// Told of every change of the tree's shape, of a node's look and of the selection; a tree view keeps
// itself in step through it.
class TSceneObserver {
public:
    virtual ~TSceneObserver() = default;
    virtual void BeginInsert(TSceneNode* parent, int row) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TSceneNode* parent, int row) = 0;
    virtual void EndRemove() = 0;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void NodeChanged(TSceneNode* node) = 0;
    virtual void SelectionChanged() = 0;
};

class TScene {
public:
    // Axis bits of ActiveAxes.
    static constexpr std::uint32_t AxisX = 1, AxisY = 2, AxisZ = 4;

    // The objects' texture references are slot numbers of this list.
    explicit TScene(TglTextureList& textures);
    ~TScene();
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    TSceneNode* Root() const { return m_root.get(); }
    // The node at a pre-order position (root 0), or null past the last node; pick names are positions.
    TSceneNode* NodeAt(int index) const;
    int IndexOf(const TSceneNode* node) const;
    // The node that holds `object`, or null.
    TSceneNode* NodeOf(const TglObject* object) const;
    // The nodes that carry an object. Handles take the pick names above it, so the count only falls
    // when objects go.
    int ObjectCount() const { return m_objectCount; }
    TglTextureList& Textures() const { return m_textures; }

    // Appends a node (with or without object) as the last child of `parent`.
    TSceneNode* AddNode(TSceneNode* parent, std::unique_ptr<TglObject> object);
    // Deletes a node with its subtree; the root stays. A selection inside it goes, with its handle.
    void DeleteNode(TSceneNode* node);
    // Takes a node with its subtree out of the tree and hands it over, objects and GL buffers whole (the
    // root stays: null). A selection inside it goes, with its handle.
    std::unique_ptr<TSceneNode> DetachNode(TSceneNode* node);
    // Puts a detached subtree back as child `row` of `parent` (held to the children there); the node.
    TSceneNode* InsertNode(TSceneNode* parent, int row, std::unique_ptr<TSceneNode> subtree);
    // Whether the node is in the tree now (a detached one is not).
    bool Contains(const TSceneNode* node) const { return IndexOf(node) >= 0; }
    // Leaves an empty root; the selection, the handle and the object count start again.
    void Clear();
    // A node's object, or its caption, was changed from outside.
    void NotifyChanged(TSceneNode* node);

    // The node whose object is selected; nodes without object cannot be selected (false).
    bool Select(TSceneNode* node);
    TSceneNode* Selected() const { return m_selected; }
    TglObject* SelectedObject() const { return m_selected ? m_selected->Object.get() : nullptr; }
    // The selected object's handle under the pointer (AxisX, AxisY or AxisZ), or 0.
    std::uint32_t ActiveAxes = 0;

    TSceneMode Mode = TSceneMode::Scene;
    // A canvas's buffer passes and what its image reads.
    TCanvasBuffers Buffers;
    TSceneCamera Camera;
    TSceneSwitches Switches;

    // The post-processing framebuffer: made once a context is current; null without one (nothing is
    // then drawn through it, and the project block records 512 x 512).
    void CreatePostProcessBuffer();
    TgluFrameBufferObject* PostProcessBuffer() const { return m_postProcessBuffer.get(); }
    // The objects and the post-processing buffer go while the context is still current.
    void ReleaseGLObjects();

    // The render block of a project file.
    void WriteToStream(TStream& stream) const;
    // Parses the whole block first; on a fault it raises and the scene stays as it was.
    void ReadFromStream(TStream& stream);
    // Replaces the tree, the switches and the buffer size with a block read whole; a block of a version
    // below 100 only empties the tree. A buffer size the driver refuses becomes 256.
    void ApplyRenderBlock(TRenderBlock block);

    // Slot references after a texture slot was removed (see RenumberTextureSlots).
    void RenumberTextureSlots(int deletedNumber);

    TSceneObserver* Observer = nullptr;

private:
    void SetSelected(TSceneNode* node);

    TglTextureList& m_textures;
    std::unique_ptr<TSceneNode> m_root;
    TSceneNode* m_selected = nullptr;
    int m_objectCount = 0;
    std::unique_ptr<TgluFrameBufferObject> m_postProcessBuffer;
};

// The caption a tree shows for a node: "ROOT", the object's name, or "[unknown]" without object.
std::string SceneNodeCaption(const TScene& scene, const TSceneNode* node);
