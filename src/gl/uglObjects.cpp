/*
 * Builds, draws and stores the scene's basic shapes and lights, through both the built-in GL
 * arrays and the generic attributes. A shape's UpdateVBO clamps its parameters, allocates and maps
 * its buffers, and fills them; its Draw sets colour, materials and textures, binds the buffers,
 * enables the arrays, draws, and undoes the bindings. Records are nested: each class writes its
 * base part first, then its own version and fields, and the reader must follow the same order.
 * Shapes rebuild their mesh after reading, since only the parameters are stored.
 */
#include <epoxy/gl.h>

#include "gl/uglObjects.h"

#include "core/language/uUtils.h"
#include "gl/uglTextureList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Written at the head of each class's part of a record. A reader that finds a smaller number skips
// that part's fields and keeps the values the object already has.
constexpr std::int32_t kPartVersion = 100;
constexpr float kPi = std::numbers::pi_v<float>;

// --- raw fields: 32-bit little-endian, read without an end-of-data check ---------------------------
void WriteRaw32(std::uint32_t bits, TStream& stream)
{
    // Shifting makes the byte order independent of the machine: 0x11223344 is stored as 44 33 22
    // 11.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16),
                                   static_cast<std::uint8_t>(bits >> 24)};
    stream.Write(bytes, 4);
}

// A value whose bytes are not all there keeps what it held.
bool ReadRaw32(TStream& stream, std::uint32_t& bits)
{
    std::uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        return false;
    // The top byte is widened to unsigned before the shift, because a byte of 128 or more shifted
    // by 24 as an int would run into the sign bit.
    bits = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

// The bit pattern is stored, not a converted number, so each float comes back exactly, NaN and
// negative zero included.
void WriteFloats(const float* values, std::size_t count, TStream& stream)
{
    for (std::size_t i = 0; i < count; ++i)
        WriteRaw32(std::bit_cast<std::uint32_t>(values[i]), stream);
}

void ReadFloats(float* values, std::size_t count, TStream& stream)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        if (ReadRaw32(stream, bits))
            values[i] = std::bit_cast<float>(bits);
    }
}

void WriteRawInt(std::int32_t value, TStream& stream)
{
    WriteRaw32(static_cast<std::uint32_t>(value), stream);
}

void ReadRawInt(std::int32_t& value, TStream& stream)
{
    std::uint32_t bits = 0;
    if (ReadRaw32(stream, bits))
        value = static_cast<std::int32_t>(bits);
}

// Plain structs of floats, stored as their floats in member order.
template <class T> void WriteStruct(const T& value, TStream& stream)
{
    // T must consist of floats alone, with no other members or padding, since its memory is copied
    // as an array of sizeof(T) / 4 floats.
    float floats[sizeof(T) / sizeof(float)];
    std::memcpy(floats, &value, sizeof floats);
    WriteFloats(floats, std::size(floats), stream);
}

template <class T> void ReadStruct(T& value, TStream& stream)
{
    float floats[sizeof(T) / sizeof(float)];
    // The array starts with the current members, so floats missing at the end of the stream keep
    // their old values when the whole array is copied back.
    std::memcpy(floats, &value, sizeof floats);
    ReadFloats(floats, std::size(floats), stream);
    std::memcpy(&value, floats, sizeof floats);
}

// Writes fixed-size vertices or indices into a mapped buffer, never past its Count. Surplus writes are
// dropped, or raise `overflowMessage` when one is given.
template <class T> class TBufferWriter {
public:
    // `components` is the number of T values per element and must match the element size given to
    // Allocate. Without mapped memory the count is 0, so the first Put is already surplus and is
    // dropped or raises.
    TBufferWriter(TgluBufferObject& buffer, std::size_t components, const char* overflowMessage = nullptr)
        : m_data(static_cast<T*>(buffer.Data)), m_count(buffer.Data ? buffer.Count : 0),
          m_components(components), m_overflowMessage(overflowMessage)
    {
    }

    void Put(std::initializer_list<T> values)
    {
        if (m_written >= m_count) {
            if (m_overflowMessage)
                throw EShadeforge(m_overflowMessage);
            return;
        }
        // Elements start at fixed distances: with 8 components the third vertex begins at value
        // 16. Values beyond `components` are ignored, and a shorter list leaves the rest of its
        // element unwritten.
        std::copy_n(values.begin(), std::min(values.size(), m_components),
                    m_data + static_cast<std::size_t>(m_written) * m_components);
        ++m_written;
    }

private:
    T* m_data;
    std::int64_t m_count;
    std::size_t m_components;
    const char* m_overflowMessage;
    std::int64_t m_written = 0;
};

