// The world boxes of "Frame selected" against what the driver draws: each shape kind, placed under a
// parent, scaled and turned, lies inside its box and, framed, inside the view.
#include "GLTestContext.h"

#include "gl/uFrameRenderer.h"
#include "gl/uScene.h"
#include "gl/uSceneBounds.h"
#include "gl/uglTextureList.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr int kWidth = 320, kHeight = 200;

class SceneBounds : public GLTest {
protected:
    void TearDown() override { Scene.ReleaseGLObjects(); }

    // The rectangle of lit pixels; empty when nothing was drawn.
    QRect DrawnArea()
    {
        const QImage image = Renderer.RenderImage(Scene, nullptr, nullptr, kWidth, kHeight);
        QRect area;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 40)
                    area |= QRect(x, y, 1, 1);
        return area;
    }

    // Where a scene point lands in the frame (top-left origin) for the scene's camera.
    QPointF FramePoint(const TgluVector3f& point) const
    {
        const TSceneCamera& camera = Scene.Camera;
        TgluMatrix4f view = TranslationMatrix({0, 0, camera.Distance});
        view = MatrixMultiply(view, RotationMatrix({1, 0, 0}, camera.RotX));
        view = MatrixMultiply(view, RotationMatrix({0, 1, 0}, camera.RotY));
        view = MatrixMultiply(view, TranslationMatrix(camera.Target));
        const float in[4] = {point.x, point.y, point.z, 1};
        float eye[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                eye[row] += view[static_cast<std::size_t>(k * 4 + row)] * in[k];
        const double f = 1.0 / std::tan(45.0 * std::numbers::pi / 360.0);
        const double ndcX = f / (double(kWidth) / kHeight) * eye[0] / -eye[2];
        const double ndcY = f * eye[1] / -eye[2];
        return {(ndcX + 1) / 2 * kWidth, (1 - ndcY) / 2 * kHeight};
    }

    // The rectangle the box's corners span in the frame.
    QRectF ProjectedBox(const TBounds& box) const
    {
        QRectF rect;
        for (int corner = 0; corner < 8; ++corner) {
            const QPointF p =
                FramePoint({corner & 1 ? box.Max.x : box.Min.x, corner & 2 ? box.Max.y : box.Min.y,
                            corner & 4 ? box.Max.z : box.Min.z});
            rect |= QRectF(p, QSizeF(0.001, 0.001));
        }
        return rect;
    }

    TglTextureList Textures;
    TScene Scene{Textures};
    TFrameRenderer Renderer;
};

} // namespace

TEST_F(SceneBounds, EachShapeFramedFillsTheViewInsideItsBorder)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TglObject>()> make;
    };
    const Case cases[] = {
        {"plane", [] { return std::make_unique<TglPlane>(); }},
        {"cube", [] { return std::make_unique<TglCube>(); }},
        {"sphere with a basic radius",
         [] {
             auto sphere = std::make_unique<TglSphere>();
             sphere->BasicRadius = 1.5f;
             sphere->UpdateVBO();
             return sphere;
         }},
        {"cylinder with caps beyond its height",
         [] {
             auto cylinder = std::make_unique<TglCylinder>();
             cylinder->Height = 3;
             cylinder->Top = 1;
             cylinder->BottomRadius = 2;
             cylinder->UpdateVBO();
             return cylinder;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene.Clear();
        Scene.Switches.FrontMode = Scene.Switches.BackMode = 2;
        auto parent = std::make_unique<TglCube>();
        parent->Matrix = TranslationMatrix({30, -5, 12});
        parent->Color = {0, 0, 0, 1};
        TSceneNode* holder = Scene.AddNode(Scene.Root(), std::move(parent));
        std::unique_ptr<TglObject> object = c.make();
        object->Matrix = MatrixMultiply(RotationMatrix({1, 1, 0}, 40), ScaleMatrix({2, 1, 1}));
        TSceneNode* node = Scene.AddNode(holder, std::move(object));

        const std::optional<TBounds> bounds = NodeWorldBounds(*node);
        ASSERT_TRUE(bounds);
        FrameBounds(Scene.Camera, *bounds, double(kWidth) / kHeight);
        const QRect area = DrawnArea();
        ASSERT_FALSE(area.isEmpty());
        EXPECT_GT(area.left(), 0);
        EXPECT_GT(area.top(), 0);
        EXPECT_LT(area.right(), kWidth - 1);
        EXPECT_LT(area.bottom(), kHeight - 1);
        // Every drawn pixel lies inside the box (a pixel of rounding aside): a box too small for its
        // shape would frame it cut off.
        const QRectF box = ProjectedBox(*bounds).adjusted(-1.5, -1.5, 1.5, 1.5);
        EXPECT_TRUE(box.contains(QRectF(area)))
            << area.left() << "," << area.top() << " " << area.width() << " x " << area.height()
            << " outside " << box.left() << "," << box.top() << " " << box.width() << " x " << box.height();
        // Framed, not lost in the distance.
        EXPECT_GT(std::max(area.width(), area.height()), kHeight / 3)
            << area.width() << " x " << area.height();
    }
}
