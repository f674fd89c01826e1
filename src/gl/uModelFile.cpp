/*
 * Reads a model file through Assimp into flat triangle meshes. ReadModelFile checks the size and
 * any PLY header, then lets the importer triangulate and fill in normals and tangents. PlaceMeshes
 * lists the triangle meshes with their nodes' accumulated transforms, and BuildMesh bakes each
 * transform into the vertices while widening the shared bounds and totals. The result also names
 * the files the model depends on. Files that cannot be used, and running out of memory during
 * import or building, are reported as EShadeforge.
 */
#include "gl/uModelFile.h"

#include "core/language/uStream.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The importer's own file access, refusing files above the size limit and noting what it opened: the
// material libraries and buffers a model names.
class TNotingIOSystem : public Assimp::DefaultIOSystem {
public:
    // Null tells the importer that the file cannot be opened; TooLarge lets ReadModelFile name the
    // real reason afterwards. When the size cannot be found, the base class decides by trying to
    // open the file.
    Assimp::IOStream* Open(const char* file, const char* mode) override
    {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(file, error);
        if (!error && size > kMaxModelFileBytes) {
            TooLarge = true;
            return nullptr;
        }
        Assimp::IOStream* stream = DefaultIOSystem::Open(file, mode);
        if (stream)
            Opened.emplace_back(file);
        return stream;
    }

    std::vector<fs::path> Opened;
    bool TooLarge = false;
};

