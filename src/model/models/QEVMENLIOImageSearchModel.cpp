/*
 * Fetches the photo-question history from the partner and hands it out from the local table. A
 * reply is not shown directly: its records go into the table first and the announced page is read
 * back from there, so online and offline fetches end in the same two page readers. Those readers
 * move the shared bound m_maxRefreshImageSearchId, from which the next older page starts.
 * m_isOperating is cleared before a fetch's signal goes out, so a slot may start the next fetch
 * from within it.
 */
#include "model/models/QEVMENLIOImageSearchModel.h"

#include "entity/QEVMNLIOAnswerModel.h"
#include "foundation/QEVJSON.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVSafeDictionary.h"
#include "model/QEVSetting.h"
#include "network/QEVHttpEngine.h"
#include "network/QEVNetworkMonitor.h"
#include "store/QEVSQLiteHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {

// A result that is missing or not an array turns into an empty array, so the handler is then
// called with no records.
void storeRecords(const QJsonObject& reply) {
    const QJsonArray records = reply.value(QLatin1String("result")).toArray();
    QEVSQLiteHandler::handler().insertImageSearchWithSearchIds(records);
}

} // namespace

QEVMENLIOImageSearchModel::QEVMENLIOImageSearchModel(QObject* parent)
    : QObject(parent) {}

QEVMENLIOImageSearchModel::~QEVMENLIOImageSearchModel() = default;

QEVMENLIOImageSearchModel::AnswerList
QEVMENLIOImageSearchModel::fetchLocalLatestImageSearchHistory() {
    const AnswerList page = QEVSQLiteHandler::handler().queryAllImageSearchHistory();
    m_topicArray = page;
    // The last record of a page is its oldest: ids 50 down to 41 leave the bound at 41, and the
    // next older page is read below that.
    m_maxRefreshImageSearchId = page.isEmpty() ? 0 : page.last()->image_search_id;
    return page;
}

QEVMENLIOImageSearchModel::AnswerList
QEVMENLIOImageSearchModel::fetchLocalFormerImageSearchHistory() {
    const AnswerList page =
        QEVSQLiteHandler::handler().queryAllImageSearchHistoryWithMinId(m_maxRefreshImageSearchId);
    m_maxRefreshImageSearchId = page.isEmpty() ? 0 : page.last()->image_search_id;
    m_topicArray.append(page);
    return page;
}

void QEVMENLIOImageSearchModel::fetchRefreshImageSearchHistory() {
    if (m_isOperating)
        return;
    m_isOperating = true;
    if (!QEVNetworkMonitor::isReachable()) {
        m_isOperating = false;
        Q_EMIT didRefreshWithSearchIdArray(this, fetchLocalLatestImageSearchHistory());
        return;
    }
    // The reply can outlive the model; the pointer is null by then and the reply is dropped.
    QPointer<QEVMENLIOImageSearchModel> self(this);
    QEVHttpEngine::getImageSearchHistoryWithLastImageSearchId(
        0, QEVSetting::sharedSetting()->userId(),
        [self](const QByteArray& body) {
            if (self)
                self->refreshReplied(&body);
        },
        [self](const QEVHttpError&) {
            if (self)
                self->refreshReplied(nullptr);
        });
}

// A null body stands for a request that failed in transport, and takes the same branch as a body
// that is not a JSON object.
void QEVMENLIOImageSearchModel::refreshReplied(const QByteArray* body) {
    m_isOperating = false;
    // The partner's status is not consulted: whatever the result holds is kept.
    if (const std::optional<QJsonObject> reply = body ? QEVJSON::objectOf(*body) : std::nullopt)
        storeRecords(*reply);
    else
        qCInfo(lcFalen) << "photo questions: the history could not be refreshed";
    Q_EMIT didRefreshWithSearchIdArray(this, fetchLocalLatestImageSearchHistory());
}

void QEVMENLIOImageSearchModel::fetchLoadMoreImageSearchHistory() {
    if (m_isOperating)
        return;
    m_isOperating = true;
    if (!QEVNetworkMonitor::isReachable()) {
        // m_isOperating stays set during the wait, so further fetches are dropped until loadMore()
        // runs. With the model as context, the timer's call is cancelled if the model is destroyed
        // first.
        QTimer::singleShot(kOfflineLoadMoreMsec, this, [this] { loadMore(); });
        return;
    }
    QPointer<QEVMENLIOImageSearchModel> self(this);
    QEVHttpEngine::getImageSearchHistoryWithLastImageSearchId(
        m_maxRefreshImageSearchId, QEVSetting::sharedSetting()->userId(),
        [self](const QByteArray& body) {
            if (self)
                self->loadMoreReplied(&body);
        },
        [self](const QEVHttpError&) {
            if (self)
                self->loadMoreReplied(nullptr);
        });
}

void QEVMENLIOImageSearchModel::loadMoreReplied(const QByteArray* body) {
    m_isOperating = false;
    const std::optional<QJsonObject> reply = body ? QEVJSON::objectOf(*body) : std::nullopt;
    if (!reply) {
        // No answer to go by: the table's next page, as offline.
        qCInfo(lcFalen) << "photo questions: an older history page could not be fetched";
        Q_EMIT didLoadMoreWithSearchIdArray(this, fetchLocalFormerImageSearchHistory());
        return;
    }
    // Tested before anything is stored, so a refused reply leaves table, list and bound unchanged.
    if (intValueForKey(reply->toVariantMap(), QStringLiteral("status")) != 0) {
        Q_EMIT loadMoreFailed(QStringLiteral("查询失败"));
        return;
    }
    storeRecords(*reply);
    Q_EMIT didLoadMoreWithSearchIdArray(this, fetchLocalFormerImageSearchHistory());
}

void QEVMENLIOImageSearchModel::loadMore() {
    m_isOperating = false;
    Q_EMIT didLoadMoreWithSearchIdArray(this, fetchLocalFormerImageSearchHistory());
}
