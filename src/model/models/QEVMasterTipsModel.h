#pragma once

#include "model/models/QEVModel.h"

#include <QJsonObject>
#include <QList>

#include <memory>
#include <optional>

struct QEVMasterMessage;
class QEVTimer;

//! The list behind a screen of administrator notices: the received ones or the ones the user
//! sent. Pages of 10 come from the server while connected (the connection stores received pages,
//! this model stores sent ones) and pages of 11 from the store otherwise, reported at once. A
//! model takes only the pages it asked for, so the two lists never mix and another screen's page
//! (the conversation list asks for the newest notices too) never joins this one. A page of
//! received notices that cannot come (no connection, not sent, refused, the connection lost, or
//! no answer in kPageTimeoutMs) brings the stored page in its place, then the failure. While the
//! newest page of received notices is awaited on an empty list, the stored one shows in its place
//! (storedPageShown) and the page that comes replaces it. Main thread only.
class QEVMasterTipsModel : public QEVModel {
    Q_OBJECT
public:
    using MessageList = QList<std::shared_ptr<QEVMasterMessage>>;
    static constexpr qint8 kServerPageLength = 10;
    static constexpr int kStorePageLength = 11;
    //! A page of received notices not answered in this time is given up.
    static constexpr int kPageTimeoutMs = 30000;
    static constexpr char kTimeoutText[] = "网络请求超时";
    //! The error code of a failed page of received notices (errorMsg: the server's text, the
    //! timeout text, or empty when there was no connection).
    static constexpr qint32 kPageFailed = -2;

    //! An empty list listening for pages and send results.
    explicit QEVMasterTipsModel(qint8 sessionType, QObject* parent = nullptr);
    ~QEVMasterTipsModel() override;

    //! Copied into the next request: 1 for the newest page, 2 for an older one.
    qint8 mode() const { return m_mode; }
    void setMode(qint8 mode) { m_mode = mode; }
    //! Every record fetched or sent, in display order; the data sources read this list itself.
    const MessageList& messages() const { return m_messages; }
    qint8 sessionType() const { return m_sessionType; }
    //! The notice sent last, waiting for the server's answer; empty once answered.
    const std::shared_ptr<QEVMasterMessage>& cacheMessage() const { return m_cacheMessage; }

    //! A page of received notices older than the id (0: the newest).
    void requestMasterNoticeListWithLastMsgId(qint64 lastMsgId);
    //! A page of the user's sent notices older than the id (0: the newest).
    void requestMasterTipsWithLastMsgId(qint64 lastMsgId);
    //! Sends a notice (0x6103) with the receivers as indented JSON; the list changes only when
    //! the server accepts it.
    void sendMasterTipsWithContent(const QString& content, const QJsonObject& receivers,
                                   qint64 schoolId);
    //! Puts the record on top of the list.
    void insertTip(const std::shared_ptr<QEVMasterMessage>& tip);
    //! Sets the administrator-notice unread counter to 0 on a model of session type 20.
    void clearUnreadTips();
    //! Sets the session type to 0.
    void stopInterfaceWithPage() { m_sessionType = 0; }

    //! The text of the alert for a send refused for banned words.
    static QString sensitiveWordAlertText(const QString& words);

Q_SIGNALS:
    //! A page was appended to the list; no page when the server's records failed to read.
    void didRequestFinishWithTips(QEVMasterTipsModel* model,
                                  const std::optional<QEVMasterTipsModel::MessageList>& page);
    //! The stored newest page of received notices is the list while the server's is awaited.
    void storedPageShown(QEVMasterTipsModel* model);
    //! The notice sent last is on top of the list now.
    void didMasterSendNoticeSuccess(QEVMasterTipsModel* model);
    //! The notice sent last was refused for banned words; the alert text for the user.
    void sendRefused(const QString& alertText);

private:
    enum class List { None, Received, Sent };
    void requestPage(List list, qint64 lastMsgId);
    void requestReceivedPage(qint64 lastMsgId);
    //! The stored page older than the id (0: the newest).
    static MessageList storedPage(List list, qint64 lastMsgId);
    void pageArrived(List list, const std::optional<MessageList>& page, bool storeAsSent);
    //! The received page asked for last failed: the stored one in its place (when the store holds
    //! any), then the failure.
    void receivedPageFailed(const QString& text);
    //! The stored rows shown under a wait give way to the page that ends it.
    void dropStoredUnderWait();
    void sendAnswered(const QVariant& object);
    void sendFailed(const QString& text, bool bannedWord);

    qint8 m_mode = 1;
    qint8 m_sessionType = 0;
    List m_list = List::None;
    //! The ticket of the received page under way (0: none), where it starts, and its timeout.
    quint64 m_pageTicket = 0;
    qint64 m_pageAfter = 0;
    //! The list holds the stored newest page until the page awaited replaces it.
    bool m_showingStored = false;
    std::unique_ptr<QEVTimer> m_pageWait;
    MessageList m_messages;
    std::shared_ptr<QEVMasterMessage> m_cacheMessage;
};
