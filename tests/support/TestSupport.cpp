/*
 * Gives tests a local server process to talk to, altered JSON fixtures to start it on, random
 * packet bodies, a private desktop environment and a muted log. A server's constructor builds an
 * argument list and keeps it, so that a restart reuses the same data folder; both go through one
 * start routine that learns the ports from what the process prints. A nonzero TCP port is the sign
 * of a running server. The desktop and log helpers change state of the whole process in their
 * constructors and act on it again in their destructors, so their effect reaches other code
 * running in that time.
 */
#include "support/TestSupport.h"

#include "foundation/FalenConfig.h"
#include "network/QEVData.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <SQLiteCpp/SQLiteCpp.h>

#include <csignal>
#include <sys/types.h>

namespace falen::test {

QString demoFixturePath()
{
    return QStringLiteral(FALEN_SOURCE_DIR "/tools/devserver/fixtures/demo.json");
}

QString schoolFixturePath()
{
    return QStringLiteral(FALEN_SOURCE_DIR "/tests/support/school.json");
}

DemoAccount demoAccount(const QString& fixture)
{
    QFile file(fixture);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing object or key reads as an empty object or string here, so a fixture without the
    // account gives two empty fields rather than an error.
    const QJsonObject demo =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("demoAccount")).toObject();
    return {demo.value(QStringLiteral("phone")).toString(),
            demo.value(QStringLiteral("password")).toString()};
}

QString clientProgramPath()
{
    // Only the folder of the server's path is kept: /build/bin/falen-devserver would give
    // /build/bin/falen.
    return QFileInfo(QStringLiteral(FALEN_DEVSERVER_PATH)).dir().filePath(QStringLiteral("falen"));
}

bool writeSignedInClientConfig(const QString& path, const DevServer& server,
                               const DemoAccount& demo)
{
    QFile ini(path);
    // The two credentials go in through one arg() call, which replaces both markers in a single
    // pass; with chained calls, a phone containing "%4" would have the password put inside it.
    return ini.open(QIODevice::WriteOnly)
           && ini.write(QStringLiteral("[server]\ntcpHost=127.0.0.1\ntcpPort=%1\n"
                                       "httpBase=http://127.0.0.1:%2\n"
                                       "[demo]\nphone=%3\npassword=%4\n")
                            .arg(server.tcpPort())
                            .arg(server.httpPort())
                            .arg(demo.phone, demo.password)
                            .toUtf8())
                  > 0;
}

namespace {

// The fixture at `base` with what `edit` changes, written as `name` into `folder`; its path, or
// empty when the fixture cannot be read or the copy cannot be written.
QString editedFixture(const QString& folder, const QString& name, const QString& base,
                      const std::function<void(QJsonObject&)>& edit)
{
    QFile source(base);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QJsonObject fixture = QJsonDocument::fromJson(source.readAll()).object();
    edit(fixture);
    const QString path = folder + QLatin1Char('/') + name;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(fixture).toJson()) < 0)
        return {};
    return path;
}

void switchAdvertOff(QJsonObject& fixture)
{
    // Values taken out of a QJsonObject are copies, so the change is put back from the inside out:
    // ad into http, then http into the fixture. Objects that are absent start empty and are
    // created by this.
    QJsonObject http = fixture.value(QStringLiteral("http")).toObject();
    QJsonObject ad = http.value(QStringLiteral("ad")).toObject();
    ad.insert(QStringLiteral("isOpen"), 0);
    http.insert(QStringLiteral("ad"), ad);
    fixture.insert(QStringLiteral("http"), http);
}

} // namespace

QString fixtureWithoutAdvert(const QString& folder, const QString& name,
                             const std::function<void(QJsonObject&)>& edit, const QString& base)
{
    return editedFixture(folder, name, base, [&](QJsonObject& fixture) {
        // The array is a copy too: assigning through the reference changes only this copy, and the
        // insert after the loop stores it in the fixture.
        QJsonArray topics = fixture.value(QStringLiteral("boardTopics")).toArray();
        for (QJsonValueRef topic : topics) {
            QJsonObject withoutLater = topic.toObject();
            withoutLater.remove(QStringLiteral("laterComment"));
            topic = withoutLater;
        }
        fixture.insert(QStringLiteral("boardTopics"), topics);
        // An empty std::function throws when called, hence the test. The edit runs after the later
        // comments are gone and before the advert is switched off, so it may add a later comment
        // of its own, but the advert ends up off whatever it does.
        if (edit)
            edit(fixture);
        switchAdvertOff(fixture);
    });
}

QString fixtureWithAdvertOff(const QString& folder, const QString& name, const QString& base)
{
    return editedFixture(folder, name, base, switchAdvertOff);
}

