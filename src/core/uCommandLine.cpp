/*
 * Splits a command line into tokens, picks the file to open, sorts a path by its extension, and
 * joins arguments back into a line. TokenizeCommandLine and JoinCommandLine are a pair: a change
 * to how one treats spaces, quotes or empty tokens needs a matching change in the other.
 * FileArgument and FileToOpen work on the finished tokens, and no state is kept between calls.
 */
#include "core/uCommandLine.h"

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

std::vector<std::string> TokenizeCommandLine(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ' ' && !quoted) {
            // Pushed even when empty: two spaces between a and b give a, an empty token and b. The
            // clear is needed because a moved-from string has no guaranteed content.
            tokens.push_back(std::move(current));
            current.clear();
        } else
            current += c;
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

std::optional<std::size_t> FileArgument(const std::vector<std::string>& tokens)
{
    // The token after -o is taken as it is, even empty or with a leading dash. A final -o has
    // nothing after it, and the second loop passes over it for its dash.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (EqualsIgnoringCase(tokens[i], "-o") && i + 1 < tokens.size())
            return i + 1;
    // Options of their own ("--geometry ...") are no file; the program is the first token.
    for (std::size_t i = 1; i < tokens.size(); ++i)
        if (!tokens[i].empty() && tokens[i][0] != '-')
            return i;
    return std::nullopt;
}

std::string FileToOpen(const std::vector<std::string>& tokens)
{
    const std::optional<std::size_t> index = FileArgument(tokens);
    return index ? tokens[*index] : std::string();
}

TFileStage StageOfFile(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    // The folder part is cut off first so that a period in it does not count: a.frag/readme has no
    // extension, while dir/wave.old.FRAG gives .FRAG and so Fragment.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t period = name.rfind('.');
    if (period == std::string_view::npos)
        return TFileStage::Other;
    const std::string_view extension = name.substr(period);
    struct Entry {
        std::string_view extension;
        TFileStage stage;
    };
    static constexpr Entry table[] = {
        {".vert", TFileStage::Vertex},
        {".frag", TFileStage::Fragment},
        {".geo", TFileStage::Geometry},
        // The spelling most other tools give geometry shaders.
        {".geom", TFileStage::Geometry},
        {".spr", TFileStage::Project},
        {".glsl", TFileStage::Program},
    };
    for (const Entry& entry : table)
        if (EqualsIgnoringCase(extension, entry.extension))
            return entry.stage;
    return TFileStage::Other;
}

std::string JoinCommandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.find('"') != std::string::npos)
            throw ECommandLine("JoinCommandLine - an argument holds a double quote (" + arg + ")");
        if (i > 0)
            line += ' ';
        // The arguments a, b c and an empty one become a "b c" "" plus a closing space, at which
        // the tokenizer pushes the last, empty token.
        if (arg.empty() || arg.find(' ') != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    // A final empty token is dropped by the tokenizer unless a space closes it.
    if (!args.empty() && args.back().empty())
        line += ' ';
    return line;
}
