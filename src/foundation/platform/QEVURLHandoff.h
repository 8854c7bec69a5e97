#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QLocalServer;

//! Hands a URL that opens the client ("falen URL", a partner app's request, WeChat's answer) to
//! the client that is already running for this user and documents folder.
class QEVURLHandoff : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QUrl& url)>;
    //! Longest URL accepted, in UTF-8 bytes.
    static constexpr int kMaxURLBytes = 64 * 1024;

    explicit QEVURLHandoff(QObject* parent = nullptr);
    ~QEVURLHandoff() override;

    //! Starts receiving URLs for the running client; false when another client already does.
    bool listen(Handler handler);
    //! Sends the URL to the running client; false when none answers.
    static bool sendToRunningClient(const QUrl& url, int timeoutMs = 3000);
    //! The local socket name of this documents folder.
    static QString serverName();

private:
    void receive();
    std::unique_ptr<QLocalServer> m_server;
    Handler m_handler;
};
