// Opening the program's five file types from the desktop, the freedesktop way: a desktop entry, a
// shared-mime-info package per type and the default application in mimeapps.list, all per user.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The user's XDG folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME); tests pass temporary ones.
struct TXdgDirs {
    QString dataHome;
    QString configHome;

    static TXdgDirs FromEnvironment();
};

// One associable file type; the index in the table is the type number of the association menu.
struct TFileType {
    const char* Extension;   // without the period: "vert"
    const char* Description; // the MIME type's comment
    const char* MimeType;
    const char* IconStem;                 // icons are data/icons/icon_<stem>_<size>.png
    const char* OtherExtension = nullptr; // another spelling the type also takes ("geom")
};

constexpr int FileTypeCount = 5;
// The type of a number 0..4, or nullptr.
const TFileType* FileType(int type);
// The icon name the desktop looks up for a type: its MIME type with "-" for "/".
QString MimeIconName(int type);

// A shared-mime-info package defining `types`.
QByteArray MimePackage(const QList<int>& types);
// The program's desktop entry: `executable` is started with "-o" and the file; lists `mimeTypes`.
QByteArray DesktopEntry(const QString& executable, const QStringList& mimeTypes);

bool IsAssociated(int type, const TXdgDirs& dirs);
// Makes the program the user's default for the type; false when a file could not be written.
bool CreateAssociation(int type, const TXdgDirs& dirs, const QString& executable);
// Undoes CreateAssociation (also for a package another copy of the program left); false on failure.
bool RemoveAssociation(int type, const TXdgDirs& dirs);