// Unmaps the buffers when a mesh build ends, also by an exception.
class TUnmapGuard {
public:
    // Created after Allocate, which maps the buffers, and before the writers that fill them. The
    // second buffer is optional, for meshes drawn without indices.
    TUnmapGuard(TgluBufferObject& a, TgluBufferObject* b = nullptr) : m_a(a), m_b(b) {}
    ~TUnmapGuard()
    {
        if (m_b)
            m_b->Unmap();
        m_a.Unmap();
    }

private:
    TgluBufferObject& m_a;
    TgluBufferObject* m_b;
};

std::int64_t NonNegative(std::int64_t value)
{
    return std::max<std::int64_t>(value, 0);
}

} // namespace

// --- TglObject --------------------------------------------------------------------------------------

void TglObject::DrawAxes(GLuint firstName, std::uint32_t activeAxes)
{
    // Each triple serves twice, as the colour and as the end point of its axis: x is red, y green
    // and z blue.
    const struct {
        float r, g, b;
    } axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (GLuint i = 0; i < 3; ++i) {
        // Bit i of activeAxes thickens axis i, so 5 (binary 101) marks x and z. Line width and
        // selection name are set before glBegin because GL rejects both inside a glBegin/glEnd
        // pair.
        glLineWidth((activeAxes >> i) & 1 ? 4.0f : 2.0f);
        // The three axes take the names firstName, firstName + 1 and firstName + 2 for picking; 0
        // means that no names are loaded.
        if (firstName > 0)
            glLoadName(firstName + i);
        glBegin(GL_LINES);
        glColor4f(axes[i].r, axes[i].g, axes[i].b, 1);
        glVertex3f(0, 0, 0);
        glVertex3f(axes[i].r, axes[i].g, axes[i].b);
        glEnd();
    }
    glLineWidth(1);
}

void TglObject::WriteToStream(TStream& stream)
{
    WriteInt(kPartVersion, stream);
    WriteString(Name, stream);
    WriteFloats(Matrix.data(), 16, stream);
}

void TglObject::ReadFromStream(TStream& stream)
{
    if (ReadInt(stream) > 99) {
        Name = ReadString(stream);
        ReadFloats(Matrix.data(), 16, stream);
    }
}

// --- TglDrawObject ----------------------------------------------------------------------------------

TglDrawObject::TglDrawObject()
    : VertexBuffer(std::make_unique<TgluBufferObject>(GL_ARRAY_BUFFER)),
      Textures(static_cast<std::size_t>(std::max(CurrentExtensions().MaxTextureUnits, 0)), -1)
{
}

// Sets the state shared by all draw objects and emits no geometry. Derived classes call it first
// and end with UnbindTextures, passing the same flags.
void TglDrawObject::Draw(std::uint32_t flags)
{
    // The colour goes to the built-in state and to the generic attribute, so that fixed-function
    // drawing and shaders reading saColor get the same value.
    glColor4fv(&Color.x);
    glVertexAttrib4fv(saColor, &Color.x);
    if (flags & dfLighting) {
        ApplyMaterial(GL_FRONT, FrontMaterial);
        ApplyMaterial(GL_BACK, BackMaterial);
    }
    if ((flags & dfTexturing) && TextureList) {
        // Slot and texture unit share an index. A slot for which the list yields no texture is
        // skipped and leaves its unit as it was.
        for (std::size_t unit = 0; unit < Textures.size(); ++unit)
            if (const TglTexture* texture = TextureList->Texture(Textures[unit])) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                texture->Bind();
            }
        // Leaves unit 0 active, so that later texture calls do not land on the last unit of the
        // loop.
        glActiveTexture(GL_TEXTURE0);
    }
}

// Mirrors the texture loop of Draw. It looks the slots up again, so TextureList and Textures must
// not change between the two calls.
void TglDrawObject::UnbindTextures(std::uint32_t flags)
{
    if (!(flags & dfTexturing) || !TextureList)
        return;
    for (std::size_t unit = 0; unit < Textures.size(); ++unit)
        if (const TglTexture* texture = TextureList->Texture(Textures[unit])) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            texture->Unbind();
        }
    glActiveTexture(GL_TEXTURE0);
}

