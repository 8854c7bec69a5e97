/*
 * Takes one picture through an upload and a chain of result requests until the question is
 * answered or given up. uploadReplied() draws the question's id from the upload reply and starts
 * the polling; pollReplied() then either ends the search or sends the next request. No timer runs
 * between polls, so the pace is set by the partner's replies. m_stopped is tested again at each
 * step, which lets a slot call stop() from within a signal.
 */
#include "model/models/QEVMENLIOQuestionSearch.h"

#include "entity/QEVMNLIOAnswerModel.h"
#include "foundation/QEVJSON.h"
#include "foundation/QEVLog.h"
#include "foundation/Utils.h"
#include "network/QEVHttpEngine.h"
#include "network/QEVHttpError.h"
#include "network/QEVHttpRequest.h"

#include <QJsonArray>
#include <QJsonObject>

QEVMENLIOQuestionSearch::QEVMENLIOQuestionSearch(qint64 userId, QObject* parent)
    : QObject(parent)
    , m_userId(userId) {}

QEVMENLIOQuestionSearch::~QEVMENLIOQuestionSearch() = default;

void QEVMENLIOQuestionSearch::stop() {
    m_stopped = true;
}

// Transport errors arrive here without a stop test of their own, so this one keeps a stopped
// search silent.
void QEVMENLIOQuestionSearch::fail(Failure reason) {
    if (!m_stopped)
        Q_EMIT failed(reason);
}

QEVMENLIOQuestionSearch::Failure QEVMENLIOQuestionSearch::failureOf(const QEVHttpError& error) {
    // -1: the engine built no request (an unreadable picture, an unusable address).
    if (error.code == -1)
        return Failure::NotSent;
    // A status above 0 means that an HTTP answer came: 503 gives ServiceFault, 0 gives
    // Unreachable.
    return error.httpStatus > 0 ? Failure::ServiceFault : Failure::Unreachable;
}

void QEVMENLIOQuestionSearch::submitQuestionsImageWithFilePath(const QString& path) {
    if (m_stopped)
        return;
    QPointer<QEVMENLIOQuestionSearch> self(this);
    QEVHttpEngine::submitQuestionImageWithUserId(
        m_userId, path, Utils::fileNameByPath(path),
        [self](QEVHttpRequest* request) {
            if (!request || !self)
                return;
            // With the search as context object, the connection ends when the search is destroyed,
            // even if the request lives on.
            QObject::connect(request, &QEVHttpRequest::uploadProgress, self,
                             [self](qint64 sent, qint64 total) {
                                 // The total is a divisor, so only a positive one is reported.
                                 // Both numbers become doubles first: 512 of 2048 gives 0.25,
                                 // where integer division would give 0.
                                 if (self && !self->m_stopped && total > 0)
                                     Q_EMIT self->uploadProgress(double(sent) / double(total));
                             });
        },
        [self](const QByteArray& body) {
            if (self)
                self->uploadReplied(body);
        },
        [self](const QEVHttpError& error) {
            if (!self)
                return;
            qCInfo(lcFalen) << "photo question: the upload failed:" << error.code
                            << error.httpStatus;
            self->fail(failureOf(error));
        });
}

void QEVMENLIOQuestionSearch::uploadReplied(const QByteArray& body) {
    if (m_stopped)
        return;
    // The lookups need no checks in between, because toObject() turns a missing or wrongly typed
    // result into an empty object. The id then passes through the record type's constructor, like
    // the ids in poll replies, so both are read by one rule.
    const std::optional<QJsonObject> reply = QEVJSON::objectOf(body);
    const QJsonValue id = reply ? reply->value(QLatin1String("result"))
                                      .toObject()
                                      .value(QLatin1String("image_search_id"))
                                : QJsonValue();
    // Polling for id 0 would only ask about nobody's question.
    const qint64 searchId =
        QEVMNLIOAnswerModel(QJsonObject{{QStringLiteral("image_search_id"), id}}).image_search_id;
    if (searchId == 0) {
        qCInfo(lcFalen) << "photo question: the upload reply names no question";
        fail(Failure::ServiceFault);
        return;
    }
    // Announced before the first poll: if a slot calls stop() here, the call below returns without
    // sending.
    Q_EMIT uploaded(searchId);
    getImageSearchResultWithSearchIds(QString::number(searchId));
}

// Sends one request; the repetition comes from pollReplied(). The ids travel with the callback so
// that a reply naming no question can be followed by the same request.
void QEVMENLIOQuestionSearch::getImageSearchResultWithSearchIds(const QString& imageSearchIds) {
    if (m_stopped)
        return;
    QPointer<QEVMENLIOQuestionSearch> self(this);
    QEVHttpEngine::getImageSearchResultWithUserId(
        m_userId, imageSearchIds,
        [self, imageSearchIds](const QByteArray& body) {
            if (self)
                self->pollReplied(body, imageSearchIds);
        },
        [self](const QEVHttpError& error) {
            if (!self)
                return;
            qCInfo(lcFalen) << "photo question: a result request failed:" << error.code
                            << error.httpStatus;
            self->fail(failureOf(error));
        });
}

void QEVMENLIOQuestionSearch::pollReplied(const QByteArray& body, const QString& imageSearchIds) {
    if (m_stopped)
        return;
    ++m_searchCycleCount;
    const std::optional<QJsonObject> reply = QEVJSON::objectOf(body);
    if (!reply) {
        qCInfo(lcFalen) << "photo question: a result reply is not JSON";
        fail(Failure::ServiceFault);
        return;
    }
    // The partner's status and message are not shown: the record alone decides.
    const QJsonArray results = reply->value(QLatin1String("result")).toArray();
    // Only the first entry counts. Without one the record is built from an empty object, so a
    // single test below serves both cases.
    const bool hasRecord = !results.isEmpty() && results.first().isObject();
    const QEVMNLIOAnswerModel record(hasRecord ? results.first().toObject() : QJsonObject());
    if (record.isFiguredOut()) {
        Q_EMIT answered(record);
        return;
    }
    // Tested after the answer, so the 11th reply may still bring one; if it does not, no 12th
    // request goes out.
    if (m_searchCycleCount >= kMaxPollReplies) {
        fail(Failure::NotReadable);
        return;
    }
    // A reply without a record (or without an id) keeps asking about the same question.
    const QString next = hasRecord && record.image_search_id != 0
                             ? QString::number(record.image_search_id)
                             : imageSearchIds;
    getImageSearchResultWithSearchIds(next);
}
