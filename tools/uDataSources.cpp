/*
 * Reads the plain text sources of the language data, fills the program's database from them,
 * writes it out as the default files, and copies such files to a runtime folder without
 * overwriting a user's changes. SourceFile cuts a source into numbered lines, and Builder checks
 * them and adds entries to a TglslData; a mistake in a source ends the run with an exception
 * naming file and line. The entries refer to their descriptions by number, so the order in which
 * Builder reads the sources decides the numbering. Deployment works apart from all this: it
 * compares hashes of file contents with a stamp kept beside each deployed file.
 */
#include "uDataSources.h"

#include "core/language/uDeclarationParser.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace {

// Strips blanks, tabs and line ends from both ends; text made only of these gives an empty string.
std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Cuts at every bar and trims each piece. Empty pieces are kept, so n bars give n + 1 fields: "a
// || b" gives "a", "" and "b", and Fields can tell an empty field from a missing one.
std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        // After the last bar, npos as the length takes the rest of the line.
        fields.push_back(Trim(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
        if (bar == std::string_view::npos)
            return fields;
        start = bar + 1;
    }
}

// One meaningful line of a source file: not blank, not a "#" comment.
struct SourceLine {
    // Counts blank and comment lines too, so that it matches what an editor shows.
    int number; // 1-based
    std::string text;
    std::string raw; // as written, for texts whose blanks count
};

// The lines are all read in the constructor and do not change afterwards. ReadTypes and
// ReadFunctions rely on this when they keep pointers to them, which hold as long as the SourceFile
// lives.
class SourceFile {
public:
    SourceFile(const std::filesystem::path& directory, const char* name) : m_path(directory / name)
    {
        int number = 0;
        for (std::string& line : SplitLines(ReadFileBytes(m_path))) {
            ++number;
            // The comment test looks at the trimmed text, so an indented "#" starts a comment as
            // well.
            const std::string trimmed = Trim(line);
            if (!trimmed.empty() && trimmed[0] != '#')
                m_lines.push_back({number, trimmed, line});
        }
    }

    const std::vector<SourceLine>& Lines() const { return m_lines; }

    // Being noreturn, it lets the checks below go on without an else branch: code after a call to
    // it can count on the condition tested.
    [[noreturn]] void Fail(const SourceLine& line, const std::string& message) const
    {
        throw EDataSourceError(m_path.string() + ":" + std::to_string(line.number) + ": " + message);
    }

    // The line's `count` fields; fails when there are fewer or one of them is empty.
    std::vector<std::string> Fields(const SourceLine& line, std::size_t count, const char* layout) const
    {
        // The last field, a description, takes the rest of the line and may hold bars itself.
        std::vector<std::string> fields = SplitFields(line.text);
        // Joins the surplus pieces again. With a count of 2, "type a | x|y" is split into three
        // fields and ends as "type a" and "x | y"; the bars inside the description come back with
        // one blank on each side, however they were written.
        if (fields.size() > count) {
            std::string rest = fields[count - 1];
            for (std::size_t i = count; i < fields.size(); ++i)
                rest += " | " + fields[i];
            fields.resize(count);
            fields.back() = rest;
        }
        if (fields.size() != count)
            Fail(line, "expected " + std::to_string(count) + " fields separated by \"|\": " + layout);
        // Runs after the join, so an empty stretch between two bars inside the description is
        // accepted, while an empty field before it is not.
        for (const std::string& field : fields)
            if (field.empty())
                Fail(line, std::string("empty field; expected ") + layout);
        return fields;
    }

private:
    std::filesystem::path m_path;
    std::vector<SourceLine> m_lines;
};

