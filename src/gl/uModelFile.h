// Mesh files (OBJ, PLY, STL, glTF, FBX and whatever else the Open Asset Import Library reads) turned
// into plain vertex and index arrays, ready to upload. Needs no GL context, so it runs on a worker thread.
#pragma once

#include "gl/uglUtils.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Floats per vertex: x, y, z, s, t, nx, ny, nz, tx, ty, tz, tw (tw the bitangent's handedness).
constexpr std::size_t kModelVertexFloats = 12;

// Limits that keep a hostile or damaged file from exhausting memory: a bigger file is refused before
// it is parsed, a parsed scene with more vertices or triangles before its arrays are built.
constexpr std::uintmax_t kMaxModelFileBytes = std::uintmax_t(1) << 30;
constexpr std::int64_t kMaxModelVertices = 16'000'000;
constexpr std::int64_t kMaxModelTriangles = 16'000'000;

struct TModelMesh {
    std::vector<float> Vertices; // kModelVertexFloats per vertex
    std::vector<std::uint32_t> Indices;
    // Without coordinates the texture and tangent floats are zeros and are not fed to the shaders.
    bool HasTexCoords = false;
    // The material's diffuse colour; white where the file gives none.
    TgluVector4f Color{1, 1, 1, 1};
};

struct TModelData {
    // One per mesh placed in the file's node tree, its node transforms applied.
    std::vector<TModelMesh> Meshes;
    std::int64_t VertexCount = 0;
    std::int64_t TriangleCount = 0;
    TgluVector3f Min{0, 0, 0};
    TgluVector3f Max{0, 0, 0};
    // The model file first, then every file it names that exists (material libraries, buffers,
    // images): what a project copies beside itself and what a change on disk reloads from.
    std::vector<std::filesystem::path> Files;
};

// Raises EShadeforge with the reason (the importer's message, or a limit) when the file gives no
// triangles. Safe to call from several threads at once.
TModelData ReadModelFile(const std::filesystem::path& file);

// The name filter of the formats offered when a model is added ("*.obj *.ply ...").
std::string ModelFilePatterns();
