/*
 * Finds the stage tag in a log line and offers the text after it to three parsers in turn, one per
 * message format; the first that matches decides the result. Each parser runs its own scanner from
 * the start of that text, so a failed attempt costs the next one nothing. They share one error
 * record, which a failed attempt may have partly filled, so a parser that succeeds sets line,
 * column and message itself.
 */
#include "core/uLogLine.h"

#include <cctype>

namespace {

// Reads the text of one line left to right; every Take* moves on only when it matched.
class TScanner {
public:
    explicit TScanner(std::string_view text) : m_text(text) {}

    void SkipBlanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }
    bool Take(char c)
    {
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    // Up to nine digits, so the value always fits; longer runs are no position of ours.
    bool TakeNumber(int& value)
    {
        // The run of digits is measured before anything is changed, so a refused number leaves
        // both the position and value as they were.
        std::size_t end = m_at;
        while (end < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[end])))
            ++end;
        // The largest run let through is 999999999, which fits a 32-bit int, so the sum below
        // cannot overflow.
        if (end == m_at || end - m_at > 9)
            return false;
        value = 0;
        for (; m_at < end; ++m_at)
            value = value * 10 + (m_text[m_at] - '0');
        return true;
    }
    std::string_view Rest() const { return m_text.substr(m_at); }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

TShaderStage StageOfTag(std::string_view tag)
{
    if (tag == "vert")
        return ssVertex;
    if (tag == "frag")
        return ssFragment;
    if (tag == "geo")
        return ssGeometry;
    return ssNone;
}

// Mesa: "0:12(5): error: message"; its preprocessor writes "preprocessor error:".
bool ParseMesa(std::string_view body, TLogLineError& error)
{
    TScanner scan(body);
    int source = 0;
    scan.SkipBlanks();
    if (!scan.TakeNumber(source) || !scan.Take(':') || !scan.TakeNumber(error.Line) || !scan.Take('(') ||
        !scan.TakeNumber(error.Column) || !scan.Take(')') || !scan.Take(':'))
        return false;
    const std::string_view rest = scan.Rest();
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    // The text up to the first colon is the label: "preprocessor error" passes by its ending and
    // "warning" fails. Later colons stay in the message.
    const std::string label = Trimmed(Lower(rest.substr(0, colon)));
    if (label != "error" && !label.ends_with(" error"))
        return false;
    error.Message = Trimmed(rest.substr(colon + 1));
    return true;
}

// NVIDIA: "0(12) : error C0000: message".
bool ParseNvidia(std::string_view body, TLogLineError& error)
{
    TScanner scan(body);
    int source = 0;
    scan.SkipBlanks();
    if (!scan.TakeNumber(source) || !scan.Take('(') || !scan.TakeNumber(error.Line) || !scan.Take(')'))
        return false;
    scan.SkipBlanks();
    if (!scan.Take(':'))
        return false;
    scan.SkipBlanks();
    const std::string_view rest = scan.Rest();
    // The size is tested before rest[5] is read, and that character has to end the word, so
    // "errors" is refused.
    if (Lower(rest.substr(0, 5)) != "error" || rest.size() < 6 || (rest[5] != ' ' && rest[5] != ':'))
        return false;
    error.Column = 0;
    // An error code stays in the message: "error C0000: text" gives "C0000: text", while "error:
    // text" gives "text".
    error.Message = Trimmed(rest.substr(rest[5] == ':' ? 6 : 5));
    return true;
}

// Most other drivers: "ERROR: 0:12: message", the keyword in any letter case and anywhere after the tag.
bool ParseSourceLine(std::string_view body, TLogLineError& error)
{
    // Lowering keeps the length, so a position found in the lowered copy is also valid in body;
    // the 6 below is the length of "error:".
    const std::size_t keyword = Lower(body).find("error:");
    if (keyword == std::string::npos)
        return false;
    TScanner scan(body.substr(keyword + 6));
    int source = 0;
    scan.SkipBlanks();
    if (!scan.TakeNumber(source) || !scan.Take(':'))
        return false;
    scan.SkipBlanks();
    if (!scan.TakeNumber(error.Line) || !scan.Take(':'))
        return false;
    // The first number is the index of the source string, not a column.
    error.Column = 0;
    error.Message = Trimmed(scan.Rest());
    return true;
}

} // namespace

std::optional<TLogLineError> ParseLogLine(std::string_view line)
{
    const std::size_t open = line.find('[');
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = line.find(']', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    TLogLineError error;
    error.Stage = StageOfTag(line.substr(open + 1, close - open - 1));
    if (error.Stage == ssNone)
        return std::nullopt;
    const std::string_view body = line.substr(close + 1);
    if (!ParseMesa(body, error) && !ParseNvidia(body, error) && !ParseSourceLine(body, error))
        return std::nullopt;
    // The parsers accept a zero, as in "0:0(0): error: text", but such a line points nowhere in
    // the source.
    if (error.Line < 1)
        return std::nullopt;
    return error;
}
