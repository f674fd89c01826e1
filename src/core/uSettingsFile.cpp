/*
 * Turns a TSettings into the bytes of the settings file and back, and moves a saved window
 * rectangle within reach of the given screens. ReadSettings loads a bounded prefix of the file
 * into memory, and ParseSettings lays the values found there over a copy of the defaults.
 * SettingsBytes writes the same fields in the same order, so the parser's offsets and the order of
 * the writes have to change together. KeepOnScreens works on plain rectangles and shares no state
 * with the file code.
 */
#include "core/uSettingsFile.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace {

// Four 4-byte integers, a bool and a window state byte, as WritePlacement lays them out: 4 * 4 + 1
// + 1 = 18.
constexpr std::int64_t PlacementSize = 18;
// MainHoldsEditors and the seven placements come first: 1 + 7 * 18 = 127.
constexpr std::int64_t ViewModeOffset = 127;
constexpr std::int64_t BigSymbolsOffset = 128;
// The most of a file the reader ever looks at: the fixed part, the name's length and the longest name.
constexpr std::int64_t MaxUsefulSize = SettingsFixedSize + 4 + MaxLanguageFileNameLength;

// The order of this table is the order of the placements in the file, so moving an entry changes
// what existing files mean. `index` is not checked and must lie from 0 to PlacementCount - 1.
TFormPlacement* PlacementAt(TSettings& settings, int index)
{
    TFormPlacement* const placements[] = {
        &settings.MainShortPlacement, &settings.MainTallPlacement, &settings.EditorsPlacement,
        &settings.VertexPlacement,    &settings.FragmentPlacement, &settings.GeometryPlacement,
        &settings.LogPlacement,
    };
    return placements[index];
}
constexpr int PlacementCount = 7;

TFormPlacement Sized(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                     bool visible)
{
    return MakeFormPlacement(left, top, left + width, top + height, 0, visible);
}

bool IsBareFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the zero character in the set; built from the literal alone, the
    // string would end before it.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

void WritePlacement(const TFormPlacement& placement, TStream& stream)
{
    WriteInt(placement.Left, stream);
    WriteInt(placement.Top, stream);
    WriteInt(placement.Right, stream);
    WriteInt(placement.Bottom, stream);
    WriteBool(placement.Visible, stream);
    WriteByte(placement.WindowState, stream);
}

// Reads one placement; an empty one (no width or no height) leaves `placement` as it was.
void ReadPlacement(TStream& stream, TFormPlacement& placement)
{
    // All six values go into a local first, so the stream moves on by a whole placement even when
    // the result is dropped.
    TFormPlacement read;
    read.Left = ReadInt(stream);
    read.Top = ReadInt(stream);
    read.Right = ReadInt(stream);
    read.Bottom = ReadInt(stream);
    read.Visible = ReadBool(stream);
    ReadByte(stream, read.WindowState);
    if (read.WindowState > 2)
        read.WindowState = 0;
    // The bounds come straight from the file: Right = 2147483647 with Left = -1 would overflow a
    // 32-bit subtraction.
    if (std::int64_t{read.Right} - read.Left > 0 && std::int64_t{read.Bottom} - read.Top > 0)
        placement = read;
}

