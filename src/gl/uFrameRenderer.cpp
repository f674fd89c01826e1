/*
 * Turns a scene into fixed-function OpenGL calls, with an optional shader program on top.
 * DrawFrame sets switches, viewport, projection and camera, then walks the node tree, first for
 * the lights if lighting is on and then for the drawables; a canvas scene is handed to DrawCanvas
 * instead. RenderImage wraps a frame in an offscreen buffer, and Pick repeats the same projection,
 * camera and walk in selection mode, so its hits match the picture. The methods pass state to each
 * other through GL's matrix stacks and the bound framebuffer, so projection, camera and tree must
 * come in that order.
 */
#include "gl/uFrameRenderer.h"

#include "gl/uScene.h"
#include "gl/uSceneUniforms.h"
#include "gl/uShaderInputs.h"
#include "gl/uUniformValues.h"
#include "gl/uglObjects.h"
#include "gl/uglShader.h"
#include "gl/uglTexture.h"
#include "gl/uglTextureList.h"
#include "gl/uglUtils.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Indexed by the scene's FrontMode and BackMode: 0 draws points, 1 lines, 2 filled faces.
constexpr GLenum kPolygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
// Draw flags of the tree walk beside dfLighting and dfTexturing: drawables, and their pick names.
constexpr std::uint32_t kDrawables = 0x01;
constexpr std::uint32_t kPickNames = 0x04;

// Red, green and blue lines of this length along the X, Y and Z axes from the origin.
void DrawAxisLines(float length)
{
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        // The comparisons turn into 1 or 0: axis 1 gives the colour (0, 1, 0) and the end point
        // (0, length, 0).
        glColor3f(axis == 0, axis == 1, axis == 2);
        glVertex3f(0, 0, 0);
        glVertex3f(axis == 0 ? length : 0, axis == 1 ? length : 0, axis == 2 ? length : 0);
    }
    glEnd();
}

// The first light object of the tree in world space; without one, a white light at the camera.
TSceneLight FindSceneLight(const TSceneNode* root, const TgluVector4f& camera)
{
    // A node still to visit. Model holds the product of its ancestors' matrices; the node's own is
    // multiplied in when it is popped.
    struct TOpen {
        const TSceneNode* Node;
        TgluMatrix4f Model;
    };
    std::vector<TOpen> open{{root, IdentityMatrix()}};
    while (!open.empty()) {
        TOpen at = open.back();
        open.pop_back();
        if (!at.Node)
            continue;
        if (const TglObject* object = at.Node->Object.get()) {
            // The same product DrawTree builds, so the light and the drawables share one world
            // space.
            at.Model = MatrixMultiply(at.Model, object->Matrix);
            if (object->Kind == okLight) {
                const auto* light = static_cast<const TglLightObj*>(object);
                return WorldLight(at.Model, light->Position, light->Diffuse);
            }
        }
        // Pre-order: the first child is taken next.
        for (auto child = at.Node->Children.rbegin(); child != at.Node->Children.rend(); ++child)
            open.push_back({child->get(), at.Model});
    }
    return {camera, {1, 1, 1}};
}

// Reads the top of a matrix stack in GL's column order. The argument is a query name such as
// GL_MODELVIEW_MATRIX, not a matrix mode such as GL_MODELVIEW.
TgluMatrix4f CurrentMatrix(GLenum which)
{
    TgluMatrix4f matrix{};
    glGetFloatv(which, matrix.data());
    return matrix;
}

} // namespace

// Multiplies onto the current matrix instead of loading it, so that Pick can put its region
// transform in front. The caller selects GL_PROJECTION and loads the identity first. The array is
// in column order: each line of four is one column, and the -1 copies -z into w for the
// perspective division. With f = 2.414 and an aspect of 2, x is scaled by 1.207.
void TFrameRenderer::SetProjection(double aspect) const
{
    const double fovy = 45.0 * std::numbers::pi / 180.0;
    const double f = 1.0 / std::tan(fovy / 2);
    const double zNear = 0.01, zFar = 1000;
    // clang-format off
    const GLdouble m[16] = {f / aspect, 0, 0, 0,
                            0, f, 0, 0,
                            0, 0, (zFar + zNear) / (zNear - zFar), -1,
                            0, 0, 2 * zFar * zNear / (zNear - zFar), 0};
    // clang-format on
    glMultMatrixd(m);
}

