/*
 * Rebuilds a scene tree and the render switches from a stream. Each node is stored as its kind,
 * its object's own data and its child count, followed by its children. The reader turns this into
 * a flat list in which parents precede their children, using a stack of open nodes in place of
 * recursion. Objects are created by kind and read themselves.
 */
#include "gl/uRenderBlock.h"

#include "core/language/uUtils.h"
#include "gl/uglModel.h"

#include <string>

std::unique_ptr<TglObject> CreateObjectOfKind(std::uint8_t kind)
{
    switch (kind) {
    case okPlane:
        return std::make_unique<TglPlane>();
    case okCube:
        return std::make_unique<TglCube>();
    case okSphere:
        return std::make_unique<TglSphere>();
    case okCylinder:
        return std::make_unique<TglCylinder>();
    case okModel:
        return std::make_unique<TglModel>();
    case okLight:
        return std::make_unique<TglLightObj>();
    default:
        return nullptr;
    }
}

TRenderBlock ReadRenderBlock(TStream& stream)
{
    TRenderBlock block;
    block.Version = ReadInt(stream);
    if (block.Version <= 99)
        return block;

    // The tree in pre-order without recursion: the open nodes and the children each still expects.
    struct TOpenNode {
        int Index;
        std::uint32_t ChildrenLeft;
    };
    std::vector<TOpenNode> open;
    const auto readNode = [&](int parent) {
        const auto kind = static_cast<std::uint8_t>(ReadInt(stream) & 0xFF);
        // For a kind without object nothing is read between the kind and the child count.
        std::unique_ptr<TglObject> object = CreateObjectOfKind(kind);
        if (object)
            object->ReadFromStream(stream);
        block.Nodes.push_back({std::move(object), parent});
        const std::uint32_t children = ReadUInt(stream);
        // Every child takes at least its kind and its child count.
        if (children > static_cast<std::uint64_t>(stream.Remaining()) / 8)
            throw EEndOfStream("TRenderForm.ReadFromStream - child count exceeds the data (" +
                               std::to_string(children) + ")");
        // The stack holds the ancestors of the new node, so its size is the node's depth: 1000
        // levels pass, the next is refused.
        if (open.size() >= static_cast<std::size_t>(kMaxSceneDepth))
            throw EShadeforge("TRenderForm.ReadFromStream - scene tree nested too deep");
        open.push_back({static_cast<int>(block.Nodes.size()) - 1, children});
    };
    readNode(-1);
    while (!open.empty()) {
        if (open.back().ChildrenLeft == 0) {
            open.pop_back();
            continue;
        }
        // Counted down before the call, because readNode pushes the child, which then is the back.
        // A root with two leaves gets the parents -1, 0, 0.
        --open.back().ChildrenLeft;
        readNode(open.back().Index);
    }

    block.FrontItem = ReadInt(stream);
    block.BackItem = ReadInt(stream);
    block.Light = ReadBool(stream);
    block.Shader = ReadBool(stream);
    block.CullFace = ReadBool(stream);
    block.Texture = ReadBool(stream);
    block.VSync = block.Version >= 101 ? ReadBool(stream) : false;
    block.PostProcessing = ReadBool(stream);
    // A block cut off in its sizes still counts; the window uses its fallback size.
    try {
        // If only the height is missing, the width already read is kept.
        block.BufferWidth = ReadInt(stream);
        block.BufferHeight = ReadInt(stream);
    } catch (const EEndOfStream&) {
    }
    return block;
}
