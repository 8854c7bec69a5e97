#pragma once

#include "model/models/QEVModel.h"

#include <QList>
#include <QSet>

#include <memory>

class QEVMessage;
class QEVTimer;

//! The list behind one tips screen (class notices 20, homework 40, daily performance 30): pages
//! of ten from the server, tips received while it lives, the tips this client sends, and the undo
//! of a sent tip refused for a banned word. Tips are not kept for display: every model starts
//! empty. Main thread only.
class QEVTipsModel : public QEVModel {
    Q_OBJECT
public:
    using TipList = QList<std::shared_ptr<QEVMessage>>;
    static constexpr qint8 kPageLength = 10;
    //! The most tips a page request can ask for (its length is one signed byte).
    static constexpr qint8 kLongestPage = 127;
    //! A page not answered in this time is given up: modelFailed with kTimeoutText.
    static constexpr int kPageTimeoutMs = 30000;
    static constexpr char kTimeoutText[] = "网络请求超时";

    //! An empty list of that kind, listening for pages, received tips and refusals.
    explicit QEVTipsModel(qint8 sessionType, QObject* parent = nullptr);
    ~QEVTipsModel() override;

    //! Newest first; the data sources read this list itself, so every change shows at their
    //! next reload.
    const TipList& messages() const { return m_messages; }
    qint8 sessionType() const { return m_sessionType; }
    void setSessionType(qint8 sessionType) { m_sessionType = sessionType; }

    //! Clears the kind's unread counter, then asks for the next ten tips from the bottom one's
    //! exact time back (the newest ten when the list is empty). The service gives the tips of
    //! that time again, which the list drops: the request counts them in, so ten or more tips
    //! of one millisecond are all reached and no page ends before its ten new ones. Not
    //! connected: modelFailed at once; a page that does not come in kPageTimeoutMs, likewise.
    void requestTips();
    //! The length of the page request after `listed`: ten, plus the listed tips of the bottom
    //! one's time (at most kLongestPage).
    static qint8 pageLengthFrom(const TipList& listed);
    //! Puts a new tip on top, stores it and sends it (0x2101, the stored row id as local id).
    //! `receiverType` is a SendReceiverType: 0 the ids are users, 1 class groups.
    void sendTipsWithContent(const QString& content, qint8 sessionType,
                             const QList<qint64>& receiverIds, qint8 receiverType);
    //! Sets the unread counter of the kind to 0 (20 notices, 40 homework, 30 performance).
    void clearUnreadTips();
    //! Puts a received tip on top when it is of the list's kind (30 takes 31 and 32) and not
    //! listed yet; true when it was put.
    bool insertTip(const std::shared_ptr<QEVMessage>& tip);
    //! A batch of received tips, each put on top in batch order; didRecivedTipsModel after it.
    void receiveTips(const TipList& tips);

    //! Whether a received tip of `tipType` belongs to a list of `listType`.
    static bool belongsToList(qint8 listType, qint8 tipType);

Q_SIGNALS:
    //! A page of the kind was appended: the tips it put on the list (empty when it had none
    //! new); also with an empty page after a refused tip was taken off the list.
    void didRequestFinishWithTips(QEVTipsModel* model, const QEVTipsModel::TipList& page);
    //! After every received batch, whether or not it put anything on the list.
    void didRecivedTipsModel(QEVTipsModel* model);
    //! A tip of this list was refused for a banned word; the text for the user.
    void sendRefused(const QString& alertText);

private:
    void pageArrived(const QVariant& object);
    void tipRefused(const QString& text);
    bool isListed(const QEVMessage& tip) const;

    qint8 m_sessionType = 0;
    TipList m_messages;
    //! Runs while a page this model asked for is on its way.
    std::unique_ptr<QEVTimer> m_pageWait;
    //! Server ids on the list, for the duplicate check of pages and received tips.
    QSet<qint64> m_serverIds;
};
