/*
 * Builds, edits, saves and restores a tree of GL objects while a selection, an object count and an
 * outside observer stay in step with it. An edit first drops a selection that is about to vanish,
 * then announces itself, alters the child list and announces its end. Positions are found by
 * walking the tree in pre-order, so they shift when an earlier node comes or goes. A project block
 * is parsed whole before it replaces anything, and its nodes then pass through the normal
 * insertion code with the observer muted.
 */
#include "gl/uScene.h"

#include "core/language/uUtils.h"
#include "gl/uglTextureList.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

constexpr std::int32_t kBlockVersion = 101;
// The camera never reaches the rotation centre: the view would collapse to a point.
constexpr float kMinCameraDistance = 0.001f;

// Counts objects, not nodes, so a subtree changes m_objectCount by the same amount when it is
// detached and when it is put back.
int CountObjects(const TSceneNode& node)
{
    int count = node.Object ? 1 : 0;
    for (const auto& child : node.Children)
        count += CountObjects(*child);
    return count;
}

// Climbs from `node` towards the root, so the cost is the depth and not the size of the subtree. A
// node lies in its own subtree; a null `node` lies in none.
bool InSubtree(const TSceneNode* subtree, const TSceneNode* node)
{
    for (; node; node = node->Parent)
        if (node == subtree)
            return true;
    return false;
}

// Visits the nodes in pre-order until `visit` returns false.
bool VisitPreOrder(const TSceneNode& node, const std::function<bool(const TSceneNode&)>& visit)
{
    if (!visit(node))
        return false;
    for (const auto& child : node.Children)
        if (!VisitPreOrder(*child, visit))
            return false;
    return true;
}

} // namespace

