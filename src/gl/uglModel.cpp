/*
 * Turns mesh file data into GL buffers, draws them, and keeps the models' paths valid when a
 * project is loaded or copied to a folder. UpdateVBO reads the file that Path names and ends in
 * Upload or SetError; Draw then picks the sub-meshes or the wire box by whether m_meshes is empty.
 * Error and Files carry the outcome on to LoadSceneModels and CopyModelsIntoFolder. Folder has to
 * be set before a relative path is read.
 */
#include <epoxy/gl.h>

#include "gl/uglModel.h"

#include "core/language/uUtils.h"
#include "gl/uScene.h"

#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kModelVersion = 100;
constexpr GLsizei kStride = kModelVertexFloats * sizeof(float);
// Byte offsets into one interleaved vertex: position at 0, texture coordinates at 12, normal at
// 20, tangent at 32. The plain layout gives -1 for coordinates and tangent, which EnableMeshArrays
// takes as absent.
constexpr TMeshLayout kTexturedLayout{kStride, 0, 3 * sizeof(float), 5 * sizeof(float), 8 * sizeof(float)};
constexpr TMeshLayout kPlainLayout{kStride, 0, -1, 5 * sizeof(float), -1};

// A buffer holding `bytes` from `data`, or null when the driver would not take them.
template <class T>
std::unique_ptr<TgluBufferObject> FilledBuffer(GLenum target, const std::vector<T>& values,
                                               std::size_t perElement)
{
    auto buffer = std::make_unique<TgluBufferObject>(target);
    buffer->Allocate(static_cast<std::int64_t>(values.size() / perElement),
                     static_cast<std::int32_t>(perElement * sizeof(T)), GL_STATIC_DRAW);
    const bool filled = buffer->Data != nullptr;
    if (filled)
        std::memcpy(buffer->Data, values.data(), values.size() * sizeof(T));
    // GL refuses to draw from a buffer that is still mapped, so it is unmapped before it is handed
    // on.
    buffer->Unmap();
    return filled ? std::move(buffer) : nullptr;
}

// Compares sizes first, then blocks of 64 KiB. A file that is missing or cannot be opened counts
// as different.
bool SameContents(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    if (fs::file_size(a, error) != fs::file_size(b, error) || error)
        return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    char x[65536], y[65536];
    while (first && second) {
        first.read(x, sizeof x);
        second.read(y, sizeof y);
        if (first.gcount() != second.gcount() || std::memcmp(x, y, static_cast<std::size_t>(first.gcount())))
            return false;
    }
    return first.eof() && second.eof();
}

// Compares path text only, without touching the disk: against /p/models, /p/models/a/b.obj gives
// a/b.obj and is inside, while /p/b.obj gives ../b.obj and is not.
bool Inside(const fs::path& file, const fs::path& folder)
{
    const fs::path relative = file.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Where a model's own file goes in `models`: its name, or the first free "(k)" name when a different
// file holds it.
fs::path CopyTarget(const fs::path& models, const fs::path& source)
{
    fs::path target = models / source.filename();
    std::error_code error;
    // A name that already holds the same bytes is taken as it is, so copying a project twice adds
    // no rock(2).obj; only a differing rock.obj leads to that name.
    for (int k = 2; fs::exists(target, error) && !SameContents(source, target); ++k)
        target =
            models / (source.stem().string() + "(" + std::to_string(k) + ")" + source.extension().string());
    return target;
}

void CopyUnlessSame(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (fs::equivalent(from, to, error) || SameContents(from, to))
        return;
    fs::create_directories(to.parent_path(), error);
    CopyFileAtomically(from, to);
}

} // namespace

TglModel::TglModel()
{
    Name = "[new model]";
    Kind = okModel;
}

fs::path TglModel::Path() const
{
    const fs::path file(FileName);
    return file.is_absolute() || Folder.empty() ? file : Folder / file;
}

void TglModel::UpdateVBO()
{
    try {
        Upload(ReadModelFile(Path()));
    } catch (const EShadeforge& error) {
        SetError(error.what());
    }
}

void TglModel::Upload(const TModelData& data)
{
    m_meshes.clear();
    for (const TModelMesh& mesh : data.Meshes) {
        TSubMesh sub;
        sub.Vertices = FilledBuffer(GL_ARRAY_BUFFER, mesh.Vertices, kModelVertexFloats);
        sub.Indices = FilledBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Indices, 1);
        // A sub-mesh needs both buffers; one the driver refused is left out and the others still
        // draw.
        if (!sub.Vertices || !sub.Indices)
            continue;
        sub.IndexCount = static_cast<GLsizei>(mesh.Indices.size());
        sub.HasTexCoords = mesh.HasTexCoords;
        sub.Color = mesh.Color;
        m_meshes.push_back(std::move(sub));
    }
    VertexCount = static_cast<std::int32_t>(data.VertexCount);
    TriangleCount = static_cast<std::int32_t>(data.TriangleCount);
    // Counts and bounds describe the file, so MeshCount may exceed the sub-meshes kept, and the
    // wire box has the model's size even when no buffer was taken.
    MeshCount = static_cast<std::int32_t>(data.Meshes.size());
    Min = data.Min;
    Max = data.Max;
    Files = data.Files;
    Error = m_meshes.empty() ? "the driver took none of the model's buffers" : "";
}

