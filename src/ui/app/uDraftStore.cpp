#include "ui/app/uDraftStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>

namespace {

constexpr const char* kLockName = "owner.lock";
constexpr const char* kDraftSuffix = ".draft";
// An orphan holds a handful of drafts; a folder with more files than this is not read further.
constexpr int kMaxDraftsPerSession = 64;

// The runtime folder as a short, fixed-length folder name.
QString ScopeName(const QString& runtimeFolder)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(runtimeFolder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace

TDraftStore::TDraftStore(QString draftsFolder, const QString& runtimeFolder)
    : m_scopeFolder(QDir(draftsFolder).filePath(ScopeName(runtimeFolder)))
{
}

TDraftStore::~TDraftStore() = default;

QString TDraftStore::DefaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative values are to be ignored, as for the other XDG folders.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/shadeforge/drafts");
}

bool TDraftStore::Open()
{
    if (m_lock)
        return true;
    const QString name = QStringLiteral("%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    const QString folder = QDir(m_scopeFolder).filePath(name);
    // Drafts hold the user's source: only the user may read them.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(kLockName));
    // Only a dead owner makes a lock stale, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_session = folder;
    m_lock = std::move(lock);
    return true;
}

QString TDraftStore::DraftPath(const std::string& item) const
{
    return QDir(m_session).filePath(QString::fromStdString(item) + kDraftSuffix);
}

bool TDraftStore::Write(const TDraft& draft)
{
    if (!m_lock || !IsDraftItem(draft.Item) || static_cast<std::int64_t>(draft.Body.size()) > kMaxDraftBytes)
        return false;
    try {
        WriteFileAtomically(DraftPath(draft.Item).toStdString(), EncodeDraft(draft));
        return true;
    } catch (const EShadeforge&) {
        return false;
    }
}

void TDraftStore::Remove(const std::string& item)
{
    if (m_lock)
        QFile::remove(DraftPath(item));
}

bool TDraftStore::Holds(const std::string& item) const
{
    return m_lock && QFileInfo::exists(DraftPath(item));
}

void TDraftStore::Close()
{
    if (!m_lock)
        return;
    m_lock->unlock();
    m_lock.reset();
    Discard(m_session);
}

std::vector<TDraftSession> TDraftStore::Orphans() const
{
    std::vector<TDraftSession> orphans;
    const QDir scope(m_scopeFolder);
    for (const QFileInfo& entry : scope.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString folder = entry.absoluteFilePath();
        if (folder == QFileInfo(m_session).absoluteFilePath())
            continue;
        // A lock this start can take belongs to no running instance: QLockFile clears one whose process
        // is gone. Taken only for the look and given back at once; a start runs alone in its scope.
        QLockFile owner(QDir(folder).filePath(kLockName));
        owner.setStaleLockTime(0);
        if (!owner.tryLock(0))
            continue;
        owner.unlock();
        TDraftSession session;
        session.Folder = folder;
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*") + kDraftSuffix}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files.mid(0, kMaxDraftsPerSession)) {
            try {
                TDraft draft =
                    DecodeDraft(ReadFileBytes(file.absoluteFilePath().toStdString(), kMaxDraftBytes + 4096));
                // The file's name is its item: a draft copied under another name is not trusted.
                if (QString::fromStdString(draft.Item) + kDraftSuffix != file.fileName())
                    continue;
                session.WrittenAtMs = std::max(session.WrittenAtMs, draft.WrittenAtMs);
                session.Drafts.push_back(std::move(draft));
            } catch (const EShadeforge&) {
                // Damaged or foreign: not offered, and removed with the session.
            }
        }
        if (session.Drafts.empty()) {
            // Nothing to offer (a clean folder of a killed run that had no changes): tidy it away.
            Discard(folder);
            continue;
        }
        orphans.push_back(std::move(session));
    }
    std::sort(orphans.begin(), orphans.end(),
              [](const TDraftSession& a, const TDraftSession& b) { return a.WrittenAtMs > b.WrittenAtMs; });
    return orphans;
}

void TDraftStore::Discard(const QString& sessionFolder)
{
    if (!sessionFolder.isEmpty())
        QDir(sessionFolder).removeRecursively();
}
