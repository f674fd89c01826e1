#include "ui/app/uSingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int HeaderSize = 4;
constexpr char Acknowledge = '\x01';
// Connections being read at one time; more are closed at once.
constexpr int MaxPendingConnections = 16;

QString FileStem(const QString& id)
{
    QString stem = id;
    for (QChar& c : stem)
        if (!(c.isLetterOrNumber() || c == u'{' || c == u'}' || c == u'-' || c == u'_' || c == u'.') ||
            c.unicode() > 127)
            c = u'_';
    return stem.isEmpty() ? QStringLiteral("_") : stem;
}

QByteArray Header(qint32 length)
{
    const auto raw = static_cast<quint32>(length);
    QByteArray header(HeaderSize, '\0');
    for (int i = 0; i < HeaderSize; ++i)
        header[i] = static_cast<char>((raw >> (8 * i)) & 0xFF);
    return header;
}

qint32 ParseHeader(const QByteArray& bytes)
{
    quint32 raw = 0;
    for (int i = HeaderSize - 1; i >= 0; --i)
        raw = (raw << 8) | static_cast<quint8>(bytes[i]);
    return static_cast<qint32>(raw);
}

} // namespace

TSingleInstance::TSingleInstance(const QString& id, QObject* parent) : QObject(parent), m_id(id) {}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

QString TSingleInstance::Folder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/shadeforge");
}

QString TSingleInstance::SocketPath(const QString& id)
{
    return Folder() + u'/' + FileStem(id) + QStringLiteral(".socket");
}

QString TSingleInstance::LockPath(const QString& id)
{
    return Folder() + u'/' + FileStem(id) + QStringLiteral(".lock");
}

bool TSingleInstance::IsListening() const
{
    return m_server && m_server->isListening();
}

bool TSingleInstance::Listen()
{
    m_first = true;
    m_error.clear();
    const QString folder = Folder();
    if (folder.isEmpty() || !QDir().mkpath(folder) ||
        !QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        m_error = QStringLiteral("No private runtime folder for the instance socket (%1)").arg(folder);
        return true;
    }

    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(LockPath(m_id));
        // The lock is held for the whole run: only a dead owner makes it stale, never its age.
        m_lock->setStaleLockTime(0);
    }
    if (!m_lock->isLocked() && !m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            m_first = false;
            return false;
        }
        m_error = QStringLiteral("Cannot create the instance lock %1").arg(LockPath(m_id));
        return true;
    }

    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnections);
    }
    if (!m_server->isListening()) {
        // We hold the lock, so a socket file there is left over from an instance that ended abnormally.
        QLocalServer::removeServer(SocketPath(m_id));
        if (!m_server->listen(SocketPath(m_id)))
            m_error =
                QStringLiteral("Cannot listen on %1: %2").arg(SocketPath(m_id), m_server->errorString());
    }
    return true;
}

void TSingleInstance::AcceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_pending.size() >= MaxPendingConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_pending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
        QTimer::singleShot(m_receiveTimeout, socket, [this, socket] { Drop(socket); });
        ReadFrom(socket);
    }
}

void TSingleInstance::ReadFrom(QLocalSocket* socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    QByteArray& bytes = it.value();
    if (bytes.size() < HeaderSize)
        bytes += socket->read(HeaderSize - bytes.size());
    if (bytes.size() < HeaderSize)
        return;
    const qint32 length = ParseHeader(bytes);
    if (length < 0 || length > MaxHandOverBytes) {
        Drop(socket);
        return;
    }
    const qsizetype total = HeaderSize + length;
    if (bytes.size() < total)
        bytes += socket->read(total - bytes.size());
    if (bytes.size() < total)
        return;

    const QByteArray commandLine = bytes.mid(HeaderSize);
    m_pending.erase(it);
    disconnect(socket, nullptr, this, nullptr);
    // Confirmed before any work, so the sender need not wait for dialogs. A sender that has given up
    // meanwhile (it told its user that nothing was handed over) is gone: the confirmation cannot be
    // written and its command line is dropped.
    socket->write(&Acknowledge, 1);
    const bool confirmed = socket->flush() && socket->state() == QLocalSocket::ConnectedState;
    if (socket->state() != QLocalSocket::UnconnectedState) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer(); // writes what is left, then closes
    }
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
    if (!confirmed)
        return;
    // Handled from the event loop, never inside this socket's signal: the handler may run the event
    // loop of a dialog, which would delete the socket under the signal that is still being delivered.
    QMetaObject::invokeMethod(
        this, [this, commandLine] { emit Received(commandLine); }, Qt::QueuedConnection);
}

void TSingleInstance::Drop(QLocalSocket* socket)
{
    if (!m_pending.remove(socket))
        return;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

bool TSingleInstance::HandOver(const QString& id, const QByteArray& commandLine, int timeoutMs)
{
    if (commandLine.size() > MaxHandOverBytes)
        return false;
    const QString path = SocketPath(id);
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        const qint64 remaining = deadline.remainingTime(); // -1: no deadline
        QThread::msleep(static_cast<unsigned long>(remaining < 0 ? 50 : std::min<qint64>(50, remaining)));
    }
    socket.write(Header(static_cast<qint32>(commandLine.size())) + commandLine);
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    char reply = 0;
    return socket.read(&reply, 1) == 1 && reply == Acknowledge;
}