void TglModel::SetError(const std::string& message)
{
    m_meshes.clear();
    VertexCount = TriangleCount = MeshCount = 0;
    Min = {-0.5f, -0.5f, -0.5f};
    Max = {0.5f, 0.5f, 0.5f};
    Files = {Path()};
    Error = message;
}

void TglModel::Draw(std::uint32_t flags)
{
    TglDrawObject::Draw(flags);
    if (m_meshes.empty())
        DrawStandIn();
    for (const TSubMesh& mesh : m_meshes) {
        // The object's colour tints the material's: 0.5 times 0.8 gives 0.4. The product replaces
        // the plain colour that the base Draw has just set.
        const TgluVector4f color{Color.x * mesh.Color.x, Color.y * mesh.Color.y, Color.z * mesh.Color.z,
                                 Color.w * mesh.Color.w};
        glColor4fv(&color.x);
        glVertexAttrib4fv(saColor, &color.x);
        mesh.Vertices->Bind();
        mesh.Indices->Bind();
        // The array pointers and the null index address are offsets into the buffers bound at that
        // moment, so both binds come first.
        EnableMeshArrays(mesh.HasTexCoords ? kTexturedLayout : kPlainLayout, flags);
        glDrawElements(GL_TRIANGLES, mesh.IndexCount, GL_UNSIGNED_INT, nullptr);
        DisableMeshArrays();
        mesh.Indices->Unbind();
        mesh.Vertices->Unbind();
    }
    UnbindTextures(flags);
}

void TglModel::DrawStandIn() const
{
    const float x[2] = {Min.x, Max.x}, y[2] = {Min.y, Max.y}, z[2] = {Min.z, Max.z};
    glBegin(GL_LINES);
    // Each of the four passes adds one edge along x, y and z, which makes the box's 12 edges.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            glVertex3f(x[0], y[a], z[b]);
            glVertex3f(x[1], y[a], z[b]);
            glVertex3f(x[a], y[0], z[b]);
            glVertex3f(x[a], y[1], z[b]);
            glVertex3f(x[a], y[b], z[0]);
            glVertex3f(x[a], y[b], z[1]);
        }
    glEnd();
}

void TglModel::WriteToStream(TStream& stream)
{
    TglDrawObject::WriteToStream(stream);
    WriteInt(kModelVersion, stream);
    WriteString(FileName, stream);
}

void TglModel::ReadFromStream(TStream& stream)
{
    TglDrawObject::ReadFromStream(stream);
    if (ReadInt(stream) >= kModelVersion)
        FileName = ReadString(stream);
}

std::vector<TglModel*> SceneModels(const TScene& scene)
{
    std::vector<TglModel*> models;
    std::vector<const TSceneNode*> open{scene.Root()};
    while (!open.empty()) {
        const TSceneNode* node = open.back();
        open.pop_back();
        if (auto* model = dynamic_cast<TglModel*>(node->Object.get()))
            models.push_back(model);
        // Children are pushed in reverse so that the first one is popped next, which keeps the
        // pre-order.
        for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child)
            open.push_back(child->get());
    }
    return models;
}

void LoadSceneModels(const TScene& scene, const fs::path& folder,
                     const std::function<void(const std::string&)>& onError)
{
    for (TglModel* model : SceneModels(scene)) {
        // Path joins a relative FileName to Folder, so the folder is set before the read.
        model->Folder = folder;
        model->UpdateVBO();
        if (!model->Error.empty() && onError)
            onError(model->Path().string() + ": " + model->Error);
    }
}

void CopyModelsIntoFolder(const TScene& scene, const fs::path& folder)
{
    const fs::path models = folder / "models";
    for (TglModel* model : SceneModels(scene)) {
        if (!model->Error.empty() || model->Files.empty()) {
            // Nothing read to copy: the path stays valid from wherever the project goes.
            model->FileName = fs::absolute(model->Path()).lexically_normal().string();
            // Folder changes only after Path has been resolved against the old one.
            model->Folder = folder;
            continue;
        }
        const fs::path source = model->Files.front();
        fs::path target = source;
        std::vector<fs::path> files{source};
        if (!Inside(source, models)) {
            target = CopyTarget(models, source);
            CopyUnlessSame(source, target);
            files = {target};
            // The files it names keep their places beside it; one outside its folder cannot be placed.
            for (std::size_t i = 1; i < model->Files.size(); ++i) {
                const fs::path& file = model->Files[i];
                if (!Inside(file, source.parent_path()))
                    continue;
                // With the source /a/rock.obj, the file /a/tex/rock.png goes to
                // models/tex/rock.png.
                const fs::path copy = target.parent_path() / file.lexically_relative(source.parent_path());
                CopyUnlessSame(file, copy);
                files.push_back(copy);
            }
        } else {
            files = model->Files;
        }
        // Reached only when the copies are done, so a copy that raises leaves this model pointing
        // at its source. The path is stored with forward slashes, as in models/rock.obj.
        model->FileName = target.lexically_relative(folder).generic_string();
        model->Folder = folder;
        model->Files = files;
    }
}