DevServer::DevServer(const QStringList& extraArgs)
{
    // The random name gives each server its own state, so tests running at the same time do not
    // share a database.
    m_dataDir = QDir::tempPath() + QStringLiteral("/falen-devserver-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(m_dataDir);
    // Free ports: tests run side by side, and beside a service on the default ports.
    m_args = QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--http-port"), QStringLiteral("0"),
                         QStringLiteral("--partner-port"), QStringLiteral("0"),
                         QStringLiteral("--data"), m_dataDir};
    if (!extraArgs.contains(QStringLiteral("--fixture")))
        m_args << QStringLiteral("--fixture") << schoolFixturePath();
    m_args << extraArgs;
    start(m_args);
}

void DevServer::stop()
{
    // A process frozen by pause() does not act on the termination request until it is continued;
    // without this, stopping it would wait out the three seconds and end in a kill.
    resume();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

void DevServer::pause()
{
    // processId() is 0 when nothing runs, and kill() with 0 signals the caller's whole process
    // group, so without this check the test would freeze itself. A frozen process still counts as
    // Running, which is what lets resume() reach it.
    if (m_process && m_process->state() == QProcess::Running)
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void DevServer::resume()
{
    if (m_process && m_process->state() == QProcess::Running)
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

// The arguments given here serve this run only: they are not added to m_args, so a further restart
// goes without them, while those given to the constructor come back each time.
bool DevServer::restart(const QStringList& extraArgs)
{
    stop();
    // start() sets the ports to 0 before it launches anything, so they are copied first. If the
    // last start failed, the TCP copy is 0, which no running server matches, and the answer is
    // false.
    const quint16 tcp = m_tcpPort;
    const quint16 http = m_httpPort;
    const quint16 partner = m_partnerPort;
    // The last value of an option counts: the same ports, over the state the server kept.
    start(m_args
          + QStringList{QStringLiteral("--port"), QString::number(tcp),
                        QStringLiteral("--http-port"), QString::number(http),
                        QStringLiteral("--partner-port"), QString::number(partner)}
          + extraArgs);
    return isRunning() && m_tcpPort == tcp && m_httpPort == http;
}

void DevServer::start(const QStringList& args)
{
    m_tcpPort = 0;
    m_httpPort = 0;
    m_partnerPort = 0;
    m_output.clear();
    m_process = std::make_unique<QProcess>();
    // Separate channels keep error output out of the text searched for port lines; log() collects
    // it later.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral(FALEN_DEVSERVER_PATH), args);
    if (!m_process->waitForStarted(10000))
        return;
    // The server prints "tcp PORT", then "http PORT" and "partner PORT" where it serves them,
    // and "ready" once everything listens.
    const QDeadlineTimer deadline(15000);
    bool ready = false;
    // Ends on "ready", after 15 seconds, or as soon as the process exits, so a server that dies at
    // once does not cost the full wait.
    while (!ready && !deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
        m_output += QString::fromUtf8(m_process->readAllStandardOutput());
        // All the output is split again on each pass because a read may end inside a line: "tcp
        // 54" followed by "32" first gives port 54, then 5432 on the next pass. The ports are
        // final once "ready" is seen, as it is printed after them.
        for (const QString& line : m_output.split(QLatin1Char('\n'))) {
            const QStringList parts = line.trimmed().split(QLatin1Char(' '));
            if (parts.at(0) == QLatin1String("ready"))
                ready = true;
            if (parts.size() != 2)
                continue;
            const quint16 port = parts.at(1).toUShort();
            if (parts.at(0) == QLatin1String("tcp"))
                m_tcpPort = port;
            else if (parts.at(0) == QLatin1String("http"))
                m_httpPort = port;
            else if (parts.at(0) == QLatin1String("partner"))
                m_partnerPort = port;
        }
    }
    // The TCP line may have arrived without "ready"; clearing the port makes isRunning() answer
    // false for a server that came up only in part.
    if (!ready)
        m_tcpPort = 0;
}

DevServer DevServer::runningAt(quint16 tcpPort, quint16 httpPort, quint16 partnerPort)
{
    // The object is built directly in the caller's variable; the class can be neither copied nor
    // moved, since it owns its process through a unique_ptr and declares a destructor.
    return DevServer(Attached{}, tcpPort, httpPort, partnerPort);
}

QString DevServer::log()
{
    if (m_process) {
        // Standard output is added before standard error, so the order of the text is not the
        // order in time between the two channels. Each read empties its channel, so a second call
        // adds only what is new.
        m_output += QString::fromUtf8(m_process->readAllStandardOutput());
        m_output += QString::fromUtf8(m_process->readAllStandardError());
    }
    return m_output;
}

DevServer::~DevServer()
{
    stop();
    // A server attached by runningAt() has no data folder, and a QDir made from an empty path
    // means the current directory, which would then be deleted.
    if (!m_dataDir.isEmpty())
        QDir(m_dataDir).removeRecursively();
}

std::optional<QString> DevServer::stateValue(const char* sql, qint64 id) const
{
    // Each call opens its own read-only connection. A missing file, a faulty statement or one
    // without a parameter to bind throws, and the caller gets the same empty answer as for no row.
    try {
        SQLite::Database db(
            QDir(m_dataDir).filePath(QStringLiteral("devserver.sqlite")).toStdString(),
            SQLite::OPEN_READONLY);
        SQLite::Statement query(db, sql);
        // Parameters count from 1, result columns from 0.
        query.bind(1, std::int64_t(id));
        if (!query.executeStep())
            return std::nullopt;
        return QString::fromStdString(query.getColumn(0).getString());
    } catch (const SQLite::Exception&) {
        return std::nullopt;
    }
}

void DevServer::configureClient() const
{
    FalenConfig& config = FalenConfig::instance();
    config.set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
    config.set(QStringLiteral("server/tcpPort"), QString::number(m_tcpPort));
    // Without an HTTP port these four settings keep the values they had in the shared
    // configuration; the partner setting below follows the same rule.
    if (m_httpPort) {
        config.set(QStringLiteral("server/httpBase"),
                   QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort));
        config.set(QStringLiteral("server/pointsBase"),
                   QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort));
        config.set(QStringLiteral("web/portalBase"),
                   QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort));
        config.set(QStringLiteral("web/paymentBase"),
                   QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort));
    }
    if (m_partnerPort)
        config.set(QStringLiteral("server/partnerBase"),
                   QStringLiteral("http://127.0.0.1:%1").arg(m_partnerPort));
}

