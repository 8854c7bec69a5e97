// Another parent (or a teacher) of the local service, for soaks of the client: signs in on a bare
// connection and sends a stream of chat messages to one receiver (texts of a few characters to a
// few megabytes, and pictures), or now and then to a whole class, each after the service accepted
// the one before; the small ones in bursts with a pause after each, when asked. Prints one line
// per accepted message ("accepted <n> <kind> <bytes>") and "done <n>" at the end.
#include "devserver/DevClientRequests.h"
#include "network/QEVFrameReader.h"
#include "network/QEVMessagePacket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

using namespace falen::devserver::requests;

// The two commands main waits for, after the sign-in and after each message; Connection::next
// compares them with the first short of a decrypted packet.
constexpr qint16 kLoginReply = 0x1102;
constexpr qint16 kSendReply = 0x2102;
// Used twice: as the mark of a picture in kinds and as the type handed to mediaRequest. It must
// stay different from 0 (small text) and -1 (large text).
constexpr qint32 kPicture = 2;

// Works by blocking waits alone, since main never starts the event loop. Call open first, then
// send and next from the same thread.
class Connection {
public:
    bool open(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket.waitForConnected(5000);
    }
    bool send(const QEVMessagePacket& packet)
    {
        m_socket.write(packet.encrypt());
        // write() only queues the bytes, so they are pushed out here before the caller goes on to
        // wait for a reply. The 30 seconds apply to each wait, not to the whole packet, so a text
        // of megabytes may take longer as long as it keeps moving.
        while (m_socket.bytesToWrite() > 0) {
            if (!m_socket.waitForBytesWritten(30000))
                return false;
        }
        return true;
    }
    //! The next packet whose command is `command`, its cursor after the command; others are
    //! read and dropped.
    std::optional<QEVMessagePacket> next(qint16 command, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        // The time is checked between waits of at most 200 ms, so the call can overrun timeoutMs
        // slightly.
        while (clock.elapsed() < timeoutMs) {
            // One read may bring several frames, so those already buffered are used up before
            // waiting for more bytes. Frames behind the match stay in m_reader for the next call.
            while (std::optional<QByteArray> frame = m_reader.nextFrame()) {
                std::optional<QEVMessagePacket> packet = QEVMessagePacket::decryptFromData(*frame);
                if (packet && packet->readShort() == command)
                    return packet;
            }
            // Tested after the buffered frames, so a reply that was read before the connection
            // dropped is still found.
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            if (m_socket.waitForReadyRead(200))
                m_reader.append(m_socket.readAll());
        }
        return std::nullopt;
    }

private:
    QTcpSocket m_socket;
    QEVFrameReader m_reader;
};

