/*
 * Reads function prototypes into a function list, multiplies generic overloads into concrete ones
 * and copies the result into a database list. The steps are meant to run in that order:
 * ParseDeclarations, ExpandGenericTypes, MergeIntoDatabase. Within a parse, one LineParser per
 * line is handed down from ParseLine to ParseParameterList, and a ParseFailure thrown at any depth
 * ends the whole run. Expansion works by table for the named families and by the type list for
 * names starting with "g".
 */
#include "core/language/uDeclarationParser.h"

#include <array>
#include <span>

namespace {

bool IsIdentifierChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}

// Any character not listed here is passed over by Skip as if it were a blank, so stray punctuation
// such as ";" or "*" between words raises no error.
bool IsStopChar(char c)
{
    return IsIdentifierChar(c) || c == '(' || c == ')' || c == ',' || c == '[' || c == ']';
}

// Thrown inside one parse run only; carries the error code to the top of ParseDeclarations.
struct ParseFailure {
    int code;
};

// The state of one line: its text and a 0-based index (positions are reported 1-based).
class LineParser {
public:
    // Keeps a reference, so the text must outlive the parser.
    explicit LineParser(const std::string& text) : m_text(text) {}

    std::size_t Index() const { return m_index; }
    bool Ended() const { return m_index >= m_text.size(); }
    // Must not be called once Ended() is true; At() makes that check itself.
    char Current() const { return m_text[m_index]; }
    bool At(char c) const { return !Ended() && Current() == c; }
    void Advance() { ++m_index; }

    void Skip()
    {
        while (!Ended() && !IsStopChar(Current()))
            ++m_index;
    }

    // Does not skip leading blanks; callers call Skip first. A digit is tested before the general
    // check to get its own code: "2x" fails with 1, while "(" or the end of the line fails with 2.
    // Digits after the first character are accepted.
    std::string ReadWord()
    {
        if (Ended())
            throw ParseFailure{2};
        if (Current() >= '0' && Current() <= '9')
            throw ParseFailure{1};
        if (!IsIdentifierChar(Current()))
            throw ParseFailure{2};
        const std::size_t start = m_index;
        while (!Ended() && IsIdentifierChar(Current()))
            ++m_index;
        return m_text.substr(start, m_index - start);
    }

private:
    const std::string& m_text;
    std::size_t m_index = 0;
};

// Leaves `qualifier` untouched when the word is none of the three, so a parameter without one
// keeps its default.
bool QualifierFromWord(const std::string& word, TglslQualifier& qualifier)
{
    const std::string lower = LowerCase(word);
    if (lower == "in")
        qualifier = TglslQualifier::In;
    else if (lower == "out")
        qualifier = TglslQualifier::Out;
    else if (lower == "inout")
        qualifier = TglslQualifier::InOut;
    else
        return false;
    return true;
}

// Expects the index on "(" and stops on ")"; text behind that is not read. In "(float x [, float
// y])" the first round stores x, the second meets "[", turns `optional` on, takes the comma and
// stores y as optional, and "]" then sets `closed`.
void ParseParameterList(LineParser& line, TglslOverload& overload)
{
    line.Advance(); // "("
    bool optional = false;
    bool closed = false;
    bool first = true;
    while (!line.Ended() && line.Current() != ')') {
        // After "]" nothing but ")" may follow, so optional parameters can only stand at the end.
        if (closed) {
            line.Skip();
            if (!line.At(')'))
                throw ParseFailure{3};
        }
        line.Skip();
        // The bracket is looked for before the comma, as in "[, float y". Once set, `optional`
        // holds for the parameters that follow too.
        if (line.At('[')) {
            optional = true;
            line.Advance();
        }
        if (!first) {
            line.Skip();
            if (!line.At(','))
                throw ParseFailure{4};
            line.Advance();
        }
        line.Skip();
        TglslParameter* parameter = overload.Items.AddNew();
        std::string word = line.ReadWord();
        // The word just read is either a qualifier, and the type is the next word, or already the
        // type.
        if (QualifierFromWord(word, parameter->Qualifier)) {
            line.Skip();
            word = line.ReadWord();
        }
        parameter->TypeName = word;
        line.Skip();
        parameter->Name = line.ReadWord();
        parameter->Optional = optional;
        line.Skip();
        if (line.At(']')) {
            closed = true;
            line.Advance();
        }
        line.Skip();
        first = false;
    }
    if (line.Ended())
        throw ParseFailure{3};
}

