/*
 * Turns a list of screens into a text key and keeps window geometries and dock layouts under such
 * keys, read from and written to a text of one entry per line. Parsing and the setters share the
 * checks on names, keys, bounds and layout text. The order of the setup list carries meaning:
 * storing moves a setup to the front, the text is written in list order, and parsing appends in
 * line order, so recent use is remembered without a time stamp. A line that fails is recorded as a
 * problem and skipped, while a wrong header ends the parsing.
 */
#include "core/uPlacementsFile.h"

#include "core/language/uStream.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <system_error>
#include <tuple>

namespace {

// Compared whole with the first line, so changing this text makes existing files give no
// placements and one problem.
constexpr const char* kHeader = "Shadeforge window placements 1";
// ScreenSetupKey cuts a longer key to 1008 characters, then adds "..." and the screen count, which
// leaves 13 places for digits within the limit IsSetupKey enforces.
constexpr std::size_t kMaxKeyLength = 1024;
constexpr std::size_t kMaxWindowNameLength = 32;

// Screen names come from the window system: anything that could break the line or the key's own
// separators is written as %XX.
std::string Escaped(const std::string& name)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        // Where char is signed, a byte above 0x7F would be negative and index hex out of range,
        // hence the unsigned copy. A space becomes %20, and '%' itself becomes %25, so two
        // different names cannot end up escaped alike.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '%' || c == ';' || c == '@' || c == ':') {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Blanks are refused because Words splits a line at them and the key has to stay one word.
bool IsSetupKey(const std::string& key)
{
    return !key.empty() && key.size() <= kMaxKeyLength &&
           std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool IsWindowName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxWindowNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// Only the characters and the length are checked; a text that passes may still not decode as
// base64.
bool IsLayout(const std::string& text)
{
    return !text.empty() && text.size() <= TPlacementsFile::kMaxLayoutLength &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '/' || c == '=';
           });
}

// Coordinates may be negative, as on a screen left of or above the origin. Sizes start at 1, so a
// default TWindowGeometry does not pass.
bool InBounds(const TWindowGeometry& g)
{
    const auto coordinate = [](std::int32_t v) {
        return v >= -TPlacementsFile::kMaxCoordinate && v <= TPlacementsFile::kMaxCoordinate;
    };
    const auto size = [](std::int32_t v) { return v >= 1 && v <= TPlacementsFile::kMaxSize; };
    return coordinate(g.Left) && coordinate(g.Top) && size(g.Width) && size(g.Height);
}

bool ParseNumber(const std::string& word, std::int32_t& value)
{
    const char* end = word.data() + word.size();
    const auto [last, error] = std::from_chars(word.data(), end, value);
    // from_chars stops at the first character that does not fit and still reports success, so the
    // end is compared too: "12px" is refused. A number too large for 32 bits comes back as an
    // error.
    return error == std::errc() && last == end;
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        // The last word has no blank after it and the search gives npos; the minimum turns that
        // into the line's size, which ends the loop.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

} // namespace

std::string ScreenSetupKey(std::vector<TScreenInfo> screens)
{
    // All five fields take part in the comparison, so screens that tie are equal throughout and
    // write the same text whichever comes first.
    std::sort(screens.begin(), screens.end(), [](const TScreenInfo& a, const TScreenInfo& b) {
        return std::tie(a.Left, a.Top, a.Name, a.Width, a.Height) <
               std::tie(b.Left, b.Top, b.Name, b.Width, b.Height);
    });
    std::string key;
    for (const TScreenInfo& screen : screens) {
        if (!key.empty())
            key += ';';
        // A 1920 by 1080 screen named "DP 1" at the origin gives "DP%201@0,0:1920x1080".
        key += Escaped(screen.Name) + '@' + std::to_string(screen.Left) + ',' + std::to_string(screen.Top) +
               ':' + std::to_string(screen.Width) + 'x' + std::to_string(screen.Height);
    }
    // No screen at all (some headless platforms) is a setup too.
    if (key.empty())
        key = "none";
    // A setup of very many screens still gets a key of bounded length: its prefix, which keeps the
    // leading screens apart, and the count.
    if (key.size() > kMaxKeyLength)
        key = key.substr(0, kMaxKeyLength - 16) + "..." + std::to_string(screens.size());
    return key;
}