// GL applies the last call to a vertex first: it is moved by Target, turned about Y, then about X,
// and shifted along Z by Distance. The point at -Target is therefore the centre of rotation.
// GL_MODELVIEW stays the current mode, which DrawTree's push and pop rely on.
void TFrameRenderer::SetCamera(const TScene& scene) const
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, scene.Camera.Distance);
    glRotatef(scene.Camera.RotX, 1, 0, 0);
    glRotatef(scene.Camera.RotY, 0, 1, 0);
    glTranslatef(scene.Camera.Target.x, scene.Camera.Target.y, scene.Camera.Target.z);
}

void TFrameRenderer::ApplySwitches(const TScene& scene)
{
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    scene.Switches.CullFace ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    const std::pair<std::int32_t, GLenum> faces[] = {{scene.Switches.FrontMode, GL_FRONT},
                                                     {scene.Switches.BackMode, GL_BACK}};
    // A mode outside 0 to 2 leaves that face's polygon mode as it was.
    for (const auto& [mode, face] : faces)
        if (mode >= 0 && mode <= 2)
            glPolygonMode(face, kPolygonModes[mode]);
}

void TFrameRenderer::BindProgram(TglShaderProgram& program, TShaderInputs* inputs, int width,
                                 int height) const
{
    // Bound before any values are applied, since glUniform writes to the program in use. A program
    // that did not link gets no values.
    program.Bind();
    if (program.Linked() && inputs)
        inputs->Apply(program.ID(), width, height);
    if (program.Linked() && Uniforms)
        Uniforms->Apply(program.ID());
}

void TFrameRenderer::DrawFrame(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs, int width,
                               int height, bool markers)
{
    // Height is a divisor for the aspect ratio below, so an empty frame ends here.
    if (width <= 0 || height <= 0)
        return;
    if (scene.Mode == TSceneMode::Canvas) {
        DrawCanvas(scene, program, inputs, width, height);
        return;
    }
    // Shadertoy's iChannelResolution: the sizes of the textures in slots 0-3.
    if (inputs)
        for (int slot = 0; slot < 4; ++slot) {
            // An empty slot is passed on as 0 x 0 instead of being skipped, so a removed texture
            // does not leave its size behind.
            const TglTexture* texture = scene.Textures().Texture(slot);
            inputs->SetChannelSize(slot, texture ? texture->Width() : 0, texture ? texture->Height() : 0);
        }
    ApplySwitches(scene);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetProjection(static_cast<double>(width) / height);

    TgluFrameBufferObject* postBuffer = scene.PostProcessBuffer();
    const bool postProcessing = scene.Switches.PostProcessing && postBuffer;
    if (postProcessing) {
        try {
            postBuffer->Bind();
        } catch (const EShadeforge&) {
            // Reported once by the caller: the pass stays off until it is asked for again.
            scene.Switches.PostProcessing = false;
            throw;
        }
    }

    // GL transforms a light's position by the modelview matrix of the moment it is set, so the
    // camera comes before the light walk.
    SetCamera(scene);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::uint32_t flags = kDrawables;
    GLuint index = 0;
    if (scene.Switches.Lighting) {
        // Lights deleted since the last frame must not keep shining.
        for (GLint light = 0; light < CurrentExtensions().MaxLights; ++light)
            glDisable(GL_LIGHT0 + static_cast<GLenum>(light));
        glEnable(GL_LIGHTING);
        // Lights get a walk of their own: one late in the tree must already shine on drawables
        // visited before it. Without kDrawables nothing is drawn here.
        DrawTree(scene.Root(), dfLighting, index, IdentityMatrix());
        flags |= dfLighting;
    }
    TSceneUniforms sceneUniforms;
    // With post-processing on, the program is kept for the full-window quad and the objects are
    // drawn without it.
    if (scene.Switches.Shader && !postProcessing && program) {
        BindProgram(*program, inputs, width, height);
        if (program->Linked()) {
            // Read before the walk, while the modelview matrix holds the camera alone.
            const TgluMatrix4f view = CurrentMatrix(GL_MODELVIEW_MATRIX);
            sceneUniforms.Begin(program->ID(), view, CurrentMatrix(GL_PROJECTION_MATRIX),
                                FindSceneLight(scene.Root(), CameraPosition(view)));
        }
    }
    if (scene.Switches.Texturing)
        flags |= dfTexturing;
    // The light walk advanced the counter; this walk numbers from the root again.
    index = 0;
    DrawTree(scene.Root(), flags, index, IdentityMatrix(), sceneUniforms.Used() ? &sceneUniforms : nullptr);
    glDisable(GL_LIGHTING);
    if (program)
        program->Unbind();

    if (markers) {
        // Every fragment passes, so the markers show through the objects. Lighting is already off,
        // so glColor decides their colour. GL_LESS is GL's default.
        glDepthFunc(GL_ALWAYS);
        glColor4f(1, 1, 1, 1);
        DrawMarkers(scene);
        glDepthFunc(GL_LESS);
    }

    // Comes after the markers, which went into the same buffer and so pass through the effect too.
    if (postProcessing)
        DrawPostProcessing(scene, program, inputs, width, height);
}

