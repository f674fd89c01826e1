// The transforms, the camera and the light a core-profile or ES shader reads in place of the built-in
// matrices and gl_LightSource: u_modelMatrix and the like, set per object while the scene's tree is drawn
// with a program bound. A program that declares none of them costs one lookup per frame.
#pragma once

#include <epoxy/gl.h>

#include "gl/uglUtils.h"

#include <array>

// The light the uniforms describe: a position (w = 0 for a direction) in world space and a colour.
struct TSceneLight {
    TgluVector4f Position{0, 0, 0, 1};
    TgluVector3f Color{1, 1, 1};
};

class TSceneUniforms {
public:
    enum TName : int {
        unModel,
        unView,
        unProjection,
        unModelView,
        unModelViewProjection,
        unNormal,
        unCameraPosition,
        unLightPosition,
        unLightColor,
        unCount
    };
    static constexpr const char* kNames[unCount] = {"u_modelMatrix",
                                                    "u_viewMatrix",
                                                    "u_projectionMatrix",
                                                    "u_modelViewMatrix",
                                                    "u_modelViewProjectionMatrix",
                                                    "u_normalMatrix",
                                                    "u_cameraPosition",
                                                    "u_lightPosition",
                                                    "u_lightColor"};

    // Finds the names the bound `program` declares and sets the frame's view, projection, camera and
    // light. The view is a rigid motion (rotations and translations), as the scene's camera makes it.
    void Begin(GLuint program, const TgluMatrix4f& view, const TgluMatrix4f& projection,
               const TSceneLight& light);
    // The matrices of one object, whose model matrix takes its vertices to world space.
    void SetModel(const TgluMatrix4f& model) const;
    bool Used() const { return m_used; }

private:
    struct TLocation {
        GLint Location = -1;
        GLenum Type = 0;
    };
    std::array<TLocation, unCount> m_locations{};
    TgluMatrix4f m_view{};
    TgluMatrix4f m_projection{};
    bool m_used = false;
};

// Where a rigid view (rotations and translations) puts the camera in world space: -R^T t.
TgluVector4f CameraPosition(const TgluMatrix4f& view);

// The light of a light object at `position` (its own coordinates) under `model`, in world space.
TSceneLight WorldLight(const TgluMatrix4f& model, const TgluVector4f& position, const TgluVector4f& diffuse);

// The upper 3 x 3 of a matrix, inverted and transposed (column-major): what takes normals along when
// the matrix moves points. A singular matrix gives zeros.
std::array<float, 9> NormalMatrix(const TgluMatrix4f& matrix);
