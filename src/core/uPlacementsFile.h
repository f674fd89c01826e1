// The windows' geometry per screen setup, kept in a small text file beside the settings file, so a
// laptop docked and undocked brings each window back where it was on that setup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A window's normal bounds (client area) and whether it was maximised.
struct TWindowGeometry {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Maximised = false;

    bool operator==(const TWindowGeometry&) const = default;
};

// One screen as the window system names and places it.
struct TScreenInfo {
    std::string Name;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// The key of a screen setup: every screen's name and geometry, in an order that does not depend on the
// order the window system lists them in. Printable ASCII only, so it fits on a line of the file.
std::string ScreenSetupKey(std::vector<TScreenInfo> screens);

class TPlacementsFile {
public:
    // Setups beyond these (the least recently used) are dropped, and a file larger than kMaxBytes is
    // not read.
    static constexpr std::size_t kMaxSetups = 16;
    static constexpr std::size_t kMaxWindows = 8;
    static constexpr std::int64_t kMaxBytes = 1024 * 1024;
    // Positions and sizes outside these bounds make a line unusable.
    static constexpr std::int32_t kMaxCoordinate = 1000000;
    static constexpr std::int32_t kMaxSize = 100000;
    // A window's arrangement of its docks, as base64 text of at most this length.
    static constexpr std::size_t kMaxLayoutLength = 8192;

    // Parses the file's text; lines it does not understand are skipped and told in Problems().
    static TPlacementsFile Parse(const std::string& text);
    // Reads `path`; a missing file gives no placements and no problem, an unreadable or oversized one
    // gives no placements and one problem. Never throws.
    static TPlacementsFile Read(const std::filesystem::path& path);

    std::optional<TWindowGeometry> Find(const std::string& setup, const std::string& window) const;
    // Stores the window's geometry under `setup`, which becomes the most recent setup. `window` is a
    // word of letters, digits and '-'; a geometry out of bounds is not stored (false).
    bool Set(const std::string& setup, const std::string& window, const TWindowGeometry& geometry);

    // The arrangement of a window's docks kept for `setup` (base64 text), and keeping one; `layout` is
    // base64 of at most kMaxLayoutLength characters, else nothing is stored (false).
    std::optional<std::string> FindLayout(const std::string& setup, const std::string& window) const;
    bool SetLayout(const std::string& setup, const std::string& window, const std::string& layout);

    std::string Text() const;
    // Writes the file whole or not at all; throws EStreamError when it cannot.
    void Write(const std::filesystem::path& path) const;

    // "line N: ..." for each line that was skipped, and read errors.
    const std::vector<std::string>& Problems() const { return m_problems; }

private:
    struct TWindowEntry {
        std::string Window;
        TWindowGeometry Geometry;
    };
    struct TLayoutEntry {
        std::string Window;
        std::string Layout;
    };
    struct TSetupEntry {
        std::string Key;
        std::vector<TWindowEntry> Windows;
        std::vector<TLayoutEntry> Layouts;
    };
    // Stores `value` as `field` of the entry named `window` in the setup's `list` (windows or layouts).
    template <class TEntry, class TValue>
    bool Store(const std::string& setup, std::vector<TEntry> TSetupEntry::*list, const std::string& window,
               TValue TEntry::*field, const TValue& value);
    // The setup's entry, made (and counted against the limit) when missing; nullptr past the limit.
    TSetupEntry* SetupForLine(const std::string& key);
    std::string TakeLayoutLine(const std::vector<std::string>& words);
    // Parse's step for one line after the header; an empty text when it was taken, else the reason.
    std::string TakeLine(const std::string& line);

    std::vector<TSetupEntry> m_setups; // most recent first
    std::vector<std::string> m_problems;
};
