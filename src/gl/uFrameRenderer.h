// Draws a scene: the objects (lit, textured and shaded by the program as the scene's switches say), the
// axis markers and the selected object's handles, then the post-processing pass; and the pick pass that
// finds the node or handle under a point. It draws into whatever framebuffer is bound, the render
// window's panel or an offscreen buffer, and needs nothing but a current context.
#pragma once

#include <epoxy/gl.h>

#include "gl/uglUtils.h"

#include <QImage>

class TScene;
class TSceneNode;
class TSceneUniforms;
class TShaderInputs;
class TUniformValues;
class TglShaderProgram;

class TFrameRenderer {
public:
    // One frame of width x height device pixels into the bound framebuffer. With the shader switch on,
    // `program` (may be null) is bound with its `inputs` (may be null) set for that size. A canvas draws
    // the program (when it linked) on one quad over the frame, whatever the switches say. Raises
    // EShadeforge when the post-processing buffer cannot be bound; the scene's switch is then off and
    // nothing was drawn.
    // Without `markers` the axes and the selected object's handles are left out.
    void DrawFrame(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs, int width, int height,
                   bool markers = true);

    // One frame drawn into an offscreen buffer of width x height pixels (1 up to the driver's limit) and
    // read back, top row first: the picture alone, without axes and handles. Raises EShadeforge when the
    // driver refuses a buffer of that size.
    QImage RenderImage(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs, int width,
                       int height);

    // The pick name under a point (device pixels, y from the bottom) of a frame of that size: a node's
    // pre-order index, ObjectCount + 1 .. + 3 for the selected object's X, Y and Z handles, 0 for none.
    // The pass draws in selection mode, so a complete framebuffer must be bound, as for a frame.
    // A canvas has nothing to pick (0).
    GLuint Pick(TScene& scene, int width, int height, int x, int y);

    // The bound framebuffer's pixels, top row first: the back buffer of a window, else the colour
    // attachment of an offscreen buffer.
    static QImage ReadPixels(int width, int height);

    // The values of the program's own uniforms, set whenever the program is bound (may be null).
    TUniformValues* Uniforms = nullptr;

private:
    void SetProjection(double aspect) const;
    void SetCamera(const TScene& scene) const;
    // `model` is the parent's model matrix; with `uniforms` each drawable sets its own matrices.
    void DrawTree(const TSceneNode* node, std::uint32_t flags, GLuint& index, const TgluMatrix4f& model,
                  const TSceneUniforms* uniforms = nullptr) const;
    void DrawMarkers(const TScene& scene) const;
    void DrawSelectedHandles(const TScene& scene, bool picking) const;
    void DrawCanvas(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs, int width,
                    int height) const;
    void DrawPostProcessing(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs, int width,
                            int height) const;
    void BindProgram(TglShaderProgram& program, TShaderInputs* inputs, int width, int height) const;
    static void ApplySwitches(const TScene& scene);
};
