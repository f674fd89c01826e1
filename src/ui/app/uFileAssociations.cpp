/*
 * Registers the program with a freedesktop.org desktop as the handler of its file types, for the
 * current user, and takes that back. CreateAssociation writes a type's MIME package, the icons,
 * the desktop entry and the default in mimeapps.list, then refreshes the caches; RemoveAssociation
 * undoes this for one type and deletes the desktop entry with the last one. The files themselves
 * are the state: the package marks a type as associated, and the entry's MimeType line lists the
 * registered types. Text edits work on whole files in memory, which are then replaced in one go.
 */
#include "ui/app/uFileAssociations.h"

#include "core/language/uStream.h"
#include "ui/app/uIcons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A row's position is the `type` number the functions here take. Extension also names the
// installed package file, so changing one would leave packages installed under the old name
// unrecognised. A row without a fifth value has a null OtherExtension.
constexpr TFileType FileTypes[FileTypeCount] = {
    {"vert", "glsl Vertexshader", "text/x-glsl-vert", "vertex"},
    {"frag", "glsl Fragmentshader", "text/x-glsl-frag", "fragment"},
    {"geo", "glsl Geometryshader", "text/x-glsl-geo", "geometry", "geom"},
    {"spr", "glsl-Shader-Project", "application/x-shadeforge-project", "project"},
    {"glsl", "glsl-Shader", "application/x-shadeforge-shader", "glsl_shader"},
};

// Both the file's name under applications/ and the identifier written into mimeapps.list; the
// desktop matches the two, so they have to be the same.
const QString DesktopFileName = QStringLiteral("shadeforge.desktop");
// Used for the entry's Icon key and for the installed picture files, which the desktop finds by
// this name.
const QString AppIconName = QStringLiteral("shadeforge");
const QString DefaultsSection = QStringLiteral("[Default Applications]");

QString PackagePath(int type, const TXdgDirs& dirs)
{
    return dirs.dataHome + QStringLiteral("/mime/packages/shadeforge-") +
           QString::fromLatin1(FileTypes[type].Extension) + QStringLiteral(".xml");
}

QString DesktopPath(const TXdgDirs& dirs)
{
    return dirs.dataHome + QStringLiteral("/applications/") + DesktopFileName;
}

QString MimeAppsPath(const TXdgDirs& dirs)
{
    return dirs.configHome + QStringLiteral("/mimeapps.list");
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure on the
    // way leaves the previous file as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The file's bytes; empty when it is missing. False only when it exists and cannot be read.
bool ReadIfPresent(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    // Missing and unreadable are kept apart because callers write the edited bytes back: treating
    // an unreadable mimeapps.list as empty would replace the user's other defaults.
    if (!QFileInfo::exists(path))
        return true;
    try {
        bytes = QByteArray::fromStdString(ReadFileBytes(QFile::encodeName(path).toStdString()));
    } catch (const EStreamError&) {
        return false; // also a FIFO or device in its place: reading it would never end
    }
    return true;
}

QString XmlEscaped(const char* text)
{
    return QString::fromUtf8(text).toHtmlEscaped();
}

// One argument of an Exec key: quoted, with the characters the quoting rules reserve escaped, then
// escaped again as a desktop-entry string value (where a backslash itself is written twice).
QString ExecArgument(const QString& argument)
{
    // For a path such as /opt/a$b the first pass gives "/opt/a\$b" with its quotes, and the second
    // doubles the backslash: "/opt/a\\$b". A backslash in the path itself thus ends up as four.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%'; // a literal percent sign, not a field code
        quoted += c;
    }
    quoted += u'"';
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}

QStringList SplitList(const QString& value)
{
    // Accepts lists with or without the closing semicolon, and drops entries that are empty or
    // blank.
    QStringList items = value.split(u';', Qt::SkipEmptyParts);
    for (QString& item : items)
        item = item.trimmed();
    items.removeAll(QString());
    return items;
}

QString JoinList(const QStringList& items)
{
    // The closing semicolon is written even for a single item: one entry a.desktop becomes
    // "a.desktop;".
    return items.join(u';') + u';';
}

bool IsSectionHeader(const QString& line)
{
    return line.trimmed().startsWith(u'[');
}

QString KeyOf(const QString& line)
{
    const qsizetype equals = line.indexOf(u'=');
    // A line without an equals sign has an empty key, so it matches no MIME type and is left
    // alone.
    return equals < 0 ? QString() : line.left(equals).trimmed();
}

