/*
 * Checks the scene's plane, cube, sphere, cylinder and light against a live GL context: default
 * values, generated meshes, stream records, and what reaches the frame and the selection buffer.
 * Mesh tests set parameters, call UpdateVBO and read the buffers back from GL, so they judge what
 * was uploaded. Record tests write an object, cut or splice the bytes, and read them into a second
 * object. Expected record sizes depend on the number of texture units, which the fixture takes
 * from the context. GL state outlives the objects, so the tests that change matrices, lighting or
 * the viewport put much of it back by hand.
 */
#include "GLTestContext.h"

#include "core/language/uUtils.h"
#include "gl/uglObjects.h"
#include "gl/uglTextureList.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>

#include <QImage>

#include <cmath>

namespace {

// Reads the whole buffer back through its own target. T has to match the stored element type,
// because the bytes are copied into it unconverted.
template <class T> std::vector<T> ReadBuffer(const TgluBufferObject& buffer)
{
    // Count * ElementSize is the size in bytes; dividing by sizeof(T) gives the values. The
    // default plane holds 121 vertices of 20 bytes, which makes 605 floats.
    std::vector<T> values(static_cast<std::size_t>(buffer.Count * buffer.ElementSize) / sizeof(T));
    buffer.Bind();
    glGetBufferSubData(buffer.Target, 0, static_cast<GLsizeiptr>(values.size() * sizeof(T)), values.data());
    buffer.Unbind();
    return values;
}

// Vertex k of an 8-float (position, texture, normal) mesh.
struct TVertex {
    TgluVector3f position;
    float s, t;
    TgluVector3f normal;
};

// Fits only meshes with 8 floats per vertex. The plane stores 5, without a normal, so its test
// reads the raw floats instead.
std::vector<TVertex> Vertices(const TglDrawObject& object)
{
    const std::vector<float> floats = ReadBuffer<float>(*object.VertexBuffer);
    std::vector<TVertex> vertices;
    for (std::size_t i = 0; i + 8 <= floats.size(); i += 8)
        vertices.push_back({{floats[i], floats[i + 1], floats[i + 2]},
                            floats[i + 3],
                            floats[i + 4],
                            {floats[i + 5], floats[i + 6], floats[i + 7]}});
    return vertices;
}

// The tolerance absorbs float rounding in computed positions and normals. The checks are
// non-fatal, so one call can report all three components.
void ExpectNear(const TgluVector3f& actual, const TgluVector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Builds the expected table for strips of equal length: first the index count of each strip, then
// the byte offset of each in the index buffer, at 4 bytes an index. StripTableOf(4, 34) gives 34,
// 34, 34, 34, 0, 136, 272, 408.
std::vector<std::uint32_t> StripTableOf(std::uint32_t strips, std::uint32_t indices)
{
    std::vector<std::uint32_t> table(strips, indices);
    for (std::uint32_t k = 0; k < strips; ++k)
        table.push_back(k * indices * 4);
    return table;
}

// Gives the four bytes of a record's integer, lowest first: 100 becomes 'd', 0, 0, 0. The braced
// list keeps zero bytes, where a C string would end at the first.
std::string Le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Adds the texture unit count to the GL fixture. A drawable has one texture slot per unit and
// stores each in 4 bytes, so record sizes and splice points are computed from it.
class ObjectsTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        units = static_cast<std::size_t>(CurrentExtensions().MaxTextureUnits);
    }
    std::size_t units = 0;
};

} // namespace