void TFrameRenderer::DrawCanvas(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs, int width,
                                int height) const
{
    // Whatever the scene's switches left behind must not cut or light the quads.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With both matrices at identity, a vertex shader that multiplies by them leaves the quad's
    // coordinates unchanged.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    TCanvasBuffers& buffers = scene.Buffers;
    if (buffers.Count() > 0) {
        // Buffers A..D in order, each into its own texture; then the frame's target again.
        GLint target = 0;
        // Asked for instead of assumed to be 0, because RenderImage has its own framebuffer bound
        // here.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        for (int index = 0; index < buffers.Count(); ++index) {
            TglShaderProgram* pass = buffers.Program(index);
            const auto [passWidth, passHeight] = buffers.BufferSize(index, width, height);
            // A pass that cannot run is skipped and the later ones still get their turn. BeginPass
            // is tested last, so a pass without a usable program is never begun.
            if (!pass || !pass->Linked() || !buffers.BeginPass(index, passWidth, passHeight))
                continue;
            // Comes before BindProgram, so that whatever it sets in the inputs is applied for this
            // pass.
            buffers.BindChannels(buffers.Settings(index).Channels, scene.Textures(), inputs);
            BindProgram(*pass, inputs, passWidth, passHeight);
            DrawClipSpaceQuad();
            pass->Unbind();
            buffers.EndPass(index);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    }

    // The passes may have had other sizes, so the viewport is set again for the frame.
    glViewport(0, 0, width, height);
    // Opaque black, which is all that remains when there is no linked program.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (program && program->Linked()) {
        // Without buffers the channels are slots 0-3 on units 0-3, as a shader's samplers expect them by
        // default numbering.
        buffers.BindChannels(buffers.ImageChannels, scene.Textures(), inputs);
        BindProgram(*program, inputs, width, height);
        DrawClipSpaceQuad();
        program->Unbind();
        TCanvasBuffers::UnbindChannels();
    }
    // The other switches turned off above are set again by the next scene frame, through
    // ApplySwitches and DrawFrame.
    glEnable(GL_DEPTH_TEST);
}