// Compares character ranges directly instead of using isalpha, whose answer depends on the locale.
// A leading underscore is accepted; an empty word is not, which callers use to catch a missing
// name.
bool IsIdentifier(std::string_view word)
{
    if (word.empty() || (word[0] >= '0' && word[0] <= '9'))
        return false;
    for (char c : word)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

// What a name stands for. Only variables and functions may have several entries under one name,
// and only within their own kind.
enum class NameKind { TypeOrConstant, Variable, Function };

// Ties a description string to the stages of its entry. The string belongs to the database's table
// and is renamed through this pointer after more strings were added, so the table must keep its
// entries at a fixed address.
struct Described {
    TglslString* string;
    TShaderStages stages;
};

// The entries of one name: their kind, the stages they cover together, their description strings.
struct NameUse {
    NameKind kind;
    TShaderStages stages;
    std::vector<Described> described;
};

// Builds the database and hands out description numbers after the interface texts.
class Builder {
public:
    Builder(const std::filesystem::path& directory, TglslData& data) : m_directory(directory), m_data(data) {}

    // The order matters. The interface texts come first because their numbers are fixed from 0 up.
    // Keywords must be known before ReadTypes, which refuses a type listed among them, and types
    // before the constants, variables and functions that name them. The named texts come last, so
    // adding one shifts no description number.
    void Run()
    {
        ReadStrings();
        ReadWords("directives.txt", m_data.Directives);
        ReadWords("keywords.txt", m_data.Keywords);
        ReadTypes();
        ReadConstants();
        ReadVariables();
        ReadFunctions();
        AddNamedStrings();
    }

private:
    std::int32_t AddDescription(const std::string& name, const std::string& text)
    {
        return AddDescriptionEntry(name, text)->Number;
    }

    // Sources write a line break as the characters #13#10, since an entry has to fit on one line:
    // "One#13#10Two" is stored as two lines parted by CR LF.
    TglslString* AddDescriptionEntry(const std::string& name, const std::string& text)
    {
        TglslString* entry = m_data.Strings.NewString();
        entry->Name = name;
        m_data.Strings.SetText(entry->Number, ReplaceAll(text, "#13#10", "\r\n"));
        return entry;
    }

    // Works in two passes: the file may list the numbers in any order, so the texts are first
    // gathered in a map and then added to the table by rising number.
    void ReadStrings()
    {
        SourceFile file(m_directory, "strings.txt");
        std::map<std::int32_t, std::pair<std::string, std::string>> texts;
        std::set<std::string> names;
        for (const SourceLine& line : file.Lines()) {
            // The text is everything after the second bar, less one blank: it may hold bars itself
            // and may end in a blank.
            const std::size_t bar1 = line.raw.find('|');
            // A missing first bar is handed on as npos, so the single test below catches a line
            // with no bar as well as one with just one.
            const std::size_t bar2 = bar1 == std::string::npos ? bar1 : line.raw.find('|', bar1 + 1);
            if (bar2 == std::string::npos)
                file.Fail(line, "expected: number | NAME | text");
            // Taken from the raw line to keep its outer blanks. For "7 | NAME |  text " the part
            // after the second bar is "  text ", and dropping one blank leaves " text ".
            std::string text = line.raw.substr(bar2 + 1);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            const std::vector<std::string> fields = {Trim(line.raw.substr(0, bar1)),
                                                     Trim(line.raw.substr(bar1 + 1, bar2 - bar1 - 1)), text};
            if (fields[0].empty() || fields[1].empty())
                file.Fail(line, "expected: number | NAME | text");
            if (fields[0] == "+") {
                // An interface text added after the numbered range: it takes the next number after the
                // descriptions and is looked up by its name.
                if (!names.insert(fields[1]).second)
                    file.Fail(line, "the name " + fields[1] + " is given twice");
                // Kept aside until AddNamedStrings, because the descriptions have yet to take
                // their numbers.
                m_namedStrings.emplace_back(fields[1], fields[2]);
                continue;
            }
            // stoi stops at the first character that is not a digit, so the count of characters
            // used has to equal the field's length: "12x" uses 2 of 3 and fails. Text that is no
            // number, or one too large for an int, throws and leaves number at -1, which the range
            // check refuses.
            std::size_t used = 0;
            int number = -1;
            try {
                number = std::stoi(fields[0], &used);
            } catch (const std::exception&) {
            }
            if (used != fields[0].size() || number < 0 || number >= InterfaceStringCount)
                file.Fail(line, "the string number must lie between 0 and " +
                                    std::to_string(InterfaceStringCount - 1));
            if (!texts.emplace(number, std::make_pair(fields[1], fields[2])).second)
                file.Fail(line, "string number " + fields[0] + " is given twice");
            // The same set serves the "+" lines, so a numbered text and a named one cannot share a
            // name either.
            if (!names.insert(fields[1]).second)
                file.Fail(line, "the name " + fields[1] + " is given twice");
        }
        // Adds an entry for every number of the range, gaps included, because a skipped one would
        // move all later texts. SetText is given the loop's number, which relies on the string
        // table being empty at the start and numbering its entries from 0.
        for (std::int32_t number = 0; number < InterfaceStringCount; ++number) {
            const auto found = texts.find(number);
            TglslString* entry = m_data.Strings.NewString();
            if (found == texts.end()) {
                entry->Name = "UNUSED_" + std::to_string(number);
                continue;
            }
            entry->Name = found->second.first;
            m_data.Strings.SetText(number, ReplaceAll(found->second.second, "#13#10", "\r\n"));
        }
    }

    void AddNamedStrings()
    {
        for (const auto& [name, text] : m_namedStrings)
            AddDescriptionEntry(name, text);
    }

    // Fills a list with one word per line, in file order. Directives have to be written without
    // their "#": a line that starts with it is dropped as a comment.
    void ReadWords(const char* fileName, TglslStringList& list)
    {
        SourceFile file(m_directory, fileName);
        for (const SourceLine& line : file.Lines()) {
            if (!IsIdentifier(line.text))
                file.Fail(line, "expected one word");
            if (list.IndexOf(line.text) >= 0)
                file.Fail(line, "\"" + line.text + "\" is listed twice");
            list.Words.push_back(line.text);
        }
    }

    // Finds only types already in the database, so it must not be called for a struct member
    // before the whole of types.txt is read.
    void RequireType(const SourceFile& file, const SourceLine& line, const std::string& type) const
    {
        if (!m_data.Types.Find(type))
            file.Fail(line, "unknown type \"" + type + "\"");
    }

    // Types and constants own their name alone.
    void RequireNewName(const SourceFile& file, const SourceLine& line, const std::string& name)
    {
        // The stage set 0 marks the name as taken for good: ClaimName refuses any second entry
        // when either side has no stages.
        ClaimName(file, line, name, NameKind::TypeOrConstant, 0);
    }

    // A variable or function may share its name with entries of its own kind, one per set of stages,
    // so that a stage can see its own qualifier or overloads; which entry a stage gets must be clear.
    void ClaimName(const SourceFile& file, const SourceLine& line, const std::string& name, NameKind kind,
                   TShaderStages stages)
    {
        if (!IsIdentifier(name))
            file.Fail(line, "\"" + name + "\" is not a name");
        // try_emplace leaves an existing entry untouched and returns it, so the checks below
        // compare the new line with everything claimed under this name so far.
        const auto [use, added] = m_names.try_emplace(name, NameUse{kind, stages, {}});
        if (added)
            return;
        if (kind == NameKind::TypeOrConstant || use->second.kind != kind || stages == 0 ||
            use->second.stages == 0)
            file.Fail(line, "\"" + name + "\" is defined twice");
        // Suppose a name was claimed for "v" and then for "f", so its use covers both. A third
        // entry for "fg" is refused and the message names "f", the overlap; one for "g" is
        // accepted.
        if ((use->second.stages & stages) != 0)
            file.Fail(line, "\"" + name + "\" is defined twice for the stages \"" +
                                StageLetters(use->second.stages & stages) +
                                "\"; entries of one name need disjoint stages");
        use->second.stages |= stages;
    }

    // The description of a variable or function entry; entries that share a name get the stages in
    // their string names, so the string table tells them apart.
    std::int32_t AddEntryDescription(const std::string& prefix, const std::string& name, TShaderStages stages,
                                     const std::string& text)
    {
        // ClaimName must have run for this name, since at() throws when there is no entry. A lone
        // entry keeps the plain string name. When a second one arrives, the first is renamed too:
        // VAR_x becomes VAR_x_v beside the new VAR_x_f.
        TglslString* string = AddDescriptionEntry(prefix + name, text);
        std::vector<Described>& entries = m_names.at(name).described;
        entries.push_back({string, stages});
        if (entries.size() > 1)
            for (const Described& entry : entries)
                entry.string->Name = prefix + name + "_" + StageLetters(entry.stages);
        return string->Number;
    }

    // The letters come in the fixed order v, f, g whatever the source's order, so an entry written
    // "gv" gives "vg". No stages give "-", as ParseStages reads it.
    static std::string StageLetters(TShaderStages stages)
    {
        std::string letters;
        for (const auto& [stage, letter] : {std::pair{ssVertex, 'v'}, {ssFragment, 'f'}, {ssGeometry, 'g'}})
            if (HasStage(stages, stage))
                letters += letter;
        return letters.empty() ? "-" : letters;
    }

    // Turns letters into a bit set with one bit per stage, at the position of the stage's enum
    // value. Order is free, but a repeated, unknown or capital letter fails.
    static TShaderStages ParseStages(const SourceFile& file, const SourceLine& line, const std::string& text)
    {
        if (text == "-")
            return 0;
        TShaderStages stages = 0;
        for (char c : text) {
            const TShaderStage stage = c == 'v'   ? ssVertex
                                       : c == 'f' ? ssFragment
                                       : c == 'g' ? ssGeometry
                                                  : ssNone;
            if (stage == ssNone || HasStage(stages, stage))
                file.Fail(line, "stages are written with the letters v, f and g (or \"-\" for none)");
            stages |= static_cast<TShaderStages>(1u << stage);
        }
        return stages;
    }

    // «type NAME | description», «struct NAME | description», then «member TYPE NAME | description».
    void ReadTypes()
    {
        SourceFile file(m_directory, "types.txt");
        // Keeps each member with its line, so that an unknown type found after the loop can still
        // be reported where it was written.
        std::vector<std::pair<const SourceLine*, TglslStructVar*>> members;
        // The struct that takes the following member lines; null at the start and after a plain
        // type, so a member there is refused.
        TglslType* structType = nullptr;
        for (const SourceLine& line : file.Lines()) {
            std::vector<std::string> fields = file.Fields(line, 2, "type NAME | description");
            // A word that is missing leaves its string empty, and rest catches one too many.
            // "member vec4 color" fills kind, first and second; "type vec4" leaves second empty,
            // as the check for types below demands.
            std::istringstream words(fields[0]);
            std::string kind, first, second, rest;
            words >> kind >> first >> second >> rest;
            if (kind == "member") {
                if (!structType)
                    file.Fail(line, "a member must follow a struct");
                if (!IsIdentifier(second) || !rest.empty())
                    file.Fail(line, "expected: member TYPE NAME | description");
                if (structType->Items.Find(second))
                    file.Fail(line, "member \"" + second + "\" is defined twice");
                TglslStructVar* member = structType->Items.AddNew();
                member->TypeName = first;
                member->Name = second;
                member->DescriptionNumber =
                    AddDescription("MEMBER_" + structType->Name + "." + second, fields[1]);
                members.emplace_back(&line, member);
                continue;
            }
            if ((kind != "type" && kind != "struct") || !second.empty())
                file.Fail(line, "expected: type NAME | description, or struct NAME | description");
            // Also catches a line with no name at all, since an empty string is not an identifier.
            RequireNewName(file, line, first);
            // A word listed as both would be offered twice by completion, once without its description.
            if (m_data.Keywords.IndexOf(first) >= 0)
                file.Fail(line, "\"" + first + "\" is listed in keywords.txt too; a type is not a keyword");
            TglslType* type = m_data.Types.AddNew();
            type->Name = first;
            type->IsStruct = kind == "struct";
            type->DescriptionNumber = AddDescription("TYPE_" + first, fields[1]);
            structType = type->IsStruct ? type : nullptr;
        }
        // Member types may name structs defined further down.
        for (const auto& [line, member] : members)
            RequireType(file, *line, member->TypeName);
    }

    // Accepts the text only if stod reads all of it: "1.5f" stops after 3 of 4 characters and
    // fails. When stod throws, used stays 0, which fails as well.
    double ParseNumber(const SourceFile& file, const SourceLine& line, const std::string& text) const
    {
        std::size_t used = 0;
        double value = 0;
        try {
            value = std::stod(text, &used);
        } catch (const std::exception&) {
        }
        if (used != text.size() || used == 0)
            file.Fail(line, "\"" + text + "\" is not a number");
        return value;
    }

    // «NAME | TYPE | VALUE | description»
    void ReadConstants()
    {
        SourceFile file(m_directory, "constants.txt");
        for (const SourceLine& line : file.Lines()) {
            // The description comes last in the layout because only the last field may hold bars.
            std::vector<std::string> fields = file.Fields(line, 4, "NAME | TYPE | VALUE | description");
            RequireNewName(file, line, fields[0]);
            RequireType(file, line, fields[1]);
            TglslConstant* constant = m_data.Constants.AddNew();
            constant->Name = fields[0];
            constant->TypeName = fields[1];
            constant->Value = ParseNumber(file, line, fields[2]);
            constant->DescriptionNumber = AddDescription("CONST_" + fields[0], fields[3]);
        }
    }

    // «NAME | TYPE | STAGES | in/out/inout | uniform or - | - or [SIZE] or [] | description»
    void ReadVariables()
    {
        SourceFile file(m_directory, "variables.txt");
        const char* layout = "NAME | TYPE | STAGES | QUALIFIER | uniform or - | - or [SIZE] | description";
        for (const SourceLine& line : file.Lines()) {
            std::vector<std::string> fields = file.Fields(line, 7, layout);
            const TShaderStages stages = ParseStages(file, line, fields[2]);
            // Has to come before AddEntryDescription, which looks the name up in m_names.
            ClaimName(file, line, fields[0], NameKind::Variable, stages);
            RequireType(file, line, fields[1]);
            TglslVariable* variable = m_data.Variables.AddNew();
            variable->Name = fields[0];
            variable->TypeName = fields[1];
            variable->Stages = stages;
            if (fields[3] == "in")
                variable->Qualifier = TglslQualifier::In;
            else if (fields[3] == "out")
                variable->Qualifier = TglslQualifier::Out;
            else if (fields[3] == "inout")
                variable->Qualifier = TglslQualifier::InOut;
            else
                file.Fail(line, "the qualifier is in, out or inout");
            if (fields[4] != "uniform" && fields[4] != "-")
                file.Fail(line, "the fifth field is \"uniform\" or \"-\"");
            variable->Uniform = fields[4] == "uniform";
            const std::string& array = fields[5];
            // The size is kept as text, so it may be the name of a constant: "[SIZE]" gives
            // "SIZE". "[]" gives an array with an empty size, which differs from "-", no array at
            // all.
            if (array != "-") {
                if (array.size() < 2 || array.front() != '[' || array.back() != ']')
                    file.Fail(line, "the array field is \"-\", \"[]\" or \"[SIZE]\"");
                variable->IsArray = true;
                variable->ArraySize = array.substr(1, array.size() - 2);
            }
            variable->DescriptionNumber = AddEntryDescription("VAR_", fields[0], stages, fields[6]);
        }
    }

    // «: NAME | STAGES | description», then that function's prototypes, one per line.
    void ReadFunctions()
    {
        SourceFile file(m_directory, "functions.txt");
        TglslFunction* current = nullptr;
        // Points into the file's lines, so that a function left without prototypes is reported at
        // its header and not at the line where that was noticed.
        const SourceLine* currentLine = nullptr;
        // The overloads of the current entry gather in a list of their own: another entry of the same
        // name (for other stages) must not receive them.
        TglslFunctionList overloads;
        // Spans all prototype lines of the current entry and is cleared at the next header, so
        // another entry of the same name may repeat an overload for its own stages.
        std::set<std::string> signatures;
        // Hands the gathered overloads to the current function. Only item 0 is taken: every
        // prototype accepted carries the function's name, and MergeIntoDatabase is relied on to
        // gather them under one function.
        auto finishEntry = [&] {
            if (!current)
                return;
            if (overloads.Count() == 0)
                file.Fail(*currentLine, "function \"" + current->Name + "\" has no prototype");
            current->Items = std::move(overloads.Item(0)->Items);
            overloads.Clear();
        };
        for (const SourceLine& line : file.Lines()) {
            if (line.text[0] == ':') {
                // Fields reads a line's text alone, so a copy without the colon will do; it keeps
                // the number for error messages.
                std::vector<std::string> fields =
                    file.Fields(SourceLine{line.number, Trim(line.text.substr(1)), {}}, 3,
                                ": NAME | STAGES | description");
                // Must run before current moves on, or the overloads gathered so far would go to
                // the new function.
                finishEntry();
                const TShaderStages stages = ParseStages(file, line, fields[1]);
                ClaimName(file, line, fields[0], NameKind::Function, stages);
                current = m_data.Functions.AddNew();
                currentLine = &line;
                current->Name = fields[0];
                current->Stages = stages;
                current->DescriptionNumber = AddEntryDescription("FUNC_", fields[0], stages, fields[2]);
                signatures.clear();
                continue;
            }
            if (!current)
                file.Fail(line, "a prototype must follow a \": NAME | STAGES | description\" line");
            TglslFunctionList parsed;
            const TDeclarationParseResult result = ParseDeclarations({line.text}, parsed);
            if (!result.Ok())
                file.Fail(line,
                          "column " + std::to_string(result.Position) + ": " + ParseErrorText(result.Code));
            // Catches a prototype placed under the wrong header, whose overloads would otherwise
            // get that function's stages and description.
            if (parsed.Item(0)->Name != current->Name)
                file.Fail(line, "the prototype names \"" + parsed.Item(0)->Name + "\", not \"" +
                                    current->Name + "\"");
            // Comes before the type checks below, which look up the types of each expanded
            // overload.
            ExpandGenericTypes(parsed, m_data.Types);
            // Generic forms overlap: «bvec lessThan(ivec x, ivec y)» gives each overload twice, and
            // «mod(genType x, float y)» repeats the float overload of «mod(genType x, genType y)».
            // Repeats are dropped; a line that adds nothing new is a mistake in the sources.
            TglslFunction& expanded = *parsed.Item(0);
            for (int i = 0; i < expanded.Count(); ++i) {
                const TglslOverload& overload = *expanded.Item(i);
                // Built from the parameter types alone, as GLSL does not tell overloads apart by
                // return type: mod(vec2, float) gives "mod(vec2,float,". The comma after each type
                // keeps neighbouring names from running together.
                std::string signature = current->Name + "(";
                RequireType(file, line, overload.ReturnType);
                for (const auto& parameter : overload.Items) {
                    RequireType(file, line, parameter->TypeName);
                    signature += parameter->TypeName + ",";
                }
                // Deleting moves the next overload into slot i, so i steps back for the loop to
                // visit that slot again: after deleting 2, i is 1 and ++i makes it 2. The
                // reference overload is not to be used after this.
                if (!signatures.insert(signature).second)
                    expanded.Items.Delete(i--);
            }
            if (expanded.Count() == 0)
                file.Fail(line, "every overload of this line is given before");
            MergeIntoDatabase(parsed, overloads);
        }
        // The last function has no header after it to close it.
        finishEntry();
    }

    // Puts the parser's result codes into words for the error message, which gives the column as
    // well.
    static std::string ParseErrorText(int code)
    {
        switch (code) {
        case 1:
            return "a name must not start with a digit";
        case 2:
            return "a name is missing";
        case 3:
            return "\"(\" or \")\" is missing, or something follows the optional parameters";
        case 4:
            return "\",\" is missing between two parameters";
        default:
            return "unknown error";
        }
    }

    std::filesystem::path m_directory;
    // Borrowed from the caller, who must keep it alive while the Builder runs.
    TglslData& m_data;
    // Types, constants, variables and functions share one name space.
    std::map<std::string, NameUse> m_names;
    // Interface texts added after the numbered range, in file order: name and text.
    std::vector<std::pair<std::string, std::string>> m_namedStrings;
};

// FNV-1a, 64 bit: enough to tell a user's change from the generated bytes.
std::string HashText(const std::string& bytes)
{
    // The multiplication is meant to wrap at 64 bits, which unsigned arithmetic guarantees.
    // Reading the bytes as unsigned char keeps values above 127 from being sign-extended and
    // changing the upper bits.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace

// Expects a database with no strings yet, since the interface texts must get the first numbers. If
// a source is faulty, the exception leaves data partly filled.
void ReadDataSources(const std::filesystem::path& sourceDirectory, TglslData& data)
{
    Builder(sourceDirectory, data).Run();
}

void GenerateDefaultFiles(const std::filesystem::path& sourceDirectory,
                          const std::filesystem::path& outputDirectory)
{
    TglslData data(outputDirectory, nullptr);
    ReadDataSources(sourceDirectory, data);
    // Stored in the order the program keeps after loading (struct members sorted) and after building
    // its completion lists (every list sorted), so the program's own save at exit changes no byte.
    data.RefreshWordLists(rfAll);
    // These lists are filled only to be dropped; the call is made for the order it leaves in data.
    std::vector<std::string> display, insert;
    std::vector<const std::string*> descriptions;
    data.BuildCompletionLists(display, insert, ssVertex, descriptions);
    if (!data.Strings.SaveLanguage("english.lang"))
        throw EShadeforge("cannot create " + (outputDirectory / "lang").string());
    if (!data.SaveDatabase())
        throw EShadeforge("cannot write " + data.FilePath().string());
}

// Puts the stamp in the target's own folder under a dot name: data/glslData.dat gets
// data/.glslData.dat.generated.
std::filesystem::path StampPath(const std::filesystem::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".generated");
}

// Decides by three hashes: the new file's, the target's and the one in the stamp, which tells what
// was last deployed. If stamp and target are both A and the new file is B, the target is replaced;
// if the target is C, someone changed it and it stays, as does its stamp.
TDeployResult DeployGeneratedFile(const std::filesystem::path& generated, const std::filesystem::path& target)
{
    const std::string bytes = ReadFileBytes(generated);
    const std::string hash = HashText(bytes);
    const std::filesystem::path stamp = StampPath(target);
    std::error_code error;
    if (std::filesystem::exists(target, error)) {
        const std::string current = HashText(ReadFileBytes(target));
        // Trim removes the line end written after the hash. Without a stamp the string is empty
        // and equals no hash, so an existing target that differs from the new file counts as the
        // user's.
        const std::string lastGenerated =
            std::filesystem::exists(stamp, error) ? Trim(ReadFileBytes(stamp)) : std::string();
        if (current == hash) {
            // Renews the stamp even though the target is left alone: it may be missing or old, and
            // the next changed file would then take this target for a user's.
            WriteFileAtomically(stamp, hash + "\n");
            return TDeployResult::UpToDate;
        }
        if (current != lastGenerated)
            return TDeployResult::KeptUserFile;
    }
    std::filesystem::create_directories(target.parent_path());
    // The target goes before its stamp. If the run stops in between, the next one finds the target
    // equal to the new file and only renews the stamp. The other way round, the old target would
    // match neither hash and be kept as a user's file.
    WriteFileAtomically(target, bytes);
    WriteFileAtomically(stamp, hash + "\n");
    return TDeployResult::Written;
}