// Lays equal strips back to back in the index buffer. StripTable holds all counts first, then all
// byte offsets: 2 strips of 6 indices give 6, 6, 0, 24. The two member vectors hold the same data
// in the types glMultiDrawElements takes.
void TglDrawObject::BuildStripTable(std::int32_t strips, std::int32_t indicesPerStrip)
{
    const auto n = static_cast<std::size_t>(std::max(strips, 0));
    const auto m = static_cast<std::uint32_t>(std::max(indicesPerStrip, 0));
    StripTable.assign(2 * n, 0);
    m_stripCounts.assign(n, static_cast<GLsizei>(m));
    m_stripOffsets.assign(n, nullptr);
    for (std::size_t k = 0; k < n; ++k) {
        StripTable[k] = m;
        const std::size_t offset = k * m * sizeof(GLuint);
        StripTable[n + k] = static_cast<std::uint32_t>(offset);
        // The offsets travel as pointers; 32-bit table entries cannot carry them on a 64-bit system.
        m_stripOffsets[k] = reinterpret_cast<const void*>(offset);
    }
}

// The offsets are relative to the bound index buffer, so IndexBuffer must be bound by the caller.
// An empty table draws nothing.
void TglDrawObject::DrawStrips() const
{
    if (!m_stripCounts.empty())
        glMultiDrawElements(GL_QUAD_STRIP, m_stripCounts.data(), GL_UNSIGNED_INT, m_stripOffsets.data(),
                            static_cast<GLsizei>(m_stripCounts.size()));
}

// The shared drawing path for indexed shapes with kShapeLayout vertices. The derived constructor
// must have created IndexBuffer, as the base constructor makes only the vertex buffer.
void TglDrawObject::DrawStripMesh(std::uint32_t flags)
{
    // The call names the base class on purpose: a virtual call would enter the derived Draw, which
    // calls this method again without end.
    TglDrawObject::Draw(flags);
    VertexBuffer->Bind();
    IndexBuffer->Bind();
    EnableMeshArrays(kShapeLayout, flags);
    DrawStrips();
    DisableMeshArrays();
    IndexBuffer->Unbind();
    VertexBuffer->Unbind();
    UnbindTextures(flags);
}

// Call this with the vertex buffer bound, since each pointer call records the buffer bound at that
// time. The built-in coordinate and normal arrays follow the flags, while the generic attributes
// are enabled for whatever the layout holds.
void EnableMeshArrays(const TMeshLayout& layout, std::uint32_t flags)
{
    const auto at = [](std::intptr_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, layout.Stride, at(layout.Position));
    if (layout.TexCoord >= 0 && (flags & dfTexturing)) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, layout.Stride, at(layout.TexCoord));
    }
    if (layout.Normal >= 0 && (flags & dfLighting)) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, layout.Stride, at(layout.Normal));
    }
    // Generic attribute 0 is the vertex position in the compatibility profile too, and carries the same
    // data; the others stand beside the built-in arrays.
    const std::pair<TSceneAttribute, std::pair<std::intptr_t, GLint>> generic[] = {
        {saPosition, {layout.Position, 3}},
        {saNormal, {layout.Normal, 3}},
        {saTexCoord, {layout.TexCoord, 2}},
        {saTangent, {layout.Tangent, 4}}};
    for (const auto& [location, source] : generic) {
        if (source.first < 0) {
            // A disabled attribute supplies its current value, which outlives a draw. Zeroing it
            // here stops a mesh without tangents from taking over those the plane set earlier.
            if (location == saTangent)
                glVertexAttrib4f(saTangent, 0, 0, 0, 0);
            continue;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, source.second, GL_FLOAT, GL_FALSE, layout.Stride, at(source.first));
    }
}

// Turns off each array that EnableMeshArrays can turn on. Disabling one that is already off has no
// effect, so neither layout nor flags are needed.
void DisableMeshArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (GLuint location = 0; location < saCount; ++location)
        glDisableVertexAttribArray(location);
}

void TglDrawObject::WriteToStream(TStream& stream)
{
    TglObject::WriteToStream(stream);
    WriteInt(kPartVersion, stream);
    WriteStruct(Color, stream);
    WriteStruct(FrontMaterial, stream);
    WriteStruct(BackMaterial, stream);
    // The slot count is stored because it depends on the texture units of the machine that writes.
    WriteInt(static_cast<std::int32_t>(Textures.size()), stream);
    for (std::int32_t slot : Textures)
        WriteInt(slot, stream);
}

