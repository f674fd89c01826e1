/*
 * Lists the uniforms of linked programs that a user may set, holds their values and sends them to
 * GL. Rebuild merges the programs' uniforms by name into m_uniforms and copies the values to
 * m_kept, which outlives a relink: a uniform that returns with the same type gets its value back.
 * Set, Assign and Reset update both stores, and Apply sends m_uniforms to a bound program that the
 * last Rebuild read. ReadText and WriteText exchange the values as lines of text, with m_rebuilt
 * choosing the store that is written.
 */
#include <epoxy/gl.h>

#include "gl/uUniformValues.h"

#include "core/language/uglslData.h"
#include "core/uUniformComments.h"
#include "gl/uSceneUniforms.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "gl/uglUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Ties the type GL reports to the name used in saved text, the way its values are treated and how
// many numbers a value has.
struct TTypeInfo {
    GLenum Type;
    const char* Name;
    TUniformKind Kind;
    int Components;
};

// A type without a row here, such as a matrix, is skipped by ReadUniforms and its lines are
// refused by ReadText.
constexpr TTypeInfo kTypes[] = {
    {GL_FLOAT, "float", TUniformKind::Float, 1},     {GL_FLOAT_VEC2, "vec2", TUniformKind::Float, 2},
    {GL_FLOAT_VEC3, "vec3", TUniformKind::Float, 3}, {GL_FLOAT_VEC4, "vec4", TUniformKind::Float, 4},
    {GL_INT, "int", TUniformKind::Int, 1},           {GL_INT_VEC2, "ivec2", TUniformKind::Int, 2},
    {GL_INT_VEC3, "ivec3", TUniformKind::Int, 3},    {GL_INT_VEC4, "ivec4", TUniformKind::Int, 4},
    {GL_BOOL, "bool", TUniformKind::Bool, 1},        {GL_SAMPLER_2D, "sampler2D", TUniformKind::Sampler, 1},
};

// These bound the work ReadText does on a text of any length; kMaxName also limits how much of a
// bad assignment a message quotes.
constexpr std::size_t kMaxText = 1 << 20;
constexpr int kMaxLines = 1024;
constexpr std::size_t kMaxName = 256;
// Texture slots beyond this are no slot of a list the texture dialog could fill.
constexpr double kMaxSlot = 1 << 20;

const TTypeInfo* TypeOf(GLenum type)
{
    for (const TTypeInfo& info : kTypes)
        if (info.Type == type)
            return &info;
    return nullptr;
}

const TTypeInfo* TypeNamed(std::string_view name)
{
    for (const TTypeInfo& info : kTypes)
        if (name == info.Name)
            return &info;
    return nullptr;
}

std::string Text(std::string_view name, std::string_view fallback)
{
    // The table is asked only when the database is up; the command line and tests may run without it.
    return GlslDataExists() ? GetNamedString(name, fallback) : std::string(fallback);
}

// The search resumes behind the inserted subject, so a subject that itself contains "%s" is not
// expanded again, which would never end. Replacing by hand also keeps the text from serving as a
// printf format.
std::string WithSubject(std::string text, std::string_view subject)
{
    for (std::size_t at = 0; (at = text.find("%s", at)) != std::string::npos; at += subject.size())
        text.replace(at, 2, subject);
    return text;
}

bool ContainsColourWord(std::string_view name)
{
    std::string lower(name);
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("color") != std::string::npos || lower.find("colour") != std::string::npos;
}