// `fileSize` is the size on disk and may exceed what `stream` holds, as ReadSettings cuts its copy
// at MaxUsefulSize.
TSettings ParseSettings(TStream& stream, std::int64_t fileSize, const TSettings& defaults)
{
    TSettings settings = defaults;
    if (fileSize >= 1)
        settings.MainHoldsEditors = ReadBool(stream);
    // A skipped placement does not move the stream, so once one does not fit, none after it does.
    // With fileSize = 40 the first two end at 19 and 37; the third would end at 55 and keeps its
    // default.
    for (int i = 0; i < PlacementCount; ++i)
        if (stream.Position() + PlacementSize <= fileSize)
            ReadPlacement(stream, *PlacementAt(settings, i));
    if (fileSize > ViewModeOffset) {
        stream.SetPosition(ViewModeOffset);
        std::uint8_t mode = 0;
        ReadByte(stream, mode);
        settings.EditorViewMode = mode <= 3 ? mode : 0;
    }
    if (fileSize > BigSymbolsOffset) {
        stream.SetPosition(BigSymbolsOffset);
        settings.BigSymbols = ReadBool(stream);
    }
    if (fileSize - SettingsFixedSize < 4)
        return settings;

    stream.SetPosition(SettingsFixedSize);
    // In a file of 145 bytes the name can take 145 - 129 - 4 = 12 bytes, just enough for
    // "english.lang"; a length of 13 gives up the whole file.
    const std::int32_t length = ReadInt(stream);
    // A name that runs past the end of the file is a damaged file: nothing of it is trusted.
    if (length > fileSize - SettingsFixedSize - 4)
        return defaults;
    // A zero, negative or overlong length costs only the name; the other settings are kept.
    if (length > 0 && length <= MaxLanguageFileNameLength) {
        // ReadString reads the length itself, so the stream goes back to it.
        stream.SetPosition(SettingsFixedSize);
        std::string name = ReadString(stream);
        if (IsBareFileName(name))
            settings.LanguageFileName = std::move(name);
    }
    return settings;
}

std::int32_t Saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

TSettings DefaultSettings(std::int32_t screenWidth, std::int32_t screenHeight, std::int32_t mainMinimumWidth)
{
    const std::int32_t w = screenWidth;
    const std::int32_t h = screenHeight;
    // A large scale factor leaves few logical pixels: three quarters of them may hide the tool bar's
    // last buttons behind its overflow arrow.
    const std::int32_t mainWidth = std::max(3 * w / 4, std::min(mainMinimumWidth, w));
    // On a screen 1000 wide with a minimum of 900, the width is max(750, 900) = 900 and the left
    // edge min(125, 100) = 100, so the window ends at the screen's edge.
    const std::int32_t mainLeft = std::max(0, std::min(w / 8, w - mainWidth));
    TSettings settings;
    // A first start gets the workspace: one window with the editors, the preview and the log.
    settings.MainHoldsEditors = true;
    settings.MainShortPlacement = Sized(mainLeft, 100, mainWidth, 3 * h / 4 + 100, true);
    settings.MainTallPlacement = Sized(mainLeft, 100, mainWidth, 3 * h / 4 + 100, true);
    // The workspace holds everything: it starts with the whole screen, its normal bounds kept for later.
    settings.MainTallPlacement.WindowState = 2;
    settings.EditorsPlacement = Sized(w / 8, 250, 3 * w / 4, h / 2, false);
    settings.VertexPlacement = Sized(w / 8, 250, 3 * w / 4 - 100, h / 2 - 100, true);
    settings.FragmentPlacement = Sized(w / 8 + 50, 300, 3 * w / 4 - 100, h / 2 - 100, true);
    settings.GeometryPlacement = Sized(w / 8 + 100, 350, 3 * w / 4 - 100, h / 2 - 100, true);
    settings.LogPlacement = Sized(w / 8, h - 250, 3 * w / 4, 150, true);
    settings.EditorViewMode = 3;
    settings.BigSymbols = true;
    settings.LanguageFileName = "english.lang";
    return settings;
}

TSettings ReadSettings(const std::filesystem::path& path, const TSettings& defaults)
{
    // Only a regular file: a FIFO or device would block or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return defaults;
    try {
        TFileStream file(path, TFileStream::Mode::Read);
        const std::int64_t fileSize = file.Size();
        // The reader never needs more than MaxUsefulSize bytes, whatever the file holds.
        std::string bytes(static_cast<std::size_t>(std::clamp<std::int64_t>(fileSize, 0, MaxUsefulSize)),
                          '\0');
        // Cuts the buffer to what was really read, so that the next test can tell a short read.
        bytes.resize(file.Read(bytes.data(), bytes.size()));
        if (static_cast<std::int64_t>(bytes.size()) < std::min(fileSize, MaxUsefulSize))
            return defaults; // the file shrank or failed while being read
        TMemoryStream stream(std::move(bytes));
        return ParseSettings(stream, fileSize, defaults);
    } catch (const EShadeforge&) {
        return defaults;
    }
}