TEST_F(ObjectsTest, NewObjectsHaveTheirDefaults)
{
    TglPlane plane;
    EXPECT_EQ(plane.Name, "[new plane]");
    EXPECT_EQ(plane.Kind, 100);
    EXPECT_TRUE(plane.IsDrawable());
    EXPECT_EQ(plane.Matrix, IdentityMatrix());
    EXPECT_EQ(plane.Color, (TgluVector4f{1, 1, 1, 1}));
    EXPECT_EQ(plane.FrontMaterial.Diffuse, (TgluVector4f{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(plane.BackMaterial, plane.FrontMaterial);
    // A slot of -1 holds no texture. A new drawable has one such slot for each unit.
    EXPECT_EQ(plane.Textures, std::vector<std::int32_t>(units, -1));
    EXPECT_GE(units, 2u);

    EXPECT_EQ(TglCube().Kind, 101);
    EXPECT_EQ(TglSphere().Name, "[new sphere]");
    EXPECT_EQ(TglCylinder().Kind, 103);
    TglLightObj light;
    EXPECT_EQ(light.Name, "[new light]");
    EXPECT_EQ(light.Kind, 200);
    EXPECT_FALSE(light.IsDrawable());
    EXPECT_EQ(light.MaxLights, CurrentExtensions().MaxLights);
}

TEST_F(ObjectsTest, PlaneMeshAndClamping)
{
    TglPlane plane;
    // Ten divisions each way need 11 lines of vertices each way: 11 * 11 = 121.
    EXPECT_EQ(plane.VertexBuffer->Count, 121);
    // One strip per row of cells, each taking two vertices from each of 11 columns: 10 strips of
    // 22 indices.
    EXPECT_EQ(plane.StripTable, StripTableOf(10, 22));
    const std::vector<GLuint> indices = ReadBuffer<GLuint>(*plane.IndexBuffer);
    ASSERT_EQ(indices.size(), 220u);
    // A strip alternates between the next row and its own, starting with the next: strip 0 begins
    // 11, 0 and strip 1 begins 22, 11. Swapping the pair would turn the winding of the triangles
    // round.
    EXPECT_EQ(indices[0], 11u);
    EXPECT_EQ(indices[1], 0u);
    EXPECT_EQ(indices[22], 22u); // strip 1 starts on row 2
    EXPECT_EQ(indices[23], 11u);
    const std::vector<float> vertices = ReadBuffer<float>(*plane.VertexBuffer);
    ASSERT_EQ(vertices.size(), 121u * 5);
    // Vertex (i = 1, j = 2) is number 13.
    const std::vector<float> v13(vertices.begin() + 13 * 5, vertices.begin() + 14 * 5);
    // Number 13 is 1 * 11 + 2. So x = -0.5 + 0.1, z = -0.5 + 0.2, s = 1/10 and t = 1 - 2/10.
    EXPECT_THAT(
        v13, ::testing::Pointwise(::testing::FloatNear(1e-6f),
                                  std::vector<float>{-0.4f, 0, -0.3f, 0.1f, 0.8f})); // t = 1 at the far edge

    plane.hDivs = 0;
    plane.vDivs = -5;
    // Counts below 1 are raised to 1 and written back to the fields, leaving a single cell of 4
    // vertices.
    plane.UpdateVBO();
    EXPECT_EQ(plane.hDivs, 1);
    EXPECT_EQ(plane.vDivs, 1);
    EXPECT_EQ(plane.VertexBuffer->Count, 4);
    EXPECT_EQ(plane.StripTable, StripTableOf(1, 4));

    // Mesh sizes are bounded, so no parameter can ask for more memory than a scene can hold.
    plane.hDivs = 0x7FFFFFFF;
    plane.vDivs = 3;
    plane.UpdateVBO();
    EXPECT_EQ(plane.hDivs, kMaxMeshDivisions);
    // Only the oversized count is cut to the limit. The 3 stays and gives the factor of 4 lines.
    EXPECT_EQ(plane.VertexBuffer->Count, 4 * (kMaxMeshDivisions + 1));
}

TEST_F(ObjectsTest, SphereClampingAndPoleRing)
{
    TglSphere sphere;
    // 8 stacks need 9 rings. 16 slices need 17 vertices per ring, because the seam is stored twice
    // to let the texture coordinate run from 0 to 1.
    EXPECT_EQ(sphere.VertexBuffer->Count, 9 * 17);
    EXPECT_EQ(sphere.StripTable, StripTableOf(8, 34));
    const std::vector<TVertex> vertices = Vertices(sphere);
    // The first ring collapses into the pole, yet keeps all 17 vertices so that every ring can be
    // indexed alike.
    for (int j = 0; j <= 16; ++j) {
        ExpectNear(vertices[j].position, {0, 1, 0});
        ExpectNear(vertices[j].normal, {0, 1, 0});
    }
    // The equator (i = 4) at phi = 90 degrees (j = 4) lies on +x.
    ExpectNear(vertices[4 * 17 + 4].position, {1, 0, 0});
    // A quarter of the way round is 4/16 and the equator is 4/8 of the way down.
    EXPECT_FLOAT_EQ(vertices[4 * 17 + 4].s, 0.25f);
    EXPECT_FLOAT_EQ(vertices[4 * 17 + 4].t, 0.5f);
    const std::vector<GLuint> indices = ReadBuffer<GLuint>(*sphere.IndexBuffer);
    // Sphere strips take their own ring first and then the next, the reverse of the plane's order.
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[1], 17u);

    // Each value lies outside its range. UpdateVBO writes the nearest allowed one back: at least 2
    // stacks and 3 slices, the end at 2 and the start at 0. The mesh then has 3 rings of 4
    // vertices.
    sphere.StackCount = 1;
    sphere.SliceCount = 2;
    sphere.StackEnd = 5;
    sphere.SliceStart = -1;
    sphere.UpdateVBO();
    EXPECT_EQ(sphere.StackCount, 2);
    EXPECT_EQ(sphere.SliceCount, 3);
    EXPECT_EQ(sphere.StackEnd, 2);
    EXPECT_EQ(sphere.SliceStart, 0);
    EXPECT_EQ(sphere.VertexBuffer->Count, 3 * 4);
}

TEST_F(ObjectsTest, CylinderRingsNormalsAndDoubleCone)
{
    TglCylinder cylinder;
    // 7 rings of 17: ring 0 is the bottom centre, 1 the bottom rim, 2 to 4 the body, 5 the top rim
    // and 6 the top centre. Rims are stored twice because cap and body need different normals at
    // the same place.
    EXPECT_EQ(cylinder.VertexBuffer->Count, 119);
    // 7 rings leave 6 gaps but only 4 strips: rings 1 and 2, and rings 4 and 5, coincide, so
    // nothing is drawn between them.
    EXPECT_EQ(cylinder.StripTable, StripTableOf(4, 34));
    std::vector<TVertex> v = Vertices(cylinder);
    ASSERT_EQ(v.size(), 119u);
    // Captures v by reference, so after v is read again below the same helper looks at the rebuilt
    // mesh.
    const auto ring = [&](int r, int j) { return v[static_cast<std::size_t>(r * 17 + j)]; };
    for (int j = 0; j <= 16; ++j) {
        ExpectNear(ring(0, j).normal, {0, -1, 0}); // flat bottom cap
        ExpectNear(ring(1, j).normal, {0, -1, 0});
        ExpectNear(ring(5, j).normal, {0, 1, 0}); // flat top cap
        ExpectNear(ring(6, j).normal, {0, 1, 0});
    }
    ExpectNear(ring(0, 4).position, {0, -0.5f, 0});
    ExpectNear(ring(1, 4).position, {1, -0.5f, 0});
    ExpectNear(ring(2, 4).position, {1, -0.5f, 0}); // the body starts where the cap ends
    ExpectNear(ring(2, 4).normal, {1, 0, 0});
    ExpectNear(ring(3, 4).position, {1, 0, 0});
    ExpectNear(ring(4, 4).position, {1, 0.5f, 0});
    ExpectNear(ring(6, 4).position, {0, 0.5f, 0});
    EXPECT_FLOAT_EQ(ring(1, 0).t, 0.25f); // t grows upwards
    EXPECT_FLOAT_EQ(ring(3, 0).t, 0.5f);
    EXPECT_FLOAT_EQ(ring(5, 0).t, 0.75f);
    const std::vector<GLuint> indices = ReadBuffer<GLuint>(*cylinder.IndexBuffer);
    // Strips: bottom cap (1, 0), body (3, 2), (4, 3), top cap (6, 5).
    for (const auto& [strip, a, b] :
         std::vector<std::tuple<int, GLuint, GLuint>>{{0, 1, 0}, {1, 3, 2}, {2, 4, 3}, {3, 6, 5}}) {
        // Every strip starts on its upper ring. Strip 1 begins at index 34 with vertex 3 * 17 =
        // 51, followed by 2 * 17 = 34.
        EXPECT_EQ(indices[static_cast<std::size_t>(strip * 34)], a * 17) << "strip " << strip;
        EXPECT_EQ(indices[static_cast<std::size_t>(strip * 34 + 1)], b * 17) << "strip " << strip;
    }

    // One stack makes a double cone: both ends slope to a shared rim of radius 1 at y = 0. The
    // ring count is StackCount + 4, here 5, and only the two cone strips remain.
    cylinder.StackCount = 1;
    cylinder.BottomRadius = 0.2f;
    cylinder.TopRadius = 0.3f;
    cylinder.Bottom = 0.1f;
    cylinder.Top = 0.2f;
    cylinder.Height = 2;
    cylinder.UpdateVBO();
    v = Vertices(cylinder);
    ASSERT_EQ(v.size(), 5u * 17);
    EXPECT_EQ(cylinder.StripTable, StripTableOf(2, 34));
    // The end lies Bottom beyond half the height: -(2/2 + 0.1) = -1.1. The top end is at 2/2 + 0.2
    // = 1.2.
    ExpectNear(ring(0, 4).position, {0.2f, -1.1f, 0});
    ExpectNear(ring(1, 4).position, {1, 0, 0});
    // Same place as ring 1, stored again so that the upper cone can have normals of its own.
    ExpectNear(ring(3, 4).position, {1, 0, 0});
    ExpectNear(ring(4, 4).position, {0.3f, 1.2f, 0});
    // Cone sides: bottom normal from (F, -D) with F = Bottom + H/2, D = 1 - BottomRadius.
    ExpectNear(ring(0, 4).normal, VectorNormalize({1.1f, -0.8f, 0}));
    // The top follows the same rule with its own values: 0.2 + 1 = 1.2 and 1 - 0.3 = 0.7.
    ExpectNear(ring(4, 4).normal, VectorNormalize({1.2f, 0.7f, 0}));
    const std::vector<GLuint> coneIndices = ReadBuffer<GLuint>(*cylinder.IndexBuffer);
    EXPECT_EQ(coneIndices[34], 4u * 17); // top cap strip (4, 3); ring 2 unused
    EXPECT_EQ(coneIndices[35], 3u * 17);

    // No stacks: one strip between the two end rings.
    cylinder.StackCount = 0;
    cylinder.UpdateVBO();
    EXPECT_EQ(cylinder.VertexBuffer->Count, 2 * 17);
    EXPECT_EQ(cylinder.StripTable, StripTableOf(1, 34));
    // Negative counts build no mesh rather than a buffer of negative size.
    cylinder.SliceCount = -3;
    cylinder.UpdateVBO();
    EXPECT_EQ(cylinder.SliceCount, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// 24 vertices are four for each of six faces. Corners are repeated because each face needs its own
// normal and texture coordinates: vertices 0 and 23 share a position but face +x and -z.
TEST_F(ObjectsTest, CubeVerticesFollowTheTable)
{
    TglCube cube;
    const std::vector<TVertex> v = Vertices(cube);
    ASSERT_EQ(v.size(), 24u);
    ExpectNear(v[0].position, {0.5f, -0.5f, -0.5f});
    EXPECT_EQ(v[0].s, 1);
    EXPECT_EQ(v[0].t, 0); // a bottom corner
    ExpectNear(v[0].normal, {1, 0, 0});
    ExpectNear(v[10].position, {0.5f, 0.5f, 0.5f});
    ExpectNear(v[10].normal, {0, 1, 0});
    ExpectNear(v[23].position, {0.5f, -0.5f, -0.5f});
    EXPECT_EQ(v[23].s, 0);
    ExpectNear(v[23].normal, {0, 0, -1});
}

TEST_F(ObjectsTest, RecordsRoundTripForEveryKind)
{
    // Writes one object, reads it into another and writes that again. Equal bytes cover each
    // stored field, even those no later check names. The end position shows that the reader took
    // the whole record, which matters when records follow one another in a stream.
    const auto roundTrip = [](TglObject& written, TglObject& read) {
        TMemoryStream stream;
        written.WriteToStream(stream);
        stream.SetPosition(0);
        read.ReadFromStream(stream);
        EXPECT_EQ(stream.Position(), stream.Size());
        TMemoryStream again;
        read.WriteToStream(again);
        EXPECT_EQ(again.Bytes(), stream.Bytes());
        return stream.Bytes();
    };

    TglPlane plane;
    plane.Name = "floor";
    plane.Matrix = TranslationMatrix({1, 2, 3});
    plane.Color = {0.5f, 0.25f, 1, 0.75f};
    plane.FrontMaterial.Shininess = 12;
    plane.BackMaterial.Emission = {0.1f, 0.2f, 0.3f, 0.4f};
    plane.Textures[1] = 4;
    plane.hDivs = 3;
    plane.vDivs = 7;
    TglPlane readPlane;
    const std::string bytes = roundTrip(plane, readPlane);
    // In order: the object part (number, name length, name, matrix), the drawable part (number,
    // colour, two materials of 68 bytes, slot count, slots) and 12 bytes for the plane. With 8
    // units that is 77 + 192 + 12 = 281.
    EXPECT_EQ(bytes.size(), 4 + 4 + 5 + 64 + 4 + 16 + 68 + 68 + 4 + 4 * units + 12);
    EXPECT_EQ(bytes.substr(0, 13), Le32(100) + Le32(5) + "floor");
    EXPECT_EQ(readPlane.Matrix, plane.Matrix);
    EXPECT_EQ(readPlane.BackMaterial, plane.BackMaterial);
    EXPECT_EQ(readPlane.Textures, plane.Textures);
    EXPECT_EQ(readPlane.vDivs, 7);
    EXPECT_EQ(readPlane.VertexBuffer->Count, 8 * 4); // rebuilt from what was read

    TglCube cube;
    cube.Name = "box";
    cube.Color = {1, 0, 0, 1};
    TglCube readCube;
    // A cube adds no part of its own, so its record ends with the texture slots.
    // TextureSlotCountsOnReading relies on this.
    EXPECT_EQ(roundTrip(cube, readCube).size(), 4 + 4 + 3 + 64 + 4 + 16 + 136 + 4 + 4 * units);
    EXPECT_EQ(readCube.Color, cube.Color);

    TglSphere sphere;
    sphere.StackCount = 5;
    sphere.StackStart = 0.5f;
    sphere.SliceEnd = 0.5f;
    sphere.BasicRadius = 0.25f;
    TglSphere readSphere;
    roundTrip(sphere, readSphere);
    EXPECT_EQ(readSphere.StackCount, 5);
    EXPECT_EQ(readSphere.StackStart, 0.5f);
    EXPECT_EQ(readSphere.SliceEnd, 0.5f);
    EXPECT_EQ(readSphere.BasicRadius, 0.25f);
    EXPECT_EQ(readSphere.VertexBuffer->Count, 6 * 17);

    TglCylinder cylinder;
    cylinder.StackCount = 2;
    cylinder.SliceCount = 9;
    cylinder.Height = 3;
    cylinder.TopRadius = 0.5f;
    cylinder.Bottom = 0.125f;
    TglCylinder readCylinder;
    roundTrip(cylinder, readCylinder);
    EXPECT_EQ(readCylinder.SliceCount, 9);
    EXPECT_EQ(readCylinder.Height, 3);
    EXPECT_EQ(readCylinder.TopRadius, 0.5f);
    EXPECT_EQ(readCylinder.Bottom, 0.125f);
    // 2 stacks give 2 + 4 = 6 rings and 9 slices give 10 vertices in each.
    EXPECT_EQ(readCylinder.VertexBuffer->Count, 6 * 10);

    TglLightObj light;
    light.Name = "sun";
    light.Diffuse = {1, 0.5f, 0, 1};
    light.Position = {0, 10, 0, 1};
    light.LightID = 3;
    TglLightObj readLight;
    EXPECT_EQ(roundTrip(light, readLight).size(), 4 + 4 + 3 + 64 + 4 + 64 + 4);
    EXPECT_EQ(readLight.Diffuse, light.Diffuse);
    EXPECT_EQ(readLight.Position, light.Position);
    EXPECT_EQ(readLight.LightID, 3);
}

// Each part of a record starts with its own version number. A part with an unknown version is
// taken to be that number alone, so the reader goes straight on to the next part. The test cuts a
// full record at the part borders and puts a bare number in place of one part.
TEST_F(ObjectsTest, OlderPartVersionsSkipOnlyTheirOwnFields)
{
    TglSphere sphere;
    sphere.Name = "old";
    sphere.Color = {0, 1, 0, 1};
    sphere.StackCount = 4;
    TMemoryStream stream;
    sphere.WriteToStream(stream);
    const std::string bytes = stream.Bytes();
    // The 3 is the length of the name "old". Another name would move both splice points.
    const std::size_t objectPart = 4 + 4 + 3 + 64;
    const std::size_t drawPart = 4 + 16 + 136 + 4 + 4 * units;

    // The object part at version 99 holds no name or matrix; the parts after it still read.
    TglSphere a;
    // The 4 bytes of the version stand in for the whole object part.
    TMemoryStream oldObject(Le32(99) + bytes.substr(objectPart));
    a.ReadFromStream(oldObject);
    EXPECT_EQ(a.Name, "[new sphere]");
    EXPECT_EQ(a.Color, sphere.Color);
    EXPECT_EQ(a.StackCount, 4);
    EXPECT_EQ(oldObject.Position(), oldObject.Size());

    // The drawable part at version 0: colour and materials stay, the sphere part still reads.
    TglSphere b;
    TMemoryStream oldDrawable(bytes.substr(0, objectPart) + Le32(0) + bytes.substr(objectPart + drawPart));
    b.ReadFromStream(oldDrawable);
    EXPECT_EQ(b.Name, "old");
    EXPECT_EQ(b.Color, (TgluVector4f{1, 1, 1, 1}));
    EXPECT_EQ(b.StackCount, 4);

    // The sphere part at version 99: defaults stay, the mesh is still built.
    TglSphere c;
    TMemoryStream oldShape(bytes.substr(0, objectPart + drawPart) + Le32(99));
    c.ReadFromStream(oldShape);
    EXPECT_EQ(c.Color, sphere.Color);
    // The default 8, not the 4 that was written, since the sphere's fields were left out.
    EXPECT_EQ(c.StackCount, 8);
    EXPECT_EQ(c.VertexBuffer->Count, 9 * 17);
}

TEST_F(ObjectsTest, TextureSlotCountsOnReading)
{
    // Makes a cube record whose stated slot count and number of stored values can differ. The
    // values are 10, 11, 12 and so on, so a slot's content tells which stored value it came from.
    const auto record = [&](std::int32_t count, std::size_t valuesStored) {
        TglCube cube;
        TMemoryStream stream;
        cube.WriteToStream(stream);
        std::string bytes = stream.Bytes();
        // The slots and the 4-byte count before them are the last bytes of a cube's record.
        const std::size_t slotsAt = bytes.size() - 4 * units - 4;
        bytes = bytes.substr(0, slotsAt) + Le32(static_cast<std::uint32_t>(count));
        for (std::size_t i = 0; i < valuesStored; ++i)
            bytes += Le32(static_cast<std::uint32_t>(10 + i));
        return bytes;
    };

    // More slots than this machine's units: the first are kept and every stored value is consumed.
    TglCube surplus;
    TMemoryStream many(record(static_cast<std::int32_t>(units + 3), units + 3) + "tail");
    surplus.ReadFromStream(many);
    ASSERT_EQ(surplus.Textures.size(), units);
    EXPECT_EQ(surplus.Textures.front(), 10);
    EXPECT_EQ(surplus.Textures.back(), static_cast<std::int32_t>(10 + units - 1));
    // Just "tail" is left. Had the 3 surplus values stayed unread, whatever follows in the stream
    // would be read from the wrong place.
    EXPECT_EQ(many.Remaining(), 4);

    // Fewer: the rest stay empty.
    TglCube fewer;
    // Filled with 7 first, so that a -1 afterwards can only come from the read and not from the
    // defaults.
    fewer.Textures.assign(units, 7);
    TMemoryStream two(record(2, 2));
    fewer.ReadFromStream(two);
    EXPECT_EQ(fewer.Textures[1], 11);
    EXPECT_EQ(fewer.Textures[2], -1);

    // A count the remaining bytes cannot hold fails before anything is read.
    for (const std::int32_t count : {0x7FFFFFFF, -1, static_cast<std::int32_t>(units + 1)}) {
        // Only as many values as there are units are stored, so units + 1 is too large by a single
        // slot, the closest case to the limit.
        TglCube damaged;
        TMemoryStream stream(record(count, units));
        try {
            damaged.ReadFromStream(stream);
            ADD_FAILURE() << "nothing raised for " << count;
        } catch (const EEndOfStream& e) {
            EXPECT_EQ(std::string(e.what()),
                      "TglDrawObject.ReadFromStream - texture slot count exceeds the data (" +
                          std::to_string(count) + ")");
        }
    }
}

TEST_F(ObjectsTest, TruncatedRecordsFailOrKeepTheirValues)
{
    TglPlane plane;
    plane.hDivs = 4;
    TMemoryStream stream;
    plane.WriteToStream(stream);
    // Cut inside the counted fields: an orderly end-of-data error.
    TglPlane cut;
    // Dropping 6 bytes cuts into the plane's own 12 at the end, after the object and drawable
    // parts have been read whole.
    TMemoryStream shortStream(stream.Bytes().substr(0, stream.Bytes().size() - 6));
    EXPECT_THROW(cut.ReadFromStream(shortStream), EEndOfStream);
    // Cut inside the raw light fields: what was there is taken, the rest keeps its value.
    TglLightObj light;
    light.LightID = 5;
    TMemoryStream lightStream;
    light.WriteToStream(lightStream);
    TglLightObj readLight;
    // Differs from the 5 in the record. LightID comes last, and the cut leaves its two low bytes,
    // 5 and 0; copying those would turn the 2 into 5, so a half-present field must be left alone.
    readLight.LightID = 2;
    TMemoryStream shortLight(lightStream.Bytes().substr(0, lightStream.Bytes().size() - 2));
    readLight.ReadFromStream(shortLight);
    EXPECT_EQ(readLight.LightID, 2);
    EXPECT_EQ(readLight.Position, light.Position);
}

TEST_F(ObjectsTest, LightsOutsideTheDriversRangeAreNeverApplied)
{
    // Lighting starts switched off, so that finding it on afterwards can only be the work of
    // Apply.
    glDisable(GL_LIGHTING);
    TglLightObj light;
    ASSERT_GT(light.MaxLights, 2);
    // Valid ids run from 0 to MaxLights - 1, so these are the nearest ones outside on either side.
    for (const std::int32_t id : {light.MaxLights, -1}) {
        light.LightID = id;
        light.Apply(true);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << id;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL transforms a light's position by the model-view matrix in force when it is set, and
    // returns it in eye space. A point at the origin with w = 1 therefore reads back as (0, 0, -5,
    // 1).
    glTranslatef(0, 0, -5);
    light.LightID = 2;
    light.Diffuse = {0.25f, 0.5f, 0.75f, 1};
    light.Apply(true);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    TgluVector4f diffuse, position;
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, &diffuse.x);
    glGetLightfv(GL_LIGHT2, GL_POSITION, &position.x);
    EXPECT_EQ(diffuse, light.Diffuse);
    EXPECT_EQ(position, (TgluVector4f{0, 0, -5, 1})); // at the model-view origin
    // Undoes the light and the matrix, which would otherwise stay set in the context.
    glDisable(GL_LIGHT2);
    glDisable(GL_LIGHTING);
    glLoadIdentity();
}

TEST_F(ObjectsTest, DrawRendersEveryShapeAndReleasesTextureUnits)
{
    TempDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "blue.png").string())));
    TglTextureList textures;
    textures.AddSlot();
    textures.LoadSlot(0, dir / "blue.png", false);
    ASSERT_NE(textures.Texture(0), nullptr);

    TgluFrameBufferObject fbo;
    fbo.SetWidth(32);
    fbo.SetHeight(32);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Clears colour and depth, draws one object and returns the RGB of the pixel just beside the
    // middle of the 32 x 32 target. Without the depth clear, an earlier shape could hide the next
    // one.
    const auto centre = [&](TglDrawObject& object, std::uint32_t flags) {
        fbo.Bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        object.Draw(flags);
        std::uint8_t pixel[4] = {};
        glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        fbo.Unbind();
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };

    TglCube cube;
    cube.Color = {1, 0, 0, 1};
    EXPECT_EQ(centre(cube, 0), (std::vector<int>{255, 0, 0}));
    TglSphere sphere;
    sphere.Color = {0, 1, 0, 1};
    EXPECT_EQ(centre(sphere, 0), (std::vector<int>{0, 255, 0}));
    TglCylinder cylinder;
    cylinder.Color = {1, 1, 0, 1};
    EXPECT_EQ(centre(cylinder, 0), (std::vector<int>{255, 255, 0}));
    TglPlane plane;
    // The plane lies in y = 0 and would be seen edge-on along z. A quarter turn about x makes it
    // face the view.
    plane.Matrix = RotationMatrix({1, 0, 0}, 90);
    glLoadMatrixf(plane.Matrix.data());
    plane.Color = {0, 1, 1, 1};
    plane.BackMaterial.Diffuse = {0.1f, 0.2f, 0.3f, 1};
    // The pixel keeps the plain Color even with the lighting flag: the flag passes on the
    // materials, while no light has been applied here.
    EXPECT_EQ(centre(plane, dfLighting), (std::vector<int>{0, 255, 255}));
    glLoadIdentity();
    // The lighting flag hands both materials to GL.
    TgluVector4f front, back;
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, &front.x);
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, &back.x);
    EXPECT_EQ(front, plane.FrontMaterial.Diffuse);
    EXPECT_EQ(back, plane.BackMaterial.Diffuse);

    // A textured white cube shows the texture, and every shape leaves its units released.
    cube.Color = {1, 1, 1, 1};
    cube.TextureList = &textures;
    cube.Textures[0] = 0;
    // The texture is multiplied by the colour, so white lets its blue through unchanged.
    EXPECT_EQ(centre(cube, dfTexturing), (std::vector<int>{0, 0, 255}));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Starts at -1 so that a 0 has to come from GL, and means that no texture is left bound.
    EXPECT_EQ(bound, 0);
    // The next, untextured object is drawn in its own colour.
    cube.Textures[0] = -1;
    // A texture left over from the draw before would show as blue here.
    EXPECT_EQ(centre(cube, dfTexturing), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ObjectsTest, AxesCarryTheirPickNames)
{
    TglCube cube;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(20, 1, 1, 0); // no axis is seen end-on
    // A surfaceless context (EGL) has no default framebuffer, and the driver draws nothing, not even
    // for selection, without a complete one: the test then draws into a framebuffer object of its own.
    GLuint framebuffer = 0, colour = 0;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    }
    // The viewport is saved because it belongs to the context and not to this test.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, 64, 64);
    GLuint selection[64] = {};
    // GL requires the selection buffer to be set before selection mode is entered.
    glSelectBuffer(64, selection);
    glRenderMode(GL_SELECT);
    glInitNames();
    // Gives the name stack one entry to replace, as loading a name into an empty stack is a GL
    // error. Name calls are ignored outside selection mode, so this has to follow the switch.
    glPushName(0);
    cube.DrawAxes(40, 0b010);
    // Leaving selection mode returns the number of hit records, or a negative number if the buffer
    // overflowed.
    const GLint hits = glRenderMode(GL_RENDER);
    glLoadIdentity();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (framebuffer) {
        // State is restored before the checks, since a failed ASSERT returns at once and would
        // skip it.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colour);
    }
    ASSERT_EQ(hits, 3);
    std::vector<GLuint> names;
    // A hit record holds its name count, the smallest and largest depth, and then the names. The
    // last name is the one on top of the stack. With one name it sits at at + 3 and the next
    // record starts at at + 4.
    for (GLint hit = 0, at = 0; hit < hits; ++hit) {
        const GLuint count = selection[at];
        names.push_back(selection[at + 3 + static_cast<GLint>(count) - 1]);
        at += 3 + static_cast<GLint>(count);
    }
    EXPECT_EQ(names, (std::vector<GLuint>{40, 41, 42}));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // Drawing the axes must leave the line width at GL's default of 1, or later lines would come
    // out thicker.
    EXPECT_EQ(width, 1);
}
