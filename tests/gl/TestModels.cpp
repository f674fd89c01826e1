// Models read from mesh files: what each format gives, what a broken file gives, and a model in the
// scene drawn, picked and carried through a project with its files.
#include "GLTestContext.h"

#include "gl/uFrameRenderer.h"
#include "gl/uModelFile.h"
#include "gl/uProjectFile.h"
#include "gl/uScene.h"
#include "gl/uglModel.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "support/ModelFiles.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace model_files;

constexpr int kSize = 128;

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

void ExpectVector(const TgluVector3f& actual, const TgluVector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(ModelFiles, EachFormatGivesItsCountsBoundsAndColours)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> write;
        std::int64_t vertices, triangles;
        std::size_t meshes;
        TgluVector3f min, max;
        TgluVector4f firstColor;
    };
    const Case cases[] = {
        // The quad's face becomes two triangles; each sub-mesh takes its material's Kd.
        {"obj", [](const fs::path& d) { return WriteObj(d); }, 7, 3, 2, {0, 0, 0}, {1, 3, 0}, {1, 0, 0, 1}},
        {"ply", WriteTetrahedronPly, 4, 4, 1, {0, 0, 0}, {2, 3, 4}, {1, 1, 1, 1}},
        {"stl", WriteStl, 6, 2, 1, {-1, 0, 0}, {1, 1, 0}, {1, 1, 1, 1}},
        // The node's translation is part of the positions.
        {"gltf", WriteGltf, 3, 1, 1, {2, 0, 0}, {3, 1, 0}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TModelData data = ReadModelFile(c.write(dir.Path()));
        EXPECT_EQ(data.VertexCount, c.vertices);
        EXPECT_EQ(data.TriangleCount, c.triangles);
        ASSERT_EQ(data.Meshes.size(), c.meshes);
        ExpectVector(data.Min, c.min);
        ExpectVector(data.Max, c.max);
        const TgluVector4f color = data.Meshes[0].Color;
        EXPECT_EQ((std::array{color.x, color.y, color.z, color.w}),
                  (std::array{c.firstColor.x, c.firstColor.y, c.firstColor.z, c.firstColor.w}));
        // Normals are made where the file has none: every vertex has a unit normal.
        for (const TModelMesh& mesh : data.Meshes)
            for (std::size_t v = 0; v < mesh.Vertices.size(); v += kModelVertexFloats) {
                const float* n = &mesh.Vertices[v + 5];
                ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-4f) << v;
            }
    }
}

TEST(ModelFiles, ObjNamesItsMaterialLibraryAndImagesAndHasTangents)
{
    TempDir dir;
    const TModelData data = ReadModelFile(WriteObj(dir.Path()));
    const fs::path folder = fs::absolute(dir.Path()).lexically_normal();
    EXPECT_EQ(data.Files, (std::vector<fs::path>{folder / "quad.obj", folder / "quad.mtl",
                                                 folder / "maps" / "wood.png"}));
    ASSERT_EQ(data.Meshes.size(), 2u);
    EXPECT_EQ(data.Meshes[1].Color.y, 1.0f);
    // The quad has coordinates, so tangents along +x (s grows with x) with a right-handed bitangent.
    const TModelMesh& quad = data.Meshes[0];
    ASSERT_TRUE(quad.HasTexCoords);
    EXPECT_FALSE(data.Meshes[1].HasTexCoords);
    for (std::size_t v = 0; v < quad.Vertices.size(); v += kModelVertexFloats) {
        EXPECT_NEAR(quad.Vertices[v + 8], 1.0f, 1e-4f);
        EXPECT_NEAR(quad.Vertices[v + 11], 1.0f, 1e-4f);
    }
}

