#pragma once

#include "network/QEVFrameReader.h"
#include "network/QEVFrameWatch.h"
#include "network/QEVMessagePacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>

#include <memory>
#include <optional>

class QEVConnectionBackoff;
class QEVProtocol;
class QEVTimer;
class QThreadPool;

//! The socket to the message server and what keeps it honest: connecting with a timeout, cutting
//! the received stream into frames (large ones on a thread of their own), the write timeout, the
//! watch of a frame that falls behind, keep-alive, and making the connection again after the
//! back-off. What the frames mean, and what is asked on the connection, is its listener's.
class QEVConnectionTransport : public QObject {
    Q_OBJECT
public:
    //! Wire facts of the connection (shared with the server).
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kWriteTimeoutMs = 60000;
    static constexpr int kReconnectDelayMs = 1000;
    //! The heartbeat goes every second tick of the 5 s scheduler, so every 10 s.
    static constexpr qint64 kHeartbeatFrequence = 2;
    //! A frame being received has two heartbeat periods (ticks are 5 s) from its first bytes;
    //! then it must keep pace with the floor rate, or the stream is broken (a false length): the
    //! connection is closed and made again, as for a length outside the sane range.
    static constexpr int kStalledFrameMs = 2 * int(kHeartbeatFrequence) * 5000;
    static constexpr qint64 kFrameFloorBytesPerSecond = 64 * 1024;
    //! Frames from this size on are decrypted, and a message batch in them read, on a thread of
    //! their own: their text alone would hold up the window for a long moment.
    static constexpr qsizetype kLargeFrameBytes = 1 << 20;
    //! The most the connection reads from the system in one turn of the event loop.
    static constexpr qint64 kReadSliceBytes = 512 * 1024;
    //! Keep-alive probes of a connection with nothing to send: the first after this long quiet,
    //! then this often, this many; the system's user timeout (kWriteTimeoutMs) ends a connection
    //! whose written bytes stay unacknowledged.
    static constexpr int kKeepAliveIdleS = 30;
    static constexpr int kKeepAliveIntervalS = 10;
    static constexpr int kKeepAliveProbes = 3;

    //! What the connection above the socket does with what happens on it. Called on the main
    //! thread, never for a socket the transport closed itself.
    class Listener {
    public:
        //! The socket connected: the sign-in begins.
        virtual void transportConnected() = 0;
        //! The connection ended (or was never made): what it asked for is forgotten. Called
        //! before the end is announced.
        virtual void transportEnded() = 0;
        //! The end was announced; a connection is made again next, if wanted.
        virtual void transportEndAnnounced() = 0;
        //! A whole frame, decrypted; `body` is its message batch when the frame thread read it.
        virtual void packetReceived(QEVMessagePacket& packet,
                                    std::shared_ptr<QEVProtocol> body) = 0;
        //! The socket handed this many more bytes to the system.
        virtual void bytesLeft(qint64 bytes) = 0;
        //! Whether a connection lost is made again (auto-login is on).
        virtual bool keepsConnected() const = 0;
        //! The wait before making the connection again is over.
        virtual void reconnectDue() = 0;

    protected:
        ~Listener() = default;
    };
    //! Reads the message batch of a large frame's packet on the frame thread; null for another.
    using BodyReader = std::shared_ptr<QEVProtocol> (*)(const QEVMessagePacket& packet);

    QEVConnectionTransport(Listener& listener, QEVConnectionBackoff& backoff,
                           BodyReader readBody, QObject* parent = nullptr);
    ~QEVConnectionTransport() override;

    //! Starts a connection to the configured host and port on the socket (closed before).
    void open();
    //! Closes the connection at once; its end is not reported.
    void close();
    //! Closes the connection; packets still queued (the sign-out's) are written out first, for
    //! at most `server/logoutFlushMs`, on the old socket, while new connections start on a fresh
    //! one. Its end is not reported.
    void closeFlushing();
    //! Ends the connection as broken: its end is reported, and it is made again.
    void abort();
    //! No connection is made again until the next open().
    void stopTrying();
    //! The connection signed in: the next one lost is made again after the configured delay.
    void signedIn();

