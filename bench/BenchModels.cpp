// A 1,000,000-triangle model: loading it (the file parsed by assimp and uploaded) against reading the
// same bytes and uploading them as they lie, and drawing it through the frame renderer against one
// vertex buffer drawn by a bare glDrawElements loop (the floor). On Mesa's surfaceless EGL platform.
#include "gl/uFrameRenderer.h"
#include "gl/uScene.h"
#include "gl/uglModel.h"
#include "gl/uglTextureList.h"
#include "support/HeadlessGL.h"
#include "support/ModelFiles.h"
#include "support/TempDir.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kColumns = 1000, kRows = 500; // quads: 1,000,000 triangles
// Used for the framebuffer, the viewport and DrawFrame alike, so both sides draw at the same size.
constexpr int kFrameSize = 512;

struct TBenchModel {
    TempDir Dir;
    // Built from Dir, so it has to be declared after it: members are initialised in the order of
    // declaration.
    std::filesystem::path File = Dir / "grid.ply";
    // Size of the positions, which BM_LoadRaw uses to split the file's data: 501,501 vertices of
    // 12 bytes, 6,018,012 in all.
    std::size_t VertexBytes = 0;
    std::int64_t Triangles = 0;

    TBenchModel()
    {
        std::vector<float> positions;
        std::vector<std::uint32_t> triangles;
        // Both bounds are inclusive, as a row of 1,000 quads needs 1,001 vertices. The casts keep
        // the divisions from being integer ones: x = 500 gives 0, the middle of a grid from -1 to
        // 1.
        for (int y = 0; y <= kRows; ++y)
            for (int x = 0; x <= kColumns; ++x)
                positions.insert(positions.end(), {static_cast<float>(x) / kColumns * 2 - 1,
                                                   static_cast<float>(y) / kRows - 0.5f, 0});
        // Rows of vertices follow one another, so the vertex above number 0 is number 1001. The
        // highest index is 501,500, too large for 16 bits.
        const auto at = [](int x, int y) { return static_cast<std::uint32_t>(y * (kColumns + 1) + x); };
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                triangles.insert(triangles.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y),
                                                   at(x + 1, y + 1), at(x, y + 1)});
        model_files::WritePly(File, positions, triangles);
        VertexBytes = positions.size() * sizeof(float);
        Triangles = static_cast<std::int64_t>(triangles.size() / 3);
    }
};

// Writes the file on the first call; the benchmarks make that call outside their timed loops. It
// holds no GL objects, so unlike g_frames it may live past the context.
TBenchModel& Model()
{
    static TBenchModel model;
    return model;
}

void BM_LoadRaw(benchmark::State& state)
{
    TBenchModel& model = Model();
    for (auto _ : state) {
        // The floor: the file's bytes into two buffers, no parsing at all.
        const std::string bytes = ReadFileBytes(model.File);
        // 11 is the length of the searched text including its line end, so this is the offset of
        // the first data byte. The header must contain that line.
        const std::size_t header = bytes.find("end_header\n") + 11;
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.VertexBytes), bytes.data() + header,
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        // Takes whatever follows the positions, the face records as the file stores them. Nothing
        // draws from this buffer, so they need not be usable as indices.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(bytes.size() - header - model.VertexBytes),
                     bytes.data() + header + model.VertexBytes, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Makes the upload finish inside the measured time, as BM_LoadModel does too.
        glFinish();
        glDeleteBuffers(2, buffers);
    }
}

void BM_LoadModel(benchmark::State& state)
{
    TBenchModel& model = Model();
    for (auto _ : state) {
        // A new object for each pass, so no pass finds a model already loaded.
        TglModel object;
        object.FileName = model.File.string();
        object.UpdateVBO();
        glFinish();
        // A load that fails or loses triangles would look fast, so the count is checked against
        // the grid that was written. The model's own message is preferred when it has one.
        if (object.TriangleCount != model.Triangles)
            state.SkipWithError(object.Error.empty() ? "wrong triangle count" : object.Error.c_str());
    }
}