TPlacementsFile TPlacementsFile::Parse(const std::string& text)
{
    TPlacementsFile file;
    std::size_t start = 0;
    int number = 0;
    // start may equal the size: an empty text then still has a first line, which fails the header
    // check, and a text ending in a line feed gets one last empty line, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so the number in a problem is the line's place
        // in the file.
        ++number;
        // Done before the header is compared, so a file saved with Windows line ends is still
        // recognised.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != kHeader) {
                file.m_problems.push_back("line 1: not a placements file of this version");
                return file;
            }
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (const std::string problem = file.TakeLine(line); !problem.empty())
            file.m_problems.push_back("line " + std::to_string(number) + ": " + problem);
    }
    return file;
}

// The pointer leads into m_setups and holds only until a setup is added or moved, so it is fetched
// again for each line.
TPlacementsFile::TSetupEntry* TPlacementsFile::SetupForLine(const std::string& key)
{
    // Lines come most recent setup first: a setup seen before keeps its place, one past the limit is
    // dropped.
    auto setup = std::find_if(m_setups.begin(), m_setups.end(),
                              [&](const TSetupEntry& entry) { return entry.Key == key; });
    if (setup != m_setups.end())
        return &*setup;
    if (m_setups.size() >= kMaxSetups)
        return nullptr;
    m_setups.push_back({key, {}, {}});
    return &m_setups.back();
}

std::string TPlacementsFile::TakeLayoutLine(const std::vector<std::string>& words)
{
    if (words.size() != 4)
        return "expected: layout window data setup";
    if (!IsWindowName(words[1]))
        return "unusable window name";
    if (!IsLayout(words[2]))
        return "unusable layout data";
    if (!IsSetupKey(words[3]))
        return "unusable setup key";
    // Looked up only after all the words have passed, because the lookup may add the setup: a
    // refused line must not leave an empty one that counts against the limit.
    TSetupEntry* setup = SetupForLine(words[3]);
    if (!setup)
        return "more setups than are kept";
    for (const TLayoutEntry& layout : setup->Layouts)
        if (layout.Window == words[1])
            return "layout named twice for one setup";
    if (setup->Layouts.size() >= kMaxWindows)
        return "more layouts than are kept";
    setup->Layouts.push_back({words[1], words[2]});
    return {};
}

std::string TPlacementsFile::TakeLine(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    // The first word picks the form before the words are counted, since a layout line has four and
    // a geometry line seven, such as "main 10 20 800 600 normal KEY".
    if (!words.empty() && words[0] == "layout")
        return TakeLayoutLine(words);
    if (words.size() != 7)
        return "expected: window left top width height normal|maximised setup";
    if (!IsWindowName(words[0]))
        return "unusable window name";
    TWindowGeometry geometry;
    if (!ParseNumber(words[1], geometry.Left) || !ParseNumber(words[2], geometry.Top) ||
        !ParseNumber(words[3], geometry.Width) || !ParseNumber(words[4], geometry.Height) ||
        !InBounds(geometry))
        return "position or size missing or out of bounds";
    if (words[5] != "normal" && words[5] != "maximised")
        return "expected normal or maximised";
    geometry.Maximised = words[5] == "maximised";
    if (!IsSetupKey(words[6]))
        return "unusable setup key";
    // A window named twice for a setup: the first wins.
    TSetupEntry* setup = SetupForLine(words[6]);
    if (!setup)
        return "more setups than are kept";
    for (const TWindowEntry& window : setup->Windows)
        if (window.Window == words[0])
            return "window named twice for one setup";
    if (setup->Windows.size() >= kMaxWindows)
        return "more windows than are kept";
    setup->Windows.push_back({words[0], geometry});
    return {};
}

TPlacementsFile TPlacementsFile::Read(const std::filesystem::path& path)
{
    std::error_code error;
    // This overload returns false on failure instead of throwing.
    if (!std::filesystem::exists(path, error))
        return {};
    try {
        return Parse(ReadFileBytes(path, kMaxBytes));
    } catch (const EShadeforge& failure) {
        // The failure's text goes in without a line number, as no line was parsed.
        TPlacementsFile file;
        file.m_problems.push_back(failure.what());
        return file;
    }
}

