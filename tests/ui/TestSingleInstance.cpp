// The single-instance claim and the hand-over, with a private runtime folder per test.
#include "UiTest.h"

#include "support/TempDir.h"
#include "ui/app/uSingleInstance.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTimer>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Id = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        std::filesystem::permissions(m_runtime.Path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_runtime.Path().string()));
        ASSERT_TRUE(TSingleInstance::Folder().startsWith(QString::fromStdString(m_runtime.Path().string())));
    }
    void TearDown() override
    {
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Runs HandOver on its own thread while this thread's event loop serves the first instance.
    static bool HandOverWhileServing(const QByteArray& commandLine, int timeoutMs = 5000)
    {
        auto result = std::async(std::launch::async, [commandLine, timeoutMs] {
            return TSingleInstance::HandOver(Id, commandLine, timeoutMs);
        });
        WaitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                  10000);
        return result.get();
    }

    TempDir m_runtime;
    QByteArray m_saved;
    bool m_hadRuntime = false;
};

// A hand-over block: a signed 32-bit little-endian length, then the bytes.
QByteArray Block(const QByteArray& commandLine)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<quint32>(commandLine.size()) >> (8 * i)) & 0xFF);
    return bytes + commandLine;
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

TEST_F(SingleInstance, SecondStartHandsItsCommandLineToTheFirst)
{
    TSingleInstance first(Id);
    ASSERT_TRUE(first.Listen()) << first.ErrorString().toStdString();
    EXPECT_TRUE(first.IsFirst());
    ASSERT_TRUE(first.IsListening()) << first.ErrorString().toStdString();
    QSignalSpy received(&first, &TSingleInstance::Received);

    // Only this user may reach the socket.
    EXPECT_EQ(ModeOf(TSingleInstance::Folder()) & 0777, 0700u);
    EXPECT_TRUE(S_ISSOCK(ModeOf(TSingleInstance::SocketPath(Id))));
    EXPECT_EQ(ModeOf(TSingleInstance::SocketPath(Id)) & 077, 0u);

    TSingleInstance second(Id);
    EXPECT_FALSE(second.Listen());
    EXPECT_FALSE(second.IsFirst());
    EXPECT_FALSE(second.IsListening());

    const QByteArray line = "\"/opt/shade forge/shadeforge\" -o \"/home/u/m\xc3\xbcller/a b.vert\"";
    const QByteArray largest(TSingleInstance::MaxHandOverBytes, 'x');
    for (const QByteArray& sent : {line, QByteArray(), largest}) {
        ASSERT_TRUE(HandOverWhileServing(sent));
        ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received.takeFirst().at(0).toByteArray(), sent);
    }

    // One byte too many is refused before anything is sent.
    EXPECT_FALSE(TSingleInstance::HandOver(Id, QByteArray(TSingleInstance::MaxHandOverBytes + 1, 'x'), 1000));
    QTest::qWait(100);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SingleInstance, HandOverWithoutAFirstInstanceGivesUp)
{
    EXPECT_FALSE(TSingleInstance::HandOver(Id, "prog", 300));
}

TEST_F(SingleInstance, DamagedBlocksAreDroppedAndTheServerKeepsWorking)
{
    TSingleInstance first(Id);
    ASSERT_TRUE(first.Listen());
    first.SetReceiveTimeout(300);
    QSignalSpy received(&first, &TSingleInstance::Received);

    auto header = [](qint32 length) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>((static_cast<quint32>(length) >> (8 * i)) & 0xFF);
        return bytes;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"too long", header(TSingleInstance::MaxHandOverBytes + 1) +
                         QByteArray(TSingleInstance::MaxHandOverBytes + 1, 'x')},
        {"negative length", header(-1) + "abc"},
        {"huge length", header(0x7FFFFFFF)},
        {"body never completes", header(10) + "abcd"},
        {"header never completes", QByteArray("\x05\x00", 2)},
    };
    for (const auto& c : cases) {
        QLocalSocket raw;
        raw.connectToServer(TSingleInstance::SocketPath(Id));
        ASSERT_TRUE(raw.waitForConnected(1000)) << c.what;
        raw.write(c.bytes);
        raw.flush();
        // The first instance closes the connection (at once, or when the receive time is up).
        EXPECT_TRUE(WaitUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }, 3000)) << c.what;
        EXPECT_EQ(raw.bytesAvailable(), 0) << c.what; // no confirmation
        EXPECT_TRUE(received.isEmpty()) << c.what;
    }

    // A sender that vanishes midway leaves nothing behind either.
    {
        QLocalSocket raw;
        raw.connectToServer(TSingleInstance::SocketPath(Id));
        ASSERT_TRUE(raw.waitForConnected(1000));
        raw.write(header(8) + "abc");
        raw.flush();
        QTest::qWait(50);
    }
    QTest::qWait(400);
    EXPECT_TRUE(received.isEmpty());

    ASSERT_TRUE(HandOverWhileServing("prog -o x.frag"));
    ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.takeFirst().at(0).toByteArray(), QByteArray("prog -o x.frag"));
}

