// The values of the uniforms a shader author declares for himself (not the inputs the program sets,
// such as u_time): read from the program after each link with the start values of their comments, kept
// by name and type across links, set on the bound program every frame, and written as text for the
// project file and the command line.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TglShaderProgram;
class TglTextureList;

enum class TUniformKind { Float, Int, Bool, Sampler };

struct TUniformValue {
    std::string Name;
    std::string TypeName; // the GLSL type: float, vec2-vec4, int, ivec2-ivec4, bool or sampler2D
    TUniformKind Kind = TUniformKind::Float;
    int Components = 1;
    bool Colour = false; // a vec3 or vec4 shown as a colour
    // The range of the control, for every component; it holds the default.
    double Min = 0, Max = 1;
    // A sampler's value is a slot of the texture list, -1 for the unit the program sets itself.
    std::array<double, 4> Default{};
    std::array<double, 4> Value{};
    GLint InitialUnit = 0; // a sampler's unit after linking
};

// Whether the program sets this uniform itself: u_time, u_resolution, u_mouse, u_frame, the Shadertoy
// inputs (iTime, iChannel0, ...), the scene's matrices and light (u_modelMatrix, ...) and every name
// starting with "gl_".
bool IsProgramInput(std::string_view name);

class TUniformValues {
public:
    // Reads the active uniforms of a linked program (its context current) that are no program inputs and
    // have a control: float, int and bool, their vectors, and sampler2D; arrays, matrices and the members
    // of structs and blocks are left out. Each takes the start value and range its comment gives (see
    // core/uUniformComments.h), else the driver's initial value and [0, 1] (float) or [0, 100] (int); a
    // uniform of a name and type known before keeps its value.
    void Rebuild(const TglShaderProgram& program);
    // The same over every pass of a canvas (the image first): a name the first program that declares it
    // decides; the values go to each of them.
    void Rebuild(const std::vector<const TglShaderProgram*>& programs);
    const std::vector<TUniformValue>& Uniforms() const { return m_uniforms; }
    const TUniformValue* Find(std::string_view name) const;

    // Sets a uniform's value (integers rounded); false for a name not in the list.
    bool Set(std::string_view name, const std::array<double, 4>& value);
    // Every uniform back to its default.
    void Reset();
    // Slot `deletedNumber` left the texture list: samplers on it go back to their own unit, those on later
    // slots follow their texture down one number.
    void RenumberTextureSlots(int deletedNumber);
    // Forgets every uniform and value.
    void Clear();

    // Sets the values on `program`, bound, when it is one of those last rebuilt from. A sampler's texture
    // slot is bound on a unit of its own above the units the objects' textures use.
    void Apply(GLuint program) const;

    // One line per uniform: "name type value..." (values in C number form, blank-separated). After a
    // Rebuild the program's uniforms, before it the values read or set so far.
    std::string WriteText() const;
    // Takes the values of such lines for the uniforms of that name and type, now or after the next
    // Rebuild; replaces what was read before. A line it does not understand is skipped; at most 1 MiB and
    // 1024 lines are read. Returns the number of values taken.
    int ReadText(std::string_view text);
    // Sets one value written "name=value" (numbers separated by commas or blanks; one number for a
    // vector sets every component; true/false for bool; a texture slot for a sampler). Returns an empty
    // text, or the message that says why the name or value does not fit the program's uniforms.
    std::string Assign(std::string_view assignment);

    // Where sampler slots are looked up; none: samplers keep their own unit.
    const TglTextureList* TextureList = nullptr;

private:
    // The program's uniforms with controls, sorted by nothing, their values kept by name and type.
    std::vector<TUniformValue> ReadUniforms(const TglShaderProgram& program) const;

    struct TKept {
        std::string TypeName;
        std::array<double, 4> Value{};
    };

    std::vector<TUniformValue> m_uniforms;
    // Every value by name, also of uniforms the program no longer has (a recompile may bring them back).
    std::map<std::string, TKept, std::less<>> m_kept;
    std::vector<GLuint> m_programs;
    bool m_rebuilt = false;
    GLint m_maxUnits = 0;
};
