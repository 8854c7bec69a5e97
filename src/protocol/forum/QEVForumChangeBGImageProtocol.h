#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QByteArray>
#include <QString>

//! Changes a board's cover picture (0x4117 -> 0x4118, result only).
class QEVForumChangeBGImageProtocol : public QEVProtocol {
public:
    qint64 forumId = 0;
    QString imageSuffix;
    QByteArray image;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
