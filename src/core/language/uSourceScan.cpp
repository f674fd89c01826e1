#include "core/language/uSourceScan.h"

#include "core/language/uSynHighlighterGLSL.h"

#include <algorithm>
#include <unordered_set>

namespace {

// A token's text points into the scanned lines, which outlive the walk: no copies of the text.
struct TToken {
    TtkTokenKind Kind;
    std::string_view Text;
};

bool IsIdentifierStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentifierChar(char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// The macro name of a "#define NAME ..." line, else empty.
std::string DefinedName(std::string_view directive)
{
    std::size_t i = 1; // past the "#"
    auto skipBlanks = [&] {
        while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t'))
            ++i;
    };
    skipBlanks();
    constexpr std::string_view define = "define";
    if (directive.substr(i, define.size()) != define)
        return {};
    i += define.size();
    const std::size_t afterWord = i;
    skipBlanks();
    if (i == afterWord || i >= directive.size() || !IsIdentifierStart(directive[i]))
        return {};
    const std::size_t start = i;
    while (i < directive.size() && IsIdentifierChar(directive[i]))
        ++i;
    return std::string(directive.substr(start, i - start));
}

// The tokens that carry meaning (no blanks, comments or directives); macro names go to `names`.
std::vector<TToken> Tokens(TSynHighlighterGLSL& scanner, const std::vector<std::string>& lines,
                           std::vector<TSourceName>& names)
{
    std::vector<TToken> tokens;
    tokens.reserve(lines.size() * 8);
    scanner.ResetLineState();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // The line state carries on from the line before (a block comment that goes on).
        scanner.BeginLine(lines[n].c_str(), static_cast<int>(n));
        for (; !scanner.AtLineEnd(); scanner.NextToken()) {
            const TtkTokenKind kind = scanner.TokenKind();
            if (kind == TtkTokenKind::Space || kind == TtkTokenKind::Comment)
                continue;
            if (kind == TtkTokenKind::Directive) {
                if (std::string name = DefinedName(scanner.TokenView()); !name.empty())
                    names.push_back({std::move(name), TSourceNameKind::Macro, {}});
                continue;
            }
            tokens.push_back({kind, scanner.TokenView()});
        }
    }
    return tokens;
}

// Walks the tokens once, keeping the bracket depths that tell a declaration's place: a struct body
// holds members, a function's parentheses hold parameters, a declarator list goes on after ",".
class TDeclarationWalk {
public:
    TDeclarationWalk(const std::vector<TToken>& tokens, std::vector<TSourceName>& names)
        : m_tokens(tokens), m_names(names)
    {
    }

    void Run()
    {
        for (m_i = 0; m_i < m_tokens.size(); ++m_i) {
            const TToken& token = m_tokens[m_i];
            // The scanner takes "," for a word of its own; any lone punctuation is a symbol here.
            if (token.Text.size() == 1 && !IsIdentifierChar(token.Text[0])) {
                Symbol(token.Text[0]);
                continue;
            }
            if (token.Text == "struct") {
                Struct();
                continue;
            }
            if (IsType(m_i))
                Declaration();
        }
    }

private:
    bool IsSymbol(std::size_t i, char c) const
    {
        return i < m_tokens.size() && m_tokens[i].Text.size() == 1 && m_tokens[i].Text[0] == c;
    }
    // Words the database does not know; a database word is offered by the database's own lists.
    bool IsNewName(std::size_t i) const
    {
        return i < m_tokens.size() && m_tokens[i].Kind == TtkTokenKind::Identifier &&
               IsIdentifierStart(m_tokens[i].Text[0]);
    }
    bool IsType(std::size_t i) const
    {
        return i < m_tokens.size() &&
               (m_tokens[i].Kind == TtkTokenKind::Type ||
                (m_tokens[i].Kind == TtkTokenKind::Identifier && m_structs.count(m_tokens[i].Text) > 0));
    }
    bool InStructBody() const { return !m_structBodies.empty() && m_braces >= m_structBodies.back(); }
    bool InParameters() const { return m_parameters > 0 && m_parens >= m_parameters; }

    void Add(std::string_view name, TSourceNameKind kind, std::string_view type)
    {
        m_names.push_back({std::string(name), kind, std::string(type)});
    }

    void Symbol(char c)
    {
        switch (c) {
        case '(':
        case '[':
            ++m_parens;
            break;
        case ')':
        case ']':
            if (m_parens > 0)
                --m_parens;
            if (m_parens < m_parameters)
                m_parameters = 0;
            if (m_parens < m_listDepth)
                m_listType = {};
            break;
        case '{':
            ++m_braces;
            m_listType = {};
            break;
        case '}':
            if (m_braces > 0)
                --m_braces;
            m_listType = {};
            if (!m_structBodies.empty() && m_braces < m_structBodies.back()) {
                m_structBodies.pop_back();
                // «struct S { ... } s, t;» declares variables of the struct.
                if (IsNewName(m_i + 1))
                    StartList(m_structNames.back());
                m_structNames.pop_back();
            }
            break;
        case ';':
            m_listType = {};
            break;
        case ',':
            if (!m_listType.empty() && m_parens == m_listDepth && IsNewName(m_i + 1)) {
                ++m_i;
                Add(m_tokens[m_i].Text, TSourceNameKind::Variable, m_listType);
            }
            break;
        default:
            break;
        }
    }