TEST_F(SingleInstance, CrashedInstanceDoesNotBlockTheNextStart)
{
    ASSERT_TRUE(QDir().mkpath(TSingleInstance::Folder()));
    const QByteArray socketPath = QFile::encodeName(TSingleInstance::SocketPath(Id));
    const QString lockPath = TSingleInstance::LockPath(Id);

    // A child takes the lock and listens on the socket, then dies without cleaning up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path) - 1);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd, 1) != 0)
            ::_exit(3);
        ::_exit(0); // the lock file and the socket file stay
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    ASSERT_TRUE(S_ISSOCK(ModeOf(TSingleInstance::SocketPath(Id))));
    EXPECT_FALSE(TSingleInstance::HandOver(Id, "prog", 200)); // nobody answers on the old socket

    TSingleInstance next(Id);
    ASSERT_TRUE(next.Listen());
    ASSERT_TRUE(next.IsListening()) << next.ErrorString().toStdString();
    QSignalSpy received(&next, &TSingleInstance::Received);
    ASSERT_TRUE(HandOverWhileServing("prog"));
    ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));

    // A running instance keeps its claim, however old its lock file is.
    const std::filesystem::path lockFile = QFile::encodeName(lockPath).toStdString();
    std::filesystem::last_write_time(lockFile,
                                     std::filesystem::last_write_time(lockFile) - std::chrono::hours(5));
    TSingleInstance later(Id);
    EXPECT_FALSE(later.Listen());
}

TEST_F(SingleInstance, EndedInstanceFreesTheClaim)
{
    {
        TSingleInstance first(Id);
        ASSERT_TRUE(first.Listen());
    }
    EXPECT_FALSE(QFileInfo::exists(TSingleInstance::SocketPath(Id)));
    TSingleInstance next(Id);
    EXPECT_TRUE(next.Listen());
    EXPECT_TRUE(next.IsListening());
}

TEST_F(SingleInstance, AHandlerMayWaitForTheUserWhileTheSenderLeaves)
{
    TSingleInstance first(Id);
    ASSERT_TRUE(first.Listen());
    QStringList handled;
    // A message box or a question runs an event loop of its own inside the handler; the sender has its
    // confirmation by then and ends, and its connection closes and goes meanwhile.
    QObject::connect(&first, &TSingleInstance::Received, [&handled](const QByteArray& commandLine) {
        QEventLoop question;
        QTimer::singleShot(300, &question, &QEventLoop::quit);
        question.exec();
        handled << QString::fromUtf8(commandLine);
    });
    ASSERT_TRUE(HandOverWhileServing("prog -o a.vert"));
    ASSERT_TRUE(HandOverWhileServing("prog -o b.frag"));
    ASSERT_TRUE(WaitUntil([&] { return handled.size() == 2; }));
    EXPECT_EQ(handled, QStringList({"prog -o a.vert", "prog -o b.frag"}));
}

TEST_F(SingleInstance, ABlockWhoseSenderGaveUpIsDropped)
{
    TSingleInstance first(Id);
    ASSERT_TRUE(first.Listen());
    QSignalSpy received(&first, &TSingleInstance::Received);
    {
        // The whole block is there, but the sender stopped waiting before the first instance got to it
        // (it was busy): that sender has told its user that nothing was handed over.
        QLocalSocket raw;
        raw.connectToServer(TSingleInstance::SocketPath(Id));
        ASSERT_TRUE(raw.waitForConnected(1000));
        raw.write(Block("prog -o late.vert"));
        ASSERT_TRUE(raw.waitForBytesWritten(1000));
        raw.abort();
    }
    QTest::qWait(300);
    EXPECT_TRUE(received.isEmpty());

    ASSERT_TRUE(HandOverWhileServing("prog -o waiting.vert"));
    ASSERT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.takeFirst().at(0).toByteArray(), QByteArray("prog -o waiting.vert"));
}
