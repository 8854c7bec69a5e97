#pragma once

#include "entity/QEVMNLIOAnswerModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QEVHttpRequest;
struct QEVHttpError;

//! One photo question on its way to an answer: the picture is uploaded to the partner, then the
//! partner is asked for the result again and again, each request going out once the previous
//! reply was handled, until a reply carries an answer or kMaxPollReplies replies came without
//! one. Every way it can end ends in answered() or failed(), which says what failed: the partner
//! could not read the question only when it answered every poll without an answer; a partner that
//! could not be reached, answered with an HTTP error or answered something unreadable failed
//! itself. After stop() (the screen went away) nothing is sent and late replies touch nothing.
class QEVMENLIOQuestionSearch : public QObject {
    Q_OBJECT
public:
    //! Replies without an answer after which the question counts as not understood.
    static constexpr qint64 kMaxPollReplies = 11;

    //! Why a question ended without an answer.
    enum class Failure {
        //! The partner answered every poll, none with an answer: the picture was not readable.
        NotReadable,
        //! No answer came from the partner at all (no network, the service down, a timeout).
        Unreachable,
        //! The partner answered with an HTTP error, or with something that is not its reply.
        ServiceFault,
        //! The picture could not be read here, or the partner's address is not usable.
        NotSent,
    };
    Q_ENUM(Failure)

    QEVMENLIOQuestionSearch(qint64 userId, QObject* parent = nullptr);
    ~QEVMENLIOQuestionSearch() override;

    //! Uploads the JPEG at `path` (named after the part after its last "/").
    void submitQuestionsImageWithFilePath(const QString& path);
    //! Asks the partner once for the result of `imageSearchIds`.
    void getImageSearchResultWithSearchIds(const QString& imageSearchIds);
    //! Poll replies received so far.
    qint64 searchCycleCount() const { return m_searchCycleCount; }
    //! No request goes out any more and replies under way are ignored.
    void stop();
    bool isStopped() const { return m_stopped; }

Q_SIGNALS:
    //! Fraction of the picture sent, 0 to 1.
    void uploadProgress(double fraction);
    //! The partner took the picture; polling starts.
    void uploaded(qint64 imageSearchId);
    void answered(const QEVMNLIOAnswerModel& record);
    void failed(QEVMENLIOQuestionSearch::Failure reason);

private:
    void uploadReplied(const QByteArray& body);
    void pollReplied(const QByteArray& body, const QString& imageSearchIds);
    void fail(Failure reason);
    //! What a transport error of a request means for the question.
    static Failure failureOf(const QEVHttpError& error);

    qint64 m_userId;
    qint64 m_searchCycleCount = 0;
    bool m_stopped = false;
};
