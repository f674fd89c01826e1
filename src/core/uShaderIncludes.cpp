/*
 * Replaces the #include lines of a GLSL text by the files they name, and translates driver
 * messages about the result back to those files. TExpander walks the text line by line, recurses
 * into each included file and surrounds it with #line directives whose numbers also carry the
 * file's number, in multiples of IncludeLineBase. NameIncludedSource undoes that encoding in a
 * line of the driver's log, and ParseIncludedFileMessage takes a line with a file name apart. A
 * failed expansion yields one TIncludeError, which IncludeErrorText turns into a message.
 */
#include "core/uShaderIncludes.h"

#include "core/language/uglslData.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// Lines numbered in millions fit nine digits, the most the log reads.
constexpr std::size_t MaxIncludedFiles = 998;

bool IsBlank(char c)
{
    // LinesOf leaves the '\r' of a CRLF ending on the line; counting it as blank lets such lines
    // parse like the others.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The line with its comments turned to blanks, so positions stay those of the line; `inBlock` carries
// an open "/*" from one line to the next.
std::string CodeOf(std::string_view line, bool& inBlock)
{
    std::string code(line);
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (inBlock) {
            // At the last character compare sees one character against two and does not match, so
            // code[i + 1] below stays within the string.
            if (code.compare(i, 2, "*/") == 0) {
                code[i] = code[i + 1] = ' ';
                ++i;
                inBlock = false;
            } else {
                code[i] = ' ';
            }
        } else if (code.compare(i, 2, "//") == 0) {
            std::fill(code.begin() + static_cast<std::ptrdiff_t>(i), code.end(), ' ');
            break;
        } else if (code.compare(i, 2, "/*") == 0) {
            code[i] = code[i + 1] = ' ';
            ++i;
            inBlock = true;
        }
    }
    return code;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// A preprocessor line's directive word and where its arguments start, or nothing for other lines.
struct TDirective {
    std::string Word;
    std::size_t ArgumentsAt = 0;
};

// Expects text that CodeOf has cleared of comments. A lone '#' yields an empty Word, which Expand
// passes through like any other directive.
std::optional<TDirective> DirectiveOf(std::string_view code)
{
    std::size_t at = SkipBlanks(code, 0);
    if (at >= code.size() || code[at] != '#')
        return std::nullopt;
    at = SkipBlanks(code, at + 1);
    const std::size_t wordAt = at;
    while (at < code.size() && (std::isalnum(static_cast<unsigned char>(code[at])) || code[at] == '_'))
        ++at;
    return TDirective{std::string(code.substr(wordAt, at - wordAt)), at};
}

// Up to nine digits, so the value fits.
std::optional<int> NumberAt(std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    int value = 0;
    while (at < text.size() && IsDigit(text[at]) && at - start < 9)
        value = value * 10 + (text[at++] - '0');
    // A tenth digit makes the number invalid rather than splitting it: "1234567890" gives nothing.
    // Even then `at` has moved past the digits read.
    if (at == start || (at < text.size() && IsDigit(text[at])))
        return std::nullopt;
    return value;
}

struct TVersion {
    int Number = 110; // a text without #version is GLSL 1.10
    std::string Profile;
    // Tells a text that says "#version 110" from one that says nothing.
    bool Declared = false;
};

TVersion VersionOf(std::string_view code, const TDirective& directive)
{
    TVersion version;
    std::size_t at = SkipBlanks(code, directive.ArgumentsAt);
    // A #version without a readable number still counts as declared and keeps 110.
    if (const std::optional<int> number = NumberAt(code, at)) {
        version.Number = *number;
        at = SkipBlanks(code, at);
        std::size_t end = at;
        while (end < code.size() && !IsBlank(code[end]))
            ++end;
        version.Profile = std::string(code.substr(at, end - at));
    }
    version.Declared = true;
    return version;
}

// From 1.50 on a version without a profile is the core profile.
std::string Profile(const TVersion& version)
{
    // Makes "330" and "330 core" compare equal in Expand.
    return version.Profile.empty() && version.Number >= 150 ? "core" : version.Profile;
}

// From GLSL 3.30 (and ES 3.00) "#line L" numbers the next line L; before, L + 1.
bool LineNamesNextLine(const TVersion& version)
{
    return version.Number >= 330 || (version.Profile == "es" && version.Number >= 300);
}

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string_view> LinesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Holds the state of one expansion; Run moves the results out, so an object serves for a single
// call. The search, reader and limits are kept by reference and must outlive it.
class TExpander {
public:
    TExpander(const TIncludeSearch& search, const TIncludeReader& read, const TIncludeLimits& limits)
        : m_search(search), m_read(read), m_limits(limits)
    {
    }

    TExpandedSource Run(std::string_view text)
    {
        TExpandedSource result;
        // Must come before any output, since LineDirective counts differently from version to
        // version.
        m_version = MainVersion(text);
        // The editor's own file is the first link of every chain: including it is a cycle too.
        if (!m_search.SourceFile.empty())
            m_chain.push_back(m_search.SourceFile.lexically_normal());
        if (!Expand(text, 0, m_search.SourceFolder())) {
            result.Error = std::move(m_error);
        } else {
            // The collected #extension lines go right behind the text's #version, or to the start
            // without one; the #line after them restores the numbering of what follows.
            if (!m_hoisted.empty())
                m_out.insert(m_hoistAt, m_hoisted + LineDirective(m_hoistNextLine, 0));
            // Expand tests the size only before each line, so what the last line and the hoisted
            // block added is measured here.
            if (m_out.size() > m_limits.MaxSize)
                result.Error =
                    TIncludeError{TIncludeErrorKind::TooLarge, 0, 1, std::to_string(m_limits.MaxSize), 1};
            else
                result.Text = std::move(m_out);
        }
        result.Files = std::move(m_files);
        result.Missing = std::move(m_missing);
        return result;
    }

private:
    // The version of the first line with code, if it is a #version directive.
    static TVersion MainVersion(std::string_view text)
    {
        // GLSL allows only blanks and comments before #version, so the first line with code
        // settles the question.
        bool inBlock = false;
        for (std::string_view line : LinesOf(text)) {
            const std::string code = CodeOf(line, inBlock);
            if (SkipBlanks(code, 0) == code.size())
                continue;
            const std::optional<TDirective> directive = DirectiveOf(code);
            return directive && directive->Word == "version" ? VersionOf(code, *directive) : TVersion{};
        }
        return {};
    }

    std::string LineDirective(int nextLine, int source) const
    {
        const int numbered = source * IncludeLineBase + nextLine;
        const int line = LineNamesNextLine(m_version) ? numbered : numbered - 1;
        return "#line " + std::to_string(line) + " " + std::to_string(source) + "\n";
    }

    bool Fail(TIncludeErrorKind kind, int source, int line, std::string subject)
    {
        m_error = TIncludeError{kind,
                                source,
                                line,
                                std::move(subject),
                                source == 0 ? line : m_includeLine,
                                source == 0 ? 0 : m_includedSource};
        return false;
    }

    // Appends `text` to m_out and calls itself through Include. A line that is not an #include
    // yields exactly one output line, blank where its content must go, so the numbering set by the
    // last #line holds. Conditionals are not evaluated: an #include under "#if 0" is expanded too.
    bool Expand(std::string_view text, int source, const fs::path& folder)
    {
        bool inBlock = false;
        int nextLine = 1;
        for (std::string_view line : LinesOf(text)) {
            const int lineNumber = nextLine++;
            const std::string code = CodeOf(line, inBlock);
            const std::optional<TDirective> directive = DirectiveOf(code);
            if (m_out.size() > m_limits.MaxSize)
                return Fail(TIncludeErrorKind::TooLarge, source, lineNumber,
                            std::to_string(m_limits.MaxSize));
            if (!directive) {
                Emit(line);
                continue;
            }
            if (directive->Word == "include") {
                if (!Include(line, code, *directive, source, lineNumber, folder, nextLine))
                    return false;
            } else if (directive->Word == "line") {
                std::size_t at = SkipBlanks(code, directive->ArgumentsAt);
                if (const std::optional<int> number = NumberAt(code, at))
                    nextLine = LineNamesNextLine(m_version) ? *number : *number + 1;
                Emit(line);
            } else if (directive->Word == "version") {
                if (source == 0) {
                    Emit(line);
                    // Nothing but blanks and comments may precede #version, so hoisted lines can
                    // go in here at the earliest.
                    m_hoistAt = m_out.size();
                    m_hoistNextLine = nextLine;
                    continue;
                }
                const TVersion version = VersionOf(code, *directive);
                // An included #version may only repeat the one the text declares; if the text has
                // none, even "#version 110" is refused.
                if (!m_version.Declared || version.Number != m_version.Number ||
                    Profile(version) != Profile(m_version))
                    return Fail(TIncludeErrorKind::VersionMismatch, source, lineNumber,
                                std::to_string(version.Number));
                // The text's own #version is in force already; a blank keeps the numbering.
                Emit({});
            } else if (directive->Word == "extension" && source != 0) {
                // GLSL wants #extension ahead of other code, which an include in the middle of a
                // shader cannot offer, so the line is collected for Run to insert near the top.
                m_hoisted += std::string(line) + "\n";
                Emit({});
            } else {
                Emit(line);
            }
        }
        return true;
    }

    void Emit(std::string_view line)
    {
        m_out += line;
        m_out += '\n';
    }

    // Expands one #include in place. The file is looked up before the cycle and depth tests, so a
    // missing file is reported as missing at any depth. `nextLine` is the number of the line after
    // the directive, where the numbering resumes once the file is done.
    bool Include(std::string_view line, const std::string& code, const TDirective& directive, int source,
                 int lineNumber, const fs::path& folder, int nextLine)
    {
        // The name is read from the line itself: "//" inside the quotes is part of it, not a comment.
        const std::size_t open = SkipBlanks(code, directive.ArgumentsAt);
        const std::size_t close = open < line.size() ? line.find('"', open + 1) : std::string_view::npos;
        // A comment may follow the closing quote, as `code` has it blanked; other text may not. An
        // empty name and the <name> form are refused here too.
        if (open >= line.size() || line[open] != '"' || close == std::string_view::npos ||
            close == open + 1 || SkipBlanks(code, close + 1) != code.size())
            return Fail(TIncludeErrorKind::Malformed, source, lineNumber, std::string(line));
        const std::string name(line.substr(open + 1, close - open - 1));

        std::optional<fs::path> file = Find(name, folder);
        if (!file) {
            m_missing = Candidates(name, folder);
            return Fail(TIncludeErrorKind::NotFound, source, lineNumber, name);
        }
        // m_chain holds only the files being expanded right now, so including one file twice in a
        // row is allowed and only a loop fails. The subject then reads like "a.glsl -> b.glsl ->
        // a.glsl".
        if (std::find(m_chain.begin(), m_chain.end(), *file) != m_chain.end()) {
            std::string chain;
            for (const fs::path& link : m_chain)
                chain += link.filename().string() + " -> ";
            return Fail(TIncludeErrorKind::Cycle, source, lineNumber, chain + file->filename().string());
        }
        if (m_depth >= m_limits.MaxDepth)
            return Fail(TIncludeErrorKind::TooDeep, source, lineNumber, std::to_string(m_limits.MaxDepth));
        // The reference must survive nested includes that add to m_contents; std::map keeps its
        // elements in place, and Expand's views point into these bytes.
        const std::string& bytes = m_contents[*file];
        // A reader may return more than the limit, as ReadIncludeFile does when it stops just past
        // it.
        if (bytes.size() > m_limits.MaxSize)
            return Fail(TIncludeErrorKind::TooLarge, source, lineNumber, std::to_string(m_limits.MaxSize));

        // At the limit, a file that already has a number can still be included again.
        if (m_files.size() >= MaxIncludedFiles && SourceNumber(*file, false) == 0)
            return Fail(TIncludeErrorKind::TooMany, source, lineNumber, std::to_string(MaxIncludedFiles));
        const int number = SourceNumber(*file);
        // Set only for includes in the text itself, so that Fail can name them for errors at any
        // depth below.
        if (source == 0) {
            m_includeLine = lineNumber;
            m_includedSource = number;
        }
        m_out += LineDirective(1, number);
        m_chain.push_back(*file);
        ++m_depth;
        // Passing the file's own folder makes its relative names resolve from there first.
        const bool expanded = Expand(bytes, number, file->parent_path());
        --m_depth;
        m_chain.pop_back();
        if (!expanded)
            return false;
        m_out += LineDirective(nextLine, source);
        return true;
    }

    // Where a name is looked for, in order.
    std::vector<fs::path> Candidates(const std::string& name, const fs::path& folder) const
    {
        // Normalized paths let "a/../b.glsl" and "b.glsl" share one entry in m_contents, m_files
        // and m_chain, which the cycle test relies on.
        std::vector<fs::path> candidates;
        const fs::path written(name);
        if (written.is_absolute())
            candidates.push_back(written.lexically_normal());
        else
            for (const fs::path& base : {folder, m_search.ProjectFolder})
                if (!base.empty())
                    candidates.push_back((base / written).lexically_normal());
        return candidates;
    }

    // The first candidate that reads; each file is read once per expansion.
    std::optional<fs::path> Find(const std::string& name, const fs::path& folder)
    {
        for (const fs::path& file : Candidates(name, folder)) {
            // Only successful reads are remembered; a candidate that failed is tried again next
            // time.
            if (m_contents.count(file))
                return file;
            if (std::optional<std::string> bytes = m_read(file, m_limits.MaxSize)) {
                m_contents[file] = std::move(*bytes);
                return file;
            }
        }
        return std::nullopt;
    }

    // 0 for a file not numbered yet, unless `add`.
    int SourceNumber(const fs::path& file, bool add = true)
    {
        const auto known = std::find(m_files.begin(), m_files.end(), file);
        // A number is the position in m_files plus 1, which leaves 0 for the text itself. Files
        // are only appended, so a number already written into a #line stays true.
        if (known != m_files.end())
            return static_cast<int>(known - m_files.begin()) + 1;
        if (!add)
            return 0;
        m_files.push_back(file);
        return static_cast<int>(m_files.size());
    }

    const TIncludeSearch& m_search;
    const TIncludeReader& m_read;
    const TIncludeLimits& m_limits;
    TVersion m_version;
    std::string m_out;
    std::string m_hoisted;
    std::size_t m_hoistAt = 0;
    int m_hoistNextLine = 1;
    std::vector<fs::path> m_files;
    std::vector<fs::path> m_missing;
    std::vector<fs::path> m_chain;
    // Counted apart from m_chain, which may hold the source file as an extra first entry.
    int m_depth = 0;
    int m_includeLine = 0;
    int m_includedSource = 0;
    std::map<fs::path, std::string> m_contents;
    std::optional<TIncludeError> m_error;
};

bool IncludesAnything(std::string_view text)
{
    // Carried from line to line, so an #include inside a block comment does not count.
    bool inBlock = false;
    for (std::string_view line : LinesOf(text))
        if (const std::optional<TDirective> directive = DirectiveOf(CodeOf(line, inBlock));
            directive && directive->Word == "include")
            return true;
    return false;
}

std::string Text(std::string_view name, std::string_view fallback)
{
    // Tests and the render command may run without the database.
    return GlslDataExists() ? GetNamedString(name, fallback) : std::string(fallback);
}

std::string WithSubject(std::string text, std::string_view subject)
{
    // Only the first "%s" is replaced, and one inside the subject is left alone; a text without
    // any comes back unchanged.
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, subject);
    return text;
}

