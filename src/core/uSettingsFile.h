// The program's own settings file (data/settings.dat): window placements, the editor view mode, the
// tool bar icon size and the language file; and keeping a saved window reachable on today's screens.
#pragma once

#include "core/language/uUtils.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TSettings {
    bool MainHoldsEditors = false;     // the main window has the tall layout of view modes 2 and 3
    TFormPlacement MainShortPlacement; // main window in view modes 0 and 1
    TFormPlacement MainTallPlacement;  // main window in view modes 2 and 3
    TFormPlacement EditorsPlacement;   // editors window
    TFormPlacement VertexPlacement;    // vertex editor window
    TFormPlacement FragmentPlacement;  // fragment editor window
    TFormPlacement GeometryPlacement;  // geometry editor window
    TFormPlacement LogPlacement;       // log window
    std::uint8_t EditorViewMode = 0;   // 0, 1, 2 or 3 (the workspace)
    bool BigSymbols = true;            // 32-pixel tool bar icons, else 16
    std::string LanguageFileName = "english.lang";

    bool operator==(const TSettings&) const = default;
};

// Size of the fixed part of the file, up to and including BigSymbols; the language file name follows.
inline constexpr std::int64_t SettingsFixedSize = 129;
// Longest language file name accepted from the file (a file name, so the usual name limit).
inline constexpr std::int32_t MaxLanguageFileNameLength = 255;

// The settings of a first start on a screen of `screenWidth` x `screenHeight` pixels. The main window is
// at least `mainMinimumWidth` wide (what its tool bar needs) as far as the screen allows, moved left
// where it would stick out.
TSettings DefaultSettings(std::int32_t screenWidth, std::int32_t screenHeight,
                          std::int32_t mainMinimumWidth = 0);

// Reads the settings file. A missing or unreadable file, or one whose language file name is cut off,
// gives `defaults`. A file shorter than the fixed part keeps the default of every field (a placement
// counts as one field) whose bytes are not all there, and the default language. Each value is checked:
// a view mode above 3 reads as 0, a window state above 2 as normal, an empty placement takes its
// default, and a language file name that is empty, too long or not a bare file name takes the default.
// Never throws.
TSettings ReadSettings(const std::filesystem::path& path, const TSettings& defaults);

// Writes the settings file whole or not at all (the fixed part, then the language file name);
// creates the folder when needed. Throws EStreamError when the file cannot be written.
void WriteSettings(const std::filesystem::path& path, const TSettings& settings);

// The bytes WriteSettings writes.
std::string SettingsBytes(const TSettings& settings);

// --- keeping windows on screen -------------------------------------------------------------------
// A rectangle whose Right and Bottom lie just outside it (Right = Left + width).
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int64_t Width() const { return std::int64_t{Right} - Left; }
    std::int64_t Height() const { return std::int64_t{Bottom} - Top; }
    bool operator==(const TRect&) const = default;
};

// Height of the strip at a window's top by which it is dragged, and how much of its width must be
// on a screen to take hold of it.
inline constexpr std::int32_t TitleBarHeight = 30;
inline constexpr std::int32_t TitleBarGrip = 100;

// `window`, moved (never resized) as little as needed so that its title bar lies within one of
// `screens` from top to bottom with at least TitleBarGrip pixels of its width (or all of a narrower
// window) on that screen. A window that is already so placed is returned unchanged; otherwise the
// screen nearest to its title bar is used. Screens without area are ignored; with none left the
// window is returned unchanged.
TRect KeepOnScreens(const TRect& window, const std::vector<TRect>& screens);
