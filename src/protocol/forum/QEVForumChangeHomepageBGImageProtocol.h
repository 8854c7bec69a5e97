#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QByteArray>
#include <QString>

//! Changes the cover of the user's personal page (0x4125 -> 0x4126, result only).
class QEVForumChangeHomepageBGImageProtocol : public QEVProtocol {
public:
    QString imageSuffix;
    QByteArray image;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
