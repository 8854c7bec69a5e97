/*
 * Builds one answer from a JSON record whose values may be missing or of varying type. The
 * constructor passes each plain field through int64Of or textOf, which turn unusable input into 0
 * or a null string instead of failing. Pictures and the time are handled apart, because they keep
 * their defaults when absent.
 */
#include "entity/QEVMNLIOAnswerModel.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

// The partner sends ids as numbers or as decimal strings.
qint64 int64Of(const QJsonValue& v)
{
    // The integer parse comes first because a double cannot hold every id above 2^53 exactly. Only
    // when it fails is the text read as a decimal: "12.7" gives 12, and "abc" gives 0.
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        return qint64(std::trunc(v.toString().toDouble()));
    }
    if (v.isDouble())
        return qint64(std::trunc(v.toDouble()));
    return 0;
}

// Unlike the ids, texts are not converted: a number under a text key gives a null string, just as
// a missing key does.
QString textOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

} // namespace

QEVMNLIOAnswerModel::QEVMNLIOAnswerModel(const QJsonObject& record)
{
    answer_html_content = textOf(record, "answer_html_content");
    image_search_id = int64Of(record.value(QLatin1String("image_search_id")));
    is_figured_out = qint8(int64Of(record.value(QLatin1String("is_figured_out"))));
    cost_time = int64Of(record.value(QLatin1String("cost_time")));
    subject = textOf(record, "subject");
    grade = textOf(record, "grade");
    knowledge_point = textOf(record, "knowledge_point");
    abstract = textOf(record, "abstract");
    question_type = textOf(record, "question_type");
    // Position decides the meaning: entry 0 is the picture, entry 1 its thumbnail. A value that is
    // not an array reads as an empty one, so both addresses stay unset.
    const QJsonArray images = record.value(QLatin1String("image_url")).toArray();
    if (images.size() > 0 && images.at(0).isString())
        image_url = images.at(0).toString();
    if (images.size() > 1 && images.at(1).isString())
        thumb_image_url = images.at(1).toString();
    // Counted in seconds. The type check keeps a missing stamp as an invalid date; without it
    // int64Of would give 0, which is 1 January 1970.
    const QJsonValue stamp = record.value(QLatin1String("timestamp"));
    if (stamp.isDouble() || stamp.isString())
        timestamp = QDateTime::fromSecsSinceEpoch(int64Of(stamp));
}

QString QEVMNLIOAnswerModel::description() const
{
    return QStringLiteral("<QEVMNLIOAnswerModel, %1, answer_html_content:%2, image_search_id:%3, "
                          "is_figured_out:%4, cost_time:%5, subject:%6, grade:%7, "
                          "knowledge_point:%8, abstract:%9, question_type:%10, image_url:%11, "
                          "thumb_image_url:%12, timestamp:%13>")
        .arg(QString::asprintf("%p", static_cast<const void*>(this)), answer_html_content)
        .arg(image_search_id)
        .arg(is_figured_out)
        .arg(cost_time)
        .arg(subject, grade, knowledge_point, abstract, question_type, image_url,
             thumb_image_url)
        .arg(timestamp.isValid() ? timestamp.toSecsSinceEpoch() : 0);
}
