#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

//! The weekly course table as the server keeps it: 7 days (Monday first) of 9 lesson names.
using QEVCourseTable = QList<QStringList>;

namespace QEVCourseTableRules {

inline constexpr int kDays = 7;
inline constexpr int kLessons = 9;

//! Reads a course-table text. A text whose top-level value has no entries (an empty array or
//! object, or no JSON at all) gives an empty table; 7 arrays of 9 entries give the table, an
//! entry that is not a string read as ""; any other shape gives nothing, and the table shown
//! stays.
std::optional<QEVCourseTable> read(const QString& text);
//! 7 days of 9 empty names.
QEVCourseTable emptyTable();
//! The table as indented JSON.
QString write(const QEVCourseTable& table);
//! The day button of a date: 1 Monday ... 7 Sunday.
int dayOfDate(const QDate& date);
//! "今天是2016年3月1日 星期二": Gregorian year, month and day as plain numbers and the weekday.
QString dateLine(const QDate& date);
//! "第一节课" ... "第九节课" for rows 0 to 8.
QString lessonTitle(int row);
//! The name a row shows for the day (1-7): "" when the table is empty or has no such entry.
QString lessonName(const QEVCourseTable& table, int day, int row);

} // namespace QEVCourseTableRules
