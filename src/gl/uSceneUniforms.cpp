/*
 * Hands a bound shader program the matrices, camera position and light of a scene through named
 * uniforms. Begin looks up which of the names the program declares and sets the values that hold
 * for the whole frame; SetModel then sends the matrices that differ per object, built from the
 * view and projection that Begin stored. Begin therefore has to run first, with the same program
 * still bound, since glUniform calls write to the program in use. Matrices are column-major
 * throughout.
 */
#include "gl/uSceneUniforms.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The translation in m[12] to m[14] is weighted by v.w, so a direction (w = 0) is turned but not
// moved.
TgluVector4f Transform(const TgluMatrix4f& m, const TgluVector4f& v)
{
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

// A vec3 uniform takes xyz, a vec4 all four; other declared types are left alone.
void SetVector(GLint location, GLenum type, const TgluVector4f& value)
{
    if (type == GL_FLOAT_VEC3)
        glUniform3f(location, value.x, value.y, value.z);
    else if (type == GL_FLOAT_VEC4)
        glUniform4f(location, value.x, value.y, value.z, value.w);
}

} // namespace

// A rigid view maps p to R p + t, and the camera is the point that lands on 0. Each line is a
// column of R dotted with t: a view that only moves by (0, 0, -5) gives z = 5. A scale in the view
// would break this, as the transpose is then no longer the inverse.
TgluVector4f CameraPosition(const TgluMatrix4f& view)
{
    return {-(view[0] * view[12] + view[1] * view[13] + view[2] * view[14]),
            -(view[4] * view[12] + view[5] * view[13] + view[6] * view[14]),
            -(view[8] * view[12] + view[9] * view[13] + view[10] * view[14]), 1};
}

std::array<float, 9> NormalMatrix(const TgluMatrix4f& m)
{
    // Cofactors of the upper 3 x 3 (a(row, col) = m[col * 4 + row]); the inverse transposed is the
    // cofactor matrix over the determinant.
    const auto a = [&m](int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; };
    std::array<float, 9> result{};
    float cofactor[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Taking the next two rows and columns cyclically builds the cofactor's sign into the
            // order of the factors: row 0, col 1 gives a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2),
            // already negated.
            const int r0 = (row + 1) % 3, r1 = (row + 2) % 3, c0 = (col + 1) % 3, c1 = (col + 2) % 3;
            cofactor[row][col] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    const float determinant = a(0, 0) * cofactor[0][0] + a(0, 1) * cofactor[0][1] + a(0, 2) * cofactor[0][2];
    // Dividing here would send infinities or NaN to the shader.
    if (determinant == 0 || !std::isfinite(determinant))
        return result;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            result[static_cast<std::size_t>(col * 3 + row)] = cofactor[row][col] / determinant;
    return result;
}

void TSceneUniforms::Begin(GLuint program, const TgluMatrix4f& view, const TgluMatrix4f& projection,
                           const TSceneLight& light)
{
    // Cleared before any return, so that SetModel cannot use locations of an earlier program.
    m_locations = {};
    m_used = false;
    m_view = view;
    m_projection = projection;
    if (program == 0)
        return;
    // The declared types come from the active uniforms: a light position may be a vec3 or a vec4.
    GLint count = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    std::string name(static_cast<std::size_t>(std::max(longest, 1)), '\0');
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()), &length,
                           &size, &type, name.data());
        const std::string_view declared(name.data(), static_cast<std::size_t>(std::max(length, 0)));
        for (int known = 0; known < unCount; ++known)
            if (declared == kNames[known]) {
                // The index of an active uniform is not its location, hence the second query by
                // name.
                m_locations[static_cast<std::size_t>(known)] = {glGetUniformLocation(program, kNames[known]),
                                                                type};
                m_used = true;
            }
    }
    if (!m_used)
        return;

    const auto set = [this](TName name, auto&& apply) {
        const TLocation& at = m_locations[name];
        if (at.Location >= 0)
            apply(at);
    };
    // A matrix call on a uniform of another type is a GL error, so the declared type decides.
    const auto setMatrix = [](const TLocation& at, const TgluMatrix4f& value) {
        if (at.Type == GL_FLOAT_MAT4)
            glUniformMatrix4fv(at.Location, 1, GL_FALSE, value.data());
    };
    set(unView, [&](const TLocation& at) { setMatrix(at, view); });
    set(unProjection, [&](const TLocation& at) { setMatrix(at, projection); });
    set(unCameraPosition,
        [&](const TLocation& at) { SetVector(at.Location, at.Type, CameraPosition(view)); });
    set(unLightPosition, [&](const TLocation& at) { SetVector(at.Location, at.Type, light.Position); });
    set(unLightColor, [&](const TLocation& at) {
        SetVector(at.Location, at.Type, {light.Color.x, light.Color.y, light.Color.z, 1});
    });
}

void TSceneUniforms::SetModel(const TgluMatrix4f& model) const
{
    if (!m_used)
        return;
    // The model matrix acts on a vertex first, then the view.
    const TgluMatrix4f modelView = MatrixMultiply(m_view, model);
    const auto matrix = [this](TName name, const TgluMatrix4f& value) {
        if (m_locations[name].Location >= 0 && m_locations[name].Type == GL_FLOAT_MAT4)
            glUniformMatrix4fv(m_locations[name].Location, 1, GL_FALSE, value.data());
    };
    matrix(unModel, model);
    matrix(unModelView, modelView);
    if (m_locations[unModelViewProjection].Location >= 0)
        matrix(unModelViewProjection, MatrixMultiply(m_projection, modelView));
    // Built from model and view together, so normals end up in eye space.
    if (m_locations[unNormal].Location >= 0 && m_locations[unNormal].Type == GL_FLOAT_MAT3)
        glUniformMatrix3fv(m_locations[unNormal].Location, 1, GL_FALSE, NormalMatrix(modelView).data());
}

TSceneLight WorldLight(const TgluMatrix4f& model, const TgluVector4f& position, const TgluVector4f& diffuse)
{
    // The position keeps its w, so a directional light stays one; the alpha of the diffuse colour
    // is dropped.
    return {Transform(model, position), {diffuse.x, diffuse.y, diffuse.z}};
}