// "N" followed by ":LINE(" (Mesa), "(LINE)" (NVIDIA), or ":LINE:" after an "ERROR:" keyword.
struct TPosition {
    int Source = 0, Line = 0;
    std::size_t LineAt = 0, LineEnd = 0; // where the line number stands
};

std::optional<TPosition> PositionAt(std::string_view line, std::size_t at, bool afterKeyword)
{
    TPosition position;
    std::size_t end = at;
    const std::optional<int> source = NumberAt(line, end);
    if (!source || end >= line.size())
        return std::nullopt;
    position.Source = *source;
    position.LineAt = end + 1;
    position.LineEnd = position.LineAt;
    const std::optional<int> number = NumberAt(line, position.LineEnd);
    if (!number || position.LineEnd >= line.size())
        return std::nullopt;
    position.Line = *number;
    const char after = line[position.LineEnd];
    if (line[end] == ':' && (after == '(' || (afterKeyword && after == ':')))
        return position;
    if (!afterKeyword && line[end] == '(' && after == ')')
        return position;
    return std::nullopt;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

std::optional<std::string> ReadIncludeFile(const fs::path& path, std::size_t maxBytes)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // Read in pieces: the limit bounds the memory, not the size the file claims.
    std::string bytes;
    char chunk[65536];
    // A short last piece sets the stream's fail bit but has a gcount above 0, so it is still
    // appended and the next round ends the loop. The result can exceed maxBytes by up to one
    // chunk, which shows the caller that the limit is passed.
    while (bytes.size() <= maxBytes && file.read(chunk, sizeof chunk).gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
    // Reaching the end also stops the loop, so bad() is what marks a read error. An empty file
    // gives an empty string, not nothing.
    if (file.bad())
        return std::nullopt;
    return bytes;
}

TExpandedSource ExpandIncludes(std::string_view text, const TIncludeSearch& search,
                               const TIncludeReader& read, const TIncludeLimits& limits)
{
    // Without an #include the text comes back byte for byte; TExpander would end its last line
    // with a newline.
    if (!IncludesAnything(text))
        return {std::string(text), {}, std::nullopt};
    return TExpander(search, read, limits).Run(text);
}

std::string IncludeErrorText(const TIncludeError& error)
{
    switch (error.Kind) {
    case TIncludeErrorKind::Malformed:
        return WithSubject(Text("INCLUDE_MALFORMED", "#include needs a file name in quotes: %s"),
                           error.Subject);
    case TIncludeErrorKind::NotFound:
        return WithSubject(
            Text("INCLUDE_NOT_FOUND", "#include \"%s\": the file is not found or cannot be read"),
            error.Subject);
    case TIncludeErrorKind::Cycle:
        return WithSubject(Text("INCLUDE_CYCLE", "#include cycle: %s"), error.Subject);
    case TIncludeErrorKind::TooDeep:
        return WithSubject(Text("INCLUDE_TOO_DEEP", "#include nested deeper than %s files"), error.Subject);
    case TIncludeErrorKind::TooLarge:
        return WithSubject(Text("INCLUDE_TOO_LARGE", "the text with its includes exceeds %s bytes"),
                           error.Subject);
    case TIncludeErrorKind::TooMany:
        return WithSubject(Text("INCLUDE_TOO_MANY", "#include of more than %s different files"),
                           error.Subject);
    case TIncludeErrorKind::VersionMismatch:
        return WithSubject(
            Text("INCLUDE_VERSION",
                 "the included #version %s differs from the shader's: put it first in the shader"),
            error.Subject);
    }
    return {};
}

std::string IncludedFileErrorText(const std::string& name)
{
    return WithSubject(Text("INCLUDE_FAILED", "the included file %s has an error"), name);
}

std::string IncludeDisplayName(const fs::path& file, const TIncludeSearch& search)
{
    const fs::path base = search.SourceFile.empty() ? search.ProjectFolder : search.SourceFolder();
    if (base.empty())
        return file.string();
    const fs::path relative = file.lexically_relative(base.lexically_normal());
    // lexically_relative gives an empty path where no relation exists, as between two drives; the
    // full path is shown then.
    return relative.empty() ? file.string() : relative.string();
}

// Returns the line unchanged unless it begins with a position in an included file. With a base of
// one million and "c.glsl" as the third name, "0:3000012(5): error" becomes "c.glsl:12(5): error",
// and "ERROR: 3:3000012: x" becomes "ERROR: c.glsl:12: x".
std::string NameIncludedSource(std::string_view line, const std::vector<std::string>& names)
{
    std::size_t at = SkipBlanks(line, 0);
    std::optional<TPosition> position = PositionAt(line, at, false);
    if (!position) {
        // Eight characters cover the longer keyword, "warning:".
        const std::string lower = Lower(line.substr(at, 8));
        for (const char* keyword : {"error:", "warning:"})
            if (lower.starts_with(keyword)) {
                at = SkipBlanks(line, at + std::string_view(keyword).size());
                position = PositionAt(line, at, true);
                break;
            }
    }
    if (!position)
        return std::string(line);
    // The line number tells the file even where the driver drops the source number.
    const int file = position->Line >= IncludeLineBase ? position->Line / IncludeLineBase : position->Source;
    if (file < 1 || static_cast<std::size_t>(file) > names.size())
        return std::string(line);
    // This is ':' or '(' and is kept, so the line stays in a form that ParseIncludedFileMessage
    // reads.
    const char separator = line[position->LineAt - 1];
    return std::string(line.substr(0, at)) + names[static_cast<std::size_t>(file) - 1] + separator +
           std::to_string(position->Line % IncludeLineBase) + std::string(line.substr(position->LineEnd));
}

std::optional<TIncludedFileMessage> ParseIncludedFileMessage(std::string_view line)
{
    const std::size_t open = line.find('[');
    const std::size_t close = open == std::string_view::npos ? open : line.find(']', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    TIncludedFileMessage message;
    message.Tag = std::string(line.substr(open + 1, close - open - 1));
    std::string_view body = line.substr(SkipBlanks(line, close + 1));
    if (Lower(body.substr(0, 6)) == "error:")
        body = body.substr(SkipBlanks(body, 6));
    // The name ends at the first place a position follows: ":LINE(COL):", ":LINE:" or "(LINE) :".
    for (std::size_t at = 1; at < body.size(); ++at) {
        // A failed try moves on to the next character, so the first colon of "C:/a.glsl:12:" is
        // passed over. Line may be left from a failed try, but each match sets it again; Column is
        // set only once its whole form has matched.
        std::size_t next = at + 1;
        if (body[at] == ':') {
            const std::optional<int> number = NumberAt(body, next);
            if (!number || next >= body.size())
                continue;
            message.Line = *number;
            if (body[next] == '(') {
                ++next;
                const std::optional<int> column = NumberAt(body, next);
                if (!column || next + 1 >= body.size() || body[next] != ')' || body[next + 1] != ':')
                    continue;
                message.Column = *column;
            } else if (body[next] != ':') {
                continue;
            }
        } else if (body[at] == '(') {
            const std::optional<int> number = NumberAt(body, next);
            if (!number || next >= body.size() || body[next] != ')' ||
                SkipBlanks(body, next + 1) >= body.size() || body[SkipBlanks(body, next + 1)] != ':')
                continue;
            message.Line = *number;
        } else {
            continue;
        }
        message.Name = std::string(body.substr(0, at));
        // A name of digits only is a driver's source number, as in "0:12(3):", so the message
        // names no included file.
        const bool numeric = std::all_of(message.Name.begin(), message.Name.end(), IsDigit);
        if (numeric || message.Line < 1)
            return std::nullopt;
        return message;
    }
    return std::nullopt;
}