int TSceneNode::Row() const
{
    if (!Parent)
        return 0;
    for (std::size_t i = 0; i < Parent->Children.size(); ++i)
        if (Parent->Children[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

void TSceneCamera::Zoom(float factor)
{
    // At Distance -10 a factor of 0.1 gives -11, further away. A factor of -1.5 gives +5, past the
    // centre, and is held at -0.001. The sign of Distance therefore survives each zoom, and a NaN
    // fails all three tests and changes nothing.
    const float distance = Distance + Distance * factor;
    if (Distance < 0 && distance > -kMinCameraDistance)
        Distance = -kMinCameraDistance;
    else if (Distance > 0 && distance < kMinCameraDistance)
        Distance = kMinCameraDistance;
    else if (std::isfinite(distance))
        Distance = distance;
}

TScene::TScene(TglTextureList& textures) : m_textures(textures), m_root(std::make_unique<TSceneNode>()) {}

TScene::~TScene() = default;

TSceneNode* TScene::NodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    const TSceneNode* found = nullptr;
    VisitPreOrder(*m_root, [&](const TSceneNode& node) {
        // Counts down to the wanted node: for index 2 the root leaves 1, its first child leaves 0,
        // and the next node visited is the result. If the walk ends first, `found` is still null.
        if (index-- > 0)
            return true;
        found = &node;
        return false;
    });
    return const_cast<TSceneNode*>(found);
}

int TScene::IndexOf(const TSceneNode* node) const
{
    int index = 0;
    bool found = false;
    VisitPreOrder(*m_root, [&](const TSceneNode& visited) {
        // The pointer is only compared, not followed, so null or a node outside the tree simply
        // gives -1 after a full walk.
        found = &visited == node;
        index += found ? 0 : 1;
        return !found;
    });
    return found ? index : -1;
}

TSceneNode* TScene::NodeOf(const TglObject* object) const
{
    const TSceneNode* found = nullptr;
    VisitPreOrder(*m_root, [&](const TSceneNode& node) {
        // The test for a null `object` matters: without it, null would match the first node that
        // has no object, usually the root.
        found = object && node.Object.get() == object ? &node : nullptr;
        return !found;
    });
    return const_cast<TSceneNode*>(found);
}

TSceneNode* TScene::AddNode(TSceneNode* parent, std::unique_ptr<TglObject> object)
{
    if (!parent)
        parent = m_root.get();
    if (object) {
        if (auto* drawable = dynamic_cast<TglDrawObject*>(object.get()))
            drawable->TextureList = &m_textures;
        ++m_objectCount;
    }
    // The node is complete, with object and parent, before the observer hears of it. `row` is
    // taken before the push because BeginInsert names the place the node is going to have.
    auto node = std::make_unique<TSceneNode>();
    node->Object = std::move(object);
    node->Parent = parent;
    const int row = static_cast<int>(parent->Children.size());
    if (Observer)
        Observer->BeginInsert(parent, row);
    parent->Children.push_back(std::move(node));
    if (Observer)
        Observer->EndInsert();
    return parent->Children.back().get();
}

void TScene::DeleteNode(TSceneNode* node)
{
    // The returned owner is dropped at once, so the subtree is destroyed here, after the observer
    // has had EndRemove.
    DetachNode(node);
}

std::unique_ptr<TSceneNode> TScene::DetachNode(TSceneNode* node)
{
    if (!node || node == m_root.get() || !node->Parent)
        return nullptr;
    // Nothing may point into the objects once they are gone: the selection and its handle go first.
    if (InSubtree(node, m_selected)) {
        ActiveAxes = 0;
        SetSelected(nullptr);
    }
    // Count, parent and row are all read while the node is still linked; Row() searches the
    // parent's child list.
    m_objectCount -= CountObjects(*node);
    TSceneNode* parent = node->Parent;
    const int row = node->Row();
    if (Observer)
        Observer->BeginRemove(parent, row);
    // Ownership moves out before the erase, which would otherwise destroy the subtree along with
    // its slot.
    std::unique_ptr<TSceneNode> removed = std::move(parent->Children[static_cast<std::size_t>(row)]);
    parent->Children.erase(parent->Children.begin() + row);
    // With no parent, a second DetachNode on the same node returns null instead of searching a
    // list it has left.
    removed->Parent = nullptr;
    if (Observer)
        Observer->EndRemove();
    return removed;
}

TSceneNode* TScene::InsertNode(TSceneNode* parent, int row, std::unique_ptr<TSceneNode> subtree)
{
    if (!subtree)
        return nullptr;
    if (!parent)
        parent = m_root.get();
    // With three children, row 9 becomes 3 and appends, and row -2 becomes 0. The same clamped row
    // goes to the observer and to the insert.
    row = std::clamp(row, 0, static_cast<int>(parent->Children.size()));
    // The drawables below the top node need this scene's texture list as well, hence the walk over
    // the whole subtree.
    VisitPreOrder(*subtree, [this](const TSceneNode& node) {
        if (auto* drawable = dynamic_cast<TglDrawObject*>(node.Object.get()))
            drawable->TextureList = &m_textures;
        return true;
    });
    m_objectCount += CountObjects(*subtree);
    subtree->Parent = parent;
    if (Observer)
        Observer->BeginInsert(parent, row);
    TSceneNode* node = subtree.get();
    parent->Children.insert(parent->Children.begin() + row, std::move(subtree));
    if (Observer)
        Observer->EndInsert();
    return node;
}

void TScene::Clear()
{
    ActiveAxes = 0;
    // Runs before the old root is destroyed, so an observer that reacts to the selection change
    // still finds the nodes alive.
    SetSelected(nullptr);
    if (Observer)
        Observer->BeginReset();
    m_root = std::make_unique<TSceneNode>();
    // An emptied tree starts counting again, so pick names and handle names never overlap.
    m_objectCount = 0;
    if (Observer)
        Observer->EndReset();
}

void TScene::NotifyChanged(TSceneNode* node)
{
    if (Observer && node)
        Observer->NodeChanged(node);
}

bool TScene::Select(TSceneNode* node)
{
    // Null or a node without object clears the current selection rather than keeping it. The
    // observer is told even when the selection stays the same.
    SetSelected(node && node->Object ? node : nullptr);
    return m_selected != nullptr;
}

void TScene::SetSelected(TSceneNode* node)
{
    m_selected = node;
    if (Observer)
        Observer->SelectionChanged();
}

void TScene::CreatePostProcessBuffer()
{
    if (!m_postProcessBuffer)
        m_postProcessBuffer = std::make_unique<TgluFrameBufferObject>();
}

void TScene::ReleaseGLObjects()
{
    Clear();
    m_postProcessBuffer.reset();
    Buffers.ReleaseGLObjects();
}

void TScene::RenumberTextureSlots(int deletedNumber)
{
    Buffers.RenumberTextureSlots(deletedNumber);
    VisitPreOrder(*m_root, [deletedNumber](const TSceneNode& node) {
        // The leading :: is needed because this member function hides the free function of the
        // same name.
        if (auto* drawable = dynamic_cast<TglDrawObject*>(node.Object.get()))
            ::RenumberTextureSlots(drawable->Textures, deletedNumber);
        return true;
    });
}

// --- the project block -------------------------------------------------------------------------------

void TScene::WriteToStream(TStream& stream) const
{
    WriteInt(kBlockVersion, stream);
    // Writes each node as its kind, the object's own data, the child count and then the children,
    // which lets a reader rebuild the nesting without end marks. It is a std::function because the
    // lambda has to call itself.
    const std::function<void(const TSceneNode&)> writeNode = [&](const TSceneNode& node) {
        // Kind 0 stands for a node without object, and no object data follows it.
        WriteInt(node.Object ? node.Object->Kind : 0, stream);
        if (node.Object)
            node.Object->WriteToStream(stream);
        WriteUInt(static_cast<std::uint32_t>(node.Children.size()), stream);
        for (const auto& child : node.Children)
            writeNode(*child);
    };
    writeNode(*m_root);
    WriteInt(Switches.FrontMode, stream);
    WriteInt(Switches.BackMode, stream);
    WriteBool(Switches.Lighting, stream);
    WriteBool(Switches.Shader, stream);
    WriteBool(Switches.CullFace, stream);
    WriteBool(Switches.Texturing, stream);
    WriteBool(Switches.VSync, stream);
    WriteBool(Switches.PostProcessing, stream);
    WriteInt(m_postProcessBuffer ? m_postProcessBuffer->Width() : 512, stream);
    WriteInt(m_postProcessBuffer ? m_postProcessBuffer->Height() : 512, stream);
}

void TScene::ReadFromStream(TStream& stream)
{
    // The argument is evaluated in full before ApplyRenderBlock starts, so an exception from the
    // parser leaves the scene untouched.
    ApplyRenderBlock(ReadRenderBlock(stream));
}

void TScene::ApplyRenderBlock(TRenderBlock block)
{
    if (block.Version <= 99) {
        Clear();
        return;
    }
    // The block is whole: replace the tree and the settings. The nodes come in pre-order, so every
    // parent exists before its children.
    ActiveAxes = 0;
    SetSelected(nullptr);
    if (Observer)
        Observer->BeginReset();
    m_root.reset();
    m_objectCount = 0;
    // Maps a node's index in the block to the node built from it, since stored.Parent is such an
    // index.
    std::vector<TSceneNode*> nodes(block.Nodes.size(), nullptr);
    // Muted because AddNode would otherwise report single inserts inside the reset that is already
    // open. It is restored before EndReset.
    TSceneObserver* observer = std::exchange(Observer, nullptr);
    for (std::size_t i = 0; i < block.Nodes.size(); ++i) {
        TRenderBlockNode& stored = block.Nodes[i];
        if (stored.Parent < 0) {
            m_root = std::make_unique<TSceneNode>();
            m_root->Object = std::move(stored.Object);
            // The root does not pass through AddNode, so its texture list and its share of the
            // count are handled here.
            if (auto* drawable = dynamic_cast<TglDrawObject*>(m_root->Object.get()))
                drawable->TextureList = &m_textures;
            m_objectCount += m_root->Object ? 1 : 0;
            nodes[i] = m_root.get();
        } else {
            nodes[i] = AddNode(nodes[static_cast<std::size_t>(stored.Parent)], std::move(stored.Object));
        }
    }
    // A block without nodes still needs a root, because the tree walks dereference m_root
    // unchecked.
    if (!m_root)
        m_root = std::make_unique<TSceneNode>();
    Observer = observer;
    if (Observer)
        Observer->EndReset();

    // Items 0 to 2 are kept and anything else becomes -1, so a stored 3 leaves the polygon mode
    // alone. The switches change after EndReset; an observer reading them there still sees the old
    // ones.
    const auto modeOf = [](std::int32_t item) { return item >= 0 && item <= 2 ? item : -1; };
    Switches.FrontMode = modeOf(block.FrontItem);
    Switches.BackMode = modeOf(block.BackItem);
    Switches.Lighting = block.Light;
    Switches.Shader = block.Shader;
    Switches.CullFace = block.CullFace;
    Switches.Texturing = block.Texture;
    Switches.VSync = block.VSync;
    Switches.PostProcessing = block.PostProcessing;
    if (m_postProcessBuffer) {
        // A missing size is thrown as the same exception a refused one raises, so both end in the
        // 256 fallback. Width and height are tried separately, and one can fall back while the
        // other keeps its stored value.
        const auto setSize = [](auto set, std::optional<std::int32_t> value) {
            try {
                if (!value)
                    throw EShadeforge("no size");
                set(*value);
            } catch (const EShadeforge&) {
                try {
                    set(256);
                } catch (const EShadeforge&) {
                    // A driver without framebuffers takes no size at all; the pass is never drawn there.
                }
            }
        };
        setSize([this](std::int32_t w) { m_postProcessBuffer->SetWidth(w); }, block.BufferWidth);
        setSize([this](std::int32_t h) { m_postProcessBuffer->SetHeight(h); }, block.BufferHeight);
    }
}

std::string SceneNodeCaption(const TScene& scene, const TSceneNode* node)
{
    // Tested first, so the root reads "ROOT" even when a block gave it an object.
    if (node == scene.Root())
        return "ROOT";
    return node && node->Object ? node->Object->Name : "[unknown]";
}
