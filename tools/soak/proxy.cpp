// A TCP proxy between the client and the local service that a soak cuts now and then: both sides
// of every connection through it are closed at once. It follows the frames going to the client
// (int32 length L, then L bytes), so a cut can fall in the middle of one: the client then gets
// the frame's header and part of its body, then the end of the stream.
//
//   SIGUSR1: cut now; with no connection through it, cut the next one once a whole frame has
//            reached the client on it. It takes the place of a cut in a frame still waiting.
//   SIGUSR2: cut in the middle of the next frame to the client of at least --mid-bytes bytes
//            (after --mid-wait-ms without one, of the next frame of any length).
//
// Prints "listening <port>" once it accepts connections, then one line per event:
// "<seconds> connect", "<seconds> closed by <client|service>", and for each cut
// "<seconds> cut asked-mid|whole mid-frame <bytes sent> of <frame bytes>" or
// "<seconds> cut whole between-frames".
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const char byte = number == SIGUSR2 ? 'm' : 'w';
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

QElapsedTimer g_clock;

void report(const QString& event)
{
    std::printf("%.3f %s\n", double(g_clock.elapsed()) / 1000.0, qPrintable(event));
    std::fflush(stdout);
}

//! Where the stream to the client stands among its frames.
class FrameTracker {
public:
    //! Bytes of `chunk` that may go before the cut `mid` asks for, once a frame it admits has
    //! started; the whole chunk when no cut falls in it. `admits(length)`: whether the frame of
    //! that length is to be cut.
    qsizetype walk(const QByteArray& chunk, bool mid, auto admits)
    {
        qsizetype at = 0;
        while (at < chunk.size()) {
            if (m_headerHave < 4) {
                m_header[m_headerHave++] = chunk[at++];
                if (m_headerHave == 4) {
                    m_length = qFromBigEndian<qint32>(m_header);
                    m_bodyLeft = m_length;
                    m_cutLeft = -1;
                    if (mid && m_length >= 2 && admits(m_length))
                        m_cutLeft = m_length - QRandomGenerator::global()->bounded(1, m_length);
                    if (m_bodyLeft <= 0)
                        m_headerHave = 0;
                }
                continue;
            }
            const qint64 step = std::min<qint64>(m_bodyLeft, chunk.size() - at);
            if (m_cutLeft > 0 && m_bodyLeft - step <= m_cutLeft) {
                at += m_bodyLeft - m_cutLeft;
                m_bodyLeft = m_cutLeft;
                return at;
            }
            at += step;
            m_bodyLeft -= step;
            if (m_bodyLeft == 0) {
                m_headerHave = 0;
                ++m_wholeFrames;
            }
        }
        return at;
    }
    //! A cut now would leave the client inside a frame.
    bool insideFrame() const { return m_headerHave > 0; }
    qint64 sentOfFrame() const { return 4 + m_length - m_bodyLeft; }
    qint64 frameBytes() const { return 4 + m_length; }
    bool cutDue() const { return m_cutLeft > 0 && m_bodyLeft == m_cutLeft; }
    quint64 wholeFrames() const { return m_wholeFrames; }

private:
    char m_header[4] = {};
    int m_headerHave = 0;
    qint64 m_length = 0;
    qint64 m_bodyLeft = 0;
    qint64 m_cutLeft = -1;
    quint64 m_wholeFrames = 0;
};

class Proxy : public QObject {
public:
    Proxy(quint16 servicePort, qint64 midBytes, int midWaitMs)
        : m_servicePort(servicePort)
        , m_midBytes(midBytes)
        , m_midWaitMs(midWaitMs)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &Proxy::accept);
    }

    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }

    void askWholeCut()
    {
        m_wholeCutAsked = true;
        m_midCutAsked = false;
        m_midAskedAt.invalidate();
        for (const std::unique_ptr<Pair>& pair : m_pairs) {
            if (pair->client->state() == QAbstractSocket::ConnectedState
                && pair->service->state() == QAbstractSocket::ConnectedState) {
                cut(*pair);
                return;
            }
        }
    }
    void askMidCut()
    {
        m_midCutAsked = true;
        m_midAskedAt.start();
    }