void TglDrawObject::ReadFromStream(TStream& stream)
{
    TglObject::ReadFromStream(stream);
    if (ReadInt(stream) < kPartVersion)
        return;
    ReadStruct(Color, stream);
    ReadStruct(FrontMaterial, stream);
    ReadStruct(BackMaterial, stream);
    const std::int32_t count = ReadInt(stream);
    // A slot takes 4 bytes, so with 10 bytes left a count above 2 cannot be true. The check comes
    // before the loop so that a broken count ends the read at once.
    if (count < 0 || count > stream.Remaining() / 4)
        throw EEndOfStream("TglDrawObject.ReadFromStream - texture slot count exceeds the data (" +
                           std::to_string(count) + ")");
    // Slots beyond this machine's units are read and dropped; missing ones stay empty.
    std::fill(Textures.begin(), Textures.end(), -1);
    // Runs over the stored count, not the size of Textures, so that the stream stands at the
    // derived class's part afterwards.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t slot = ReadInt(stream);
        if (static_cast<std::size_t>(i) < Textures.size())
            Textures[static_cast<std::size_t>(i)] = slot;
    }
}

// --- TglPlane ---------------------------------------------------------------------------------------

TglPlane::TglPlane()
{
    Name = "[new plane]";
    Kind = okPlane;
    // UpdateVBO fills this buffer, so it has to exist before the call below.
    IndexBuffer = std::make_unique<TgluBufferObject>(GL_ELEMENT_ARRAY_BUFFER);
    UpdateVBO();
}

void TglPlane::UpdateVBO()
{
    // The clamped values are written back to the fields, so what is stored later is what the mesh
    // was built with.
    hDivs = std::clamp(hDivs, 1, kMaxMeshDivisions);
    vDivs = std::clamp(vDivs, 1, kMaxMeshDivisions);
    const std::int32_t h = hDivs, v = vDivs;
    // One strip per step along x, with two indices for each of its h + 1 points along z. For h = 4
    // and v = 3 that is 3 strips of 10 indices over 20 vertices.
    BuildStripTable(v, 2 * h + 2);

    // The products are formed in 64 bits, so that large division counts do not overflow a 32-bit
    // int.
    VertexBuffer->Allocate(std::int64_t(v + 1) * (h + 1), 5 * sizeof(float), GL_STATIC_DRAW);
    IndexBuffer->Allocate(std::int64_t(v) * (2 * h + 2), sizeof(GLuint), GL_STATIC_DRAW);
    TUnmapGuard unmap(*VertexBuffer, IndexBuffer.get());
    TBufferWriter<float> vertices(*VertexBuffer, 5);
    for (std::int32_t i = 0; i <= v; ++i)
        for (std::int32_t j = 0; j <= h; ++j) {
            // i runs along x and j along z, so vDivs divides the x direction and hDivs the z
            // direction.
            const float s = static_cast<float>(i) / v, t = static_cast<float>(j) / h;
            // The far edge (z = -0.5) is the image's top (t = 1).
            vertices.Put({s - 0.5f, 0, t - 0.5f, s, 1 - t});
        }
    TBufferWriter<GLuint> indices(*IndexBuffer, 1);
    // Pairs the point in row i + 1 with its neighbour in row i. For h = v = 1 the indices are 2,
    // 0, 3, 1, which winds the quad counter-clockwise seen from above and agrees with the normal
    // (0, 1, 0).
    for (std::int32_t i = 0; i < v; ++i)
        for (std::int32_t j = 0; j <= h; ++j) {
            indices.Put({static_cast<GLuint>((i + 1) * (h + 1) + j)});
            indices.Put({static_cast<GLuint>(i * (h + 1) + j)});
        }
}

void TglPlane::Draw(std::uint32_t flags)
{
    TglDrawObject::Draw(flags);
    // One normal and one tangent for the whole plane: the mesh holds positions and coordinates only.
    glNormal3f(0, 1, 0);
    glVertexAttrib3f(saNormal, 0, 1, 0);
    VertexBuffer->Bind();
    IndexBuffer->Bind();
    // The texture coordinates follow the texturing state the caller set, whatever the flags say.
    constexpr TMeshLayout layout{5 * sizeof(float), 0, 3 * sizeof(float)};
    EnableMeshArrays(layout, glIsEnabled(GL_TEXTURE_2D) ? dfTexturing : 0);
    // Set after EnableMeshArrays, which resets the tangent to zero for a layout without one.
    glVertexAttrib4f(saTangent, 1, 0, 0, 1);
    DrawStrips();
    DisableMeshArrays();
    IndexBuffer->Unbind();
    VertexBuffer->Unbind();
    UnbindTextures(flags);
}

void TglPlane::WriteToStream(TStream& stream)
{
    TglDrawObject::WriteToStream(stream);
    WriteInt(kPartVersion, stream);
    WriteInt(hDivs, stream);
    WriteInt(vDivs, stream);
}

void TglPlane::ReadFromStream(TStream& stream)
{
    TglDrawObject::ReadFromStream(stream);
    if (ReadInt(stream) >= kPartVersion) {
        hDivs = ReadInt(stream);
        vDivs = ReadInt(stream);
    }
    // Runs for an older record too, and brings divisions taken from the stream into range before
    // they are used.
    UpdateVBO();
}

