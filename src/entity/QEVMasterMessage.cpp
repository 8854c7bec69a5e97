/*
 * Decodes one administrator notice from a packet, reading the fields strictly in wire order. The
 * picture count read midway decides how many address pairs follow before the time text, so a wrong
 * count would shift everything after it.
 */
#include "entity/QEVMasterMessage.h"

#include "network/QEVMessagePacket.h"

#include <QCalendar>

void QEVMasterMessage::read(QEVMessagePacket& packet)
{
    messageId = packet.readLong();
    type = packet.readByte();
    author = packet.readLong();
    authorName = packet.readUTF8String();
    authorURL = packet.readUTF8String();
    content = packet.readUTF8String();
    imgCount = packet.readByte();
    // Cleared first so that a record being filled again does not keep earlier pictures when the
    // new notice has none.
    thumbUrl.clear();
    imgUrl.clear();
    // The count is a signed byte; zero and negative values both mean that no pairs are read.
    if (imgCount >= 1) {
        QStringList thumbs;
        QStringList images;
        thumbs.reserve(imgCount);
        images.reserve(imgCount);
        // Addresses alternate on the wire: for a count of 2 the order is thumbnail 0, picture 0,
        // thumbnail 1, picture 1.
        for (int i = 0; i < imgCount; ++i) {
            thumbs.append(packet.readUTF8String());
            images.append(packet.readUTF8String());
        }
        thumbUrl = thumbs;
        imgUrl = images;
    }
    // Notice times travel as text in the device's time zone. The digits are Gregorian whatever
    // calendar and language the device is set to, so they are read with fixed ones.
    const QString when = packet.readUTF8String();
    // Empty text, or text that does not fit the pattern, gives an invalid time.
    time = when.isEmpty() ? QDateTime()
                          : QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                                  QCalendar(QCalendar::System::Gregorian));
}

QString QEVMasterMessage::description() const
{
    return QStringLiteral("<QEVMasterMessage, %1, messageId:%2, type:%3, author:%4, authorName:%5, "
                          "authorURL:%6, content:%7, imgCount:%8, time:%9>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(messageId)
        .arg(type)
        .arg(author)
        .arg(authorName, authorURL, content)
        .arg(imgCount)
        .arg(time.toString(Qt::ISODate));
}
