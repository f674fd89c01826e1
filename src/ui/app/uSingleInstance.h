// One running instance per user: the first start listens on a local socket in the user's runtime
// folder; a second start hands its command line over through that socket and ends.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // The program's fixed instance identifier.
    static constexpr const char* DefaultInstanceId = "{6F2B3C1E-8A4D-4E5B-9C7F-2D1A0B3E4F56}";
    // The longest command line that is handed over; longer blocks are refused by both sides.
    static constexpr int MaxHandOverBytes = 64 * 1024;
    // How long a second start waits for the first to confirm its command line: long enough for a first
    // instance that is busy for a while (loading a large file) before its event loop runs again.
    static constexpr int HandOverTimeoutMs = 10000;

    explicit TSingleInstance(const QString& id = QString::fromLatin1(DefaultInstanceId),
                             QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Claims the instance: true when no other instance of this user runs, and then listens for
    // hand-overs (a socket or lock left behind by a crashed instance is cleared first). False when
    // another instance holds the claim. When the claim cannot be checked at all (no runtime folder),
    // this start counts as the first so the program still runs; ErrorString says why.
    bool Listen();
    // What the last Listen found (false before the first call).
    bool IsFirst() const { return m_first; }
    // The first instance could open its socket: hand-overs can arrive.
    bool IsListening() const;
    QString ErrorString() const { return m_error; }

    // How long a connection may take to deliver its block before it is dropped.
    void SetReceiveTimeout(int milliseconds) { m_receiveTimeout = milliseconds; }

    // The per-user folder (0700) that holds the socket and the lock, and their paths for `id`.
    static QString Folder();
    static QString SocketPath(const QString& id);
    static QString LockPath(const QString& id);

    // Sends `commandLine` to the first instance of `id`: a signed 32-bit little-endian length, then the
    // bytes. Retries the connection until `timeoutMs` have passed (the first instance may still be
    // starting); true once the first instance confirmed the whole block. False for a block longer than
    // MaxHandOverBytes, and when no confirmation came in time: the first instance then drops the block
    // when it gets to it. Blocks the calling thread; needs no event loop.
    static bool HandOver(const QString& id, const QByteArray& commandLine, int timeoutMs);

signals:
    // A second start handed over its command line and has its confirmation (the first instance only).
    // Emitted from the event loop, after the connection's own signals have returned.
    void Received(const QByteArray& commandLine);

private:
    void AcceptConnections();
    void ReadFrom(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);

    QString m_id;
    bool m_first = false;
    QString m_error;
    int m_receiveTimeout = 5000;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_pending; // bytes received so far per connection
};
