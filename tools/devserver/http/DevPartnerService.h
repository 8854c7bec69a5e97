#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace falen::devserver {

//! The photo-question partner on loopback: takes question pictures, answers polls for results,
//! lists a user's history and serves the question pictures its records name. Requests must carry
//! the partner's client id and the RC4 key of their signed field. Faults for tests: an operation
//! may fail at the transport (HTTP 503), answer with a body that is not JSON, and every reply may
//! come late.
class DevPartnerService : public QObject {
    Q_OBJECT
public:
    //! The three operations, as the fault options name them.
    enum class Operation { Submit, Result, History };

    struct Options {
        //! How many result polls of a question answer "not figured out" first (negative: never
        //! solved).
        int unsolvedPolls = 0;
        QSet<Operation> failing;
        QSet<Operation> notJson;
        int replyDelayMs = 0;
    };

    struct Question {
        qint64 imageSearchId = 0;
        qint64 userId = 0;
        QString imageName;
        QByteArray picture;
        QDateTime time;
        int polls = 0;
        //! A question of the seeded history that was never answered.
        bool unanswerable = false;
    };

    explicit DevPartnerService(const Options& options, QObject* parent = nullptr);
    //! `unsolvedPolls` as in Options, no faults.
    explicit DevPartnerService(int unsolvedPolls = 0, QObject* parent = nullptr);
    ~DevPartnerService() override;

    //! "submit", "result" or "history"; nothing for any other name.
    static std::optional<Operation> operationNamed(const QString& name);

    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    const QList<Question>& questions() const { return m_questions; }
    //! Requests received per operation (counted before faults and delays).
    int requestCount(Operation operation) const;
    //! `count` older questions of `userId`, one an hour back from now, every seventh without an
    //! answer; their ids lie below those of new questions.
    void seedHistory(qint64 userId, int count);
    //! The fixture's "photoQuestions": [{"userId", "count"}].
    void seedFromFixture(const QJsonObject& fixture);

private:
    void answer(Operation operation, const QHttpServerRequest& request,
                QHttpServerResponder&& responder);
    QJsonObject submit(const QHttpServerRequest& request);
    QJsonObject result(const QHttpServerRequest& request);
    QJsonObject history(const QHttpServerRequest& request);
    QJsonObject record(const Question& question, bool figuredOut) const;
    //! The answer page of a solved question: its topic's solution, named by its picture.
    static QString answerPage(const Question& question);
    bool isSolved(const Question& question) const;
    void picture(const QString& name, QHttpServerResponder&& responder) const;

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    Options m_options;
    qint64 m_nextId = 7001;
    qint64 m_nextSeedId = 5001;
    QList<Question> m_questions;
    QHash<int, int> m_requests;
};

} // namespace falen::devserver