private:
    struct Pair {
        std::unique_ptr<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> service;
        FrameTracker toClient;
    };

    void accept()
    {
        while (QTcpSocket* accepted = m_server.nextPendingConnection()) {
            auto pair = std::make_unique<Pair>();
            pair->client.reset(accepted);
            accepted->setParent(nullptr);
            pair->service = std::make_unique<QTcpSocket>();
            Pair* raw = pair.get();
            connect(raw->client.get(), &QTcpSocket::readyRead, this, [this, raw] { up(*raw); });
            connect(raw->service.get(), &QTcpSocket::connected, this, [this, raw] { up(*raw); });
            connect(raw->service.get(), &QTcpSocket::readyRead, this, [this, raw] { down(*raw); });
            connect(raw->client.get(), &QTcpSocket::disconnected, this,
                    [this, raw] { closedBy(*raw, "client"); });
            connect(raw->service.get(), &QTcpSocket::disconnected, this,
                    [this, raw] { closedBy(*raw, "service"); });
            connect(raw->service.get(), &QTcpSocket::errorOccurred, this,
                    [this, raw] { closedBy(*raw, "service"); });
            raw->service->connectToHost(QHostAddress::LocalHost, m_servicePort);
            m_pairs.push_back(std::move(pair));
            report(QStringLiteral("connect"));
        }
    }

    void up(Pair& pair)
    {
        if (pair.service->state() == QAbstractSocket::ConnectedState)
            pair.service->write(pair.client->readAll());
    }

    void down(Pair& pair)
    {
        const QByteArray chunk = pair.service->readAll();
        const bool midWaited = m_midAskedAt.isValid() && m_midAskedAt.elapsed() >= m_midWaitMs;
        const qsizetype pass = pair.toClient.walk(chunk, m_midCutAsked, [&](qint64 length) {
            return length >= m_midBytes || midWaited;
        });
        pair.client->write(chunk.left(pass));
        if (pair.toClient.cutDue()) {
            m_midCutAsked = false;
            m_midAskedAt.invalidate();
            cut(pair);
            return;
        }
        // A cut asked for while no connection was through waits for a frame to reach the client.
        if (m_wholeCutAsked && pair.toClient.wholeFrames() > 0)
            cut(pair);
    }

    void cut(Pair& pair)
    {
        const FrameTracker& frames = pair.toClient;
        if (frames.insideFrame()) {
            report(QStringLiteral("cut %1 mid-frame %2 of %3")
                       .arg(frames.cutDue() ? QStringLiteral("asked-mid") : QStringLiteral("whole"))
                       .arg(frames.sentOfFrame())
                       .arg(frames.frameBytes()));
        } else {
            report(QStringLiteral("cut whole between-frames"));
        }
        m_wholeCutAsked = false;
        close(pair);
    }

    void closedBy(Pair& pair, const char* side)
    {
        report(QStringLiteral("closed by %1").arg(QLatin1String(side)));
        close(pair);
    }

    //! Closes both sides and forgets the pair once the event that closed it has returned. What
    //! was let through to the client reaches it before the end of its stream does.
    void close(Pair& pair)
    {
        for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
            if (it->get() != &pair)
                continue;
            Pair* raw = it->release();
            m_pairs.erase(it);
            raw->client->disconnect(this);
            raw->service->disconnect(this);
            raw->service->abort();
            QTcpSocket* client = raw->client.release();
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            client->disconnectFromHost();
            if (client->state() == QAbstractSocket::UnconnectedState)
                client->deleteLater();
            QMetaObject::invokeMethod(
                this, [raw] { std::unique_ptr<Pair> gone(raw); }, Qt::QueuedConnection);
            return;
        }
    }

    QTcpServer m_server;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    const quint16 m_servicePort;
    const qint64 m_midBytes;
    const int m_midWaitMs;
    bool m_wholeCutAsked = false;
    bool m_midCutAsked = false;
    QElapsedTimer m_midAskedAt;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A proxy to the local service that cuts its "
                                                    "connections when signalled"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("port to listen on (0: any)"),
         QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("service-port"), QStringLiteral("the service's TCP port"),
         QStringLiteral("port")},
        {QStringLiteral("mid-bytes"), QStringLiteral("least length of a frame cut in its middle"),
         QStringLiteral("bytes"), QStringLiteral("65536")},
        {QStringLiteral("mid-wait-ms"),
         QStringLiteral("after this, a cut in the middle takes a frame of any length"),
         QStringLiteral("ms"), QStringLiteral("15000")},
    });
    parser.process(app);

    if (::pipe(g_signalPipe) != 0)
        return 2;
    Proxy proxy(quint16(parser.value(QStringLiteral("service-port")).toUInt()),
                parser.value(QStringLiteral("mid-bytes")).toLongLong(),
                parser.value(QStringLiteral("mid-wait-ms")).toInt());
    QSocketNotifier signalled(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &proxy, [&proxy] {
        char byte = 0;
        if (::read(g_signalPipe[0], &byte, 1) != 1)
            return;
        if (byte == 'm')
            proxy.askMidCut();
        else
            proxy.askWholeCut();
    });
    std::signal(SIGUSR1, onSignal);
    std::signal(SIGUSR2, onSignal);
    if (!proxy.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("listening %u\n", unsigned(proxy.port()));
    std::fflush(stdout);
    return app.exec();
}