QString ValueOf(const QString& line)
{
    // Meant for lines whose key has been matched; without an equals sign it would return the whole
    // line.
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

// mimeapps.list with the program first among (or no longer among) the defaults of `mimeType`; every
// other line and section stays as it was.
QByteArray EditDefaults(const QByteArray& bytes, const QString& mimeType, bool makeDefault)
{
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    // A final newline yields an empty last item. It is dropped here and the newline is added again
    // at the end, so repeated edits do not pile up blank lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    bool inDefaults = false;
    qsizetype firstSection = -1;
    QStringList others; // applications that stay behind ours as fallbacks
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (IsSectionHeader(lines[i])) {
            inDefaults = lines[i].trimmed() == DefaultsSection;
            // The first such section takes the new entry, though keys are looked for in later ones
            // of the same name too. Lines are removed just inside these sections, hence behind
            // this index, so it stays valid.
            if (inDefaults && firstSection < 0)
                firstSection = i;
            continue;
        }
        if (!inDefaults || KeyOf(lines[i]) != mimeType)
            continue;
        QStringList apps = SplitList(ValueOf(lines[i]));
        // removeAll also clears repeated mentions and tells whether the program was listed at all.
        // A line that did not list it is left untouched on removal.
        const bool ours = apps.removeAll(DesktopFileName) > 0;
        if (makeDefault) {
            // Gathers the other applications from all matching lines in their order, without
            // repeats. "text/x-glsl-vert=a.desktop;shadeforge.desktop" thus becomes
            // "text/x-glsl-vert=shadeforge.desktop;a.desktop;".
            for (const QString& app : apps)
                if (!others.contains(app))
                    others.append(app);
            // Stepping back makes up for the removal: the next line moves to this index and would
            // otherwise be skipped.
            lines.removeAt(i--);
        } else if (ours && apps.isEmpty()) {
            // The program was the sole default, so the key goes too and no empty list stays
            // behind.
            lines.removeAt(i--);
        } else if (ours) {
            lines[i] = mimeType + u'=' + JoinList(apps);
        }
    }
    if (makeDefault) {
        const QString entry = mimeType + u'=' + JoinList(QStringList{DesktopFileName} + others);
        if (firstSection < 0) {
            // Puts a blank line before the new section, unless the file is empty or already ends
            // in one.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(DefaultsSection);
            lines.append(entry);
        } else {
            // Behind the section's last key, so blank lines between sections stay where they were.
            qsizetype at = firstSection + 1;
            // With the header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4,
            // `at` ends as 3, just before the blank line. In a section without keys the entry goes
            // right under the header.
            for (qsizetype i = firstSection + 1; i < lines.size() && !IsSectionHeader(lines[i]); ++i)
                if (!lines[i].trimmed().isEmpty())
                    at = i + 1;
            lines.insert(at, entry);
        }
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// The MIME types our desktop entry lists today.
QStringList DesktopMimeTypes(const QByteArray& entry)
{
    // The first MimeType line counts. An empty entry, as for a desktop file not yet written, gives
    // an empty list.
    for (const QString& line : QString::fromUtf8(entry).split(u'\n'))
        if (KeyOf(line) == QStringLiteral("MimeType"))
            return SplitList(ValueOf(line));
    return {};
}

QByteArray WithMimeTypes(const QByteArray& entry, const QStringList& mimeTypes)
{
    // Replaces just the MimeType line, so the Exec line and whatever else the entry holds survive
    // a removal.
    QStringList lines = QString::fromUtf8(entry).split(u'\n');
    for (QString& line : lines)
        if (KeyOf(line) == QStringLiteral("MimeType"))
            line = QStringLiteral("MimeType=") + JoinList(mimeTypes);
    return lines.join(u'\n').toUtf8();
}

// Where the shipped icons are: the build tree's data/, or the installed share/shadeforge/data/.
QStringList IconFolders(const QString& executable)
{
    const QString exeDir = QFileInfo(executable).absolutePath();
    // The order matters: InstallIcons stops at the first folder that yields a picture.
    return {exeDir + QStringLiteral("/data/icons"),
            exeDir + QStringLiteral("/../share/shadeforge/data/icons")};
}

// Copies every size of icon_<stem>_<size>.png into the user's hicolor theme as `name`.
bool InstallIcons(const QString& executable, const QString& filePrefix, const QString& context,
                  const QString& name, const TXdgDirs& dirs)
{
    // The glob below is broader than needed; this pattern admits only names with nothing but
    // digits between prefix and suffix, and captures them as the size. The prefix is escaped so
    // that its characters are taken literally.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(filePrefix) +
                                     QStringLiteral("(\\d+)\\.png$"));
    for (const QString& folder : IconFolders(executable)) {
        const QStringList files = QDir(folder).entryList({filePrefix + QStringLiteral("*.png")}, QDir::Files);
        bool found = false;
        for (const QString& file : files) {
            const QRegularExpressionMatch match = pattern.match(file);
            if (!match.hasMatch())
                continue;
            const QByteArray picture = ReadPictureFile(QFile::encodeName(folder + u'/' + file).toStdString());
            if (picture.isEmpty())
                continue;
            const QString size = match.captured(1);
            // As an example, icon_vertex_48.png for the vertex type goes to
            // icons/hicolor/48x48/mimetypes/text-x-glsl-vert.png.
            const QString target = dirs.dataHome + QStringLiteral("/icons/hicolor/") + size + u'x' + size +
                                   u'/' + context + u'/' + name + QStringLiteral(".png");
            if (!WriteWhole(target, picture))
                return false;
            found = true;
        }
        if (found)
            return true; // the build tree's icons win over an installed copy's
    }
    // Finding no pictures is no failure, as the association works without them; a picture that
    // cannot be written is.
    return true;
}

void RemoveIcons(const QString& context, const QString& name, const TXdgDirs& dirs)
{
    const QString hicolor = dirs.dataHome + QStringLiteral("/icons/hicolor");
    // Which sizes were installed is not recorded, so the name is tried in each size folder. Failed
    // removals are ignored, since most folders may not hold it.
    for (const QString& size : QDir(hicolor).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QFile::remove(hicolor + u'/' + size + u'/' + context + u'/' + name + QStringLiteral(".png"));
}

// The desktop's caches; without the tools the desktop still finds the files, only later.
void RefreshDesktopCaches(const TXdgDirs& dirs)
{
    const std::pair<QString, QString> tools[] = {
        {QStringLiteral("update-mime-database"), dirs.dataHome + QStringLiteral("/mime")},
        {QStringLiteral("update-desktop-database"), dirs.dataHome + QStringLiteral("/applications")},
    };
    for (const auto& [tool, folder] : tools) {
        // A missing tool or folder skips that cache alone. Nothing is reported to the caller,
        // whose files are already in place.
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QProcess process;
        // Their notes (such as a folder outside the search path, in tests) are of no use to the user.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, {folder});
        // The wait is limited to 30 seconds for each tool. It blocks the caller, and a tool still
        // running after that is killed when `process` is destroyed.
        if (process.waitForStarted())
            process.waitForFinished(30000);
    }
}

} // namespace

TXdgDirs TXdgDirs::FromEnvironment()
{
    // Under Linux these are $XDG_DATA_HOME or ~/.local/share, and $XDG_CONFIG_HOME or ~/.config.
    // The functions below take the folders as an argument, so other ones can be passed in.
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

const TFileType* FileType(int type)
{
    // The range check for the public functions: those that create, remove or query an association
    // call it before they index the table.
    return type >= 0 && type < FileTypeCount ? &FileTypes[type] : nullptr;
}

QString MimeIconName(int type)
{
    // Icon names cannot hold a slash, so text/x-glsl-vert becomes text-x-glsl-vert. `type` must be
    // a valid index, as it is not checked here.
    return QString::fromLatin1(FileTypes[type].MimeType).replace(u'/', u'-');
}

QByteArray MimePackage(const QList<int>& types)
{
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const int type : types) {
        const TFileType& t = FileTypes[type];
        xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(XmlEscaped(t.MimeType));
        xml += QStringLiteral("    <comment>%1</comment>\n").arg(XmlEscaped(t.Description));
        // Shader sources are text: viewers and editors that know only text/plain still offer to open them.
        if (QByteArray(t.MimeType).startsWith("text/"))
            xml += QStringLiteral("    <sub-class-of type=\"text/plain\"/>\n");
        xml += QStringLiteral("    <icon name=\"%1\"/>\n").arg(MimeIconName(type));
        xml += QStringLiteral("    <glob pattern=\"*.%1\"/>\n").arg(XmlEscaped(t.Extension));
        // A second glob lets one MIME type cover two extensions: the geometry type matches *.geo
        // and *.geom.
        if (t.OtherExtension)
            xml += QStringLiteral("    <glob pattern=\"*.%1\"/>\n").arg(XmlEscaped(t.OtherExtension));
        xml += QStringLiteral("  </mime-type>\n");
    }
    xml += QStringLiteral("</mime-info>\n");
    return xml.toUtf8();
}

QByteArray DesktopEntry(const QString& executable, const QStringList& mimeTypes)
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Shadeforge\n");
    // %f stands for a single file, so a desktop opening several files starts the program once for
    // each.
    entry += QStringLiteral("Exec=") + ExecArgument(executable) + QStringLiteral(" -o %f\n");
    entry += QStringLiteral("Icon=") + AppIconName + u'\n';
    entry += QStringLiteral("Terminal=false\n"
                            "Categories=Development;Graphics;\n");
    entry += QStringLiteral("MimeType=") + JoinList(mimeTypes) + u'\n';
    return entry.toUtf8();
}

