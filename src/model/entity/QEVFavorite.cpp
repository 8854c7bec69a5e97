#include "model/entity/QEVFavorite.h"

QString QEVFavorite::description() const
{
    return QStringLiteral("<QEVFavorite, %1, favoriteID:%2, authorId:%3, authorName:%4, type:%5, "
                          "content:%6, time:%7, avatarURL:%8>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)))
        .arg(favoriteID)
        .arg(authorId)
        .arg(authorName)
        .arg(type)
        .arg(content, time.toString(Qt::ISODate), avatarURL);
}