//! A text of about `bytes` bytes of UTF-8 that names its number first, so a reader of either
//! store can tell the texts apart.
QByteArray textOf(int number, int bytes, QRandomGenerator& random)
{
    // The prefix is never cut: for number 1 it takes 10 bytes (three characters of 3 bytes and one
    // digit), so a request for 4 bytes still gives 10.
    QByteArray text = QStringLiteral("第%1条：").arg(number).toUtf8();
    static const QString words = QStringLiteral("明天上午九点在学校门口集合请带好水杯和雨具谢谢");
    // Each character of words takes 3 bytes, so the text can end up to 2 bytes over: from 10
    // bytes, a request for 12 gives 13. Picking single QChars works because every character in
    // words is one UTF-16 unit; one that needs a surrogate pair would be split.
    while (text.size() < bytes)
        text += QString(words.at(random.bounded(qsizetype(words.size())))).toUtf8();
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends chat messages to a client of the local "
                                                    "service, as another parent"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("the service's TCP port"), QStringLiteral("port")},
        {QStringLiteral("from"), QStringLiteral("sender id"), QStringLiteral("id"),
         QStringLiteral("3002")},
        {QStringLiteral("password"), QStringLiteral("sender's password"), QStringLiteral("text"),
         QStringLiteral("parent3002")},
        {QStringLiteral("to"), QStringLiteral("receiver id"), QStringLiteral("id"),
         QStringLiteral("3001")},
        {QStringLiteral("count"), QStringLiteral("messages in all"), QStringLiteral("n"),
         QStringLiteral("300")},
        {QStringLiteral("large"), QStringLiteral("texts of 1-3 MB among them"), QStringLiteral("n"),
         QStringLiteral("40")},
        {QStringLiteral("pictures"), QStringLiteral("pictures among them"), QStringLiteral("n"),
         QStringLiteral("20")},
        {QStringLiteral("picture"), QStringLiteral("the picture file they send"),
         QStringLiteral("file")},
        {QStringLiteral("interval-ms"), QStringLiteral("pause after each small message"),
         QStringLiteral("ms"), QStringLiteral("50")},
        {QStringLiteral("burst"), QStringLiteral("small messages in a burst (0: no bursts)"),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("pause-ms"), QStringLiteral("pause after each burst"), QStringLiteral("ms"),
         QStringLiteral("0")},
        {QStringLiteral("first"), QStringLiteral("number of the first message (and client id)"),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("class"), QStringLiteral("a class of the sender's: some small texts go to "
                                                 "it (see --class-every)"),
         QStringLiteral("id"), QStringLiteral("0")},
        {QStringLiteral("class-every"), QStringLiteral("every n-th small text goes to the class"),
         QStringLiteral("n"), QStringLiteral("2")},
        {QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n"),
         QStringLiteral("1")},
    });
    parser.process(app);
    // A value that is missing or is not a number comes out as 0.
    const auto number = [&](const char* name) {
        return parser.value(QLatin1String(name)).toLongLong();
    };
    const qint64 receiver = number("to");
    const int count = int(number("count"));
    const int large = int(number("large"));
    // Without --picture there is no file to send, so the count in --pictures is ignored.
    const int pictures = parser.isSet(QStringLiteral("picture")) ? int(number("pictures")) : 0;
    const int first = int(number("first"));
    const int burst = int(number("burst"));
    const qint64 classId = number("class");
    const int classEvery = int(number("class-every"));
    // The one source of randomness for places, lengths and texts, so the same seed and options
    // repeat the same run.
    QRandomGenerator random(quint32(number("seed")));

    QByteArray picture;
    QString suffix;
    if (pictures > 0) {
        QFile file(parser.value(QStringLiteral("picture")));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the picture\n");
            return 2;
        }
        picture = file.readAll();
        suffix = QFileInfo(file.fileName()).suffix();
    }

    // Where the large texts and pictures go among the rest: spread at random.
    QList<qint32> kinds(count, 0);
    // Only a free place counts as placed; a taken one is drawn again. With the defaults and a
    // picture file, 40 places become -1, 20 become kPicture and 240 stay 0. The test against count
    // ends the loop once no place is free: with a count of 50 there would be 40 large texts, 10
    // pictures and no small ones.
    for (int placed = 0; placed < large + pictures && placed < count;) {
        const int at = random.bounded(count);
        if (kinds[at] != 0)
            continue;
        kinds[at] = placed < large ? -1 : kPicture;
        ++placed;
    }

    Connection connection;
    if (!connection.open(quint16(number("port")))
        || !connection.send(loginRequest(number("from"), parser.value(QStringLiteral("password")),
                                         QStringLiteral("SOAK-%1").arg(number("from"))))
        || !connection.next(kLoginReply, 10000)) {
        std::fprintf(stderr, "cannot sign in\n");
        return 1;
    }
    // Small texts accepted so far. Large texts and pictures don't advance it, so they shift
    // neither the class turn nor the bursts.
    int small = 0;
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        const bool isPicture = kinds[i] == kPicture;
        // The upper bounds are exclusive: large texts ask for 1,000,000 to 2,999,999 bytes, small
        // ones for 4 to 299.
        const QByteArray bytes = isPicture ? picture
            : kinds[i] < 0                 ? textOf(n, 1'000'000 + random.bounded(2'000'000), random)
                                           : textOf(n, random.bounded(4, 300), random);
        // small has not yet counted this message, hence the + 1: with --class-every 2, the second,
        // fourth and sixth small texts go to the class. Testing classEvery first keeps a 0 out of
        // the modulo.
        const bool toClass =
            kinds[i] == 0 && classId > 0 && classEvery > 0 && (small + 1) % classEvery == 0;
        const QEVMessagePacket message = isPicture
            ? mediaRequest(n, receiver, kPicture, suffix, bytes)
            : toClass ? textRequest(n, classId, QString::fromUtf8(bytes), 1)
                      : textRequest(n, receiver, QString::fromUtf8(bytes));
        if (!connection.send(message)) {
            std::fprintf(stderr, "connection lost at %d\n", n);
            return 1;
        }
        // At most one message is ever awaiting its reply, so the next kSendReply is taken as the
        // answer to this one without comparing ids.
        std::optional<QEVMessagePacket> reply = connection.next(kSendReply, 60000);
        // next has already read the command, so this short is the one after it; 0 means accepted.
        if (!reply || reply->readShort() != 0) {
            std::fprintf(stderr, "message %d not accepted\n", n);
            return 1;
        }
        std::printf("accepted %d %s %lld\n", n,
                    isPicture ? "picture" : (toClass ? "class-text" : "text"),
                    qlonglong(bytes.size()));
        // Stdout is usually buffered in blocks when it goes to a pipe or file; flushing lets a
        // reader follow each message as it is accepted.
        std::fflush(stdout);
        if (kinds[i] == 0)
            ++small;
        // small now includes this message. With --burst 10, the tenth small text is followed by
        // pause-ms instead of interval-ms, while the nine before it still wait interval-ms each.
        // Large texts and pictures are followed by no pause. The socket is not read during the
        // sleep; what arrives meanwhile is picked up by the following call to next.
        if (kinds[i] == 0 && burst > 0 && small % burst == 0)
            QThread::msleep(ulong(number("pause-ms")));
        else if (kinds[i] == 0)
            QThread::msleep(ulong(number("interval-ms")));
    }
    // Reached only when every message was accepted, as each failure above returns early.
    std::printf("done %d\n", count);
    return 0;
}
