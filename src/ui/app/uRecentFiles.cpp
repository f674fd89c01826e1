/*
 * Keeps two newest-first lists of absolute paths, projects and files, in memory and in a small
 * text file, and enters added paths in the desktop's XBEL bookmark file too. The constructor loads
 * the text file once; from then on memory leads, and an add or clear rewrites the whole file from
 * both lists. An add then goes on to the bookmark file, which is parsed into a DOM tree, changed
 * there and written back, so that the entries of other programs are carried along.
 */
#include "ui/app/uRecentFiles.h"

#include "core/language/uStream.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Read() wants exactly this first line and otherwise ignores the whole file, so changing the text
// drops the lists users already have.
constexpr const char* kListHeader = "Shadeforge recent files 1";
// Lists and bookmark files larger than these are not ours to read whole.
constexpr qint64 kMaxListBytes = 256 * 1024;
constexpr qint64 kMaxBookmarkBytes = 32 * 1024 * 1024;

QString MimeTypeOf(const QString& path)
{
    // Just the part after the last dot counts, in lower case: "Wave.v2.FRAG" gives "frag".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "vert")
        return "text/x-glsl-vert";
    if (suffix == "frag")
        return "text/x-glsl-frag";
    if (suffix == "geo" || suffix == "geom")
        return "text/x-glsl-geo";
    if (suffix == "spr")
        return "application/x-shadeforge-project";
    if (suffix == "glsl")
        return "application/x-shadeforge-shader";
    return "text/plain";
}

QString Now()
{
    // Qt supplies milliseconds; the literal zeros pad them to six digits, so 5 ms becomes
    // ".005000Z". The literal Z is right only because the time is taken in UTC.
    return QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss.zzz000Z");
}

// The first child `tag` whose `attribute` is `value`, or a new last child with it (`created` then set).
QDomElement ChildWith(QDomDocument& document, QDomElement parent, const QString& tag,
                      const QString& attribute, const QString& value, bool* created = nullptr)
{
    for (QDomElement at = parent.firstChildElement(tag); !at.isNull(); at = at.nextSiblingElement(tag))
        if (at.attribute(attribute) == value) {
            // Set on both paths, so a caller can use one flag for several calls.
            if (created)
                *created = false;
            return at;
        }
    QDomElement child = parent.appendChild(document.createElement(tag)).toElement();
    child.setAttribute(attribute, value);
    if (created)
        *created = true;
    return child;
}

QDomElement ChildOrNew(QDomDocument& document, QDomElement parent, const QString& tag)
{
    QDomElement child = parent.firstChildElement(tag);
    if (child.isNull())
        child = parent.appendChild(document.createElement(tag)).toElement();
    // A QDomElement is a handle to a shared node: attributes set on the returned value change the
    // document itself.
    return child;
}

} // namespace

TRecentFiles::TRecentFiles(std::filesystem::path listFile, QString desktopList)
    : m_listFile(std::move(listFile)), m_desktopList(std::move(desktopList))
{
    Read();
}

void TRecentFiles::AddProject(const QString& path)
{
    Add(m_projects, path);
}

void TRecentFiles::AddFile(const QString& path)
{
    Add(m_files, path);
}

void TRecentFiles::Add(QStringList& list, const QString& path)
{
    if (path.isEmpty())
        return;
    // Read() skips relative paths, so they must be made absolute before they are stored. Symbolic
    // links are not resolved: a link and its target are two entries.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removing first turns a repeated add into a move to the front; with ten entries, adding one
    // of them again pushes none out.
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kMaximum)
        list.removeLast();
    Write();
    // The result is ignored: a desktop list that can't be updated does not affect the program's
    // own list.
    if (!m_desktopList.isEmpty())
        RegisterRecentlyUsed(m_desktopList, absolute, MimeTypeOf(absolute));
}

void TRecentFiles::ClearProjects()
{
    m_projects.clear();
    Write();
}

void TRecentFiles::ClearFiles()
{
    m_files.clear();
    Write();
}

