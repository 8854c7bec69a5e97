/*
 * Converts favourites between their wire record, their JSON content text and the one-line text of
 * a list row. unPack stores the content as raw JSON text without looking into it; listSummary
 * parses that text through FavoriteContent::read each time it is called. make writes the same keys
 * that read looks up, so a content built here can be read back. read accepts looser input than
 * make produces, such as numbers in place of strings.
 */
#include "entity/QEVFavorite.h"

#include "network/QEVMessagePacket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

QString textOf(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers go through qint64 because QString::number(double) keeps six significant
        // digits: 1500000 gives "1500000" here, not "1.5e+06". A fraction such as 2.5 gives "2.5".
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    // Missing keys, booleans, null, arrays and objects all end here as an empty string that is not
    // null.
    return QStringLiteral("");
}

} // namespace

QString FavoriteContent::make(FavoriteType type, const QString& text, const QString& url,
                              int length)
{
    QJsonObject o;
    switch (type) {
    case FavoriteType::Text:
        o.insert(QStringLiteral("text"), text);
        break;
    case FavoriteType::Image:
        o.insert(QStringLiteral("text"), QStringLiteral("图片"));
        o.insert(QStringLiteral("url"), url);
        break;
    case FavoriteType::Voice:
        o.insert(QStringLiteral("text"), QStringLiteral("录音"));
        o.insert(QStringLiteral("url"), url);
        // The length is written as a JSON string, so 7 becomes "7"; read accepts both that form
        // and a plain number.
        o.insert(QStringLiteral("length"), QString::number(length));
        break;
    case FavoriteType::Link:
    case FavoriteType::PublicLink:
        o.insert(QStringLiteral("text"), text);
        o.insert(QStringLiteral("url"), url);
        break;
    default:
        break;
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

FavoriteContent FavoriteContent::read(const QString& content)
{
    FavoriteContent out;
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8());
    // Unparsable text and a top-level array both stop here, with valid still false and both texts
    // empty but not null.
    if (!doc.isObject()) {
        out.text = QStringLiteral("");
        out.url = QStringLiteral("");
        return out;
    }
    const QJsonObject o = doc.object();
    out.valid = true;
    out.text = textOf(o.value(QLatin1String("text")));
    out.url = textOf(o.value(QLatin1String("url")));
    // A number is truncated (7.9 gives 7) and a string is trimmed first (" 12 " gives 12); a
    // string that is no integer gives 0.
    const QJsonValue length = o.value(QLatin1String("length"));
    if (length.isDouble())
        out.length = int(length.toDouble());
    else if (length.isString())
        out.length = length.toString().trimmed().toInt();
    return out;
}

std::pair<QString, QString> FavoriteContent::imageAddresses(const QString& url)
{
    // "a#b#c" gives {a, c}, the middle part being ignored; "a" gives {a, a}.
    const QStringList parts = url.split(QLatin1Char('#'));
    if (parts.size() >= 2)
        return {parts.first(), parts.last()};
    return {url, url};
}

QString QEVFavorite::listSummary() const
{
    const FavoriteContent c = FavoriteContent::read(content);
    // The stored type may hold a value outside the enum; no case matches then and the plain
    // content text is returned.
    switch (FavoriteType(type)) {
    case FavoriteType::Text:
        return c.text;
    case FavoriteType::Image:
        return QStringLiteral("[图片]");
    case FavoriteType::Voice:
        return QStringLiteral("[录音]");
    case FavoriteType::Link:
    case FavoriteType::PublicLink:
        return QStringLiteral("[链接]") + c.text;
    case FavoriteType::Video:
        return QStringLiteral("[视频]");
    }
    return c.text;
}

void QEVFavorite::unPack(QEVMessagePacket& packet)
{
    // The reads must stay in this order, since each one takes the next bytes of the record.
    favoriteID = packet.readLong();
    authorId = packet.readLong();
    authorName = packet.readUTF8String();
    type = packet.readByte();
    content = packet.readUTF8String();
    // Milliseconds on the wire; whole seconds (truncated toward zero) are kept.
    time = QDateTime::fromSecsSinceEpoch(packet.readLong() / 1000);
    avatarURL = packet.readUTF8String();
}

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
