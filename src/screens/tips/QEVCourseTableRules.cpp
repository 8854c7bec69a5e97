/*
 * Converts a course table between its JSON text and lists of lesson names, and makes the Chinese
 * labels for dates and lessons. Days are numbered from 1, Monday first, and lesson rows from 0. A
 * table that was read either has no days at all or is a full grid of kDays by kLessons.
 */
#include "screens/tips/QEVCourseTableRules.h"

#include <QCalendar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace QEVCourseTableRules {

namespace {

const char16_t* const kNumerals[] = {u"一", u"二", u"三", u"四", u"五",
                                     u"六", u"七", u"八", u"九"};
// By Qt's day of the week, Monday first.
const char16_t* const kWeekdays[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                     u"星期五", u"星期六", u"星期日"};

} // namespace

std::optional<QEVCourseTable> read(const QString& text) {
    // Distinguishes two outcomes: no entries gives an empty table, while JSON of the wrong shape
    // gives nullopt.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // A text that is not JSON counts as one without entries.
    if (document.isNull() || (document.isArray() && document.array().isEmpty())
        || (document.isObject() && document.object().isEmpty()))
        return QEVCourseTable();
    if (!document.isArray() || document.array().size() != kDays)
        return std::nullopt;
    QEVCourseTable table;
    for (const QJsonValue& day : document.array()) {
        if (!day.isArray() || day.toArray().size() != kLessons)
            return std::nullopt;
        QStringList names;
        // A lesson that is not a string becomes an empty name, so the later lessons keep their row
        // numbers.
        for (const QJsonValue& lesson : day.toArray())
            names << (lesson.isString() ? lesson.toString() : QString());
        table << names;
    }
    return table;
}

QEVCourseTable emptyTable() {
    // A full grid of blank names, unlike the table without days that read() returns.
    return QEVCourseTable(kDays, QStringList(kLessons, QString()));
}

QString write(const QEVCourseTable& table) {
    QJsonArray days;
    for (const QStringList& day : table)
        days.append(QJsonArray::fromStringList(day));
    return QString::fromUtf8(QJsonDocument(days).toJson(QJsonDocument::Indented));
}

int dayOfDate(const QDate& date) {
    return date.dayOfWeek(QCalendar(QCalendar::System::Gregorian));
}

QString dateLine(const QDate& date) {
    const QCalendar gregorian(QCalendar::System::Gregorian);
    const QCalendar::YearMonthDay parts = gregorian.partsFromDate(date);
    // Qt gives 0 for an invalid date; the clamp makes that 1, so the index below stays at 0 or
    // above. kDays must not exceed the seven names.
    const int weekday = std::clamp(dayOfDate(date), 1, kDays);
    return QStringLiteral("今天是%1年%2月%3日 %4")
        .arg(parts.year)
        .arg(parts.month)
        .arg(parts.day)
        .arg(QString::fromUtf16(kWeekdays[weekday - 1]));
}

QString lessonTitle(int row) {
    // Row 0 gives "第一节课"; kLessons must not exceed the nine numerals.
    if (row < 0 || row >= kLessons)
        return QString();
    return QStringLiteral("第%1节课").arg(QString::fromUtf16(kNumerals[row]));
}

QString lessonName(const QEVCourseTable& table, int day, int row) {
    // Day 1, row 0 is Monday's first lesson. A table without days fails this check for every day,
    // and value() covers rows out of range.
    if (day < 1 || day > table.size())
        return QString();
    return table.at(day - 1).value(row);
}

} // namespace QEVCourseTableRules
