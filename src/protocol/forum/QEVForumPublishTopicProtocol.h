#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

//! Publishes a topic (0x4105 -> 0x4106, result only).
class QEVForumPublishTopicProtocol : public QEVProtocol {
public:
    //! ForumTopicType; the posting screen sends 1.
    qint8 type = 1;
    qint64 forumId = 0;
    QString text;
    //! One suffix per picture ("webp").
    QStringList imageSuffixs;
    //! The pictures' bytes.
    QList<QByteArray> image;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