// --- TglCube ----------------------------------------------------------------------------------------

TglCube::TglCube()
{
    Name = "[new cube]";
    Kind = okCube;
    UpdateVBO();
}

void TglCube::UpdateVBO()
{
    // x, y, z, s, t, nx, ny, nz; four vertices per face. As everywhere in GL, t = 0 is the image's bottom
    // row: the side faces show their picture upright.
    static const float cube[24][8] = {
        {0.5f, -0.5f, -0.5f, 1, 0, 1, 0, 0},   {0.5f, 0.5f, -0.5f, 1, 1, 1, 0, 0},
        {0.5f, 0.5f, 0.5f, 0, 1, 1, 0, 0},     {0.5f, -0.5f, 0.5f, 0, 0, 1, 0, 0},
        {-0.5f, -0.5f, -0.5f, 0, 0, -1, 0, 0}, {-0.5f, -0.5f, 0.5f, 1, 0, -1, 0, 0},
        {-0.5f, 0.5f, 0.5f, 1, 1, -1, 0, 0},   {-0.5f, 0.5f, -0.5f, 0, 1, -1, 0, 0},
        {-0.5f, 0.5f, -0.5f, 1, 1, 0, 1, 0},   {-0.5f, 0.5f, 0.5f, 0, 1, 0, 1, 0},
        {0.5f, 0.5f, 0.5f, 0, 0, 0, 1, 0},     {0.5f, 0.5f, -0.5f, 1, 0, 0, 1, 0},
        {-0.5f, -0.5f, -0.5f, 0, 1, 0, -1, 0}, {0.5f, -0.5f, -0.5f, 0, 0, 0, -1, 0},
        {0.5f, -0.5f, 0.5f, 1, 0, 0, -1, 0},   {-0.5f, -0.5f, 0.5f, 1, 1, 0, -1, 0},
        {-0.5f, -0.5f, 0.5f, 0, 0, 0, 0, 1},   {0.5f, -0.5f, 0.5f, 1, 0, 0, 0, 1},
        {0.5f, 0.5f, 0.5f, 1, 1, 0, 0, 1},     {-0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 1},
        {-0.5f, -0.5f, -0.5f, 1, 0, 0, 0, -1}, {-0.5f, 0.5f, -0.5f, 1, 1, 0, 0, -1},
        {0.5f, 0.5f, -0.5f, 0, 1, 0, 0, -1},   {0.5f, -0.5f, -0.5f, 0, 0, 0, 0, -1},
    };
    // No vertex is shared between faces, because normals and texture coordinates differ at each
    // corner. Six faces of four vertices give the 24 that Draw passes as quads, without an index
    // buffer.
    VertexBuffer->Allocate(24, sizeof cube[0], GL_STATIC_DRAW);
    TUnmapGuard unmap(*VertexBuffer);
    if (VertexBuffer->Data)
        std::memcpy(VertexBuffer->Data, cube, sizeof cube);
}

void TglCube::Draw(std::uint32_t flags)
{
    TglDrawObject::Draw(flags);
    VertexBuffer->Bind();
    EnableMeshArrays(kShapeLayout, flags);
    glDrawArrays(GL_QUADS, 0, 24);
    DisableMeshArrays();
    VertexBuffer->Unbind();
    UnbindTextures(flags);
}

// --- TglSphere --------------------------------------------------------------------------------------

TglSphere::TglSphere()
{
    Name = "[new sphere]";
    Kind = okSphere;
    IndexBuffer = std::make_unique<TgluBufferObject>(GL_ELEMENT_ARRAY_BUFFER);
    UpdateVBO();
}

