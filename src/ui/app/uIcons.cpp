/*
 * Maps icon numbers to PNG files and builds QIcon objects from those that can be read. LoadIcon
 * and ApplicationIcon both ask IconFolder for the folder and pass each file through AddPicture,
 * which skips a picture that fails. The folder is shared state: the first request settles it
 * unless SetIconFolder came earlier.
 */
#include "ui/app/uIcons.h"

#include "core/language/uStream.h"
#include "core/uDataLocation.h"

#include <QCoreApplication>
#include <QPixmap>

#include <optional>

namespace fs = std::filesystem;

namespace {

// The names the tool bar and the menus know their pictures by; the number is the list index.
const char* const IconStems[IconCount] = {
    "00_project_new",   "01_file_open",       "02_project_open",    "03_file_save",   "04_file_save_as",
    "05_project_save",  "06_project_save_as", "07_project_close",   "08_file_vertex", "09_file_fragment",
    "10_file_geometry", "11_file_log",        "12_project_compile", "13_project_run",
};

// An empty optional means that no folder has been chosen yet.
std::optional<fs::path>& Folder()
{
    static std::optional<fs::path> folder;
    return folder;
}

// Adds the picture in `file` to `icon` when it can be read; `ratio` 2 marks a double-resolution one.
bool AddPicture(QIcon& icon, const fs::path& file, qreal ratio)
{
    QPixmap pixmap;
    if (!pixmap.loadFromData(ReadPictureFile(file), "PNG"))
        return false;
    // With ratio 2, a picture 32 pixels wide counts as 16 wide in the layout.
    pixmap.setDevicePixelRatio(ratio);
    icon.addPixmap(pixmap);
    return true;
}

} // namespace

QString IconStem(int number)
{
    if (number < 0 || number >= IconCount)
        return {};
    return QString::fromLatin1(IconStems[number]);
}

void SetIconFolder(const fs::path& folder)
{
    Folder() = folder;
}

fs::path IconFolder()
{
    // Resolved once and kept; a later SetIconFolder still replaces it.
    if (!Folder())
        Folder() =
            ResolveDataBase(QCoreApplication::applicationDirPath().toStdString(), DefaultXdgDataHome()) /
            "data" / "icons";
    return *Folder();
}

QIcon LoadIcon(int number)
{
    const QString stem = IconStem(number);
    if (stem.isEmpty())
        return {};
    const fs::path folder = IconFolder();
    QIcon icon;
    bool any = false;
    for (const char* size : {"16", "32"}) {
        const std::string base = stem.toStdString() + "_" + size;
        any |= AddPicture(icon, folder / (base + ".png"), 1);
        any |= AddPicture(icon, folder / (base + "@2x.png"), 2);
    }
    return any ? icon : QIcon();
}

QIcon ApplicationIcon()
{
    const fs::path folder = IconFolder();
    QIcon icon;
    bool any = false;
    for (const char* size : {"16", "32", "48", "256"})
        any |= AddPicture(icon, folder / (std::string("shadeforge_") + size + ".png"), 1);
    return any ? icon : QIcon();
}

QByteArray ReadPictureFile(const fs::path& file)
{
    try {
        return QByteArray::fromStdString(ReadFileBytes(file));
    } catch (const EStreamError&) {
        // Empty bytes make loadFromData fail, so AddPicture reports false and the other sizes
        // still load.
        return {};
    }
}