// The frame renderer's frame of the model against the bare loop, both into one framebuffer.
struct TFrames {
    TglTextureList Textures;
    // Refers to Textures, which is therefore declared before it and destroyed after it.
    TScene Scene{Textures};
    TFrameRenderer Renderer;
    TgluFrameBufferObject Target;
    GLuint Buffers[2] = {};
    GLsizei IndexCount = 0;

    TFrames()
    {
        Target.SetWidth(kFrameSize);
        Target.SetHeight(kFrameSize);
        auto model = std::make_unique<TglModel>();
        model->FileName = Model().File.string();
        model->UpdateVBO();
        Scene.AddNode(Scene.Root(), std::move(model));
        Scene.Switches.FrontMode = Scene.Switches.BackMode = 2;

        // The floor takes its mesh from ReadModelFile and not from the arrays that made the file.
        // It uses the first mesh alone, so the two sides draw the same triangles as long as the
        // grid loads as one mesh.
        const TModelData data = ReadModelFile(Model().File);
        std::vector<float> positions;
        // Keeps the first three floats of each vertex and drops the others. The packed result is
        // what lets BM_DrawRaw pass a stride of 0.
        for (std::size_t v = 0; v < data.Meshes[0].Vertices.size(); v += kModelVertexFloats)
            positions.insert(positions.end(), &data.Meshes[0].Vertices[v], &data.Meshes[0].Vertices[v + 3]);
        glGenBuffers(2, Buffers);
        glBindBuffer(GL_ARRAY_BUFFER, Buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                     positions.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffers[1]);
        const std::vector<std::uint32_t>& indices = data.Meshes[0].Indices;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        IndexCount = static_cast<GLsizei>(indices.size());
    }
    // Needs the context to be current. The body runs before the members are destroyed, so the
    // scene is still whole when it releases its GL objects.
    ~TFrames()
    {
        glDeleteBuffers(2, Buffers);
        Scene.ReleaseGLObjects();
    }
};

std::unique_ptr<TFrames> g_frames;

// Whichever drawing benchmark runs first builds the frames, before its timed loop, so loading the
// model does not count as drawing.
TFrames& Frames()
{
    if (!g_frames)
        g_frames = std::make_unique<TFrames>();
    return *g_frames;
}

void BM_DrawRaw(benchmark::State& state)
{
    TFrames& frames = Frames();
    for (auto _ : state) {
        frames.Target.Bind();
        glViewport(0, 0, kFrameSize, kFrameSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The near plane is as far away as it is wide to each side, so at distance 3 the view
        // reaches 3 units each way. The grid, 2 by 1 units, covers about 171 by 85 of the 512
        // pixels.
        glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -3);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindBuffer(GL_ARRAY_BUFFER, frames.Buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, frames.Buffers[1]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        // The null pointer means offset 0 in the bound index buffer. The count is the number of
        // indices, three for each triangle.
        glDrawElements(GL_TRIANGLES, frames.IndexCount, GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
        frames.Target.Unbind();
    }
}

void BM_DrawModel(benchmark::State& state)
{
    TFrames& frames = Frames();
    for (auto _ : state) {
        frames.Target.Bind();
        // The view and the clearing are left to the renderer; binding, glFinish and unbinding
        // match BM_DrawRaw, so the difference lies in the frame itself.
        frames.Renderer.DrawFrame(frames.Scene, nullptr, nullptr, kFrameSize, kFrameSize, false);
        glFinish();
        frames.Target.Unbind();
    }
}

// Loading is held to three passes, while the library picks the number of passes for drawing.
BENCHMARK(BM_LoadRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawModel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    THeadlessGL gl;
    benchmark::Initialize(&argc, argv);
    // Each pair names the floor first and the measured benchmark second.
    TRatioReporter reporter(
        {{"BM_LoadRaw", "BM_LoadModel", 20, {}}, {"BM_DrawRaw", "BM_DrawModel", 1.5, {}}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_frames.reset(); // its GL objects go while the context is current
    return 0;
}
