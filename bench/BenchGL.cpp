// GL benchmarks on Mesa's surfaceless EGL platform: building a large sphere mesh, and drawing 1,000 scene
// objects through Draw against the same buffers drawn by a bare loop of GL calls (the baseline).
#include "gl/uglObjects.h"
#include "support/HeadlessGL.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The sphere is made once outside the loop, so the time is that of UpdateVBO alone, called again
// and again on the same object. The counter is read after the loop and describes the last mesh
// built.
void BM_BuildSphereMesh(benchmark::State& state)
{
    TglSphere sphere;
    sphere.StackCount = 256;
    sphere.SliceCount = 256;
    for (auto _ : state)
        sphere.UpdateVBO();
    state.counters["vertices"] = static_cast<double>(sphere.VertexBuffer->Count);
}
BENCHMARK(BM_BuildSphereMesh)->Unit(benchmark::kMillisecond);

// 500 cubes and 500 spheres on a grid, drawn into an offscreen framebuffer.
struct TScene {
    TgluFrameBufferObject fbo;
    std::vector<std::unique_ptr<TglDrawObject>> objects;

    TScene()
    {
        fbo.SetWidth(256);
        fbo.SetHeight(256);
        for (int i = 0; i < 1000; ++i) {
            std::unique_ptr<TglDrawObject> object;
            // Odd indices give spheres and even ones cubes, so neighbouring draws alternate
            // between the two shapes.
            if (i % 2)
                object = std::make_unique<TglSphere>();
            else
                object = std::make_unique<TglCube>();
            // 40 columns by 25 rows. The row needs the integer division: object 999 lies in column
            // 39 and row 24, which gives x = 0.95 and y = 0.92.
            const float x = static_cast<float>(i % 40) / 20.0f - 1.0f,
                        y = static_cast<float>(i / 40) / 12.5f - 1.0f;
            object->Matrix = MatrixMultiply(TranslationMatrix({x, y, 0}), ScaleMatrix({0.04f, 0.04f, 0.04f}));
            object->Color = {x, y, 0.5f, 1};
            objects.push_back(std::move(object));
        }
        // One frame first, so the driver's first-use work falls on neither measurement.
        Begin();
        // The matrices are left out here, since this frame is not measured and its picture does
        // not matter.
        for (const auto& object : objects)
            object->Draw(0);
        End();
    }

    // Both benchmarks start their frames here and so share one view. The volume reaches 1.1, a
    // little past the grid's outermost centres at -1. The matrix mode stays on GL_MODELVIEW, which
    // the callers' glPushMatrix and glMultMatrixf rely on.
    void Begin()
    {
        fbo.Bind();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1.1, 1.1, -1.1, 1.1, -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void End()
    {
        // Waits until the drawing is done; without it the loop would time little more than the
        // queueing of commands.
        glFinish();
        fbo.Unbind();
    }
};

std::unique_ptr<TScene> g_scene;

// Built on first use, so a GL context must be current by then. Both benchmarks call it before
// their timed loop and draw the same objects.
TScene& Scene()
{
    if (!g_scene)
        g_scene = std::make_unique<TScene>();
    return *g_scene;
}

void BM_DrawScene1000(benchmark::State& state)
{
    TScene& scene = Scene();
    for (auto _ : state) {
        scene.Begin();
        for (const auto& object : scene.objects) {
            glPushMatrix();
            glMultMatrixf(object->Matrix.data());
            object->Draw(0);
            glPopMatrix();
        }
        scene.End();
    }
}

void BM_DrawRaw1000(benchmark::State& state)
{
    TScene& scene = Scene();
    // The strip tables as the multi-draw call takes them, prepared once like the objects do.
    struct TStrips {
        std::vector<GLsizei> counts;
        std::vector<const void*> offsets;
    };
    std::vector<TStrips> strips;
    for (const auto& object : scene.objects) {
        TStrips s;
        // The table holds n counts followed by n offsets: with six entries, strip 0 takes its
        // count from entry 0 and its offset from entry 3.
        const std::size_t n = object->StripTable.size() / 2;
        for (std::size_t k = 0; k < n; ++k) {
            s.counts.push_back(static_cast<GLsizei>(object->StripTable[k]));
            s.offsets.push_back(
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(object->StripTable[n + k])));
        }
        strips.push_back(std::move(s));
    }
    for (auto _ : state) {
        scene.Begin();
        for (std::size_t i = 0; i < scene.objects.size(); ++i) {
            const TglDrawObject& object = *scene.objects[i];
            glPushMatrix();
            glMultMatrixf(object.Matrix.data());
            glColor4fv(&object.Color.x);
            glBindBuffer(GL_ARRAY_BUFFER, object.VertexBuffer->ID);
            glEnableClientState(GL_VERTEX_ARRAY);
            // Vertices lie 32 bytes apart with the position first; the rest of each vertex is
            // skipped.
            glVertexPointer(3, GL_FLOAT, 32, nullptr);
            if (object.IndexBuffer) {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object.IndexBuffer->ID);
                glMultiDrawElements(GL_QUAD_STRIP, strips[i].counts.data(), GL_UNSIGNED_INT,
                                    strips[i].offsets.data(), static_cast<GLsizei>(strips[i].counts.size()));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            } else {
                // Without an index buffer the object is drawn as 24 vertices, six faces of four
                // corners.
                glDrawArrays(GL_QUADS, 0, 24);
            }
            glDisableClientState(GL_VERTEX_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glPopMatrix();
        }
        scene.End();
    }
}
// Benchmarks run in the order they are registered, so the baseline comes first.
BENCHMARK(BM_DrawRaw1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawScene1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Declared first, so the context outlives everything below that uses GL.
    THeadlessGL gl;
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter("BM_DrawRaw1000", "BM_DrawScene1000", 1.15);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_scene.reset(); // its GL objects go while the context is current
    return 0;
}
