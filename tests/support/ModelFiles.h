// Small model files in each format, written by the tests themselves, and the facts each should give.
#pragma once

#include "core/language/uStream.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace model_files {

inline void Put(const std::filesystem::path& file, const std::string& bytes)
{
    WriteFileAtomically(file, bytes);
}

// Two sub-meshes of two materials: a red unit quad in z = 0 (with texture coordinates, so tangents too)
// and a green triangle above it. The material library names an image in a subfolder.
inline std::filesystem::path WriteObj(const std::filesystem::path& folder, const std::string& name = "quad")
{
    std::filesystem::create_directories(folder / "maps");
    Put(folder / "maps" / "wood.png", "not really an image");
    Put(folder / (name + ".mtl"), "newmtl red\nKd 1 0 0\nmap_Kd maps/wood.png\n"
                                  "newmtl green\nKd 0 1 0\n");
    Put(folder / (name + ".obj"), "mtllib " + name +
                                      ".mtl\n"
                                      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                      "v 0 2 0\nv 1 2 0\nv 0.5 3 0\n"
                                      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                      "usemtl red\nf 1/1 2/2 3/3 4/4\n"
                                      "usemtl green\nf 5 6 7\n");
    return folder / (name + ".obj");
}

template <class T> void Append(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

// A binary little-endian PLY of `positions` (x, y, z each) and triangles.
inline void WritePly(const std::filesystem::path& file, const std::vector<float>& positions,
                     const std::vector<std::uint32_t>& triangles)
{
    std::string bytes =
        "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(positions.size() / 3) +
        "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
        std::to_string(triangles.size() / 3) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (float value : positions)
        Append(bytes, value);
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        Append(bytes, std::uint8_t(3));
        for (std::size_t k = 0; k < 3; ++k)
            Append(bytes, static_cast<std::int32_t>(triangles[i + k]));
    }
    Put(file, bytes);
}

// A tetrahedron from the origin to (2, 3, 4): four vertices, four triangles, no normals in the file.
inline std::filesystem::path WriteTetrahedronPly(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / "tetra.ply";
    WritePly(file, {0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    return file;
}

// Two facets of an ASCII STL, spanning x -1..1, y 0..1.
inline std::filesystem::path WriteStl(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / "wedge.stl";
    Put(file, "solid wedge\n"
              " facet normal 0 0 1\n  outer loop\n   vertex -1 0 0\n   vertex 0 0 0\n   vertex 0 1 0\n"
              "  endloop\n endfacet\n"
              " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
              "  endloop\n endfacet\n"
              "endsolid wedge\n");
    return file;
}

// A glTF 2.0 file with its buffer embedded as base64: one blue triangle (0,0,0) (1,0,0) (0,1,0), placed
// by its node 2 along x.
inline std::filesystem::path WriteGltf(const std::filesystem::path& folder)
{
    std::string buffer;
    for (float value : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        Append(buffer, value);
    for (std::uint16_t index : {0, 1, 2})
        Append(buffer, index);
    Append(buffer, std::uint16_t(0)); // padding to four bytes
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (std::size_t i = 0; i < buffer.size(); i += 3) {
        std::uint32_t chunk = std::uint8_t(buffer[i]) << 16;
        if (i + 1 < buffer.size())
            chunk |= std::uint8_t(buffer[i + 1]) << 8;
        if (i + 2 < buffer.size())
            chunk |= std::uint8_t(buffer[i + 2]);
        for (std::size_t k = 0; k < 4; ++k)
            base64 += i + k <= buffer.size() ? digits[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
    const std::filesystem::path file = folder / "triangle.gltf";
    Put(file, R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"mesh":0,"translation":[2,0,0]}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1]}}],
"buffers":[{"byteLength":)" +
                  std::to_string(buffer.size()) + R"(,"uri":"data:application/octet-stream;base64,)" +
                  base64 + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})");
    return file;
}

} // namespace model_files