// Prototypes with the same name become overloads of one function. The function and overload are
// added before the parameters are read, so a failure leaves them half filled; ParseDeclarations
// clears the list then.
void ParseLine(LineParser& line, TglslFunctionList& functions)
{
    line.Skip();
    const std::string returnType = line.ReadWord();
    line.Skip();
    const std::string name = line.ReadWord();
    line.Skip();
    if (!line.At('('))
        throw ParseFailure{3};
    TglslFunction* function = functions.Find(name);
    if (!function) {
        function = functions.AddNew();
        function->Name = name;
    }
    TglslOverload* overload = function->Items.AddNew();
    overload->ReturnType = returnType;
    overload->Name = OverloadName(function->Count() - 1);
    ParseParameterList(line, *overload);
}

// --- generic type families ------------------------------------------------------------------

struct Family {
    // Each row: the generic name in lower case, then its replacements by variant index.
    std::span<const std::vector<const char*>> rows;
    // Must equal the number of replacements in each row, since ExpandFamily reads entry k + 1
    // unchecked.
    int variants;
};

const std::vector<const char*> family0[] = {
    {"gentype", "float", "vec2", "vec3", "vec4"},
    {"gendtype", "double", "dvec2", "dvec3", "dvec4"},
    {"genitype", "int", "ivec2", "ivec3", "ivec4"},
    {"genutype", "uint", "uvec2", "uvec3", "uvec4"},
};
const std::vector<const char*> family1[] = {
    {"mat", "mat2", "mat2x3", "mat2x4", "mat3x2", "mat3", "mat3x4", "mat4x2", "mat4x3", "mat4"},
    {"dmat", "dmat2", "dmat2x3", "dmat2x4", "dmat3x2", "dmat3", "dmat3x4", "dmat4x2", "dmat4x3", "dmat4"},
};
// Columns belong together across rows: variant 3 turns "vec" into "dvec2" and "bvec" into "bvec2"
// in the same overload. The integer and boolean rows therefore repeat their names for the double
// columns.
const std::vector<const char*> family2[] = {
    {"vec", "vec2", "vec3", "vec4", "dvec2", "dvec3", "dvec4"},
    {"ivec", "ivec2", "ivec3", "ivec4", "ivec2", "ivec3", "ivec4"},
    {"uvec", "uvec2", "uvec3", "uvec4", "uvec2", "uvec3", "uvec4"},
    {"bvec", "bvec2", "bvec3", "bvec4", "bvec2", "bvec3", "bvec4"},
};

// The family row a type belongs to, or nullptr.
const std::vector<const char*>* FamilyRow(const Family& family, const std::string& type)
{
    const std::string lower = LowerCase(type);
    for (const auto& row : family.rows)
        if (lower == row[0])
            return &row;
    return nullptr;
}

// Calls `visit` with the return type and every parameter type of an overload.
template <class Visit> void ForEachType(TglslOverload& overload, Visit visit)
{
    visit(overload.ReturnType);
    for (const auto& parameter : overload.Items)
        visit(parameter->TypeName);
}

template <class Test> bool AnyType(TglslOverload& overload, Test test)
{
    bool found = false;
    ForEachType(overload, [&](std::string& type) { found = found || test(type); });
    return found;
}

// Replaces the overload at `index` by the variants `makeVariant` builds (a null variant is dropped).
template <class MakeVariant>
void ReplaceByVariants(TglslFunction& function, int index, int variants, MakeVariant makeVariant)
{
    // The copy is taken before Delete, which removes the overload the variants are built from.
    TglslOverload source;
    source.Assign(function.Item(index));
    function.Items.Delete(index);
    // Variants take the old place in order: four variants of overload 2 end up at 2 to 5. A
    // dropped one leaves no gap.
    int at = index;
    for (int k = 0; k < variants; ++k) {
        auto variant = std::make_unique<TglslOverload>();
        variant->Assign(&source);
        if (makeVariant(*variant, k))
            function.Items.Insert(at++, std::move(variant));
    }
}

// Uses the same k for all types of a variant, so "genType f(genType x)" gives float with float and
// vec2 with vec2, never a mixture.
bool ExpandFamily(TglslFunction& function, int index, const Family& family)
{
    if (!AnyType(*function.Item(index),
                 [&](const std::string& t) { return FamilyRow(family, t) != nullptr; }))
        return false;
    ReplaceByVariants(function, index, family.variants, [&](TglslOverload& variant, int k) {
        ForEachType(variant, [&](std::string& type) {
            if (const auto* row = FamilyRow(family, type))
                type = (*row)[static_cast<std::size_t>(k) + 1];
        });
        return true;
    });
    return true;
}

