#include "core/uUniformComments.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

constexpr std::size_t kMaxValues = 4;
// Longer runs are no number of ours (and from_chars need not see them).
constexpr std::size_t kMaxNumberLength = 64;
// A declaration longer than this is no uniform a control could serve; it is skipped whole.
constexpr std::size_t kMaxDeclarationTokens = 512;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsWordChar(char c)
{
    return IsLetter(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Reads the comment left to right; every Take* moves on only when it matched.
class TCommentReader {
public:
    explicit TCommentReader(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_at >= m_text.size(); }
    char Peek() const { return m_text[m_at]; }
    void Skip() { ++m_at; }

    // Blanks, and with `commas` also commas.
    void SkipSeparators(bool commas)
    {
        while (!AtEnd() && (IsBlank(Peek()) || (commas && Peek() == ',')))
            ++m_at;
    }

    std::string_view TakeWord()
    {
        const std::size_t start = m_at;
        while (!AtEnd() && IsWordChar(Peek()))
            ++m_at;
        return m_text.substr(start, m_at - start);
    }

    // A finite decimal number; a leading '+' is allowed.
    std::optional<double> TakeNumber()
    {
        std::size_t end = m_at;
        while (end < m_text.size() && (std::isdigit(static_cast<unsigned char>(m_text[end])) ||
                                       std::string_view("+-.eE").find(m_text[end]) != std::string_view::npos))
            ++end;
        std::string_view run = m_text.substr(m_at, end - m_at);
        if (run.empty() || run.size() > kMaxNumberLength)
            return std::nullopt;
        std::string_view digits = run;
        if (digits.front() == '+') {
            digits.remove_prefix(1);
            if (digits.empty() || digits.front() == '+' || digits.front() == '-')
                return std::nullopt;
        }
        double value = 0;
        const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || last != digits.data() + digits.size() || !std::isfinite(value))
            return std::nullopt;
        m_at = end;
        return value;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

bool IsColourWord(std::string_view word)
{
    const std::string lower = Lower(word);
    return lower == "color" || lower == "colour";
}

// A number, or "true"/"false".
std::optional<double> TakeValue(TCommentReader& reader)
{
    if (reader.AtEnd())
        return std::nullopt;
    if (IsLetter(reader.Peek())) {
        const std::string word = Lower(reader.TakeWord());
        if (word == "true")
            return 1.0;
        if (word == "false")
            return 0.0;
        return std::nullopt;
    }
    return reader.TakeNumber();
}

// "[min, max]", the reader standing on the bracket.
std::optional<std::pair<double, double>> TakeRange(TCommentReader& reader)
{
    reader.Skip();
    reader.SkipSeparators(false);
    const std::optional<double> low = reader.TakeNumber();
    if (!low)
        return std::nullopt;
    reader.SkipSeparators(true);
    const std::optional<double> high = reader.TakeNumber();
    if (!high)
        return std::nullopt;
    reader.SkipSeparators(false);
    if (reader.AtEnd() || reader.Peek() != ']')
        return std::nullopt;
    reader.Skip();
    return std::pair{*low, *high};
}

// --- declarations ------------------------------------------------------------------------------------

struct TToken {
    std::string_view Text;
    std::size_t End = 0; // offset just after the token
    bool Word = false;
};

// Splits a shader text into words and single punctuation characters, leaving out comments and
// preprocessor lines.
class TSourceReader {
public:
    explicit TSourceReader(std::string_view text) : m_text(text) {}

    std::optional<TToken> Next()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '\n') {
                m_lineStart = true;
                ++m_at;
            } else if (IsBlank(c)) {
                ++m_at;
            } else if (c == '/' && Following('/')) {
                SkipToLineEnd(false);
            } else if (c == '/' && Following('*')) {
                const std::size_t close = m_text.find("*/", m_at + 2);
                m_at = close == std::string_view::npos ? m_text.size() : close + 2;
            } else if (c == '#' && m_lineStart) {
                SkipToLineEnd(true);
            } else {
                m_lineStart = false;
                const std::size_t start = m_at;
                if (IsWordChar(c)) {
                    while (m_at < m_text.size() && IsWordChar(m_text[m_at]))
                        ++m_at;
                    return TToken{m_text.substr(start, m_at - start), m_at, IsLetter(c)};
                }
                ++m_at;
                return TToken{m_text.substr(start, 1), m_at, false};
            }
        }
        return std::nullopt;
    }

    // The text of a "//" comment that follows `offset` on its line after blanks only, without the
    // slashes; nothing when the line holds anything else.
    std::optional<std::string_view> TrailingComment(std::size_t offset) const
    {
        std::size_t at = offset;
        while (at < m_text.size() && IsBlank(m_text[at]))
            ++at;
        if (m_text.substr(at, 2) != "//")
            return std::nullopt;
        at += 2;
        const std::size_t end = std::min(m_text.find('\n', at), m_text.size());
        return m_text.substr(at, end - at);
    }

private:
    bool Following(char c) const { return m_at + 1 < m_text.size() && m_text[m_at + 1] == c; }

    // To the line break (kept), past escaped line breaks when `continued` (a preprocessor line).
    void SkipToLineEnd(bool continued)
    {
        while (m_at < m_text.size() && m_text[m_at] != '\n') {
            if (continued && m_text[m_at] == '\\' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
                ++m_at;
            ++m_at;
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    bool m_lineStart = true;
};

// The names a declaration's tokens (after "uniform", before ";") declare: in the first declarator the
// word before its array size or initializer (the type and qualifiers come before it), in the others
// their first word. Nothing for a block.
std::vector<std::string> DeclaredNames(const std::vector<TToken>& tokens)
{
    std::vector<std::string> names;
    int depth = 0;
    bool first = true;
    bool named = false; // the current declarator's name was taken (it ends at '[' or '=')
    std::string_view lastWord;
    const auto endDeclarator = [&] {
        if (!named && !lastWord.empty())
            names.emplace_back(lastWord);
        lastWord = {};
        named = false;
        first = false;
    };
    for (const TToken& token : tokens) {
        const char c = token.Text.front();
        if (c == '{' || c == '}')
            return {};
        if (c == '(' || c == '[') {
            if (depth == 0 && c == '[' && !named && !lastWord.empty()) {
                names.emplace_back(lastWord);
                named = true;
            }
            ++depth;
        } else if (c == ')' || c == ']') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && c == '=') {
            if (!named && !lastWord.empty())
                names.emplace_back(lastWord);
            named = true;
        } else if (depth == 0 && c == ',') {
            endDeclarator();
        } else if (depth == 0 && token.Word && !named) {
            // In later declarators the first word is the name.
            if (first) {
                lastWord = token.Text;
            } else {
                names.emplace_back(token.Text);
                named = true;
            }
        }
    }
    endDeclarator();
    return names;
}

} // namespace

std::optional<TUniformComment> ParseUniformComment(std::string_view text)
{
    TUniformComment comment;
    bool anything = false;
    bool ranged = false;
    TCommentReader reader(text);
    for (reader.SkipSeparators(true); !reader.AtEnd(); reader.SkipSeparators(true)) {
        if (reader.Peek() == '[') {
            const std::optional<std::pair<double, double>> range = TakeRange(reader);
            if (!range || ranged)
                return std::nullopt;
            ranged = true;
            auto [low, high] = *range;
            if (low > high)
                std::swap(low, high);
            // An empty range is dropped; the rest of the comment still counts.
            comment.Range = low < high ? std::optional(std::pair{low, high}) : std::nullopt;
        } else if (IsColourWord(TCommentReader(reader).TakeWord())) {
            comment.Colour = true;
            reader.TakeWord();
        } else {
            const std::optional<double> value = TakeValue(reader);
            if (!value || comment.Values.size() == kMaxValues)
                return std::nullopt;
            comment.Values.push_back(*value);
        }
        // A word must end at a separator or a bracket: "0.5x" is no number.
        if (!reader.AtEnd() && !IsBlank(reader.Peek()) && reader.Peek() != ',' && reader.Peek() != '[')
            return std::nullopt;
        anything = true;
    }
    if (!anything)
        return std::nullopt;
    return comment;
}

std::map<std::string, TUniformComment> FindUniformComments(std::string_view source)
{
    std::map<std::string, TUniformComment> comments;
    TSourceReader reader(source);
    while (std::optional<TToken> token = reader.Next()) {
        if (!token->Word || token->Text != "uniform")
            continue;
        std::vector<TToken> declaration;
        std::optional<TToken> end;
        while (std::optional<TToken> next = reader.Next()) {
            if (next->Text == ";") {
                end = next;
                break;
            }
            if (declaration.size() < kMaxDeclarationTokens)
                declaration.push_back(*next);
        }
        if (!end || declaration.empty() || declaration.size() >= kMaxDeclarationTokens)
            continue;
        const std::optional<std::string_view> text = reader.TrailingComment(end->End);
        if (!text)
            continue;
        const std::optional<TUniformComment> comment = ParseUniformComment(*text);
        if (!comment)
            continue;
        for (const std::string& name : DeclaredNames(declaration))
            comments.emplace(name, *comment);
    }
    return comments;
}