void TFrameRenderer::DrawPostProcessing(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs,
                                        int width, int height) const
{
    TgluFrameBufferObject& buffer = *scene.PostProcessBuffer();
    // Must come before the clear, which would otherwise wipe the picture just drawn into the
    // buffer.
    buffer.Unbind();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // A quad at distance 100 that fills the view of the 45 degree projection.
    const float h = std::tan(std::numbers::pi_v<float> / 8) * 100;
    // Half the quad's width. h is tan(22.5 degrees) * 100 = 41.4, so a frame of 1600 x 800 gives w
    // = 82.8.
    const float w = static_cast<float>(width) * h / static_cast<float>(height);
    glTranslatef(0, 0, -100);
    const bool shaded = scene.Switches.Shader && program;
    if (shaded)
        BindProgram(*program, inputs, width, height);
    // White leaves the texture's colours unchanged when GL modulates them with the current colour.
    glColor4f(1, 1, 1, 1);
    buffer.BindTexture(true);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-w, -h, 0);
    glTexCoord2f(1, 0);
    glVertex3f(w, -h, 0);
    glTexCoord2f(1, 1);
    glVertex3f(w, h, 0);
    glTexCoord2f(0, 1);
    glVertex3f(-w, h, 0);
    glEnd();
    buffer.UnbindTexture(true);
    if (shaded)
        program->Unbind();
}

QImage TFrameRenderer::RenderImage(TScene& scene, TglShaderProgram* program, TShaderInputs* inputs, int width,
                                   int height)
{
    TgluFrameBufferObject target;
    target.SetWidth(width);
    target.SetHeight(height);
    target.Bind();
    QImage image;
    try {
        DrawFrame(scene, program, inputs, width, height, false);
        // Read while the target is still bound, since ReadPixels takes whatever framebuffer is
        // current.
        image = ReadPixels(width, height);
    } catch (const EShadeforge&) {
        // DrawFrame raises when the post-processing buffer cannot be bound; the target is released
        // before the error goes on.
        target.Unbind();
        throw;
    }
    target.Unbind();
    return image;
}

GLuint TFrameRenderer::Pick(TScene& scene, int width, int height, int x, int y)
{
    if (width <= 0 || height <= 0 || scene.Mode == TSceneMode::Canvas)
        return 0;
    ApplySwitches(scene);
    glViewport(0, 0, width, height);
    // A hit record is a name count, the nearest and farthest depth, then the names: four entries
    // with one name, so 64 such records fit. The zero fill marks the end for the loop below.
    std::array<GLuint, 256> buffer{};
    // GL wants the buffer before selection mode is entered.
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The pick region: 5 x 5 pixels around the point fill the view.
    const double region = 5;
    // Issued before the projection, so it acts on projected coordinates. For width 800 and x = 600
    // the shift is (800 - 1200) / 5 = -80 and the scale 160; the point's 0.5 becomes 0.5 * 160 -
    // 80 = 0, the centre of the view.
    glTranslated((width - 2.0 * x) / region, (height - 2.0 * y) / region, 0);
    glScaled(width / region, height / region, 1);
    SetProjection(static_cast<double>(width) / height);

    SetCamera(scene);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glInitNames();
    // glLoadName replaces the top of the name stack and is an error on an empty one, so one entry
    // is pushed first.
    glPushName(0);
    GLuint index = 0;
    DrawTree(scene.Root(), kDrawables | kPickNames, index, IdentityMatrix());
    glDepthFunc(GL_ALWAYS);
    DrawSelectedHandles(scene, true);
    glDepthFunc(GL_LESS);
    // Leaving selection mode writes the last pending record and returns the number of hits.
    GLint hits = glRenderMode(GL_RENDER);
    // An overflowing buffer reports -1; what it holds is still read, record by record.
    if (hits < 0)
        hits = std::numeric_limits<GLint>::max();

    GLuint best = 0;
    GLuint minimum = std::numeric_limits<GLuint>::max();
    std::size_t at = 0;
    // When the count was replaced by the maximum, the loop ends at a zero name count or at a
    // record that would run past the buffer.
    for (GLint hit = 0; hit < hits && at + 3 <= buffer.size(); ++hit) {
        const GLuint names = buffer[at];
        // The nearest depth of the hit as an unsigned integer; smaller is closer to the camera.
        const GLuint depth = buffer[at + 1];
        if (names == 0 || at + 3 + names > buffer.size())
            break;
        // The last name of a record is the top of the name stack.
        const GLuint name = buffer[at + 3 + names - 1];
        // A handle wins over the object it sits on.
        if (depth < minimum || name > static_cast<GLuint>(scene.ObjectCount())) {
            // Handles are drawn after the tree, so their records come last and no object can
            // replace one.
            best = name;
            minimum = depth;
        }
        at += 3 + names;
    }
    return best;
}

