// The main window's and the render window's geometry per screen setup (data/placements.txt beside the
// settings file): what today's screens had last time comes back, kept reachable on them.
#pragma once

#include "core/language/uUtils.h"
#include "core/uPlacementsFile.h"

#include <QByteArray>
#include <QRect>

#include <filesystem>
#include <optional>
#include <string>

class QWidget;

class TWindowPlacements {
public:
    // Reads `file`; a damaged one counts as empty where it cannot be understood.
    explicit TWindowPlacements(std::filesystem::path file);

    // The key of today's screens (names and geometries).
    static std::string CurrentSetup();
    // `bounds` moved so its title bar lies on one of today's screens and shrunk to fit that screen's
    // free area.
    static QRect ReachableOnScreens(const QRect& bounds);

    // The placement kept for `window` on today's screens, made reachable there; none without an entry.
    std::optional<TFormPlacement> Placement(const std::string& window) const;
    // Gives the widget its kept geometry and maximised state; false (nothing changed) without an entry.
    // A Wayland compositor places windows itself: there only the size comes back.
    bool Restore(QWidget& widget, const std::string& window) const;

    // Keeps a placement (its normal bounds and whether it is maximised) for today's screens.
    void Remember(const std::string& window, const TFormPlacement& placement);
    void Remember(const QWidget& widget, const std::string& window);
    // The arrangement of a window's docks kept for today's screens (QMainWindow::saveState), and keeping
    // one; empty without an entry.
    QByteArray Layout(const std::string& window) const;
    void RememberLayout(const std::string& window, const QByteArray& state);
    // Writes the file when something was remembered since the last write; false when that failed.
    bool Save();

    const TPlacementsFile& File() const { return m_file; }

private:
    std::filesystem::path m_path;
    TPlacementsFile m_file;
    bool m_changed = false;
};