bool IsAssociated(int type, const TXdgDirs& dirs)
{
    // Goes by the package file alone; the default in mimeapps.list may meanwhile name another
    // application.
    return FileType(type) && QFileInfo::exists(PackagePath(type, dirs));
}

bool CreateAssociation(int type, const TXdgDirs& dirs, const QString& executable)
{
    if (!FileType(type))
        return false;
    const QString mimeType = QString::fromLatin1(FileTypes[type].MimeType);
    if (!WriteWhole(PackagePath(type, dirs), MimePackage({type})))
        return false;
    // The type's own icon comes first, then the program's, which the desktop entry refers to and
    // all types share.
    if (!InstallIcons(executable, QStringLiteral("icon_%1_").arg(FileTypes[type].IconStem),
                      QStringLiteral("mimetypes"), MimeIconName(type), dirs) ||
        !InstallIcons(executable, QStringLiteral("shadeforge_"), QStringLiteral("apps"), AppIconName, dirs))
        return false;

    QByteArray entry;
    if (!ReadIfPresent(DesktopPath(dirs), entry))
        return false;
    // Types registered earlier are kept, as the entry is written anew as a whole. Its Exec line
    // then names the executable passed now, for those types as well.
    QStringList mimeTypes = DesktopMimeTypes(entry);
    if (!mimeTypes.contains(mimeType))
        mimeTypes.append(mimeType);
    if (!WriteWhole(DesktopPath(dirs), DesktopEntry(executable, mimeTypes)))
        return false;

    QByteArray defaults;
    if (!ReadIfPresent(MimeAppsPath(dirs), defaults) ||
        !WriteWhole(MimeAppsPath(dirs), EditDefaults(defaults, mimeType, true)))
        return false;
    // Comes last, because the tools build their caches from the files written above.
    RefreshDesktopCaches(dirs);
    return true;
}

