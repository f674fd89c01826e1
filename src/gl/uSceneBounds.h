// Where the scene's objects lie in world space, and a camera placed to show them whole: the preview's
// "Frame selected".
#pragma once

#include "gl/uglUtils.h"

#include <optional>

class TScene;
class TglObject;
struct TSceneCamera;
struct TSceneNode;

// An axis-aligned box.
struct TBounds {
    TgluVector3f Min, Max;
};

// The node's matrix after its parents' (the matrix its object is drawn with).
TgluMatrix4f WorldMatrix(const TSceneNode& node);
// The object's box in its own space: a model's Min/Max, the shapes' sizes as their meshes are built, a
// unit box around a light's origin.
std::optional<TBounds> ObjectBounds(const TglObject& object);
// The box around the node's object in world space; none for a node without object.
std::optional<TBounds> NodeWorldBounds(const TSceneNode& node);
// The box around every drawable object of the scene (lights are left out: one far away would shrink
// the rest to a dot); none when there is no drawable.
std::optional<TBounds> SceneWorldBounds(const TScene& scene);
// Aims the camera at the box's centre from the distance at which its bounding sphere fits the 45-degree
// view of a panel `aspect` (width / height) wide, with a little room around; the rotation stays.
void FrameBounds(TSceneCamera& camera, const TBounds& bounds, double aspect);