// Refusing blanks also keeps a name a single word, which the line format of WriteText and ReadText
// relies on.
bool IsIdentifier(std::string_view name)
{
    if (name.empty() || name.size() > kMaxName || std::isdigit(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The value a uniform of this kind holds: integers rounded, bools 0 or 1.
double Normalised(TUniformKind kind, double value)
{
    // NaN and infinities stop here, so the conversions for GL and the written text meet finite
    // numbers only.
    if (!std::isfinite(value))
        return 0;
    switch (kind) {
    case TUniformKind::Float:
        return value;
    case TUniformKind::Bool:
        return value != 0 ? 1 : 0;
    case TUniformKind::Int:
    case TUniformKind::Sampler:
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        return std::round(value);
    }
    return value;
}

// Casting a double outside the range of an int is undefined, hence the clamp. NaN would slip
// through it, but Normalised has already made it 0.
GLint ToInt(double value)
{
    return static_cast<GLint>(std::clamp(value, static_cast<double>(std::numeric_limits<GLint>::min()),
                                         static_cast<double>(std::numeric_limits<GLint>::max())));
}

// A value such as 1e300 becomes the largest float instead of an undefined cast.
float ToFloat(double value)
{
    const double limit = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -limit, limit));
}

// to_chars writes the shortest text that reads back as the same double and ignores the locale, so
// the decimal sign stays a point. Such a text has at most 24 characters.
std::string NumberText(double value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Numbers separated by commas or blanks ("true" and "false" for 1 and 0); nothing when anything else
// is in the text or it holds more than four.
std::optional<std::vector<double>> ParseNumbers(std::string_view text)
{
    std::vector<double> numbers;
    std::size_t at = 0;
    // Each round skips separators and takes one word, so "1,0 0" and "1, 0,,0" both give three
    // numbers. An empty text gives an empty list rather than a failure; the callers check the
    // count.
    while (true) {
        while (at < text.size() && (text[at] == ',' || text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (at >= text.size())
            break;
        std::size_t end = at;
        while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t')
            ++end;
        std::string_view word = text.substr(at, end - at);
        at = end;
        if (numbers.size() == 4)
            return std::nullopt;
        if (word == "true" || word == "false") {
            numbers.push_back(word == "true" ? 1 : 0);
            continue;
        }
        // from_chars accepts no leading plus, so one is taken off. "+-2" keeps its plus and is
        // refused.
        if (word.size() > 1 && word.front() == '+' && word[1] != '-')
            word.remove_prefix(1);
        double value = 0;
        const auto [last, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word has to be a number: "2px" stops at the p. "inf" and "nan" do parse, and
        // only the last test refuses them.
        if (error != std::errc() || last != word.data() + word.size() || !std::isfinite(value))
            return std::nullopt;
        numbers.push_back(value);
    }
    return numbers;
}

// The carriage return is in the set so that lines ending in CR LF read like others.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

// These names are filled by TShaderInputs, by TSceneUniforms or by GL itself, so a user's value
// would compete with theirs. An input added to TShaderInputs needs its name in this list as well;
// the scene's names are taken from their own table.
bool IsProgramInput(std::string_view name)
{
    static constexpr std::string_view kInputs[] = {
        "u_time",     "u_resolution", "u_mouse",    "u_frame",     "iResolution",  "iTime",
        "iTimeDelta", "iFrame",       "iFrameRate", "iMouse",      "iDate",        "iChannel0",
        "iChannel1",  "iChannel2",    "iChannel3",  "iSampleRate", "iChannelTime", "iChannelResolution"};
    return name.starts_with("gl_") ||
           std::find(std::begin(kInputs), std::end(kInputs), name) != std::end(kInputs) ||
           std::find(std::begin(TSceneUniforms::kNames), std::end(TSceneUniforms::kNames), name) !=
               std::end(TSceneUniforms::kNames);
}

void TUniformValues::Rebuild(const TglShaderProgram& program)
{
    Rebuild(std::vector<const TglShaderProgram*>{&program});
}

void TUniformValues::Rebuild(const std::vector<const TglShaderProgram*>& programs)
{
    std::vector<TUniformValue> uniforms;
    m_programs.clear();
    for (const TglShaderProgram* program : programs) {
        if (!program)
            continue;
        m_programs.push_back(program->ID());
        // The first program that declares a name supplies its type, default and range. A later one
        // with the same name adds no entry and shares the value.
        for (TUniformValue& uniform : ReadUniforms(*program))
            if (std::none_of(uniforms.begin(), uniforms.end(),
                             [&](const TUniformValue& known) { return known.Name == uniform.Name; }))
                uniforms.push_back(std::move(uniform));
    }
    std::sort(uniforms.begin(), uniforms.end(),
              [](const TUniformValue& a, const TUniformValue& b) { return a.Name < b.Name; });
    m_uniforms = std::move(uniforms);
    // Entries of names that are gone now stay in m_kept, so a uniform removed for one link and put
    // back for the next still has its value.
    for (const TUniformValue& uniform : m_uniforms)
        m_kept[uniform.Name] = {uniform.TypeName, uniform.Value};
    m_rebuilt = true;
    // Should the query fail, 0 remains, and Apply then leaves samplers on their own units.
    m_maxUnits = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &m_maxUnits);
}

std::vector<TUniformValue> TUniformValues::ReadUniforms(const TglShaderProgram& program) const
{
    const GLuint id = program.ID();
    // The first comment of a name counts, in the program's order of stages.
    std::map<std::string, TUniformComment> comments;
    // merge leaves names already in the map untouched, which is what lets the earlier stage win.
    for (int i = 0; i < program.Count(); ++i)
        comments.merge(FindUniformComments(program.GetShaderObject(i)->Source));

    GLint count = 0, longest = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // Never empty, even if the driver reports a length of 0. A name cut off at 4096 is far longer
    // than kMaxName and is refused below.
    std::vector<GLchar> buffer(static_cast<std::size_t>(std::clamp(longest, 1, 4096)));
    std::vector<TUniformValue> uniforms;
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size,
                           &type, buffer.data());
        const std::string name(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
        const TTypeInfo* info = TypeOf(type);
        // Arrays ("a[0]"), struct and block members ("s.x"; a block member has no location) stay out.
        if (!info || size != 1 || !IsIdentifier(name) || IsProgramInput(name))
            continue;
        const GLint location = glGetUniformLocation(id, name.c_str());
        if (location < 0)
            continue;

        TUniformValue uniform;
        uniform.Name = name;
        uniform.TypeName = info->Name;
        uniform.Kind = info->Kind;
        uniform.Components = info->Components;
        if (info->Kind == TUniformKind::Float) {
            // GL returns the current value: the shader's initialiser, or 0, as long as nothing was
            // set since the link. A Rebuild after an Apply on the same link would take the user's
            // value for the default.
            GLfloat initial[4] = {};
            glGetUniformfv(id, location, initial);
            for (int c = 0; c < 4; ++c)
                uniform.Default[static_cast<std::size_t>(c)] = initial[c];
        } else {
            GLint initial[4] = {};
            glGetUniformiv(id, location, initial);
            for (int c = 0; c < 4; ++c)
                uniform.Default[static_cast<std::size_t>(c)] = initial[c];
        }
        uniform.Min = 0;
        uniform.Max = info->Kind == TUniformKind::Int ? 100 : 1;

        const auto comment = comments.find(name);
        if (comment != comments.end()) {
            const std::vector<double>& values = comment->second.Values;
            // A single value stands for all components: 0.5 on a vec3 gives (0.5, 0.5, 0.5). With
            // several, components without one keep what GL reported.
            if (values.size() == 1)
                uniform.Default.fill(values.front());
            else
                for (std::size_t c = 0; c < values.size() && c < 4; ++c)
                    uniform.Default[c] = values[c];
            if (comment->second.Range)
                std::tie(uniform.Min, uniform.Max) = *comment->second.Range;
        }
        uniform.Colour = info->Kind == TUniformKind::Float && info->Components >= 3 &&
                         (ContainsColourWord(name) || (comment != comments.end() && comment->second.Colour));
        // The value of a sampler is a slot in the texture list, not a texture unit, and -1 means
        // no slot chosen. The unit has to be saved from Default before the fill overwrites it.
        if (uniform.Kind == TUniformKind::Sampler) {
            uniform.InitialUnit = static_cast<GLint>(uniform.Default[0]);
            uniform.Default.fill(-1);
            uniform.Min = -1;
            uniform.Max = -1;
        } else {
            for (double& value : uniform.Default)
                value = Normalised(uniform.Kind, value);
            // Whole-number kinds shrink the range inwards: [0.5, 3.7] becomes 1 to 3.
            if (uniform.Kind != TUniformKind::Float) {
                uniform.Min = std::ceil(uniform.Min);
                uniform.Max = std::floor(uniform.Max);
            }
            if (uniform.Kind == TUniformKind::Bool) {
                uniform.Min = 0;
                uniform.Max = 1;
            }
            // There the rounding gives 1 and 0, and the maximum is raised to 1.
            uniform.Max = std::max(uniform.Max, uniform.Min); // an integer range such as [0.2, 0.8]
            // The range grows to take in the default: a float that starts at 5 with the standard 0
            // to 1 gets 0 to 5. Unused components are left out, as their values would widen it for
            // nothing.
            for (int c = 0; c < uniform.Components; ++c) {
                uniform.Min = std::min(uniform.Min, uniform.Default[static_cast<std::size_t>(c)]);
                uniform.Max = std::max(uniform.Max, uniform.Default[static_cast<std::size_t>(c)]);
            }
        }
        uniform.Value = uniform.Default;
        // A value kept under another type is ignored. One that fits is taken as it is, even
        // outside Min and Max.
        if (const auto kept = m_kept.find(name); kept != m_kept.end() && kept->second.TypeName == info->Name)
            uniform.Value = kept->second.Value;
        uniforms.push_back(std::move(uniform));
    }
    return uniforms;
}

// The pointer leads into m_uniforms, so it must not be held across a Rebuild or Clear.
const TUniformValue* TUniformValues::Find(std::string_view name) const
{
    const auto found = std::find_if(m_uniforms.begin(), m_uniforms.end(),
                                    [name](const TUniformValue& uniform) { return uniform.Name == name; });
    return found == m_uniforms.end() ? nullptr : &*found;
}

// Rounds to the uniform's kind but does not clamp to Min and Max. An unknown name changes nothing
// and gives false.
bool TUniformValues::Set(std::string_view name, const std::array<double, 4>& value)
{
    const auto uniform = std::find_if(m_uniforms.begin(), m_uniforms.end(),
                                      [name](const TUniformValue& known) { return known.Name == name; });
    if (uniform == m_uniforms.end())
        return false;
    for (std::size_t c = 0; c < 4; ++c)
        uniform->Value[c] = Normalised(uniform->Kind, value[c]);
    // Without this copy the next Rebuild would bring back the earlier value.
    m_kept[uniform->Name] = {uniform->TypeName, uniform->Value};
    return true;
}

void TUniformValues::Reset()
{
    for (TUniformValue& uniform : m_uniforms) {
        uniform.Value = uniform.Default;
        // m_kept has to follow, or the next Rebuild would undo the reset.
        m_kept[uniform.Name] = {uniform.TypeName, uniform.Value};
    }
}

// Follows a texture list that closes its gap: with slot 2 deleted, a sampler on 2 goes to -1, one
// on 3 to 2, and one on 1 stays.
void TUniformValues::RenumberTextureSlots(int deletedNumber)
{
    const auto renumber = [deletedNumber](std::array<double, 4>& value) {
        if (value[0] == deletedNumber)
            value[0] = -1;
        else if (value[0] > deletedNumber)
            value[0] -= 1;
    };
    for (TUniformValue& uniform : m_uniforms)
        if (uniform.Kind == TUniformKind::Sampler)
            renumber(uniform.Value);
    // m_kept holds its own copies, also for uniforms the current programs lack, so it is
    // renumbered separately.
    for (auto& [name, kept] : m_kept)
        if (kept.TypeName == "sampler2D")
            renumber(kept.Value);
}

void TUniformValues::Clear()
{
    m_uniforms.clear();
    m_kept.clear();
    // With no programs listed, Apply does nothing until the next Rebuild.
    m_programs.clear();
    m_rebuilt = false;
}

void TUniformValues::Apply(GLuint program) const
{
    // A program that the last Rebuild did not read is left alone, since the values were not
    // gathered for it.
    if (program == 0 || std::find(m_programs.begin(), m_programs.end(), program) == m_programs.end())
        return;
    // The objects' textures take the fixed-function units; slots chosen here go above them.
    GLint unit = std::max(CurrentExtensions().MaxTextureUnits, 1);
    for (const TUniformValue& uniform : m_uniforms) {
        // Asked per program: the merged list may hold names this one lacks, and the same name can
        // have different locations in two programs.
        const GLint location = glGetUniformLocation(program, uniform.Name.c_str());
        if (location < 0)
            continue;
        switch (uniform.Kind) {
        case TUniformKind::Float: {
            GLfloat v[4];
            for (std::size_t c = 0; c < 4; ++c)
                v[c] = ToFloat(uniform.Value[c]);
            // GL refuses a call whose component count differs from the declared type, so each size
            // has its own.
            switch (uniform.Components) {
            case 1:
                glUniform1fv(location, 1, v);
                break;
            case 2:
                glUniform2fv(location, 1, v);
                break;
            case 3:
                glUniform3fv(location, 1, v);
                break;
            default:
                glUniform4fv(location, 1, v);
            }
            break;
        }
        case TUniformKind::Int:
        // GL takes integers for a bool uniform, with 0 as false.
        case TUniformKind::Bool: {
            GLint v[4];
            for (std::size_t c = 0; c < 4; ++c)
                v[c] = ToInt(uniform.Value[c]);
            switch (uniform.Components) {
            case 1:
                glUniform1iv(location, 1, v);
                break;
            case 2:
                glUniform2iv(location, 1, v);
                break;
            case 3:
                glUniform3iv(location, 1, v);
                break;
            default:
                glUniform4iv(location, 1, v);
            }
            break;
        }
        case TUniformKind::Sampler: {
            const TglTexture* texture = TextureList && uniform.Value[0] >= 0
                                            ? TextureList->Texture(ToInt(uniform.Value[0]))
                                            : nullptr;
            // Without a texture or a free unit the shader's own unit is written back, because an
            // earlier Apply may have left another number there.
            if (!texture || unit >= m_maxUnits) {
                glUniform1i(location, uniform.InitialUnit);
                break;
            }
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, texture->ID());
            // Unit 0 is selected again so that later texture calls do not land on this unit.
            glActiveTexture(GL_TEXTURE0);
            // The unit moves on only when a texture was bound: with 8 fixed-function units the
            // first sampler gets 8 and the next 9.
            glUniform1i(location, unit++);
            break;
        }
        }
    }
}

// Writes one line per uniform with name, type and components, such as "tint vec3 1 0.5 0", which
// ReadText takes back.
std::string TUniformValues::WriteText() const
{
    std::string text;
    const auto line = [&text](const std::string& name, const std::string& typeName,
                              const std::array<double, 4>& value) {
        const TTypeInfo* info = TypeNamed(typeName);
        if (!info)
            return;
        text += name + ' ' + typeName;
        for (int c = 0; c < info->Components; ++c)
            text += ' ' + NumberText(value[static_cast<std::size_t>(c)]);
        text += '\n';
    };
    // After a Rebuild only the programs' uniforms are written, and values kept for other names are
    // left out.
    if (m_rebuilt)
        for (const TUniformValue& uniform : m_uniforms)
            line(uniform.Name, uniform.TypeName, uniform.Value);
    else
        for (const auto& [name, kept] : m_kept)
            line(name, kept.TypeName, kept.Value);
    return text;
}

// Replaces all kept values by those in the text and returns how many names were accepted. A
// malformed line is skipped without stopping the rest, and of two valid lines for one name the
// later counts.
int TUniformValues::ReadText(std::string_view text)
{
    text = text.substr(0, kMaxText);
    std::map<std::string, TKept, std::less<>> read;
    int lines = 0;
    // The count sits in the loop header, so skipped lines use up the limit too.
    for (std::size_t start = 0; start < text.size() && lines < kMaxLines; ++lines) {
        // Without a final line break find gives npos, which min turns into the end of the text;
        // start then passes the end and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        const std::size_t nameEnd = line.find_first_of(" \t");
        if (nameEnd == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, nameEnd);
        const std::string_view rest = Trimmed(line.substr(nameEnd));
        const std::size_t typeEnd = std::min(rest.find_first_of(" \t"), rest.size());
        const TTypeInfo* info = TypeNamed(rest.substr(0, typeEnd));
        const std::optional<std::vector<double>> numbers = ParseNumbers(rest.substr(typeEnd));
        // "speed float" has a valid name and type and an empty list of numbers, so it is the count
        // that refuses it.
        if (!IsIdentifier(name) || !info || !numbers || static_cast<int>(numbers->size()) != info->Components)
            continue;
        TKept kept{info->Name, {}};
        for (std::size_t c = 0; c < numbers->size(); ++c)
            kept.Value[c] = Normalised(info->Kind, (*numbers)[c]);
        // Checked after rounding, so -1.4 passes as -1.
        if (info->Kind == TUniformKind::Sampler && (kept.Value[0] < -1 || kept.Value[0] > kMaxSlot))
            continue;
        read[std::string(name)] = kept;
    }
    // Swapped in as a whole: a text without a valid line leaves nothing kept.
    m_kept = std::move(read);
    // A uniform the text does not mention, or mentions with another type, keeps its present value.
    for (TUniformValue& uniform : m_uniforms)
        if (const auto kept = m_kept.find(uniform.Name);
            kept != m_kept.end() && kept->second.TypeName == uniform.TypeName)
            uniform.Value = kept->second.Value;
    // Until the next Rebuild, what was read is what WriteText gives back: the editors may hold another
    // program by now than the one linked.
    m_rebuilt = false;
    return static_cast<int>(m_kept.size());
}

// Returns an empty string when the value was set, otherwise the message to show; a refused
// assignment changes nothing.
std::string TUniformValues::Assign(std::string_view assignment)
{
    const std::size_t equals = assignment.find('=');
    // Without an equals sign substr takes the whole text as the name; the test on equals below
    // then refuses it.
    const std::string_view name = Trimmed(assignment.substr(0, equals));
    if (equals == std::string_view::npos || name.empty())
        return WithSubject(Text("UNIFORM_ASSIGNMENT_FORM",
                                "%s: a uniform's value is written name=value, as in speed=2 or tint=1,0,0."),
                           assignment.substr(0, kMaxName));
    const TUniformValue* uniform = Find(name);
    if (!uniform)
        return WithSubject(Text("UNIFORM_UNKNOWN", "The shader program has no uniform %s that can be set."),
                           name.substr(0, kMaxName));
    const std::string subject = uniform->Name + " (" + uniform->TypeName + ")";
    const std::optional<std::vector<double>> numbers = ParseNumbers(Trimmed(assignment.substr(equals + 1)));
    // One number is accepted for a vector of any size, so tint=1 fits a vec3 and tint=1,0 does
    // not.
    const bool countFits =
        numbers && (numbers->size() == 1 || static_cast<int>(numbers->size()) == uniform->Components);
    // Reads through numbers, so it may run only once numbers is known to hold a list; the
    // conditions below test that first.
    const auto integral = [&numbers] {
        return std::all_of(numbers->begin(), numbers->end(), [](double v) { return v == std::round(v); });
    };
    switch (uniform->Kind) {
    case TUniformKind::Float:
        if (!countFits)
            return WithSubject(Text("UNIFORM_NEEDS_NUMBERS",
                                    "%s takes one number, or one per component, separated by commas."),
                               subject);
        break;
    case TUniformKind::Int:
        if (!countFits || !integral())
            return WithSubject(Text("UNIFORM_NEEDS_INTEGERS",
                                    "%s takes one whole number, or one per component, separated by commas."),
                               subject);
        break;
    case TUniformKind::Bool:
        // ParseNumbers has already turned true and false into 1 and 0.
        if (!numbers || numbers->size() != 1 || ((*numbers)[0] != 0 && (*numbers)[0] != 1))
            return WithSubject(Text("UNIFORM_NEEDS_BOOL", "%s takes true, false, 1 or 0."), subject);
        break;
    case TUniformKind::Sampler:
        if (!numbers || numbers->size() != 1 || !integral() || (*numbers)[0] < -1 || (*numbers)[0] > kMaxSlot)
            return WithSubject(Text("UNIFORM_NEEDS_SLOT",
                                    "%s takes the number of a texture slot, or -1 for the unit the shader "
                                    "sets itself."),
                               subject);
        break;
    }
    std::array<double, 4> value{};
    // Each case above returns unless numbers holds a fitting list, so it can be read here. tint=1
    // fills all four elements, while tint=1,0,0 leaves the fourth at 0.
    if (numbers->size() == 1)
        value.fill(numbers->front());
    else
        std::copy(numbers->begin(), numbers->end(), value.begin());
    // Going through Set stores the value in m_kept as well, so it survives the next Rebuild.
    Set(uniform->Name, value);
    return {};
}