std::optional<TWindowGeometry> TPlacementsFile::Find(const std::string& setup,
                                                     const std::string& window) const
{
    // Keys are unique in the list, because both ways of adding a setup search for the key first.
    for (const TSetupEntry& entry : m_setups)
        if (entry.Key == setup)
            for (const TWindowEntry& at : entry.Windows)
                if (at.Window == window)
                    return at.Geometry;
    return std::nullopt;
}

// The two member pointers let one body serve both lists: Set passes Windows with Geometry,
// SetLayout passes Layouts with Layout. The arguments must already be checked, as nothing here
// looks at their contents.
template <class TEntry, class TValue>
bool TPlacementsFile::Store(const std::string& setup, std::vector<TEntry> TSetupEntry::*list,
                            const std::string& window, TValue TEntry::*field, const TValue& value)
{
    auto entry = std::find_if(m_setups.begin(), m_setups.end(),
                              [&](const TSetupEntry& at) { return at.Key == setup; });
    // Growing the vector invalidates iterators, so entry is taken anew from what insert returns.
    if (entry == m_setups.end())
        entry = m_setups.insert(m_setups.end(), TSetupEntry{setup, {}, {}});
    std::vector<TEntry>& entries = (*entry).*list;
    auto at =
        std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Window == window; });
    // A full list refuses only a new name; a window already in it is still overwritten. The
    // refusal returns before the rotation and so leaves the order of setups alone.
    if (at != entries.end())
        (*at).*field = value;
    else if (entries.size() < kMaxWindows)
        entries.push_back({window, value});
    else
        return false;
    // The setup stored to becomes the most recent one; the oldest beyond the limit go.
    std::rotate(m_setups.begin(), entry, std::next(entry));
    // Storing to C in the order A, B, C has just given C, A, B. At most one setup is over the
    // limit here, and it is the last, not the one stored to.
    if (m_setups.size() > kMaxSetups)
        m_setups.resize(kMaxSetups);
    return true;
}

bool TPlacementsFile::Set(const std::string& setup, const std::string& window,
                          const TWindowGeometry& geometry)
{
    // The checks stop at the first failure, so a refused call does not reach Store and cannot add
    // an empty setup.
    return IsSetupKey(setup) && IsWindowName(window) && InBounds(geometry) &&
           Store(setup, &TSetupEntry::Windows, window, &TWindowEntry::Geometry, geometry);
}

std::optional<std::string> TPlacementsFile::FindLayout(const std::string& setup,
                                                       const std::string& window) const
{
    for (const TSetupEntry& entry : m_setups)
        if (entry.Key == setup)
            for (const TLayoutEntry& at : entry.Layouts)
                if (at.Window == window)
                    return at.Layout;
    return std::nullopt;
}

bool TPlacementsFile::SetLayout(const std::string& setup, const std::string& window,
                                const std::string& layout)
{
    return IsSetupKey(setup) && IsWindowName(window) && IsLayout(layout) &&
           Store(setup, &TSetupEntry::Layouts, window, &TLayoutEntry::Layout, layout);
}

std::string TPlacementsFile::Text() const
{
    std::ostringstream out;
    out << kHeader << '\n';
    // The words go out in the order TakeLine and TakeLayoutLine expect them, with the key last; a
    // change to one side needs the same change on the other.
    for (const TSetupEntry& setup : m_setups) {
        for (const TWindowEntry& window : setup.Windows) {
            const TWindowGeometry& g = window.Geometry;
            out << window.Window << ' ' << g.Left << ' ' << g.Top << ' ' << g.Width << ' ' << g.Height << ' '
                << (g.Maximised ? "maximised" : "normal") << ' ' << setup.Key << '\n';
        }
        for (const TLayoutEntry& layout : setup.Layouts)
            out << "layout " << layout.Window << ' ' << layout.Layout << ' ' << setup.Key << '\n';
    }
    return out.str();
}

void TPlacementsFile::Write(const std::filesystem::path& path) const
{
    // A directory that cannot be made is not reported here; the write that needs it throws. A bare
    // file name has no parent to create.
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    WriteFileAtomically(path, Text());
}
