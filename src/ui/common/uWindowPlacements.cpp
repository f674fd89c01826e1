/*
 * Keeps window bounds and dock layouts under a key made from the screens present. Placement looks
 * up the entry for the current setup and makes it reachable, and Restore applies it to a widget;
 * Remember and RememberLayout go the other way and only change memory. Save writes the file when
 * something differs from what was last written.
 */
#include "ui/common/uWindowPlacements.h"

#include "core/uSettingsFile.h"
#include "ui/common/uFormUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Right and bottom lie one past the last pixel here, unlike QRect::right(): a rectangle at 0 with
// width 1920 gets Right 1920, not 1919.
TRect ToRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

} // namespace

// Members are initialised in the order of their declaration, so m_path must stay declared before
// m_file, which is read from it; `file` has been moved from by then.
TWindowPlacements::TWindowPlacements(std::filesystem::path file)
    : m_path(std::move(file)), m_file(TPlacementsFile::Read(m_path))
{
}

std::string TWindowPlacements::CurrentSetup()
{
    std::vector<TScreenInfo> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        screens.push_back(
            {screen->name().toStdString(), geometry.x(), geometry.y(), geometry.width(), geometry.height()});
    }
    return ScreenSetupKey(std::move(screens));
}

QRect TWindowPlacements::ReachableOnScreens(const QRect& bounds)
{
    std::vector<TRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        if (const QRect area = screen->availableGeometry(); !area.isEmpty())
            areas.push_back(ToRect(area));
    if (areas.empty())
        return bounds;
    const TRect moved = KeepOnScreens(ToRect(bounds), areas);
    // The screen the title bar is on now: the one sharing the most of its width at its top row.
    const TRect* home = &areas.front();
    // Starting at -1 lets an area that merely touches the window (shared 0) count, but not one
    // further away. When no area holds the top row, the first one stays chosen.
    std::int64_t best = -1;
    for (const TRect& area : areas) {
        if (moved.Top < area.Top || moved.Top >= area.Bottom)
            continue;
        const std::int64_t shared =
            std::min<std::int64_t>(moved.Right, area.Right) - std::max<std::int64_t>(moved.Left, area.Left);
        if (shared > best) {
            best = shared;
            home = &area;
        }
    }
    // A window of 2500 x 900 on a free area of 1920 x 1040 becomes 1920 x 900.
    const int width = static_cast<int>(std::min<std::int64_t>(bounds.width(), home->Width()));
    const int height = static_cast<int>(std::min<std::int64_t>(bounds.height(), home->Height()));
    // Shrunk, it may need moving again (a window that hung off the right edge by more than it lost).
    const TRect placed =
        KeepOnScreens({moved.Left, moved.Top, moved.Left + width, moved.Top + height}, areas);
    return {placed.Left, placed.Top, width, height};
}

std::optional<TFormPlacement> TWindowPlacements::Placement(const std::string& window) const
{
    const std::optional<TWindowGeometry> kept = m_file.Find(CurrentSetup(), window);
    if (!kept)
        return std::nullopt;
    const QRect rect = ReachableOnScreens({kept->Left, kept->Top, kept->Width, kept->Height});
    return MakeFormPlacement(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(),
                             kept->Maximised ? 2 : 0, true);
}

bool TWindowPlacements::Restore(QWidget& widget, const std::string& window) const
{
    const std::optional<TFormPlacement> placement = Placement(window);
    if (!placement)
        return false;
    SetFormPlacement(widget, *placement, false);
    return true;
}

void TWindowPlacements::Remember(const std::string& window, const TFormPlacement& placement)
{
    const TWindowGeometry geometry{placement.Left, placement.Top, placement.Right - placement.Left,
                                   placement.Bottom - placement.Top, placement.WindowState == 2};
    // A missing entry never equals a geometry, so a first placement is stored.
    if (m_file.Find(CurrentSetup(), window) == geometry)
        return;
    // Set stands on the left so that it runs even when m_changed is already true.
    m_changed = m_file.Set(CurrentSetup(), window, geometry) || m_changed;
}

void TWindowPlacements::Remember(const QWidget& widget, const std::string& window)
{
    Remember(window, GetFormPlacement(widget));
}

QByteArray TWindowPlacements::Layout(const std::string& window) const
{
    const auto kept = m_file.FindLayout(CurrentSetup(), window);
    // The state is binary; Base64 lets it be kept as text.
    return kept ? QByteArray::fromBase64(QByteArray::fromStdString(*kept)) : QByteArray();
}

void TWindowPlacements::RememberLayout(const std::string& window, const QByteArray& state)
{
    if (m_file.SetLayout(CurrentSetup(), window, state.toBase64().toStdString()))
        m_changed = true;
}

bool TWindowPlacements::Save()
{
    if (!m_changed)
        return true;
    try {
        m_file.Write(m_path);
    } catch (const std::exception&) {
        // m_changed stays true, so the next Save tries again.
        return false;
    }
    m_changed = false;
    return true;
}