bool RemoveAssociation(int type, const TXdgDirs& dirs)
{
    if (!FileType(type))
        return false;
    const QString mimeType = QString::fromLatin1(FileTypes[type].MimeType);
    const QString package = PackagePath(type, dirs);
    // A package that is already gone is no error, so a removal that stopped halfway can be run
    // again to finish the rest.
    if (QFileInfo::exists(package) && !QFile::remove(package))
        return false;
    RemoveIcons(QStringLiteral("mimetypes"), MimeIconName(type), dirs);

    QByteArray defaults;
    if (!ReadIfPresent(MimeAppsPath(dirs), defaults))
        return false;
    // Skipped for a missing or empty file, because the edit would return a lone newline and so
    // create a file without need.
    if (!defaults.isEmpty()) {
        const QByteArray edited = EditDefaults(defaults, mimeType, false);
        // Written only if the edit changed something, which leaves the user's file alone when the
        // program is not among the defaults.
        if (edited != defaults && !WriteWhole(MimeAppsPath(dirs), edited))
            return false;
    }

    QByteArray entry;
    if (!ReadIfPresent(DesktopPath(dirs), entry))
        return false;
    if (!entry.isEmpty()) {
        QStringList mimeTypes = DesktopMimeTypes(entry);
        mimeTypes.removeAll(mimeType);
        // Once no type is left, the entry and the program's icon go as well. With vert and frag
        // registered, removing vert rewrites the line to frag's type, and removing frag then
        // deletes the file.
        if (mimeTypes.isEmpty()) {
            if (!QFile::remove(DesktopPath(dirs)))
                return false;
            RemoveIcons(QStringLiteral("apps"), AppIconName, dirs);
        } else if (!WriteWhole(DesktopPath(dirs), WithMimeTypes(entry, mimeTypes))) {
            return false;
        }
    }
    RefreshDesktopCaches(dirs);
    return true;
}