// Drawables (kDrawables) with pick names (kPickNames), lights (dfLighting) and textures (dfTexturing); the
// selected object's handles are DrawSelectedHandles'.
void TFrameRenderer::DrawTree(const TSceneNode* node, std::uint32_t flags, GLuint& index,
                              const TgluMatrix4f& parentModel, const TSceneUniforms* uniforms) const
{
    if (!node)
        return;
    // Each non-null node takes a number, with or without an object: the root 0, its first child 1,
    // that child's first child 2. The counter is shared by reference through the recursion.
    const GLuint ownIndex = index++;
    // Popped only after the children, so they inherit this node's matrix and its siblings do not.
    glPushMatrix();
    TgluMatrix4f model = parentModel;
    if (TglObject* object = node->Object.get()) {
        glMultMatrixf(object->Matrix.data());
        // Only the uniforms need this product; the fixed pipeline uses GL's own stack.
        if (uniforms)
            model = MatrixMultiply(parentModel, object->Matrix);
        if (object->Kind == okLight && (flags & dfLighting))
            static_cast<TglLightObj*>(object)->Apply(false);
        if (object->IsDrawable() && (flags & kDrawables)) {
            if (flags & kPickNames)
                glLoadName(ownIndex);
            if (uniforms)
                uniforms->SetModel(model);
            static_cast<TglDrawObject*>(object)->Draw(flags);
        }
    }
    for (const auto& child : node->Children)
        DrawTree(child.get(), flags, index, model, uniforms);
    glPopMatrix();
}

void TFrameRenderer::DrawMarkers(const TScene& scene) const
{
    // Drawn with the modelview matrix SetCamera left, so these axes stand at the world's origin.
    DrawAxisLines(1);
    DrawSelectedHandles(scene, false);

    // The rotation centre.
    glLoadIdentity();
    // SetCamera's steps without the move by Target, which puts the cross on the point the view
    // turns about. The camera matrix is lost here, so nothing that needs it may follow.
    glTranslatef(0, 0, scene.Camera.Distance);
    glRotatef(scene.Camera.RotX, 1, 0, 0);
    glRotatef(scene.Camera.RotY, 0, 1, 0);
    DrawAxisLines(0.3f);
}

void TFrameRenderer::DrawSelectedHandles(const TScene& scene, bool picking) const
{
    // Only the selected object has handles: the walk goes straight down the path to it.
    const TSceneNode* selectedNode = scene.Selected();
    TglObject* selected = scene.SelectedObject();
    if (!selected)
        return;
    // Collected from the selected node up to the root, then multiplied in reverse, so the root's
    // matrix comes first as in DrawTree.
    std::vector<const TglObject*> path;
    for (const TSceneNode* node = selectedNode; node; node = node->Parent)
        if (const TglObject* object = node->Object.get())
            path.push_back(object);
    glPushMatrix();
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        glMultMatrixf((*it)->Matrix.data());
    // Pick names start just past ObjectCount: with a count of 7 the first handle is 8, which is
    // how Pick tells handles from nodes.
    const GLuint firstName = picking ? static_cast<GLuint>(scene.ObjectCount() + 1)
                                     : static_cast<GLuint>(scene.IndexOf(selectedNode));
    selected->DrawAxes(firstName, scene.ActiveAxes);
    glPopMatrix();
}

QImage TFrameRenderer::ReadPixels(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // Stays 0, the window's own framebuffer, where framebuffer objects are not supported.
    GLint readFramebuffer = 0;
    if (FrameBuffersSupported())
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &readFramebuffer);
    glReadBuffer(readFramebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    QImage image(width, height, QImage::Format_RGBX8888);
    // Four bytes per pixel make each row a multiple of 4, so GL's rows and the image's lines have
    // the same length.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    // GL delivers the bottom row first; the flip puts the top row first.
    return image.mirrored();
}
