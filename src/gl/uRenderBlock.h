// The render window's block of a project file read whole into memory: the scene tree with its objects,
// the face modes, the switches and the post-processing buffer size. Reading it apart from the window lets
// a project be checked whole before anything on the screen changes.
#pragma once

#include "gl/uglObjects.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TRenderBlockNode {
    std::unique_ptr<TglObject> Object; // null for a node without object
    int Parent = -1;                   // position of the parent in the list, -1 for the root
};

struct TRenderBlock {
    std::int32_t Version = 0;
    // Pre-order, the root first; empty for a version below 100.
    std::vector<TRenderBlockNode> Nodes;
    std::int32_t FrontItem = 2;
    std::int32_t BackItem = 1;
    bool Light = false, Shader = false, CullFace = false, Texture = false, VSync = false,
         PostProcessing = false;
    // Missing when the data ended before them: the window falls back to 256.
    std::optional<std::int32_t> BufferWidth, BufferHeight;
};

// Scene trees nested deeper are refused: the tree view and the drawing recurse per level.
constexpr int kMaxSceneDepth = 1000;

// An object of a stored kind (its low byte), or null for any other kind. Needs a current GL context.
std::unique_ptr<TglObject> CreateObjectOfKind(std::uint8_t kind);

// Raises EShadeforge (EEndOfStream where the data ends early) on a block that cannot be whole; counts
// never drive an allocation beyond the bytes left. Needs a current GL context for the objects.
TRenderBlock ReadRenderBlock(TStream& stream);