// The "g" is case-sensitive. With "sampler2D" in the list, "gsampler2D" is generic and stands for
// "sampler2D", "isampler2D" and "usampler2D".
bool IsPrefixGeneric(const std::string& type, const TglslTypeList& types)
{
    return type.size() > 1 && type[0] == 'g' && types.Find(std::string_view(type).substr(1)) != nullptr;
}

// Returns false when the overload at `index` was removed without a variant taking its place.
bool ExpandPrefix(TglslFunction& function, int index, const TglslTypeList& types)
{
    if (!AnyType(*function.Item(index), [&](const std::string& t) { return IsPrefixGeneric(t, types); }))
        return true;
    static constexpr std::array<const char*, 3> prefixes = {"", "i", "u"};
    const int countBefore = function.Count();
    ReplaceByVariants(function, index, 3, [&](TglslOverload& variant, int k) {
        bool complete = true;
        ForEachType(variant, [&](std::string& type) {
            if (!IsPrefixGeneric(type, types))
                return;
            std::string replaced = prefixes[static_cast<std::size_t>(k)] + type.substr(1);
            if (types.Find(replaced))
                type = std::move(replaced);
            else
                complete = false;
        });
        // A variant naming an unknown type would stay generic and be expanded again without end.
        return complete;
    });
    return function.Count() >= countBefore;
}

} // namespace

// Code 3 gives 96 + 3 = 99. Code 0, success, gives -1 like any other value outside 1 to 4.
std::int32_t DeclarationErrorStringNumber(int code)
{
    return code >= 1 && code <= 4 ? 96 + code : -1;
}

TDeclarationParseResult ParseDeclarations(const std::vector<std::string>& lines, TglslFunctionList& functions)
{
    functions.Clear();
    // Text pasted from a file ends in a line break, which leaves an empty last line: blank lines at the
    // end declare nothing and are no error. A blank line between two declarations still is, and so is
    // an input with nothing but blanks.
    std::size_t count = lines.size();
    while (count > 1 && lines[count - 1].find_first_not_of(" \t\r\v\f") == std::string::npos)
        --count;
    for (std::size_t i = 0; i < count; ++i) {
        // Declared outside the try block so that the handler can still read where it stopped:
        // "float 2x(" fails at index 6, reported as position 7.
        LineParser line(lines[i]);
        try {
            ParseLine(line, functions);
        } catch (const ParseFailure& failure) {
            functions.Clear();
            return {failure.code, static_cast<int>(i), static_cast<int>(line.Index()) + 1};
        }
    }
    return {};
}

void ExpandGenericTypes(TglslFunctionList& functions, const TglslTypeList& types)
{
    static const Family genType{family0, 4};
    static const Family matrices{family1, 9};
    static const Family vectors{family2, 6};
    for (const auto& function : functions) {
        // Count() is read again each round because expansion lengthens the list; the added
        // variants are visited in turn.
        for (int index = 0; index < function->Count(); ++index) {
            if (!ExpandPrefix(*function, index, types)) {
                --index; // the next overload moved to this index and has not been visited
                continue;
            }
            // Each call expands only the overload now at `index`. With "genType" and "mat" in one
            // prototype, the float variant is split into nine here and the vec2 variant when the
            // loop reaches it, 4 * 9 = 36 in the end.
            ExpandFamily(*function, index, genType);
            ExpandFamily(*function, index, vectors);
            ExpandFamily(*function, index, matrices);
        }
        // Names are given last, as positions shift during expansion.
        for (int index = 0; index < function->Count(); ++index)
            function->Item(index)->Name = OverloadName(index);
    }
}

// The two lists must be different objects, since overloads are appended while `parsed` is being
// walked. Nothing looks for duplicates: merging the same list twice adds its overloads twice.
void MergeIntoDatabase(const TglslFunctionList& parsed, TglslFunctionList& database)
{
    for (const auto& function : parsed) {
        TglslFunction* target = database.Find(function->Name);
        if (!target) {
            target = database.AddNew();
            target->Name = function->Name;
        }
        for (const auto& overload : function->Items) {
            TglslOverload* copy = target->Items.AddNew();
            copy->Assign(overload.get());
            // Set after Assign so that the position in the target wins: the first copy added to
            // three existing overloads gets OverloadName(3).
            copy->Name = OverloadName(target->Count() - 1);
        }
    }
}
