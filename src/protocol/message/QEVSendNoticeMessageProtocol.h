#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

//! Sends an administrator notice (0x6103 -> 0x6104, the new notice's id).
class QEVSendNoticeMessageProtocol : public QEVProtocol {
public:
    //! The receiver selection as JSON text.
    QString receiverIDs;
    qint64 schoolId = 0;
    QString text;
    //! One suffix per picture; the two lists have the same length.
    QStringList imageSuffixs;
    QList<QByteArray> images;
    qint64 sendMsgId = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