QByteArray randomWireBody(QRandomGenerator& random)
{
    QByteArray body;
    // Upper bounds are exclusive: 0 to 15 fields, so the body may be empty. Every choice is drawn
    // from the caller's generator, so the same seed gives the same body.
    const int fields = random.bounded(16);
    for (int i = 0; i < fields; ++i) {
        switch (random.bounded(5)) {
        case 0:
            // Gives -2 to 4, so a reader that takes the byte as a count meets negative, zero and
            // small values.
            QEVData::appendByte(body, random.bounded(-2, 5));
            break;
        case 1:
            QEVData::appendShort(body, random.bounded(-1, 40));
            break;
        case 2:
            QEVData::appendInt(body, random.bounded(-1, 4));
            break;
        case 3: {
            // Ids of the demo fixture's class, teacher and parents reach past "not found".
            const qint64 knownIds[] = {101, 2001, 3001, 3002};
            // About half the draws pick one of the four ids, the others any 64-bit pattern,
            // negative numbers included.
            QEVData::appendLong(body, random.bounded(2) ? knownIds[random.bounded(4)]
                                                        : qint64(random.generate64()));
            break;
        }
        default:
            for (int n = random.bounded(24); n > 0; --n)
                body.append(char(random.bounded(256)));
            break;
        }
    }
    return body;
}

namespace {

// The saved values are matched to these names by position, so saving and restoring must both walk
// this one array.
const char* const kDesktopVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                         "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"};

} // namespace

struct ScopedDesktop::Private {
    QTemporaryDir root;
    QList<std::optional<QByteArray>> saved;
};

ScopedDesktop::ScopedDesktop()
    : d(std::make_unique<Private>())
{
    // An unset variable is kept as nullopt, apart from one set to an empty value, so that the
    // destructor can unset it again.
    for (const char* name : kDesktopVariables)
        d->saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    const QString base = d->root.path();
    for (const char* folder : {"config", "etc", "data", "share"})
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(base + QStringLiteral("/etc")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(base + QStringLiteral("/share")));
    qunsetenv("XDG_CURRENT_DESKTOP");
}

ScopedDesktop::~ScopedDesktop()
{
    // This runs before the private data is destroyed, so the variables stop pointing into the
    // temporary folder before that folder is removed.
    for (qsizetype i = 0; i < d->saved.size(); ++i) {
        if (d->saved.at(i))
            qputenv(kDesktopVariables[i], *d->saved.at(i));
        else
            qunsetenv(kDesktopVariables[i]);
    }
}

QString ScopedDesktop::configHome() const
{
    return d->root.path() + QStringLiteral("/config");
}

QString ScopedDesktop::dataHome() const
{
    return d->root.path() + QStringLiteral("/data");
}

QString ScopedDesktop::systemData() const
{
    return d->root.path() + QStringLiteral("/share");
}

QString ScopedDesktop::writeEntry(const QString& folder, const QString& relativePath,
                                  const QString& text) const
{
    return writeFile(folder + QStringLiteral("/applications"), relativePath, text);
}

QString ScopedDesktop::writeFile(const QString& folder, const QString& name,
                                 const QString& text) const
{
    const QString path = folder + QLatin1Char('/') + name;
    // Creates the parent of the final path, so a name with subfolders works: "a/b.desktop" first
    // makes the folder "a".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(text.toUtf8());
    return path;
}

QuietFalenLog::QuietFalenLog()
{
    // Critical messages are not listed, so these rules do not silence them.
    QLoggingCategory::setFilterRules(
        QStringLiteral("falen.debug=false\nfalen.info=false\nfalen.warning=false"));
}

QuietFalenLog::~QuietFalenLog()
{
    // The rules are one setting for the process, replaced as a whole: this clears them and does
    // not bring back rules set before the object was made.
    QLoggingCategory::setFilterRules(QString());
}

} // namespace falen::test