QStringList TRecentFiles::Existing(const QStringList& paths)
{
    // Filters a copy only. A missing file keeps its place among the kMaximum entries and shows up
    // again once it is back, for example on a remounted drive.
    QStringList existing;
    for (const QString& path : paths)
        if (QFileInfo(path).isFile())
            existing << path;
    return existing;
}

// One entry per line: "P path" for a project, "F path" for a file, newest first, after the header.
// Anything else is passed over, so a damaged list only loses its damaged lines.
void TRecentFiles::Read()
{
    QFile file(QString::fromStdString(m_listFile.string()));
    // On a first start there is no file: its size is 0, open() fails and both lists stay empty.
    if (file.size() > kMaxListBytes || !file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.front().trimmed() != kListHeader)
        return;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]);
        // The shortest entry has three characters, "P /". This also passes over the empty piece
        // that split() leaves after the final newline.
        if (line.size() < 3 || line[1] != ' ' || !QDir::isAbsolutePath(line.mid(2)))
            continue;
        if (line[0] != 'P' && line[0] != 'F')
            continue;
        QStringList& list = line[0] == 'P' ? m_projects : m_files;
        // Lines come newest first, so the limit cuts the oldest entries and a duplicate keeps its
        // newest place.
        if (list.size() < kMaximum && !list.contains(line.mid(2)))
            list << line.mid(2);
    }
}

void TRecentFiles::Write() const
{
    QByteArray bytes = QByteArray(kListHeader) + '\n';
    for (const QString& path : m_projects)
        bytes += "P " + path.toUtf8() + '\n';
    for (const QString& path : m_files)
        bytes += "F " + path.toUtf8() + '\n';
    try {
        std::filesystem::create_directories(m_listFile.parent_path());
        WriteFileAtomically(m_listFile, bytes.toStdString());
    } catch (const std::exception&) {
        // The menus keep the lists for this session; the next start has the older ones.
    }
}

bool RegisterRecentlyUsed(const QString& bookmarkFile, const QString& filePath, const QString& mimeType)
{
    const QString href = QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded);
    const QString now = Now();
    QDomDocument document;
    QFile file(bookmarkFile);
    if (file.exists()) {
        if (file.size() > kMaxBookmarkBytes || !file.open(QIODevice::ReadOnly))
            return false;
        // Returning before anything is written keeps a file that can't be parsed as it is.
        if (!document.setContent(file.readAll()) || document.documentElement().tagName() != "xbel")
            return false;
        file.close();
    } else {
        // Parsed without namespace processing, so prefixed names such as "mime:mime-type" are
        // plain tag names, which the lookups below compare as a whole.
        document.setContent(
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<xbel version=\"1.0\"\n"
                       "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                       "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                       "></xbel>"));
    }
    QDomElement root = document.documentElement();

    bool added = false;
    QDomElement bookmark = ChildWith(document, root, "bookmark", "href", href, &added);
    if (added)
        bookmark.setAttribute("added", now);
    bookmark.setAttribute("modified", now);
    bookmark.setAttribute("visited", now);

    QDomElement info = ChildOrNew(document, bookmark, "info");
    QDomElement metadata = ChildWith(document, info, "metadata", "owner", "http://freedesktop.org");
    ChildOrNew(document, metadata, "mime:mime-type").setAttribute("type", mimeType);
    QDomElement applications = ChildOrNew(document, metadata, "bookmark:applications");
    QDomElement application =
        ChildWith(document, applications, "bookmark:application", "name", "Shadeforge", &added);
    // Set for a new entry only; an existing one keeps its command.
    if (added)
        application.setAttribute("exec", "'shadeforge -o %u'");
    application.setAttribute("modified", now);
    // A missing count reads as 0, so a new entry starts at 1 and a stored 3 becomes 4.
    application.setAttribute("count", QString::number(application.attribute("count").toInt() + 1));

    try {
        std::filesystem::path path(bookmarkFile.toStdString());
        std::filesystem::create_directories(path.parent_path());
        WriteFileAtomically(path, document.toByteArray(2).toStdString());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

QString DesktopRecentlyUsedFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath("recently-used.xbel");
}