void TglSphere::UpdateVBO()
{
    // Stack limits are in units of pi and slice limits in full turns, hence the ranges 0 to 2 and
    // 0 to 1. At least 2 stacks and 3 slices are kept, as fewer would enclose no volume.
    StackCount = std::clamp(StackCount, 2, kMaxMeshDivisions);
    SliceCount = std::clamp(SliceCount, 3, kMaxMeshDivisions);
    StackStart = std::clamp(StackStart, 0.0f, 2.0f);
    StackEnd = std::clamp(StackEnd, 0.0f, 2.0f);
    SliceStart = std::clamp(SliceStart, 0.0f, 1.0f);
    SliceEnd = std::clamp(SliceEnd, 0.0f, 1.0f);
    const std::int32_t n = StackCount, m = SliceCount;
    BuildStripTable(n, 2 * m + 2);

    VertexBuffer->Allocate(std::int64_t(n + 1) * (m + 1), 8 * sizeof(float), GL_STATIC_DRAW);
    IndexBuffer->Allocate(std::int64_t(n) * (2 * m + 2), sizeof(GLuint), GL_STATIC_DRAW);
    TUnmapGuard unmap(*VertexBuffer, IndexBuffer.get());
    TBufferWriter<float> vertices(*VertexBuffer, 8);
    for (std::int32_t i = 0; i <= n; ++i) {
        // theta is measured from the top: with StackStart 0, StackEnd 1 and 4 stacks, ring 2 has
        // theta = pi / 2 and lies on the equator at y = 0.
        const float theta = (static_cast<float>(i) / n * (StackEnd - StackStart) + StackStart) * kPi;
        const float sinTheta = std::sin(theta), cosTheta = std::cos(theta);
        // BasicRadius moves each ring outwards from the y axis. With BasicRadius 2 and stacks from
        // 0 to 2, theta runs a full circle and the surface is a torus whose distance from the axis
        // varies between 1 and 3.
        const float radius = sinTheta + BasicRadius;
        // The last column repeats the first on a full turn: position and normal agree, but s is 1
        // instead of 0, so the image does not run backwards across the seam.
        for (std::int32_t j = 0; j <= m; ++j) {
            const float phi = (static_cast<float>(j) / m * (SliceEnd - SliceStart) + SliceStart) * 2 * kPi;
            const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
            // Leaves BasicRadius out, since shifting a ring outwards does not change the direction
            // its surface faces.
            const TgluVector3f normal = VectorNormalize({sinPhi * sinTheta, cosTheta, cosPhi * sinTheta});
            // t runs from 1 at the top down to 0: images stand upright.
            vertices.Put({sinPhi * radius, cosTheta, cosPhi * radius, static_cast<float>(j) / m,
                          1 - static_cast<float>(i) / n, normal.x, normal.y, normal.z});
        }
    }
    TBufferWriter<GLuint> indices(*IndexBuffer, 1);
    // Strip i joins ring i to the ring below. With 3 slices a ring has 4 vertices, so the first
    // strip starts 0, 4, 1, 5.
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t j = 0; j <= m; ++j) {
            indices.Put({static_cast<GLuint>(i * (m + 1) + j)});
            indices.Put({static_cast<GLuint>((i + 1) * (m + 1) + j)});
        }
}

void TglSphere::Draw(std::uint32_t flags)
{
    DrawStripMesh(flags);
}

void TglSphere::WriteToStream(TStream& stream)
{
    TglDrawObject::WriteToStream(stream);
    WriteInt(kPartVersion, stream);
    // Counts and limits go out as raw fields in this order, which ReadFromStream repeats; a raw
    // field cut off by the end of the data keeps its old value.
    WriteRawInt(StackCount, stream);
    WriteFloats(&StackStart, 1, stream);
    WriteFloats(&StackEnd, 1, stream);
    WriteRawInt(SliceCount, stream);
    WriteFloats(&SliceStart, 1, stream);
    WriteFloats(&SliceEnd, 1, stream);
    WriteFloats(&BasicRadius, 1, stream);
}

void TglSphere::ReadFromStream(TStream& stream)
{
    TglDrawObject::ReadFromStream(stream);
    if (ReadInt(stream) >= kPartVersion) {
        ReadRawInt(StackCount, stream);
        ReadFloats(&StackStart, 1, stream);
        ReadFloats(&StackEnd, 1, stream);
        ReadRawInt(SliceCount, stream);
        ReadFloats(&SliceStart, 1, stream);
        ReadFloats(&SliceEnd, 1, stream);
        ReadFloats(&BasicRadius, 1, stream);
    }
    UpdateVBO();
}

// --- TglCylinder ------------------------------------------------------------------------------------

TglCylinder::TglCylinder()
{
    Name = "[new cylinder]";
    Kind = okCylinder;
    IndexBuffer = std::make_unique<TgluBufferObject>(GL_ELEMENT_ARRAY_BUFFER);
    UpdateVBO();
}