    //! The socket is connected and the network is reachable.
    bool isConnected() const;
    //! Connected, or about to be: the network is reachable, the listener keeps connected and a
    //! connection is being made or waits for its attempt.
    bool isConnectedOrReconnecting() const;
    //! Whether socket state changes are ours to handle; off while we close the socket ourselves,
    //! so the end of an old connection is not reported and does not trigger a reconnection.
    bool handlesSocket() const { return m_isDelegate; }
    QAbstractSocket::SocketState state() const { return m_asyncSocket->state(); }

    //! Hands a frame to the socket; the write timeout runs while its bytes wait.
    void write(const QByteArray& frame);
    //! Bytes handed to the system that the other end has not taken yet.
    qint64 bytesNotTaken() const;
    //! A frame is partly received, or being handled on another thread: what comes after it
    //! waits.
    bool isFrameUnderWay() const;

    //! Raised at every new connection and every close: what was begun on an older one is not
    //! finished on this one.
    quint64 generation() const { return m_connectionGeneration; }
    //! The frames after the one being handled wait (its message is stored on the store's thread).
    void holdFrames() { m_frameInWork = true; }
    //! The frames held on connection `generation` are handed out, in their order, once the
    //! caller has returned; nothing when that connection ended.
    void resumeFrames(quint64 generation);

    //! Test-only: whether a reconnection attempt is pending, and its delay.
    bool isReconnectPendingForTesting() const;
    int reconnectDelayForTesting() const;
    QTcpSocket::SocketState socketStateForTesting() const { return m_asyncSocket->state(); }
    //! Test-only: closed connections still writing out their queued packets.
    int closingSocketCountForTesting() const { return int(m_closingSockets.size()); }
    //! Test-only: bytes read from the socket since the transport was created.
    qint64 bytesReceivedForTesting() const { return m_bytesReceived; }
    //! Test-only: every byte written has left the client and the other end has taken it.
    bool isEverythingTakenForTesting() const;
    //! Test-only: an option of the socket (IPPROTO_TCP, TCP_USER_TIMEOUT, say); -1 when none.
    int socketOptionForTesting(int level, int name) const;

private:
    std::unique_ptr<QTcpSocket> makeSocket();
    void closeSocket();
    void resetReceiveBuffer();
    void socketDidConnect();
    void socketDidDisconnect();
    void socketDidReadData();
    void socketBytesWritten(qint64 bytes);
    //! Keep-alive and the system's user timeout on the connected socket: a path that stops
    //! carrying bytes ends the connection within about a minute even with nothing to send.
    void guardAgainstDeadPath();
    bool cutFrames();
    //! Times the frame being received, if any, and closes the connection once it falls behind.
    void watchFrameBeingReceived();
    //! Hands a large frame to the frame thread; the frames after it wait until it is handled.
    void readLargeFrame(QByteArray frame);
    void largeFrameRead(quint64 generation, std::optional<QEVMessagePacket> packet,
                        std::shared_ptr<QEVProtocol> body);
    void prepareReconnect();
    void startTryTimer();

    Listener& m_listener;
    QEVConnectionBackoff& m_backoff;
    BodyReader m_readBody;
    std::unique_ptr<QTcpSocket> m_asyncSocket;
    //! Closed sockets writing out what was queued before the close; children of this transport.
    QList<QTcpSocket*> m_closingSockets;
    bool m_isDelegate = false;
    //! This connection's login succeeded.
    bool m_signedInHere = false;
    quint64 m_connectionGeneration = 0;
    //! Received bytes not yet cut into frames.
    QEVFrameReader m_frameReader;
    //! A large frame is being read on the frame thread, or its message stored on the store's:
    //! the frames after it wait.
    bool m_frameInWork = false;
    std::unique_ptr<QThreadPool> m_frameQueue;
    qint64 m_bytesReceived = 0;
    std::unique_ptr<QEVTimer> m_tryTimer;
    std::unique_ptr<QEVTimer> m_connectTimer;
    //! Runs while written bytes wait to be handed to the system; progress restarts it.
    std::unique_ptr<QEVTimer> m_writeTimer;
    //! Runs while a frame is partly received, until the moment it would fall behind.
    std::unique_ptr<QEVTimer> m_stallTimer;
    QEVFrameWatch m_frameWatch{kStalledFrameMs, kFrameFloorBytesPerSecond};
};
