#pragma once

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace falen::test {

//! A sound server of the test's own: its output sounds into a null device whose sound its
//! microphone hears, so what the loudspeaker plays comes back through the microphone. A second
//! microphone hears a hall where nothing plays. Like a desktop's microphone it may hand nothing
//! over for a while when a recording starts, and what plays into an idle room may sound a moment
//! late.
//!
//! The server never outlives the test: it runs in a process group of its own that stop() wakes
//! and kills whole, and it dies with the test's process however that ends. It writes into a file
//! of its folder, never into the test's output, so that nothing left of it holds the pipes of
//! whoever runs the test.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString& folder)
        : m_folder(folder)
    {
    }
    ~PrivateSoundServer() { stop(); }

    //! Whether the machine has the server and its tools (pactl, paplay).
    static bool available()
    {
        for (const char* tool : {"pulseaudio", "pactl", "paplay"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        }
        return true;
    }

    QString address() const { return QStringLiteral("unix:") + socket(); }

    bool start()
    {
        QFile script(m_folder + QStringLiteral("/server.pa"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(
            // The socket comes last, so that once it shows the devices are there.
            QStringLiteral("load-module module-null-sink sink_name=room\n"
                           "load-module module-remap-source master=room.monitor "
                           "source_name=microphone\n"
                           "load-module module-null-sink sink_name=hall\n"
                           "load-module module-remap-source master=hall.monitor "
                           "source_name=other_microphone\n"
                           "set-default-sink room\n"
                           "set-default-source microphone\n"
                           "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n")
                .arg(socket())
                .toUtf8());
        script.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_folder);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(log());
        m_process.setStandardErrorFile(log());
        const pid_t test = ::getpid();
        m_process.setChildProcessModifier([test] {
            // Its own group, so that whatever it starts goes with it; and killed when the test's
            // process ends, even by a crash or a kill that left it stopped.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)
                ::_exit(127);
        });
        m_process.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(),
                         QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error")});
        if (!m_process.waitForStarted())
            return false;
        m_group = pid_t(m_process.processId());
        // The socket's file shows a moment before the server listens on it: it is up once a
        // connection to it is taken.
        if (QTest::qWaitFor([this] { return listens(); }, 10000))
            return true;
        QFile output(log());
        if (output.open(QIODevice::ReadOnly))
            qWarning().noquote() << "the sound server did not start:" << output.readAll();
        stop();
        return false;
    }

    //! Ends the server and all it started, stopped or not: asked first, then killed.
    void stop()
    {
        if (m_group <= 0)
            return;
        signalGroup(SIGCONT);
        signalGroup(SIGTERM);
        if (!m_process.waitForFinished(5000))
            signalGroup(SIGKILL);
        m_process.waitForFinished(-1);
        // What it started and left behind in its group (a stopped one too) goes now.
        signalGroup(SIGCONT);
        signalGroup(SIGKILL);
        m_group = 0;
        QFile::remove(socket());
    }

    //! Stops the server where it stands, as one that hangs: it takes connections and answers
    //! nothing until resume().
    void hang() const { signal(SIGSTOP); }
    void resume() const { signal(SIGCONT); }

    //! Runs one of the sound server's own tools against it (pactl, paplay); false when it fails.
    bool run(const QString& tool, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(tool, arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    //! The environment of a program that uses this server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), address());
        return environment;
    }

private:
    void signal(int number) const
    {
        if (m_process.state() != QProcess::NotRunning)
            ::kill(pid_t(m_process.processId()), number);
    }
    void signalGroup(int number) const
    {
        if (m_group > 0)
            ::kill(-m_group, number);
    }
    bool listens() const
    {
        if (!QFile::exists(socket()))
            return false;
        QLocalSocket probe;
        probe.connectToServer(socket());
        return probe.waitForConnected(1000);
    }
    QString socket() const { return m_folder + QStringLiteral("/native"); }
    QString log() const { return m_folder + QStringLiteral("/server.log"); }

    QString m_folder;
    QProcess m_process;
    //! The server's process group (its own id) while it may run.
    pid_t m_group = 0;
};

} // namespace falen::test