void TglCylinder::UpdateVBO()
{
    SliceStart = std::clamp(SliceStart, 0.0f, 1.0f);
    SliceEnd = std::clamp(SliceEnd, 0.0f, 1.0f);
    // Zero counts give the degenerate (NaN) mesh they describe; negative or huge ones have no mesh.
    StackCount = std::clamp(StackCount, 0, kMaxMeshDivisions);
    SliceCount = std::clamp(SliceCount, 0, kMaxMeshDivisions);
    const std::int32_t n = StackCount, m = SliceCount;
    const float H = Height;
    const float nf = static_cast<float>(n);

    // One horizontal circle of vertices: its radius, its height, its texture position counted from
    // the top, and the rule for its normal.
    struct TRing {
        float r, y, v;
        int normalKind; // 0 side of a cone (n = 0), 1 body, 2 bottom cap, 3 top cap
    };
    std::vector<TRing> rings;
    // Without stacks the shape is a single sloped side from BottomRadius to TopRadius, spanning
    // Height plus both extensions.
    if (n == 0) {
        rings = {{BottomRadius, -H / 2 - Bottom, 1, 0}, {TopRadius, H / 2 + Top, 0, 0}};
    } else {
        // Otherwise there are n + 4 rings: two for the bottom cap, n for the body and two for the
        // top cap. Cap and body each have their own ring where they meet, with equal position and
        // v but different normals, so the edge stays sharp. For n = 2, rings 1 and 2 both lie at
        // -H / 2 with v = 2/3, and rings 3 and 4 at H / 2 with v = 1/3.
        rings.push_back({BottomRadius, -H / 2 - Bottom, 1, 2});
        rings.push_back({1, n == 1 ? 0 : -H / 2, n == 1 ? 0.5f : 1 - 1 / (nf + 1), 2});
        for (std::int32_t k = 2; k <= n + 1; ++k) {
            // With one stack ring 2 is not drawn; it sits at the middle instead of dividing by zero.
            const float y = n == 1 ? 0 : (static_cast<float>(k - 2) / (nf - 1) - 0.5f) * H;
            rings.push_back({1, y, 1 - static_cast<float>(k - 1) / (nf + 1), 1});
        }
        rings.push_back({1, n == 1 ? 0 : H / 2, n == 1 ? 0.5f : 1 / (nf + 1), 3});
        rings.push_back({TopRadius, H / 2 + Top, 0, 3});
    }

    // n stacks give n - 1 body strips and two caps, n + 1 in all.
    const std::int32_t strips = n == 0 ? 1 : n + 1;
    BuildStripTable(strips, 2 * m + 2);
    VertexBuffer->Allocate(NonNegative(std::int64_t(rings.size()) * (m + 1)), 8 * sizeof(float),
                           GL_STATIC_DRAW);
    IndexBuffer->Allocate(NonNegative(std::int64_t(strips) * (2 * m + 2)), sizeof(GLuint), GL_STATIC_DRAW);
    TUnmapGuard unmap(*VertexBuffer, IndexBuffer.get());
    // Rings and strips must match the sizes allocated above; with a message given, a surplus
    // element raises instead of being dropped, and the guard still unmaps both buffers.
    TBufferWriter<float> vertices(*VertexBuffer, 8, "TglCylinder.UpdateVBO - too much Vertecs");
    TBufferWriter<GLuint> indices(*IndexBuffer, 1, "TglCylinder.UpdateVBO - too much IDs");

    // With one stack both caps start at y = 0 rather than at the ends of the body, so their slopes
    // are higher by half of Height.
    const float halfExtra = n == 1 ? H / 2 : 0;
    for (const TRing& ring : rings)
        for (std::int32_t j = 0; j <= m; ++j) {
            const float phi = (static_cast<float>(j) / m * (SliceEnd - SliceStart) + SliceStart) * 2 * kPi;
            const float s = std::sin(phi), c = std::cos(phi);
            const TgluVector3f radial = VectorNormalize({s * ring.r, 0, c * ring.r});
            TgluVector3f normal;
            switch (ring.normalKind) {
            case 0: {
                // The normal is at right angles to the sloped side. With BottomRadius 1, TopRadius
                // 0 and F = 2, dr is -1 and the direction (2s, 1, 2c) tilts upwards, as on a cone.
                // Equal radii make the side vertical and the normal purely radial.
                const float dr = TopRadius - BottomRadius, F = H + Bottom + Top;
                normal = dr != 0 ? VectorNormalize({F * s, -dr, F * c}) : radial;
                break;
            }
            case 1:
                normal = VectorNormalize({s, 0, c});
                break;
            case 2: {
                // The cap runs from radius 1 to BottomRadius over the height F. With F = 0 and
                // BottomRadius 0 it is a flat disc, and the normal comes out as (0, -1, 0).
                const float D = 1 - BottomRadius, F = Bottom + halfExtra;
                normal = D != 0 ? VectorNormalize({F * s, -D, F * c}) : radial;
                break;
            }
            default: {
                // As for the bottom cap, but with y positive, so the top cap faces upwards.
                const float D = 1 - TopRadius, F = Top + halfExtra;
                normal = D != 0 ? VectorNormalize({F * s, D, F * c}) : radial;
                break;
            }
            }
            // Rings count v from the top; t = 1 - v keeps images upright.
            vertices.Put({s * ring.r, ring.y, c * ring.r, static_cast<float>(j) / m, 1 - ring.v, normal.x,
                          normal.y, normal.z});
        }

    // a is the upper ring and b the lower one. With 3 slices strip(1, 0) starts 4, 0, 5, 1, and it
    // fills the 2m + 2 indices that BuildStripTable was told of.
    const auto strip = [&](std::int32_t a, std::int32_t b) {
        for (std::int32_t j = 0; j <= m; ++j) {
            indices.Put({static_cast<GLuint>(a * (m + 1) + j)});
            indices.Put({static_cast<GLuint>(b * (m + 1) + j)});
        }
    };
    if (n == 0) {
        strip(1, 0);
        return;
    }
    // Rings 1 and 2, and rings n + 1 and n + 2, are never joined, as each pair lies at one place.
    // For n = 2 the strips join rings 0-1, 2-3 and 4-5; for n = 1 they are 0-1 and 3-4.
    for (std::int32_t s = 0; s <= n; ++s) {
        if (s == 0)
            strip(1, 0);
        else if (s < n)
            strip(s + 2, s + 1);
        else
            strip(n + 3, n + 2);
    }
}

