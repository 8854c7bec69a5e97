#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QEVMessagePacket;

//! One administrator notice, received or sent by the user.
struct QEVMasterMessage {
    //! The server's id; pages ask for the notices older than an id.
    qint64 messageId = 0;
    qint8 type = 0;
    qint64 author = 0;
    QString authorName;
    QString authorURL;
    QString content;
    //! Pictures announced in the packet; 0 for records rebuilt from the store.
    qint8 imgCount = 0;
    //! Thumbnails and full-size pictures, entry i of one belonging to entry i of the other.
    QStringList thumbUrl;
    QStringList imgUrl;
    QDateTime time;

    //! Fills the record from the packet at its read position and leaves the position after it.
    //! A packet that ends inside the record raises QEVPacketRangeError (the list codecs catch it).
    void read(QEVMessagePacket& packet);
    QString description() const;
};
