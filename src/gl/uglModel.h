// A scene object drawn from a mesh file: one vertex and one index buffer per sub-mesh, each drawn in
// its material's colour through the same arrays and generic attributes as the shapes. Its record keeps
// the file's path; the file is read apart from the record (ReadModelFile, on any thread) and handed to
// Upload on the GL thread. Until then, or when the file is missing or broken, a wire box stands in its
// place, so the object stays visible and pickable.
#pragma once

#include "gl/uModelFile.h"
#include "gl/uglObjects.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TScene;

class TglModel : public TglDrawObject {
public:
    TglModel();

    void Draw(std::uint32_t flags) override;
    // Reads the file again and uploads it, here and now; a failure keeps the stand-in and the message.
    void UpdateVBO() override;
    void WriteToStream(TStream& stream) override;
    // Takes the path only; the caller loads the file once it knows the folder (see Folder).
    void ReadFromStream(TStream& stream) override;

    // The file to read: FileName as it is when absolute, else taken from Folder.
    std::filesystem::path Path() const;
    // Replaces the meshes with what a read gave; needs the GL context.
    void Upload(const TModelData& data);
    // The file could not be read: the meshes go, the stand-in shows, the message stays for the editor.
    void SetError(const std::string& message);

    // The stored path: absolute, or relative to the project's folder.
    std::string FileName;
    // Where a relative FileName is found; not stored.
    std::filesystem::path Folder;
    // A new number for every load asked for, so a late result of an older one is recognised and dropped.
    std::uint64_t LoadNumber = 0;

    // What the last successful read found; zeros before one.
    std::int32_t VertexCount = 0;
    std::int32_t TriangleCount = 0;
    std::int32_t MeshCount = 0;
    TgluVector3f Min{-0.5f, -0.5f, -0.5f};
    TgluVector3f Max{0.5f, 0.5f, 0.5f};
    // The files of the last read (the model first), or the model's own path when it failed.
    std::vector<std::filesystem::path> Files;
    // Why the last read failed; empty when it did not.
    std::string Error;
    bool Loaded() const { return !m_meshes.empty(); }

private:
    struct TSubMesh {
        std::unique_ptr<TgluBufferObject> Vertices;
        std::unique_ptr<TgluBufferObject> Indices;
        GLsizei IndexCount = 0;
        bool HasTexCoords = false;
        TgluVector4f Color;
    };
    void DrawStandIn() const;

    std::vector<TSubMesh> m_meshes;
};

// Every model of the scene (in pre-order).
std::vector<TglModel*> SceneModels(const TScene& scene);

// Reads and uploads every model of a scene read from a project in `folder`, at once; each failure is
// told to `onError` as "<file>: <reason>" and leaves that model's stand-in. Needs the GL context.
void LoadSceneModels(const TScene& scene, const std::filesystem::path& folder,
                     const std::function<void(const std::string&)>& onError);

// Copies each model's files into `folder` / "models" (a model's own file there under its name, the
// files it names at their places relative to it) and points the model at the copy by a path relative
// to `folder`. A model already there is not copied; a different file of the same name is not
// overwritten: the copy takes the first free "(k)" name. Copies of a model that cannot be read are
// not made: it keeps its path. Raises EShadeforge when a copy fails.
void CopyModelsIntoFolder(const TScene& scene, const std::filesystem::path& folder);