void TglCylinder::Draw(std::uint32_t flags)
{
    DrawStripMesh(flags);
}

void TglCylinder::WriteToStream(TStream& stream)
{
    TglDrawObject::WriteToStream(stream);
    WriteInt(kPartVersion, stream);
    WriteRawInt(StackCount, stream);
    WriteRawInt(SliceCount, stream);
    WriteFloats(&SliceStart, 1, stream);
    WriteFloats(&SliceEnd, 1, stream);
    // This order is the record's layout and must stay the same as in ReadFromStream.
    const float shape[5] = {Height, Top, Bottom, TopRadius, BottomRadius};
    WriteFloats(shape, 5, stream);
}

void TglCylinder::ReadFromStream(TStream& stream)
{
    TglDrawObject::ReadFromStream(stream);
    if (ReadInt(stream) >= kPartVersion) {
        ReadRawInt(StackCount, stream);
        ReadRawInt(SliceCount, stream);
        ReadFloats(&SliceStart, 1, stream);
        ReadFloats(&SliceEnd, 1, stream);
        // Starts from the current values, so that a record that ends early changes only the fields
        // it holds.
        float shape[5] = {Height, Top, Bottom, TopRadius, BottomRadius};
        ReadFloats(shape, 5, stream);
        Height = shape[0];
        Top = shape[1];
        Bottom = shape[2];
        TopRadius = shape[3];
        BottomRadius = shape[4];
    }
    UpdateVBO();
}

// --- TglLightObj ------------------------------------------------------------------------------------

TglLightObj::TglLightObj() : MaxLights(CurrentExtensions().MaxLights)
{
    Name = "[new light]";
    Kind = okLight;
}

void TglLightObj::Apply(bool enableLighting) const
{
    // As an unsigned number a negative LightID becomes huge (-1 gives 4294967295), so one
    // comparison rejects both ends of the range. A light beyond the limit sets nothing.
    if (static_cast<std::uint32_t>(LightID) >= static_cast<std::uint32_t>(std::max(MaxLights, 0)))
        return;
    // With false, GL_LIGHTING stays as the caller left it and only the light's own values are
    // applied.
    if (enableLighting)
        glEnable(GL_LIGHTING);
    ApplyLight(GL_LIGHT0 + static_cast<GLenum>(LightID), {Ambient, Diffuse, Specular, Position});
}

void TglLightObj::WriteToStream(TStream& stream)
{
    TglObject::WriteToStream(stream);
    WriteInt(kPartVersion, stream);
    WriteStruct(Ambient, stream);
    WriteStruct(Diffuse, stream);
    WriteStruct(Specular, stream);
    WriteStruct(Position, stream);
    WriteRawInt(LightID, stream);
}

void TglLightObj::ReadFromStream(TStream& stream)
{
    TglObject::ReadFromStream(stream);
    if (ReadInt(stream) >= kPartVersion) {
        ReadStruct(Ambient, stream);
        ReadStruct(Diffuse, stream);
        ReadStruct(Specular, stream);
        ReadStruct(Position, stream);
        // LightID is taken as stored, even when this machine has fewer lights, so it survives
        // saving again; Apply checks it against MaxLights, which is not part of the record.
        ReadRawInt(LightID, stream);
    }
}
