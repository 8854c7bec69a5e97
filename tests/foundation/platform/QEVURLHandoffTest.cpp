#include "foundation/platform/QEVURLHandoff.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process of its own at the other end of the hand-off socket, so that the peer check sees its
// process id and the test can answer for it as another user. It is a fork of a threaded
// program, so it runs plain system calls only.
class Helper {
public:
    ~Helper() { stop(); }

    pid_t pid() const { return m_pid; }

    //! Listens on the path, counting every byte its connections send, until stop().
    bool listenOn(const QByteArray& path)
    {
        return start([path](int ready, int results, int stopFd) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                || ::listen(fd, 8) != 0)
                ::_exit(1);
            const char one = 1;
            (void)!::write(ready, &one, 1);
            long total = 0;
            pollfd fds[18] = {{stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
            nfds_t count = 2;
            for (;;) {
                ::poll(fds, count, 100);
                if (fds[0].revents)
                    break;
                if ((fds[1].revents & POLLIN) && count < 18)
                    fds[count++] = {::accept(fd, nullptr, nullptr), POLLIN, 0};
                for (nfds_t i = 2; i < count; ++i) {
                    char buffer[512];
                    if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                        if (n > 0)
                            total += n;
                        else
                            fds[i].fd = -1;
                    }
                }
            }
            (void)!::write(results, &total, sizeof total);
        });
    }

    //! Connects to the path, writes the bytes and reports whether the other end closed the
    //! connection within five seconds.
    bool sendTo(const QByteArray& path, const QByteArray& bytes)
    {
        return start([path, bytes](int ready, int results, int) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                ::_exit(1);
            const char one = 1;
            (void)!::write(ready, &one, 1);
            // The client may already have cut a refused sender off: no SIGPIPE for that.
            (void)!::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            pollfd closed{fd, POLLIN, 0};
            long wasClosed = 0;
            char buffer[64];
            if (::poll(&closed, 1, 5000) == 1 && ::read(fd, buffer, sizeof buffer) <= 0)
                wasClosed = 1;
            (void)!::write(results, &wasClosed, sizeof wasClosed);
        });
    }

    //! The number the helper reported, waiting for it while the event loop runs.
    std::optional<long> result()
    {
        pollfd readable{m_results, POLLIN, 0};
        if (!QTest::qWaitFor([&] { return ::poll(&readable, 1, 0) == 1; }, 10000))
            return std::nullopt;
        long value = -1;
        if (::read(m_results, &value, sizeof value) != sizeof value)
            return std::nullopt;
        return value;
    }

    void stop()
    {
        if (m_stop >= 0)
            ::close(m_stop);
        m_stop = -1;
    }

    void reap()
    {
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_results >= 0)
            ::close(m_results);
        m_pid = -1;
        m_results = -1;
    }

private:
    template <typename Body>
    bool start(Body body)
    {
        int ready[2], results[2], stop[2];
        if (::pipe(ready) != 0 || ::pipe(results) != 0 || ::pipe(stop) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            // The stop pipe ends only when no process holds its writing end any more.
            ::close(ready[0]);
            ::close(results[0]);
            ::close(stop[1]);
            body(ready[1], results[1], stop[0]);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(results[1]);
        ::close(stop[0]);
        m_results = results[0];
        m_stop = stop[1];
        char one = 0;
        pollfd up{ready[0], POLLIN, 0};
        const bool started = ::poll(&up, 1, 5000) == 1 && ::read(ready[0], &one, 1) == 1;
        ::close(ready[0]);
        return m_pid > 0 && started;
    }

    pid_t m_pid = -1;
    int m_results = -1;
    int m_stop = -1;
};

class QEVURLHandoffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        // Helpers are answered for as user uid + 1; everyone else by the real check.
        QEVURLHandoff::setPeerUidReaderForTesting([this](qintptr fd) -> std::optional<uid_t> {
            ucred credentials{};
            socklen_t size = sizeof credentials;
            if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
                return std::nullopt;
            return credentials.pid == m_foreign.pid() ? credentials.uid + 1 : credentials.uid;
        });
        QEVLog::setSinkForTesting([this](QtMsgType, const QString& line) { m_log << line; });
    }
    void TearDown() override
    {
        QEVLog::setSinkForTesting({});
        QEVURLHandoff::setPeerUidReaderForTesting({});
        m_foreign.stop();
        m_foreign.reap();
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtime);
    }

    bool logged(const QString& text) const
    {
        return std::any_of(m_log.cbegin(), m_log.cend(),
                           [&](const QString& line) { return line.contains(text); });
    }

    Helper m_foreign;
    QStringList m_log;
    QByteArray m_runtime;
    bool m_hadRuntime = false;
};

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(QEVURLHandoffTest, HandsURLsToTheRunningClientOnly)
{
    EXPECT_FALSE(QEVURLHandoff::sendToRunningClient(QUrl(QStringLiteral("falen://x")), 200));

    QList<QUrl> received;
    QEVURLHandoff running;
    ASSERT_TRUE(running.listen([&](const QUrl& url) { received << url; }));
    QEVURLHandoff second;
    EXPECT_FALSE(second.listen([](const QUrl&) {}));

    const QUrl url(QStringLiteral("partnerapp://request?sid=abc%20d&x=班级"));
    ASSERT_TRUE(QEVURLHandoff::sendToRunningClient(url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.value(0), url);

    // Junk and over-long input is dropped without reaching the client.
    for (const QByteArray& junk :
         {QByteArray("no scheme\n"), QByteArray("\n"),
          QByteArray(QEVURLHandoff::kMaxURLBytes + 10, 'a') + '\n'}) {
        QLocalSocket socket;
        socket.connectToServer(QEVURLHandoff::serverName());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(junk);
        socket.waitForBytesWritten(2000);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    }
    ASSERT_TRUE(QEVURLHandoff::sendToRunningClient(QUrl(QStringLiteral("falen://last"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
    EXPECT_EQ(received.value(1), QUrl(QStringLiteral("falen://last")));

    // A start that names the same folder through a symbolic link finds the running client.
    QTemporaryDir elsewhere;
    const QString documents = QEVEnvironment::documentsRoot();
    const QString link = elsewhere.filePath(QStringLiteral("documents"));
    ASSERT_TRUE(QFile::link(documents, link));
    QEVEnvironment::setDocumentsRoot(link);
    const bool handed = QEVURLHandoff::sendToRunningClient(QUrl(QStringLiteral("falen://linked")));
    QEVEnvironment::setDocumentsRoot(documents);
    ASSERT_TRUE(handed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 5000));
    EXPECT_EQ(received.value(2), QUrl(QStringLiteral("falen://linked")));
}

// The socket lies in a folder only this user can enter: the runtime folder when it is a proper
// private one, else a private folder in the documents root.
TEST_F(QEVURLHandoffTest, TheSocketLiesInAPrivateFolder)
{
    QTemporaryDir shared;
    QTemporaryDir runtime;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    const QString fallback = QEVEnvironment::documentsRoot() + QStringLiteral("/.handoff");
    const struct {
        QString runtime;
        QString folder;
    } cases[] = {{QString(), fallback}, {shared.path(), fallback}, {runtime.path(), runtime.path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.runtime));
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        EXPECT_EQ(QEVURLHandoff::socketDirectory(), c.folder);
        EXPECT_EQ(modeOf(c.folder), 0700);
        EXPECT_TRUE(QEVURLHandoff::serverName().startsWith(c.folder + QLatin1Char('/')));
    }
    // A fallback folder another run left open is closed again.
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0755), 0);
    EXPECT_EQ(QEVURLHandoff::socketDirectory(), fallback);
    EXPECT_EQ(modeOf(fallback), 0700);
}

// Another user's process that took the socket name first is told nothing: the sender refuses
// it, and the real client replaces it and gets the URL.
TEST_F(QEVURLHandoffTest, AListenerOfAnotherUserGetsNothing)
{
    const QByteArray path = QFile::encodeName(QEVURLHandoff::serverName());
    ASSERT_TRUE(m_foreign.listenOn(path));
    const QUrl url(QStringLiteral("partnerapp://request?token=secret-token"));
    EXPECT_FALSE(QEVURLHandoff::sendToRunningClient(url, 2000));
    EXPECT_TRUE(logged(QStringLiteral("refused a listener")));

    QList<QUrl> received;
    QEVURLHandoff running;
    ASSERT_TRUE(running.listen([&](const QUrl& got) { received << got; }));
    ASSERT_TRUE(QEVURLHandoff::sendToRunningClient(url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.value(0), url);

    m_foreign.stop();
    EXPECT_EQ(m_foreign.result(), 0L);
}

// A sender of another user is cut off before its URL is read.
TEST_F(QEVURLHandoffTest, ASenderOfAnotherUserIsRefused)
{
    QList<QUrl> received;
    QEVURLHandoff running;
    ASSERT_TRUE(running.listen([&](const QUrl& got) { received << got; }));
    ASSERT_TRUE(m_foreign.sendTo(QFile::encodeName(QEVURLHandoff::serverName()),
                                 QByteArray("falen://forged\n")));
    EXPECT_EQ(m_foreign.result(), 1L);
    QTest::qWait(50);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("refused a sender")));

    ASSERT_TRUE(QEVURLHandoff::sendToRunningClient(QUrl(QStringLiteral("falen://own"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received, QList<QUrl>{QUrl(QStringLiteral("falen://own"))});
}

} // namespace