std::string SettingsBytes(const TSettings& settings)
{
    TMemoryStream stream;
    WriteBool(settings.MainHoldsEditors, stream);
    // PlacementAt hands out writable pointers, hence the copy of the const settings.
    TSettings copy = settings;
    for (int i = 0; i < PlacementCount; ++i)
        WritePlacement(*PlacementAt(copy, i), stream);
    WriteByte(settings.EditorViewMode, stream);
    WriteBool(settings.BigSymbols, stream);
    WriteString(settings.LanguageFileName, stream);
    return stream.Bytes();
}

void WriteSettings(const std::filesystem::path& path, const TSettings& settings)
{
    std::error_code error;
    // The error is ignored here: without the folder the write below cannot succeed either, and the
    // failure surfaces there.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    WriteFileAtomically(path, SettingsBytes(settings));
}

TRect KeepOnScreens(const TRect& window, const std::vector<TRect>& screens)
{
    const std::int64_t width = std::max<std::int64_t>(window.Width(), 0);
    const std::int64_t height = window.Height();
    const std::int64_t stripHeight = std::clamp<std::int64_t>(height, 1, TitleBarHeight);
    const std::int64_t left = window.Left;
    const std::int64_t top = window.Top;
    const std::int64_t right = left + width;
    const std::int64_t stripBottom = top + stripHeight;

    const TRect* nearest = nullptr;
    double nearestDistance = 0;
    std::int64_t nearestOverlap = 0;
    for (const TRect& screen : screens) {
        if (screen.Width() <= 0 || screen.Height() <= 0)
            continue;
        // A window 60 wide needs all 60 pixels on the screen, one 800 wide needs 100. The minimum
        // of 1 keeps a window that merely touches the screen's edge from counting as reachable.
        const std::int64_t grip =
            std::max<std::int64_t>(1, std::min({width, std::int64_t{TitleBarGrip}, screen.Width()}));
        const std::int64_t overlapX =
            std::min<std::int64_t>(right, screen.Right) - std::max<std::int64_t>(left, screen.Left);
        if (top >= screen.Top && stripBottom <= screen.Bottom && overlapX >= grip)
            return window;
        // The gap on each axis is 0 where strip and screen touch or overlap. Doubles are used
        // because the square of a gap near 2^32 does not fit a 64-bit integer.
        const double dx =
            static_cast<double>(std::max<std::int64_t>({0, screen.Left - right, left - screen.Right}));
        const double dy =
            static_cast<double>(std::max<std::int64_t>({0, screen.Top - stripBottom, top - screen.Bottom}));
        const double distance = dx * dx + dy * dy;
        const std::int64_t overlapY =
            std::min<std::int64_t>(stripBottom, screen.Bottom) - std::max<std::int64_t>(top, screen.Top);
        const std::int64_t overlap =
            std::max<std::int64_t>(overlapX, 0) * std::max<std::int64_t>(overlapY, 0);
        // The overlap decides for a strip that spans two screens, both at distance 0; a full tie
        // keeps the earlier screen.
        if (!nearest || distance < nearestDistance ||
            (distance == nearestDistance && overlap > nearestOverlap)) {
            nearest = &screen;
            nearestDistance = distance;
            nearestOverlap = overlap;
        }
    }
    if (!nearest)
        return window;

    const TRect& screen = *nearest;
    const std::int64_t grip =
        std::max<std::int64_t>(1, std::min({width, std::int64_t{TitleBarGrip}, screen.Width()}));
    // A window 800 wide at -900 on a screen from 0 to 1920 goes to 0 - 800 + 100 = -700, which
    // leaves its last 100 pixels visible.
    const std::int64_t newLeft =
        std::clamp<std::int64_t>(left, screen.Left - width + grip, screen.Right - grip);
    // On a screen lower than the strip the bounds would cross, which std::clamp does not allow, so
    // the top edge is taken.
    const std::int64_t newTop = screen.Height() >= stripHeight
                                    ? std::clamp<std::int64_t>(top, screen.Top, screen.Bottom - stripHeight)
                                    : std::int64_t{screen.Top};
    return TRect{Saturate(newLeft), Saturate(newTop), Saturate(newLeft + width), Saturate(newTop + height)};
}
