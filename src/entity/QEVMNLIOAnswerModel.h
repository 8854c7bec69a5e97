#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

//! One photo question as the answering partner describes it; also a row of the local history.
struct QEVMNLIOAnswerModel {
    QEVMNLIOAnswerModel() = default;
    //! From one record of the partner's "result" array; missing keys leave fields unset.
    explicit QEVMNLIOAnswerModel(const QJsonObject& record);

    //! 1 when the partner found an answer.
    qint8 is_figured_out = 0;
    qint64 image_search_id = 0;
    QString answer_html_content;
    QString subject;
    qint64 cost_time = 0;
    QString grade;
    QString knowledge_point;
    QString abstract;
    QString question_type;
    QString image_url;
    QString thumb_image_url;
    QDateTime timestamp;

    bool isFiguredOut() const { return is_figured_out == 1; }
    QString description() const;
};
