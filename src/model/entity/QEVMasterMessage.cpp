/*
 * Renders a message as text for diagnosis, with the object's address, which tells apart two
 * objects holding the same message, and the time in ISO form.
 */
#include "model/entity/QEVMasterMessage.h"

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