// Makes two spellings of a path comparable: "a/../b.obj" becomes the current folder's "b.obj".
// Symbolic links are not resolved. If no absolute path can be formed, the given one is tidied as
// it is.
fs::path Normal(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// Adds a file once, and only if it exists: materials may name images that are not there.
void AddFile(std::vector<fs::path>& files, const fs::path& file)
{
    const fs::path normal = Normal(file);
    std::error_code error;
    if (std::find(files.begin(), files.end(), normal) == files.end() && fs::is_regular_file(normal, error))
        files.push_back(normal);
}

// The images the materials name, taken from the model's folder; embedded ones ("*0") are inside it.
void AddTextureFiles(const aiScene& scene, const fs::path& folder, std::vector<fs::path>& files)
{
    for (unsigned m = 0; m < scene.mNumMaterials; ++m)
        for (int type = aiTextureType_NONE; type <= AI_TEXTURE_TYPE_MAX; ++type) {
            const auto textureType = static_cast<aiTextureType>(type);
            for (unsigned i = 0; i < scene.mMaterials[m]->GetTextureCount(textureType); ++i) {
                aiString name;
                if (scene.mMaterials[m]->GetTexture(textureType, i, &name) != AI_SUCCESS)
                    continue;
                const std::string text(name.C_Str());
                // A "data:" URI carries the image in the name itself, so there is no file to list.
                if (text.empty() || text[0] == '*' || text.rfind("data:", 0) == 0)
                    continue;
                std::string portable = text;
                // Names written on Windows use backslashes, which other systems do not treat as
                // separators.
                std::replace(portable.begin(), portable.end(), '\\', '/');
                AddFile(files, folder / fs::path(portable));
            }
        }
}

// White for the importer's default material (PLY, STL): the object's own colour then rules alone.
TgluVector4f DiffuseColor(const aiScene& scene, const aiMesh& mesh)
{
    if (mesh.mMaterialIndex >= scene.mNumMaterials)
        return {1, 1, 1, 1};
    const aiMaterial& material = *scene.mMaterials[mesh.mMaterialIndex];
    aiString name;
    if (material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS &&
        std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME)
        return {1, 1, 1, 1};
    aiColor4D color(1, 1, 1, 1);
    // The base colour of newer materials is preferred, the classic diffuse colour comes second,
    // and with neither the mesh is white.
    if (aiGetMaterialColor(&material, AI_MATKEY_BASE_COLOR, &color) != AI_SUCCESS &&
        aiGetMaterialColor(&material, AI_MATKEY_COLOR_DIFFUSE, &color) != AI_SUCCESS)
        return {1, 1, 1, 1};
    float opacity = 1;
    // A separate opacity replaces the colour's own alpha; the two are not multiplied.
    if (material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS)
        color.a = opacity;
    return {color.r, color.g, color.b, color.a};
}

// Gives the zero vector where no direction exists, so a zero or non-finite length does not put NaN
// into the vertices.
aiVector3D Unit(const aiVector3D& v)
{
    const ai_real length = v.Length();
    return length > 0 && std::isfinite(length) ? v / length : aiVector3D(0, 0, 0);
}

// The PLY reader reserves what the header's element counts ask for before it reads a byte of data: a
// header may claim no more elements than bytes follow it (each element takes at least one).
void CheckPlyHeader(const fs::path& file)
{
    constexpr std::size_t kMaxHeader = 65536;
    const std::string start = ReadFileStart(file, kMaxHeader);
    if (start.rfind("ply\n", 0) != 0 && start.rfind("ply\r\n", 0) != 0)
        return;
    const std::size_t end = start.find("end_header");
    if (end == std::string::npos)
        throw EShadeforge("the PLY header does not end within " + std::to_string(kMaxHeader) + " bytes");
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    // Counted from the start of "end_header", so the bound is slightly generous. An unknown size
    // counts as 0, which refuses any element.
    const std::uintmax_t data = error || size < end ? 0 : size - end;
    std::uintmax_t elements = 0;
    std::size_t line = 0;
    while (line < end) {
        const std::size_t next = std::min(start.find('\n', line), end);
        const std::string text = start.substr(line, next - line);
        line = next + 1;
        if (text.rfind("element", 0) != 0)
            continue;
        // The count is the last word of the line. In "element vertex 12" with a trailing carriage
        // return, digits is 16 and first is 14, so two characters from 15 on give "12".
        const std::size_t digits = text.find_last_not_of(" \t\r");
        const std::size_t first = text.find_last_of(" \t", digits);
        const std::string count = digits == std::string::npos || first == std::string::npos
                                      ? std::string()
                                      : text.substr(first + 1, digits - first);
        // Nineteen digits always fit into 64 bits, so std::stoull cannot go out of range.
        if (count.empty() || count.size() > 19 || count.find_first_not_of("0123456789") != std::string::npos)
            throw EShadeforge("the PLY header has an element without a count");
        elements += std::stoull(count);
        // Tested after each addition, so the sum is still within the file's size when the next
        // count is added.
        if (elements > data)
            throw EShadeforge("the PLY header claims more elements than the file holds");
    }
}

// One use of a mesh by a node. The mesh belongs to the importer's scene, so this is valid only
// while the importer lives.
struct TPlacedMesh {
    const aiMesh* Mesh;
    aiMatrix4x4 Transform;
};

// Every mesh reference of the node tree with its node's transform, without recursion: a file's tree
// may be deeper than the stack. Raises when the references add up beyond the limits.
std::vector<TPlacedMesh> PlaceMeshes(const aiScene& scene)
{
    std::vector<TPlacedMesh> placed;
    std::int64_t vertices = 0, triangles = 0;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> open;
    if (scene.mRootNode)
        open.emplace_back(scene.mRootNode, scene.mRootNode->mTransformation);
    while (!open.empty()) {
        // A copy, not a reference: pop_back destroys the entry.
        const auto [node, transform] = open.back();
        open.pop_back();
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] >= scene.mNumMeshes)
                continue;
            const aiMesh* mesh = scene.mMeshes[node->mMeshes[i]];
            if (!(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !mesh->mVertices)
                continue;
            // Counted per reference, because BuildMesh copies the vertices for each one: a mesh of
            // 1000 vertices used by three nodes counts 3000.
            vertices += mesh->mNumVertices;
            triangles += mesh->mNumFaces;
            if (vertices > kMaxModelVertices || triangles > kMaxModelTriangles)
                throw EShadeforge("the model has more than " + std::to_string(kMaxModelVertices) +
                                  " vertices or " + std::to_string(kMaxModelTriangles) + " triangles");
            placed.push_back({mesh, transform});
        }
        // A child's transform is its parent's times its own, so the child's is applied to a vertex
        // first.
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            if (node->mChildren[i])
                open.emplace_back(node->mChildren[i], transform * node->mChildren[i]->mTransformation);
    }
    return placed;
}

