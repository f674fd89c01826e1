// The objects of the preview scene: planes, cubes, spheres and cylinders with their meshes in GL buffers,
// and lights (models read from mesh files are in gl/uglModel). Each draws itself through the fixed-function
// client arrays (which a bound shader program reads as its built-in attributes, gl_Vertex and the like) and,
// from the same buffer, through the generic attributes a core-profile shader declares (a_position and the
// like, see TSceneAttribute), and writes and reads its own record.
#pragma once

#include <epoxy/gl.h>

#include "gl/uSceneAttributes.h"
#include "gl/uglUtils.h"

#include <memory>
#include <string>
#include <vector>

class TglTextureList;

enum TglObjectKind : std::uint8_t {
    okNone = 0,
    okPlane = 100,
    okCube = 101,
    okSphere = 102,
    okCylinder = 103,
    okModel = 104,
    okLight = 200,
};

// Where an interleaved vertex of `Stride` bytes keeps its floats, in bytes from its start; -1 where the
// mesh has none (the generic attribute then reads its current value).
struct TMeshLayout {
    GLsizei Stride = 0;
    std::intptr_t Position = 0;  // 3 floats
    std::intptr_t TexCoord = -1; // 2 floats
    std::intptr_t Normal = -1;   // 3 floats
    std::intptr_t Tangent = -1;  // 4 floats
};

// Points the fixed-function arrays (texture coordinates with dfTexturing, normals with dfLighting) and
// the generic attributes at the bound vertex buffer; DisableMeshArrays undoes both.
void EnableMeshArrays(const TMeshLayout& layout, std::uint32_t flags);
void DisableMeshArrays();

// Draw flags of a frame.
constexpr std::uint32_t dfLighting = 0x08;
constexpr std::uint32_t dfTexturing = 0x10;

// Mesh parameters are held to this many divisions per direction, so no record can ask for a mesh
// larger than memory holds.
constexpr std::int32_t kMaxMeshDivisions = 1024;

class TglObject {
public:
    TglObject() = default;
    virtual ~TglObject() = default;
    TglObject(const TglObject&) = delete;
    TglObject& operator=(const TglObject&) = delete;

    // Three axis lines from the origin; active ones (bit 0 X, 1 Y, 2 Z) are drawn wider. With firstName
    // above 0 they carry the pick names firstName, firstName + 1 and firstName + 2.
    virtual void DrawAxes(GLuint firstName, std::uint32_t activeAxes);
    virtual void WriteToStream(TStream& stream);
    // Raises EShadeforge (EEndOfStream) where the counted or length-prefixed data ends early.
    virtual void ReadFromStream(TStream& stream);

    bool IsDrawable() const { return Kind >= 100 && Kind <= 199; }

    std::string Name;
    TgluMatrix4f Matrix = IdentityMatrix();
    std::uint8_t Kind = okNone;
};

class TglDrawObject : public TglObject {
public:
    TglDrawObject();

    // Releases the texture units this object bound (with the texturing flag and a texture list).
    virtual void UnbindTextures(std::uint32_t flags);
    // Colour, materials (dfLighting) and textures (dfTexturing); the shapes add their mesh.
    virtual void Draw(std::uint32_t flags);
    // Rebuilds the mesh from the current parameters.
    virtual void UpdateVBO() = 0;

    void WriteToStream(TStream& stream) override;
    void ReadFromStream(TStream& stream) override;

    std::unique_ptr<TgluBufferObject> VertexBuffer;
    TglTextureList* TextureList = nullptr;
    TgluVector4f Color{1, 1, 1, 1};
    TglMaterial FrontMaterial{{0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, 0};
    TglMaterial BackMaterial = FrontMaterial;
    // One slot number per texture unit; -1 for none.
    std::vector<std::int32_t> Textures;

protected:
    // Count entries, then byte offsets; the offsets as pointers for the multi-draw call.
    void BuildStripTable(std::int32_t strips, std::int32_t indicesPerStrip);
    void DrawStrips() const;
    // Colour, materials and textures, then the indexed strips of the mesh; for the round shapes.
    void DrawStripMesh(std::uint32_t flags);
    // x, y, z, s, t, nx, ny, nz: the cube's, the sphere's and the cylinder's vertices.
    static constexpr TMeshLayout kShapeLayout{8 * sizeof(float), 0, 3 * sizeof(float), 5 * sizeof(float)};

public:
    std::unique_ptr<TgluBufferObject> IndexBuffer; // null for the cube
    std::vector<std::uint32_t> StripTable;

private:
    std::vector<GLsizei> m_stripCounts;
    std::vector<const void*> m_stripOffsets;
};

class TglPlane : public TglDrawObject {
public:
    TglPlane();
    void Draw(std::uint32_t flags) override;
    void UpdateVBO() override;
    void WriteToStream(TStream& stream) override;
    void ReadFromStream(TStream& stream) override;

    std::int32_t hDivs = 10;
    std::int32_t vDivs = 10;
};

class TglCube : public TglDrawObject {
public:
    TglCube();
    void Draw(std::uint32_t flags) override;
    void UpdateVBO() override;
};

class TglSphere : public TglDrawObject {
public:
    TglSphere();
    void Draw(std::uint32_t flags) override;
    void UpdateVBO() override;
    void WriteToStream(TStream& stream) override;
    void ReadFromStream(TStream& stream) override;

    std::int32_t StackCount = 8;
    float StackStart = 0;
    float StackEnd = 1;
    std::int32_t SliceCount = 16;
    float SliceStart = 0;
    float SliceEnd = 1;
    float BasicRadius = 0;
};

class TglCylinder : public TglDrawObject {
public:
    TglCylinder();
    void Draw(std::uint32_t flags) override;
    void UpdateVBO() override;
    void WriteToStream(TStream& stream) override;
    void ReadFromStream(TStream& stream) override;

    std::int32_t StackCount = 3;
    std::int32_t SliceCount = 16;
    float SliceStart = 0;
    float SliceEnd = 1;
    float Height = 1;
    float Top = 0;
    float Bottom = 0;
    float TopRadius = 0;
    float BottomRadius = 0;
};

class TglLightObj : public TglObject {
public:
    TglLightObj();

    // Sets up GL_LIGHT0 + LightID at the current model-view origin; ids outside the driver's range
    // (negative ones included) are never applied.
    void Apply(bool enableLighting) const;
    void WriteToStream(TStream& stream) override;
    void ReadFromStream(TStream& stream) override;

    TgluVector4f Ambient{0.2f, 0.2f, 0.2f, 1};
    TgluVector4f Diffuse{0.8f, 0.8f, 0.8f, 1};
    TgluVector4f Specular{0, 0, 0, 1};
    TgluVector4f Position{0, 0, 0, 1};
    std::int32_t LightID = 0;
    std::int32_t MaxLights = 0;
};
