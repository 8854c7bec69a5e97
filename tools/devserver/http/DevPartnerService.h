#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QHttpServer;
class QHttpServerRequest;

namespace falen::devserver {

//! The photo-question partner on loopback: takes question pictures, answers polls for results
//! and lists a user's history. Requests must carry the partner's client id and the RC4 key of
//! their signed field.
class DevPartnerService : public QObject {
    Q_OBJECT
public:
    struct Question {
        qint64 imageSearchId = 0;
        qint64 userId = 0;
        QString imageName;
        QByteArray picture;
        QDateTime time;
        int polls = 0;
    };

    //! `unsolvedPolls`: how many result polls of a question answer "not figured out" first.
    explicit DevPartnerService(int unsolvedPolls = 0, QObject* parent = nullptr);
    ~DevPartnerService() override;

    quint16 listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    const QList<Question>& questions() const { return m_questions; }

private:
    QJsonObject submit(const QHttpServerRequest& request);
    QJsonObject result(const QHttpServerRequest& request);
    QJsonObject history(const QHttpServerRequest& request);
    QJsonObject record(const Question& question, bool figuredOut) const;

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    int m_unsolvedPolls = 0;
    qint64 m_nextId = 7001;
    QList<Question> m_questions;
};

} // namespace falen::devserver
