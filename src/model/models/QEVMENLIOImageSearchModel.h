#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

struct QEVMNLIOAnswerModel;

//! The signed-in user's photo questions for the history screen, newest first. Every record the
//! partner sends is kept in the local history table, and the list is always read from that
//! table in pages of ten, so questions fetched once stay visible offline. One fetch runs at a
//! time: a refresh or load-more asked for while one is under way is dropped. Main thread only.
class QEVMENLIOImageSearchModel : public QObject {
    Q_OBJECT
public:
    using AnswerList = QList<std::shared_ptr<QEVMNLIOAnswerModel>>;
    static constexpr int kPageLength = 10;
    //! Offline, a load-more answers after this long, as a request would.
    static constexpr int kOfflineLoadMoreMsec = 500;

    explicit QEVMENLIOImageSearchModel(QObject* parent = nullptr);
    ~QEVMENLIOImageSearchModel() override;

    //! The records shown, in display order.
    const AnswerList& topicArray() const { return m_topicArray; }
    bool isOperating() const { return m_isOperating; }
    //! The search id of the oldest record of the page last read (0 after an empty page): the
    //! bound of the next older page, in the table and towards the partner.
    qint64 maxRefreshImageSearchId() const { return m_maxRefreshImageSearchId; }

    //! The partner's newest records into the table, then the table's newest page (offline: the
    //! table's page at once). A transport failure or an unreadable reply reports the table's page
    //! too, so the screen's spinner always ends.
    void fetchRefreshImageSearchHistory();
    //! The partner's records older than the bound into the table, then the table's next page
    //! (offline: the table's next page after kOfflineLoadMoreMsec). A reply whose status is not
    //! 0 reports nothing and asks for the alert instead.
    void fetchLoadMoreImageSearchHistory();
    //! The table's newest page; the list restarts with it.
    AnswerList fetchLocalLatestImageSearchHistory();
    //! The table's page below the bound; appended to the list.
    AnswerList fetchLocalFormerImageSearchHistory();
    //! The end of an offline load-more.
    void loadMore();

Q_SIGNALS:
    void didRefreshWithSearchIdArray(QEVMENLIOImageSearchModel* model,
                                     const QEVMENLIOImageSearchModel::AnswerList& page);
    void didLoadMoreWithSearchIdArray(QEVMENLIOImageSearchModel* model,
                                      const QEVMENLIOImageSearchModel::AnswerList& page);
    //! The partner refused a load-more; the text for the user's alert.
    void loadMoreFailed(const QString& alertText);

private:
    void refreshReplied(const QByteArray* body);
    void loadMoreReplied(const QByteArray* body);

    AnswerList m_topicArray;
    bool m_isOperating = false;
    qint64 m_maxRefreshImageSearchId = 0;
};
