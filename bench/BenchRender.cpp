// The render window's frame on the X server of DISPLAY (run it under xvfb-run): 1,000 scene objects
// drawn through RenderFrame against the same buffers drawn by a bare loop of GL calls with the same camera
// and swap (the baseline). Both are warmed up before either is timed, so neither pays the driver's
// first-use work.
#include "core/language/uglslData.h"
#include "gl/uglObjects.h"
#include "support/DefaultDatabase.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uVertexShaderEditorForm.h"
#include "ui/log/uLogForm.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uRenderForm.h"
#include "ui/render/uRenderPanel.h"
#include "ui/render/uTextureForm.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QTest>
#include <QTreeView>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Fills the render window with small cubes and spheres and draws that scene in two ways: RawFrame
// issues the GL calls itself from the objects' own buffers and matrices, SceneFrame goes through
// the form's RenderFrame. The constructor makes the context current before it creates the objects,
// and throws if there is no context or the window does not appear. main creates g_bench, runs both
// ways 20 times, and only then lets the reporter time them.
struct TBench : TRenderWindows {
    // Borrowed pointers: the owning unique_ptr is passed on to the form, so an entry is usable
    // only while its node stays in the scene.
    std::vector<TglDrawObject*> Objects;
    // The strip tables as the multi-draw call takes them, prepared once like the objects do.
    struct TStrips {
        std::vector<GLsizei> Counts;
        std::vector<const void*> Offsets;
    };
    // Strips[i] belongs to Objects[i]. Each object gets an entry, even one with an empty strip
    // table, or the indexes would drift apart.
    std::vector<TStrips> Strips;

    TBench()
    {
        if (!Form.Initialize() || !Form.ContextReady)
            throw std::runtime_error("no render context");
        Form.MakeCurrent();
        for (int i = 0; i < 1000; ++i) {
            std::unique_ptr<TglDrawObject> object;
            if (i % 2)
                object = std::make_unique<TglSphere>();
            else
                object = std::make_unique<TglCube>();
            // A grid of 40 columns and 25 rows; i / 40 is an integer division on purpose. Object
            // 999 sits in column 39, row 24, which gives x = 3.8 and y = 4.
            const float x = static_cast<float>(i % 40) / 5.0f - 4.0f,
                        y = static_cast<float>(i / 40) / 3.0f - 4.0f;
            object->Matrix = MatrixMultiply(TranslationMatrix({x, y, 0}), ScaleMatrix({0.1f, 0.1f, 0.1f}));
            object->Color = {x, y, 0.5f, 1};
            // Taken before the move into AddObjectNode, which leaves object empty.
            Objects.push_back(object.get());
            TStrips strips;
            // The table holds the counts first and the offsets after them: with 6 entries n is 3,
            // and strip 1 takes its count from entry 1 and its offset from entry 4.
            const std::size_t n = object->StripTable.size() / 2;
            for (std::size_t k = 0; k < n; ++k) {
                strips.Counts.push_back(static_cast<GLsizei>(object->StripTable[k]));
                // While an element array buffer is bound, GL reads these pointers as byte offsets
                // into it, not as addresses.
                strips.Offsets.push_back(
                    reinterpret_cast<const void*>(static_cast<std::uintptr_t>(object->StripTable[n + k])));
            }
            Strips.push_back(std::move(strips));
            Form.AddObjectNode(Form.Scene().Root(), std::move(object));
        }
        Form.SetCurrentNode(Form.Scene().Root());
        Form.show();
        if (!QTest::qWaitForWindowExposed(&Form))
            throw std::runtime_error("the render window did not show");
        // Waiting for the window has run the event loop, so the context is taken again rather than
        // relying on what that left current.
        Form.MakeCurrent();
    }

    void RawFrame()
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Each call multiplies on the right, so a vertex meets them in reverse: the object's
        // matrix, RotY, RotX, and last the shift by Distance.
        glTranslatef(0, 0, Form.Scene().Camera.Distance);
        glRotatef(Form.Scene().Camera.RotX, 1, 0, 0);
        glRotatef(Form.Scene().Camera.RotY, 0, 1, 0);
        for (std::size_t i = 0; i < Objects.size(); ++i) {
            const TglDrawObject* object = Objects[i];
            glPushMatrix();
            glMultMatrixf(object->Matrix.data());
            glColor4fv(&object->Color.x);
            glBindBuffer(GL_ARRAY_BUFFER, object->VertexBuffer->ID);
            glEnableClientState(GL_VERTEX_ARRAY);
            // The position is the first three floats of a 32-byte vertex; the remaining 20 bytes
            // are stepped over.
            glVertexPointer(3, GL_FLOAT, 32, nullptr);
            if (object->IndexBuffer) {
                const TStrips& strips = Strips[i];
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object->IndexBuffer->ID);
                glMultiDrawElements(GL_QUAD_STRIP, strips.Counts.data(), GL_UNSIGNED_INT,
                                    strips.Offsets.data(), static_cast<GLsizei>(strips.Counts.size()));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            } else {
                // 24 vertices make 6 quads, the faces of a cube. The fixed number holds only while
                // the constructor adds no other kind without an index buffer.
                glDrawArrays(GL_QUADS, 0, 24);
            }
            glDisableClientState(GL_VERTEX_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            // Brings back the camera matrix, so the next object does not inherit this one's
            // placement.
            glPopMatrix();
        }
        // Waits for the drawing to be done; otherwise the loop would mostly time the queuing of
        // commands.
        glFinish();
        Form.Context.Context->swapBuffers(Form.RenderPanel);
    }

    void SceneFrame()
    {
        Form.RenderFrame();
        glFinish();
    }
};

std::unique_ptr<TBench> g_bench;

void BM_RenderRaw1000(benchmark::State& state)
{
    for (auto _ : state)
        g_bench->RawFrame();
}

void BM_RenderFrame1000(benchmark::State& state)
{
    for (auto _ : state)
        g_bench->SceneFrame();
}
BENCHMARK(BM_RenderRaw1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The default database, copied so that its save at exit never touches the build's copy.
    TempDir base;
    CopyDefaultDatabase(base.Path());
    // Set before the first GetGlslData, so that the data comes from the temporary copy.
    SetGlslDataLocation(base.Path(), nullptr);
    (void)GetGlslData();
    g_bench = std::make_unique<TBench>();
    // Warm-up: both loops run until the driver's caches are filled.
    for (int i = 0; i < 20; ++i) {
        g_bench->RawFrame();
        g_bench->SceneFrame();
    }
    benchmark::Initialize(&argc, argv);
    // The goal lets RenderFrame take up to 15% longer than the bare loop.
    TRatioReporter reporter("BM_RenderRaw1000", "BM_RenderFrame1000", 1.15);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A global would otherwise outlive application, and the window in it must go while the
    // QApplication still exists.
    g_bench.reset();
    FreeGlslData();
    return 0;
}
