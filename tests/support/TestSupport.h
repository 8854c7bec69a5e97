#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QJsonObject;
class QRandomGenerator;

namespace falen::test {

//! falen-devserver started on free loopback ports for one test; stopped when destroyed.
class DevServer {
public:
    //! Starts the server with extra arguments; waits until it printed its ports.
    explicit DevServer(const QStringList& extraArgs = {});
    //! A server another process started: this one only knows its ports.
    static DevServer runningAt(quint16 tcpPort, quint16 httpPort, quint16 partnerPort);
    ~DevServer();
    bool isRunning() const { return m_tcpPort > 0; }
    quint16 tcpPort() const { return m_tcpPort; }
    quint16 httpPort() const { return m_httpPort; }
    quint16 partnerPort() const { return m_partnerPort; }
    QString dataDirectory() const { return m_dataDir; }
    //! Everything the server printed so far.
    QString output() const { return m_output; }
    //! Everything the server printed so far on both channels, read now.
    QString log();
    //! Stops the server, keeping its state, as a service that goes down.
    void stop();
    //! Freezes the server (SIGSTOP), as a service that hangs: connections are still taken by the
    //! system, and nothing is read or answered until resume() (SIGCONT).
    void pause();
    void resume();
    //! Starts the server again on the ports it had, over the state it kept, with `extraArgs`
    //! added for this run (faults, say); false when it does not come up on them.
    bool restart(const QStringList& extraArgs = {});
    //! Points the client configuration at this server.
    void configureClient() const;
    //! The first column of the first row of a query of the server's state with one id bound;
    //! empty when there is no row (or the state cannot be read).
    std::optional<QString> stateValue(const char* sql, qint64 id) const;

private:
    struct Attached {};
    DevServer(Attached, quint16 tcpPort, quint16 httpPort, quint16 partnerPort)
        : m_tcpPort(tcpPort), m_httpPort(httpPort), m_partnerPort(partnerPort)
    {
    }

    void start(const QStringList& args);

    std::unique_ptr<QProcess> m_process;
    QStringList m_args;
    QString m_dataDir;
    QString m_output;
    quint16 m_tcpPort = 0;
    quint16 m_httpPort = 0;
    quint16 m_partnerPort = 0;
};

//! The demo fixture shipped with the local service: the school scripts/run shows.
QString demoFixturePath();
//! A small school (two classes, two teachers, three parents, a few messages and notices) for tests
//! that count what the service holds; DevServer starts on it unless told otherwise.
QString schoolFixturePath();
//! The phone number and password of the fixture's demo account ("demoAccount"); empty when the
//! fixture cannot be read.
struct DemoAccount {
    QString phone;
    QString password;
};
DemoAccount demoAccount(const QString& fixture = demoFixturePath());

//! The client program, built beside the local service.
QString clientProgramPath();
//! Writes at `path` a configuration with which the client program reaches `server` and signs
//! `demo` in at start; whether it was written.
bool writeSignedInClientConfig(const QString& path, const DevServer& server,
                               const DemoAccount& demo);

//! The fixture at `base` (the demo school unless said) without its start-up advert and the comments
//! it posts later, so nothing comes over the screens, and with what `edit` changes, written as
//! `name` into `folder`; its path, or empty when the fixture cannot be read or the copy cannot be
//! written.
QString fixtureWithoutAdvert(const QString& folder, const QString& name,
                             const std::function<void(QJsonObject&)>& edit = {},
                             const QString& base = demoFixturePath());
//! The fixture at `base` with only its start-up advert switched off, written as `name` into
//! `folder`; its path, or empty when it cannot be read or written.
QString fixtureWithAdvertOff(const QString& folder, const QString& name, const QString& base);

//! Random bytes in wire fields for packet bodies: small counts and lengths now and then, which
//! walk a reader furthest into its loops, among raw bytes and large numbers.
QByteArray randomWireBody(QRandomGenerator& random);

//! A desktop of its own while it lives: the XDG config and data folders (and the current
//! desktop) point into a temporary folder, empty at first, so the desktop's scheme registry
//! knows no application until a test writes one; then the process's variables come back.
class ScopedDesktop {
public:
    ScopedDesktop();
    ~ScopedDesktop();
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;

    //! The user's config folder ($XDG_CONFIG_HOME) and data folder ($XDG_DATA_HOME).
    QString configHome() const;
    QString dataHome() const;
    //! A system data folder ($XDG_DATA_DIRS).
    QString systemData() const;
    //! Writes a desktop entry under `folder`/applications; its path.
    QString writeEntry(const QString& folder, const QString& relativePath,
                       const QString& text) const;
    //! Writes `folder`/`name` (a mimeapps.list); its path.
    QString writeFile(const QString& folder, const QString& name, const QString& text) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

//! Silences the client's log category while it lives (tests that drop thousands of packets).
class QuietFalenLog {
public:
    QuietFalenLog();
    ~QuietFalenLog();
    QuietFalenLog(const QuietFalenLog&) = delete;
    QuietFalenLog& operator=(const QuietFalenLog&) = delete;
};

} // namespace falen::test
