/*
 * Computes axis-aligned boxes for scene objects in world space and places the camera so that such
 * a box fits the view. Each object kind supplies a box in its own coordinates, which the product
 * of the matrices on its path from the root carries into the world. Empty optionals stand for
 * "nothing to measure" throughout, so an unknown kind or a non-finite matrix drops out without
 * spoiling the union.
 */
#include "gl/uSceneBounds.h"

#include "gl/uScene.h"
#include "gl/uglModel.h"
#include "gl/uglObjects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The view's half angle is 22.5 degrees; the sphere keeps a tenth of the view free around it.
constexpr double kHalfFovY = 22.5 * std::numbers::pi / 180.0;
constexpr double kRoom = 1.1;
// A point-sized box still gets a view of some size.
constexpr float kMinRadius = 0.5f;

// Reads the matrix column by column, with the translation in elements 12 to 14. The bottom row is
// ignored, so the matrix must be affine.
TgluVector3f Transform(const TgluMatrix4f& m, const TgluVector3f& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

TBounds Box(float x, float y, float z)
{
    return {{-x, -y, -z}, {x, y, z}};
}

void Include(std::optional<TBounds>& into, const TBounds& box)
{
    if (!into) {
        into = box;
        return;
    }
    into->Min = {std::min(into->Min.x, box.Min.x), std::min(into->Min.y, box.Min.y),
                 std::min(into->Min.z, box.Min.z)};
    into->Max = {std::max(into->Max.x, box.Max.x), std::max(into->Max.y, box.Max.y),
                 std::max(into->Max.z, box.Max.z)};
}

std::optional<TBounds> Transformed(const TBounds& box, const TgluMatrix4f& matrix)
{
    std::optional<TBounds> result;
    // All eight corners are needed because a rotation can make any of them the extreme one. The
    // bits of `corner` pick the sides: 5 takes Max.x, Min.y and Max.z.
    for (int corner = 0; corner < 8; ++corner) {
        const TgluVector3f p =
            Transform(matrix, {corner & 1 ? box.Max.x : box.Min.x, corner & 2 ? box.Max.y : box.Min.y,
                               corner & 4 ? box.Max.z : box.Min.z});
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return std::nullopt;
        Include(result, {p, p});
    }
    return result;
}

void CollectDrawables(const TSceneNode& node, const TgluMatrix4f& parent, std::optional<TBounds>& into)
{
    // A node that is not drawable adds no box, but its matrix still applies to its children.
    const TgluMatrix4f matrix = node.Object ? MatrixMultiply(parent, node.Object->Matrix) : parent;
    if (node.Object && node.Object->IsDrawable())
        if (const std::optional<TBounds> own = ObjectBounds(*node.Object))
            if (const std::optional<TBounds> world = Transformed(*own, matrix))
                Include(into, *world);
    for (const auto& child : node.Children)
        CollectDrawables(*child, matrix, into);
}

} // namespace

TgluMatrix4f WorldMatrix(const TSceneNode& node)
{
    TgluMatrix4f matrix = IdentityMatrix();
    // Climbs to the root and multiplies each ancestor on the left, which gives the same order as
    // the descent in CollectDrawables.
    for (const TSceneNode* at = &node; at; at = at->Parent)
        if (at->Object)
            matrix = MatrixMultiply(at->Object->Matrix, matrix);
    return matrix;
}

std::optional<TBounds> ObjectBounds(const TglObject& object)
{
    switch (object.Kind) {
    case okPlane:
        return TBounds{{-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}};
    case okCube:
        return Box(0.5f, 0.5f, 0.5f);
    case okSphere: {
        // The rings' radius is sin(theta) + BasicRadius; the poles sit at y = +-1.
        const auto& sphere = static_cast<const TglSphere&>(object);
        // The sine is at most 1, so a BasicRadius of 0.5 gives 1.5; abs covers a negative one.
        // Height is unaffected.
        const float r = 1 + std::abs(sphere.BasicRadius);
        return Box(r, 1, r);
    }
    case okCylinder: {
        const auto& cylinder = static_cast<const TglCylinder&>(object);
        const float r = std::max({1.0f, std::abs(cylinder.TopRadius), std::abs(cylinder.BottomRadius)});
        const float half = cylinder.Height / 2;
        // Height 2, Bottom 0.5 and Top 1 give -1.5, -1, 1 and 2, so y runs from -1.5 to 2. Taking
        // the minimum and maximum keeps the box ordered when a value is negative.
        const float ys[] = {-half - cylinder.Bottom, -half, half, half + cylinder.Top};
        return TBounds{{-r, *std::min_element(std::begin(ys), std::end(ys)), -r},
                       {r, *std::max_element(std::begin(ys), std::end(ys)), r}};
    }
    case okModel: {
        const auto& model = static_cast<const TglModel&>(object);
        return TBounds{model.Min, model.Max};
    }
    case okLight:
        return Box(0.5f, 0.5f, 0.5f);
    default:
        return std::nullopt;
    }
}

std::optional<TBounds> NodeWorldBounds(const TSceneNode& node)
{
    if (!node.Object)
        return std::nullopt;
    // There is no IsDrawable test here, unlike in SceneWorldBounds, so a single light can be
    // measured too.
    const std::optional<TBounds> own = ObjectBounds(*node.Object);
    return own ? Transformed(*own, WorldMatrix(node)) : std::nullopt;
}

std::optional<TBounds> SceneWorldBounds(const TScene& scene)
{
    std::optional<TBounds> bounds;
    CollectDrawables(*scene.Root(), IdentityMatrix(), bounds);
    return bounds;
}

void FrameBounds(TSceneCamera& camera, const TBounds& bounds, double aspect)
{
    const TgluVector3f centre{(bounds.Min.x + bounds.Max.x) / 2, (bounds.Min.y + bounds.Max.y) / 2,
                              (bounds.Min.z + bounds.Max.z) / 2};
    // Half the box's diagonal: the sphere around the box fits from any angle, so the camera's
    // rotation can stay as it is.
    const float radius =
        std::max(kMinRadius,
                 VectorLength({bounds.Max.x - centre.x, bounds.Max.y - centre.y, bounds.Max.z - centre.z}));
    // The centre needs its own test: an infinite Max.x can make the length NaN, which std::max
    // replaces with kMinRadius.
    if (!std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z))
        return;
    // A panel narrower than high sees less to the sides than up and down.
    const double halfFovX = std::atan(std::tan(kHalfFovY) * (aspect > 0 ? aspect : 1));
    // An aspect of 0.5 narrows the half angle to about 11.7 degrees; from 1 upwards it stays at
    // 22.5.
    const double halfFov = std::min(kHalfFovY, halfFovX);
    // The camera's matrix moves the scene by Target before it turns it, so the target is the negated
    // centre; the distance is along the view's -z, hence negative.
    camera.Target = {-centre.x, -centre.y, -centre.z};
    // Sine rather than tangent, because the view's edge must touch the sphere and not a flat disc.
    // Radius 1 at 22.5 degrees gives about -2.87.
    camera.Distance = static_cast<float>(-radius * kRoom / std::sin(halfFov));
}
