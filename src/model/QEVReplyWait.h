#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QEVTimer;

//! A screen's wait for the reply to one request it sent. The screen ends it when its answer came
//! (finish); otherwise it ends by itself with `failed`, in the app's words: at once when nothing
//! was sent, when the connection ended before the reply or gave it up, or when no reply came
//! within `server/requestTimeoutMs`; without a word of its own when the server refused it in
//! words the connection showed (QEVNotifyRequestRefused). A request given up on is retired, so
//! that a late reply is not taken for the next request of its command. Main thread only.
class QEVReplyWait : public QObject {
    Q_OBJECT
public:
    static constexpr char kNotConnectedText[] = "没有连接网络";
    static constexpr char kTimeoutText[] = "网络请求超时";
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit QEVReplyWait(QObject* parent = nullptr);
    ~QEVReplyWait() override;

    //! Waits for the reply of the request sent under `ticket`, in place of any earlier wait.
    //! Ticket 0 (nothing was sent) fails before this returns: with kNotConnectedText without a
    //! connection, else with an empty text (the request was refused here, and that was said).
    void start(quint64 ticket);
    //! The answer came (granted or refused): the wait ends without a word.
    void finish();
    bool isWaiting() const { return m_ticket != 0; }
    //! The request waited for; 0 when none.
    quint64 ticket() const { return m_ticket; }

Q_SIGNALS:
    //! The wait ended without an answer; `text` says why, empty when it was said already.
    void failed(const QString& text);

private:
    void fail(const QString& text, bool retire);

    quint64 m_ticket = 0;
    std::unique_ptr<QEVTimer> m_timer;
};