    void StartList(std::string_view type)
    {
        ++m_i;
        Add(m_tokens[m_i].Text, TSourceNameKind::Variable, type);
        m_listType = type;
        m_listDepth = m_parens;
    }

    void Struct()
    {
        if (!IsNewName(m_i + 1))
            return;
        ++m_i;
        const std::string_view name = m_tokens[m_i].Text;
        m_structs.insert(name);
        if (!InStructBody())
            Add(name, TSourceNameKind::Struct, {});
        if (IsSymbol(m_i + 1, '{')) {
            ++m_i;
            ++m_braces;
            m_structBodies.push_back(m_braces);
            m_structNames.push_back(name);
        }
    }

    void Declaration()
    {
        const std::string_view type = m_tokens[m_i].Text;
        std::size_t next = m_i + 1;
        // «float[3] values»: the array size may stand behind the type.
        while (IsSymbol(next, '[')) {
            while (next < m_tokens.size() && !IsSymbol(next, ']'))
                ++next;
            ++next;
        }
        if (!IsNewName(next) || InStructBody())
            return;
        const std::string_view name = m_tokens[next].Text;
        if (InParameters()) {
            m_i = next;
            Add(name, TSourceNameKind::Parameter, type);
        } else if (IsSymbol(next + 1, '(') && m_parens == 0) {
            m_i = next;
            Add(name, TSourceNameKind::Function, type);
            m_parameters = m_parens + 1; // the "(" that follows opens them
        } else {
            m_i = next - 1;
            StartList(type);
        }
    }

    const std::vector<TToken>& m_tokens;
    std::vector<TSourceName>& m_names;
    std::size_t m_i = 0;
    int m_parens = 0; // ( and [ together
    int m_braces = 0;
    int m_parameters = 0;            // the paren depth of a function's parameters; 0 outside them
    std::string_view m_listType;     // the type of the declarator list under way; empty when none
    int m_listDepth = 0;             // the paren depth of that list
    std::vector<int> m_structBodies; // the brace depth of each struct body we are in
    std::vector<std::string_view> m_structNames;
    std::unordered_set<std::string_view> m_structs;
};

} // namespace

std::vector<TSourceName> FindSourceNames(TSynHighlighterGLSL& scanner, const std::vector<std::string>& lines)
{
    std::vector<TSourceName> names;
    const std::vector<TToken> tokens = Tokens(scanner, lines, names);
    TDeclarationWalk(tokens, names).Run();
    // The first declaration of a name wins (a prototype before its definition, a global before a local).
    std::stable_sort(names.begin(), names.end(),
                     [](const TSourceName& a, const TSourceName& b) { return a.Name < b.Name; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const TSourceName& a, const TSourceName& b) { return a.Name == b.Name; }),
                names.end());
    return names;
}

bool InComment(TSynHighlighterGLSL& scanner, std::string_view line, std::uint8_t startState, int column)
{
    const std::string text(line);
    scanner.SetLineState(startState);
    scanner.BeginLine(text.c_str());
    for (; !scanner.AtLineEnd(); scanner.NextToken())
        if (column >= scanner.TokenStart() && column < scanner.TokenStart() + scanner.TokenLength())
            return scanner.TokenKind() == TtkTokenKind::Comment;
    return false;
}

std::pair<int, int> NumberAt(TSynHighlighterGLSL& scanner, std::string_view line, std::uint8_t startState,
                             int column)
{
    const std::string text(line);
    if (column < 0 || column >= static_cast<int>(text.size()))
        return {0, 0};
    // A comment or a directive is one token to the scanner: its text is scanned again as code, past
    // its "/" or "#" so that the same token does not start again. Each round starts further on or
    // (the first round only) leaves the comment state, so the rounds end.
    int offset = 0;
    std::uint8_t state = startState;
    for (;;) {
        scanner.SetLineState(state);
        scanner.BeginLine(text.c_str() + offset);
        while (!scanner.AtLineEnd() && offset + scanner.TokenStart() + scanner.TokenLength() <= column)
            scanner.NextToken();
        if (scanner.AtLineEnd() || offset + scanner.TokenStart() > column)
            return {0, 0};
        const int start = offset + scanner.TokenStart();
        const TtkTokenKind kind = scanner.TokenKind();
        if (kind == TtkTokenKind::Number)
            return {start, scanner.TokenLength()};
        if (kind != TtkTokenKind::Comment && kind != TtkTokenKind::Directive)
            return {0, 0};
        const char first = text[static_cast<std::size_t>(start)];
        offset = (first == '/' || first == '#') ? start + 1 : start;
        if (offset > column || (offset == start && state == 0))
            return {0, 0};
        state = 0;
    }
}