TModelMesh BuildMesh(const aiScene& scene, const TPlacedMesh& placed, TModelData& data)
{
    const aiMesh& mesh = *placed.Mesh;
    const aiMatrix4x4& transform = placed.Transform;
    const aiMatrix3x3 linear(transform);
    // The inverse transpose keeps normals perpendicular under uneven scaling: stretching x by 2
    // turns (1, 1, 0) into the direction (0.5, 1, 0). A flattening transform has no inverse; Unit
    // turns a non-finite result into zero.
    const aiMatrix3x3 normalMatrix = aiMatrix3x3(transform).Inverse().Transpose();

    TModelMesh out;
    out.HasTexCoords = mesh.HasTextureCoords(0);
    out.Color = DiffuseColor(scene, mesh);
    const bool tangents = out.HasTexCoords && mesh.HasTangentsAndBitangents();
    // Each vertex holds position (0-2), texture coordinates (3-4), normal (5-7), tangent (8-10)
    // and the bitangent's sign (11). resize fills with zeros, so parts the mesh lacks stay 0.
    out.Vertices.resize(std::size_t(mesh.mNumVertices) * kModelVertexFloats);
    float* v = out.Vertices.data();
    for (unsigned i = 0; i < mesh.mNumVertices; ++i, v += kModelVertexFloats) {
        const aiVector3D p = transform * mesh.mVertices[i];
        const aiVector3D n = mesh.mNormals ? Unit(normalMatrix * mesh.mNormals[i]) : aiVector3D(0, 0, 0);
        v[0] = p.x, v[1] = p.y, v[2] = p.z;
        if (out.HasTexCoords)
            v[3] = mesh.mTextureCoords[0][i].x, v[4] = mesh.mTextureCoords[0][i].y;
        v[5] = n.x, v[6] = n.y, v[7] = n.z;
        if (tangents) {
            const aiVector3D t = Unit(linear * mesh.mTangents[i]);
            const aiVector3D b = linear * mesh.mBitangents[i];
            v[8] = t.x, v[9] = t.y, v[10] = t.z;
            // For aiVector3D, ^ is the cross product and * the dot product. With n = (0, 0, 1) and
            // t = (1, 0, 0) the cross product is (0, 1, 0); a bitangent of (0, -1, 0) gives -1, a
            // mirrored texture. Only the sign counts, so b needs no unit length.
            v[11] = ((n ^ t) * b) < 0 ? -1.0f : 1.0f;
        }
        // Walks x, y and z of the bounds as three adjacent floats. Non-finite coordinates are left
        // out, since one infinity would spoil the box.
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(v[k])) {
                (&data.Min.x)[k] = std::min((&data.Min.x)[k], v[k]);
                (&data.Max.x)[k] = std::max((&data.Max.x)[k], v[k]);
            }
    }
    out.Indices.reserve(std::size_t(mesh.mNumFaces) * 3);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        // The index count is tested first, so reading three indices is valid. A face pointing past
        // the vertices is dropped.
        if (face.mNumIndices != 3 ||
            std::any_of(face.mIndices, face.mIndices + 3, [&](unsigned k) { return k >= mesh.mNumVertices; }))
            continue;
        out.Indices.insert(out.Indices.end(), face.mIndices, face.mIndices + 3);
    }
    data.VertexCount += mesh.mNumVertices;
    data.TriangleCount += static_cast<std::int64_t>(out.Indices.size() / 3);
    return out;
}

} // namespace

TModelData ReadModelFile(const fs::path& file)
{
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        throw EShadeforge("file not found: " + file.string());
    // file_size returns the largest possible value when it fails, so a file of unknown size is
    // refused here too.
    if (fs::file_size(file, error) > kMaxModelFileBytes)
        throw EShadeforge("the file is larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB");
    CheckPlyHeader(file);

    Assimp::Importer importer;
    auto* io = new TNotingIOSystem; // the importer owns it
    importer.SetIOHandler(io);
    // Points and lines are dropped: a model is drawn as triangles.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene = nullptr;
    try {
        // Normals are generated only for meshes without them. Sorting by primitive type splits
        // mixed meshes and carries out the removal of points and lines set above.
        scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                                                     aiProcess_CalcTangentSpace | aiProcess_SortByPType |
                                                     aiProcess_ValidateDataStructure);
    } catch (const std::bad_alloc&) {
        throw EShadeforge("the model does not fit into memory");
    }
    // Comes before the test of the scene: an import may succeed without its oversized side file,
    // or fail with a less telling message.
    if (io->TooLarge)
        throw EShadeforge("a file of the model is larger than " + std::to_string(kMaxModelFileBytes >> 20) +
                          " MiB");
    if (!scene) {
        const std::string reason = importer.GetErrorString();
        throw EShadeforge(reason.empty() ? "the file could not be read as a model" : reason);
    }

    TModelData data;
    constexpr float inf = std::numeric_limits<float>::infinity();
    // An inverted box, so the first finite coordinate replaces both ends.
    data.Min = {inf, inf, inf};
    data.Max = {-inf, -inf, -inf};
    try {
        for (const TPlacedMesh& placed : PlaceMeshes(*scene)) {
            TModelMesh mesh = BuildMesh(*scene, placed, data);
            if (!mesh.Indices.empty())
                data.Meshes.push_back(std::move(mesh));
        }
    } catch (const std::bad_alloc&) {
        throw EShadeforge("the model does not fit into memory");
    }
    if (data.Meshes.empty())
        throw EShadeforge("the model holds no triangles");
    // Still inverted when no finite x was seen; the box then shrinks to the origin.
    if (!(data.Min.x <= data.Max.x))
        data.Min = data.Max = {0, 0, 0};

    // The model goes first. The importer opened it as well, and AddFile drops the repetition.
    AddFile(data.Files, file);
    for (const fs::path& opened : io->Opened)
        AddFile(data.Files, opened);
    AddTextureFiles(*scene, Normal(file).parent_path(), data.Files);
    return data;
}

// Patterns separated by spaces. ReadModelFile does not test the extension against this list.
std::string ModelFilePatterns()
{
    return "*.obj *.ply *.stl *.gltf *.glb *.fbx *.dae *.3ds *.off";
}