// Whatever the bytes, a read ends in a message, never a crash or a memory grab.
TEST(ModelFiles, BrokenFilesGiveAMessage)
{
    TempDir dir;
    std::string hugeHeader =
        "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nproperty float x\n"
        "property float y\nproperty float z\nelement face 2000000000\n"
        "property list uchar int vertex_indices\nend_header\n";
    hugeHeader += std::string(64, '\x01');
    std::string truncated;
    WritePly(dir.Path() / "whole.ply", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    truncated = ReadFileBytes(dir.Path() / "whole.ply");
    truncated.resize(truncated.size() - 7);
    const std::pair<const char*, std::string> cases[] = {
        {"empty.obj", ""},
        {"noise.glb", std::string("glTF\x02\0\0\0\xff\xff\xff\x7f", 12) + std::string(100, '\xee')},
        {"text.stl", "solid x\n facet normal nonsense\n"},
        {"huge.ply", hugeHeader},
        {"cut.ply", truncated},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n"},
        {"badindex.obj", "v 0 0 0\nf 1 2 3\n"},
        {"unknown.xyz", "hello"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Put(dir.Path() / name, bytes);
        try {
            ReadModelFile(dir.Path() / name);
            ADD_FAILURE() << "read without error";
        } catch (const EShadeforge& error) {
            EXPECT_STRNE(error.what(), "");
        }
    }
    EXPECT_THROW(ReadModelFile(dir.Path() / "missing.obj"), EShadeforge);
}

class ModelScene : public GLTest {
protected:
    void TearDown() override { Scene.ReleaseGLObjects(); }

    QImage Render(TglShaderProgram* program = nullptr)
    {
        return Renderer.RenderImage(Scene, program, nullptr, kSize, kSize);
    }

    // The OBJ's red quad over the origin, where the camera looks.
    TglModel* AddQuadModel(const fs::path& file)
    {
        auto model = std::make_unique<TglModel>();
        model->FileName = file.string();
        model->Matrix = TranslationMatrix({-0.5f, -0.5f, 0});
        model->UpdateVBO();
        TglModel* added = model.get();
        Scene.AddNode(Scene.Root(), std::move(model));
        return added;
    }

    TempDir Dir;
    TglTextureList Textures;
    TScene Scene{Textures};
    TFrameRenderer Renderer;
};

TEST_F(ModelScene, DrawnInItsMaterialColourAndPicked)
{
    Scene.Switches.FrontMode = Scene.Switches.BackMode = 2;
    TglModel* model = AddQuadModel(WriteObj(Dir.Path()));
    ASSERT_EQ(model->Error, "");
    EXPECT_EQ(model->MeshCount, 2);
    const QImage image = Render();
    EXPECT_TRUE(Near(image.pixelColor(kSize / 2, kSize / 2), Qt::red))
        << image.pixelColor(kSize / 2, kSize / 2).name().toStdString();
    EXPECT_TRUE(Near(image.pixelColor(2, 2), Qt::black));
    // The object's colour tints the material's.
    model->Color = {0.5f, 1, 1, 1};
    EXPECT_TRUE(Near(Render().pixelColor(kSize / 2, kSize / 2), QColor(128, 0, 0)));

    TgluFrameBufferObject target;
    target.Bind();
    EXPECT_EQ(Renderer.Pick(Scene, kSize, kSize, kSize / 2, kSize / 2), 1u);
    EXPECT_EQ(Renderer.Pick(Scene, kSize, kSize, 2, 2), 0u);
    target.Unbind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A shader that declares the generic attributes reads the model's normals and tangents from them.
TEST_F(ModelScene, ShadersReadNormalsAndTangentsFromTheGenericAttributes)
{
    Scene.Switches.FrontMode = Scene.Switches.BackMode = 2;
    Scene.Switches.Shader = true;
    AddQuadModel(WriteObj(Dir.Path()));
    const auto build = [](const char* shown) {
        auto program = std::make_unique<TglShaderProgram>();
        auto vertex = std::make_unique<TglShaderObject>(GL_VERTEX_SHADER);
        vertex->Source =
            std::string("#version 330 compatibility\n"
                        "in vec3 a_position; in vec3 a_normal; in vec4 a_tangent; out vec3 shown;\n"
                        "void main() { gl_Position = gl_ModelViewProjectionMatrix * "
                        "vec4(a_position, 1.0); shown = ") +
            shown + "; }\n";
        auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
        fragment->Source = "#version 330 compatibility\nin vec3 shown; out vec4 color;\n"
                           "void main() { color = vec4(shown, 1.0); }\n";
        program->Add(std::move(vertex));
        program->Add(std::move(fragment));
        program->Link();
        return program;
    };
    const auto normal = build("abs(a_normal)");
    ASSERT_TRUE(normal->Linked());
    EXPECT_TRUE(Near(Render(normal.get()).pixelColor(kSize / 2, kSize / 2), Qt::blue));
    const auto tangent = build("abs(a_tangent.xyz) * a_tangent.w");
    ASSERT_TRUE(tangent->Linked());
    EXPECT_TRUE(Near(Render(tangent.get()).pixelColor(kSize / 2, kSize / 2), Qt::red));
}

// Saving copies the model with the files it names into "models" beside the project, which names it
// relative to itself; the project opens in another place with its model whole.
TEST_F(ModelScene, ProjectCarriesItsModelsInTheModelsFolder)
{
    const fs::path source = Dir.Path() / "source";
    const fs::path projectFolder = Dir.Path() / "project";
    fs::create_directories(projectFolder);
    AddQuadModel(WriteObj(source));
    TglModel* broken = nullptr;
    {
        auto model = std::make_unique<TglModel>();
        model->FileName = (source / "gone.ply").string();
        model->UpdateVBO();
        broken = model.get();
        Scene.AddNode(Scene.Root(), std::move(model));
    }
    ASSERT_NE(broken->Error, "");

    CopyModelsIntoFolder(Scene, projectFolder);
    const TglModel* copied = SceneModels(Scene)[0];
    EXPECT_EQ(copied->FileName, "models/quad.obj");
    for (const char* file : {"quad.obj", "quad.mtl", "maps/wood.png"})
        EXPECT_EQ(ReadFileBytes(projectFolder / "models" / file), ReadFileBytes(source / file)) << file;
    const fs::path project = projectFolder / "scene.spr";
    {
        TMemoryStream stream;
        WriteProjectHeader(stream, {"", "", ""});
        Scene.WriteToStream(stream);
        Textures.WriteTextureBlock(stream, (projectFolder / "texture").string() + "/");
        WriteProjectSettings(stream, {});
        WriteFileAtomically(project, stream.Bytes());
    }

    // Another project's model of the same name is a different file: it is kept, the copy named apart.
    fs::create_directories(Dir.Path() / "other");
    WriteTetrahedronPly(Dir.Path() / "other");
    fs::rename(Dir.Path() / "other" / "tetra.ply", Dir.Path() / "other" / "quad.obj");

    // The project moves, the source goes: the copies are all it needs.
    fs::remove_all(source);
    const fs::path moved = Dir.Path() / "moved";
    fs::rename(projectFolder, moved);
    TMemoryStream stream(ReadFileBytes(moved / "scene.spr"));
    TProjectData data = ReadProjectData(stream);
    EXPECT_EQ(data.Version, kProjectVersion);
    TScene reread(Textures);
    reread.ApplyRenderBlock(std::move(data.Render));
    std::vector<std::string> errors;
    LoadSceneModels(reread, moved, [&](const std::string& message) { errors.push_back(message); });
    const std::vector<TglModel*> models = SceneModels(reread);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->Error, "");
    EXPECT_EQ(models[0]->TriangleCount, 3);
    EXPECT_EQ(models[0]->MeshCount, 2);
    // The broken one is still in the tree, with one message.
    EXPECT_NE(models[1]->Error, "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("gone.ply"), std::string::npos);

    // Saved again beside a different "quad.obj": the other file stays, the copy takes "quad(2).obj".
    fs::create_directories(Dir.Path() / "third" / "models");
    fs::copy_file(Dir.Path() / "other" / "quad.obj", Dir.Path() / "third" / "models" / "quad.obj");
    CopyModelsIntoFolder(reread, Dir.Path() / "third");
    EXPECT_EQ(models[0]->FileName, "models/quad(2).obj");
    EXPECT_EQ(ReadFileBytes(Dir.Path() / "third" / "models" / "quad.obj"),
              ReadFileBytes(Dir.Path() / "other" / "quad.obj"));
    EXPECT_TRUE(fs::is_regular_file(Dir.Path() / "third" / "models" / "quad.mtl"));
    reread.ReleaseGLObjects();
}
