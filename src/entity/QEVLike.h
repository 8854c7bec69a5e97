#pragma once

#include <QDateTime>
#include <QString>

//! One user's like of a board topic.
struct QEVLike {
    qint64 topicId = 0;
    QDateTime time;
    qint64 author = 0;
    QString authorName;

    QString description() const;
};
