#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

//! Hands a URL that opens the client ("falen URL", a partner app's request, WeChat's answer) to
//! the client that is already running for this user and documents folder. The URL may carry a
//! user token, so it only ever goes to a process of the same user: the socket lies in a folder
//! only that user can enter, and both ends check the other's user id.
class QEVURLHandoff : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QUrl& url)>;
    //! The user id of the process at the other end of a connected local socket; nothing when it
    //! cannot be told.
    using PeerUidReader = std::function<std::optional<uid_t>(qintptr descriptor)>;
    //! Longest URL accepted, in UTF-8 bytes.
    static constexpr int kMaxURLBytes = 64 * 1024;

    explicit QEVURLHandoff(QObject* parent = nullptr);
    ~QEVURLHandoff() override;

    //! Starts receiving URLs for the running client; false when another client of this user
    //! already does. A listener of another user on the name is logged and replaced.
    bool listen(Handler handler);
    //! Sends the URL to the running client of this user; false when none answers or the one
    //! answering belongs to someone else (then nothing is written).
    static bool sendToRunningClient(const QUrl& url, int timeoutMs = 3000);
    //! The path of the local socket of this documents folder, or "" when no private folder for
    //! it can be had.
    static QString serverName();
    //! The folder the socket lies in: $XDG_RUNTIME_DIR when it is this user's private folder,
    //! else ".handoff" in the documents root; "" when neither is private to this user.
    static QString socketDirectory();

    //! The peer's user id by SO_PEERCRED.
    static std::optional<uid_t> peerUid(qintptr descriptor);
    //! Test-only: answers the peer check instead of SO_PEERCRED (empty: the real check again).
    static void setPeerUidReaderForTesting(PeerUidReader reader);

private:
    void receive();
    //! Whether the connected socket's peer is this user; logs a refusal.
    static bool isOwnPeer(QLocalSocket& socket, const char* what);
    std::unique_ptr<QLocalServer> m_server;
    Handler m_handler;
};
