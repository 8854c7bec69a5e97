#pragma once

#include "devserver/DevCommandTable.h"
#include "devserver/DevFaults.h"
#include "network/QEVFrameReader.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace falen::devserver {

class DevStore;
class DevTcpService;

//! One client connection of the local service: its frames, and who signed in on it.
class DevSession : public QObject {
    Q_OBJECT
public:
    DevSession(QTcpSocket* socket, DevTcpService& service);
    ~DevSession() override;

    //! A reply or push packet starting with the command and, for replies, the result code.
    static QEVMessagePacket reply(qint16 command, qint16 result = 0);
    //! A failure reply: the command, a nonzero result and the text the client shows.
    static QEVMessagePacket failure(qint16 command, qint16 result, const QString& text);

    //! The result of the refusal of a malformed request: too short for its body, or longer.
    static constexpr qint16 kMalformedRequest = 1;
    //! Whether the request being handled was read to its last byte. Otherwise the request is
    //! refused as malformed, with the failure reply of its command, and the handler must act on
    //! nothing: handlers call this once they have read the body, before anything else.
    bool requestEnds(const QEVMessagePacket& request);

    //! Encrypts the packet into a frame and writes it.
    void send(QEVMessagePacket packet);
    //! Writes a frame, after the delay the faults ask for.
    void write(const QByteArray& frame);
    //! Closes the connection.
    void close();

    DevStore& store() const;
    DevTcpService& service() const { return m_service; }

    qint64 userId() const { return m_userId; }
    qint64 sessionId() const { return m_sessionId; }
    QString deviceId() const { return m_deviceId; }
    //! Binds the connection to a signed-in account and its session row.
    void signIn(qint64 userId, const QString& deviceId, qint64 sessionId);
    void signOut();

private:
    void readFrames();
    void dispatch(QEVMessagePacket& request);
    void handle(qint16 command, QEVMessagePacket& request);
    //! Answers the request being handled with the failure reply of its command.
    void refuseMalformed(const char* why);
    //! Cuts the connection at the request being read: every request after it is lost, and so
    //! is what the cut holds back of the handler's output. With `flushFirst` what was written
    //! before still goes out.
    void drop(qint16 command, DevFaults::Cut cut, bool flushFirst);

    QPointer<QTcpSocket> m_socket;
    DevTcpService& m_service;
    QEVFrameReader m_reader;
    //! Frames written while a request that a cut follows is handled; they never go out whole.
    std::optional<QList<QByteArray>> m_held;
    //! History pages answered while what was read together is handled (historyReversed).
    std::optional<QList<QByteArray>> m_historyHeld;

    qint64 m_userId = 0;
    qint64 m_sessionId = 0;
    QString m_deviceId;
    int m_countedFrames = 0;
    //! The request being handled, its reply code, and whether it was refused as malformed.
    qint16 m_command = 0;
    qint16 m_reply = 0;
    bool m_malformed = false;
    //! A login was handled on this connection: the client signs in again by itself after a cut.
    bool m_loggedIn = false;
    bool m_dropped = false;
};

//! The message server side of the local service: accepts connections on loopback and runs each
//! request through the command table.
class DevTcpService : public QObject {
    Q_OBJECT
public:
    DevTcpService(DevStore& store, QObject* parent = nullptr);
    ~DevTcpService() override;

    //! Listens on loopback; the port (0 on failure, with errorString()).
    quint16 listen(quint16 port);
    QString errorString() const;

    DevStore& store() const { return m_store; }
    const DevCommandTable& commands() const { return m_commands; }
    DevCommandTable& commands() { return m_commands; }
    //! Faults injected into every connection (none by default).
    DevFaults& faults() { return m_faults; }
    //! The open connections signed in as userId.
    QList<DevSession*> sessionsOfUser(qint64 userId) const;

    //! Where the HTTP side of this service listens ("http://127.0.0.1:PORT"); empty when it has
    //! none.
    void setHttpBase(const QString& base) { m_httpBase = base; }
    //! An address given as a path alone, made absolute on the HTTP side; others as they are.
    QString httpAddress(const QString& address) const;

Q_SIGNALS:
    //! A connection signed in as the user (after the login reply is on its way).
    void userSignedIn(qint64 userId);

private:
    DevStore& m_store;
    QString m_httpBase;
    DevCommandTable m_commands;
    DevFaults m_faults;
    std::unique_ptr<QTcpServer> m_server;
};

} // namespace falen::devserver
