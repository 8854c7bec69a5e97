/*
 * Checks how dates become text and back: age labels, pattern formatting and parsing, milliseconds
 * since the epoch, and distances in days. Labels and day distances take kNow as an argument, so
 * their results do not depend on when the tests run. Patterns follow ICU's default locale, which
 * is state of the whole process; one test switches it step by step and puts it back at its end.
 * Failed parsing shows as std::nullopt, while formatting an invalid date gives an empty string.
 */
#include "foundation/Utils.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <optional>

namespace {

// A fixed local "now"; expected clock texts come from Qt's own formatting of the same instant.
const QDateTime kNow(QDate(2026, 6, 15), QTime(20, 0, 0));

TEST(UtilsDateTest, TimeLabelTextByAge)
{
    struct Case {
        qint64 secondsAgo;
        QString text; // empty: derived below from the date
        const char* qtPattern;
    };
    // The rows sit on both sides of each change of wording. Units round to the nearest: 29 min 40
    // s reads as 30 minutes, and 30 minutes already as 1 hour. The day words go by elapsed time
    // and not by the calendar: 12 hours before 20:00 is 08:00 on the same date, yet it is labelled
    // 昨天, and 37 hours (1.54 days) is labelled 前天.
    const Case cases[] = {
        {29, QStringLiteral("刚刚"), nullptr},
        {0, QStringLiteral("刚刚"), nullptr},
        {31, QStringLiteral("1分钟前"), nullptr},
        {29 * 60 + 40, QStringLiteral("30分钟前"), nullptr},
        {30 * 60, QStringLiteral("1小时前"), nullptr},
        {4 * 3600 + 29 * 60, QStringLiteral("4小时前"), nullptr},
        {4 * 3600 + 30 * 60, QString(), "HH:mm"},
        {11 * 3600, QString(), "HH:mm"},
        {12 * 3600, QString(), "'昨天 'HH:mm"},
        {13 * 3600, QString(), "'昨天 'HH:mm"},
        {37 * 3600, QString(), "'前天 'HH:mm"},
        {60 * 3600, QString(), "MM-dd HH:mm"}, // 2.5 days
        {364 * 86400, QString(), "MM-dd HH:mm"},
        {365 * 86400, QString(), "yyyy-MM-dd"},
        {-60, QString(), "MM-dd"},             // one minute ahead
        {-3 * 86400, QString(), "MM-dd"},
    };
    for (const Case& c : cases) {
        // A negative age lands ahead of kNow: -60 gives 20:01.
        const QDateTime date = kNow.addSecs(-c.secondsAgo);
        const QString expected =
            c.qtPattern ? date.toString(QString::fromUtf8(c.qtPattern)) : c.text;
        EXPECT_EQ(Utils::timeLabelText(date, kNow), expected) << c.secondsAgo;
    }
}

TEST(UtilsDateTest, RelativeRefreshKeepsOlderTexts)
{
    // 16:00, so the second refresh below, at 20:45, sees an age of 4 h 45 min.
    const QDateTime date = kNow.addSecs(-4 * 3600);
    EXPECT_EQ(Utils::relativeTimeText(date, kNow), QStringLiteral("4小时前"));
    // Past 4.5 hours a refresh has nothing new: the label keeps "4小时前".
    EXPECT_EQ(Utils::relativeTimeText(date, kNow.addSecs(45 * 60)), std::nullopt);
    // A date ahead of now: "MM-dd" when set, the distance either way on the next refresh.
    const QDateTime ahead = kNow.addSecs(2 * 3600);
    EXPECT_EQ(Utils::timeLabelText(ahead, kNow), ahead.toString(QStringLiteral("MM-dd")));
    // Five seconds on, the distance is 7195 s, which still rounds to 2 hours.
    EXPECT_EQ(Utils::relativeTimeText(ahead, kNow.addSecs(5)), QStringLiteral("2小时前"));
}

TEST(UtilsDateTest, FormatsAndParsesPatterns)
{
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(Utils::stringFromDate(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              QStringLiteral("2026-03-04 05:06:07"));
    EXPECT_EQ(Utils::stringFromDate(date, QStringLiteral("yyyy年M月d日")),
              QStringLiteral("2026年3月4日"));
    EXPECT_EQ(Utils::stringFromDate(QDateTime(), QStringLiteral("yyyy")), QStringLiteral(""));
    // QString compares null and empty as equal, so the line above would accept either; this one
    // pins the result to a non-null string.
    EXPECT_FALSE(Utils::stringFromDate(QDateTime(), QStringLiteral("yyyy")).isNull());

    EXPECT_EQ(Utils::dateFromString(QStringLiteral("2026-03-04 05:06:07"),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              date);
    EXPECT_EQ(Utils::dateFromString(QString(), QStringLiteral("yyyy")), std::nullopt);
    // A lenient parser would roll month 13 and day 45 over into a later date; the text has to be
    // refused instead.
    EXPECT_EQ(Utils::dateFromString(QStringLiteral("2026-13-45 05:06:07"),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              std::nullopt);
    // The pattern must account for the whole text: a valid date followed by anything else is no
    // match.
    EXPECT_EQ(Utils::dateFromString(QStringLiteral("2026-03-04 05:06:07 trailing"),
                                    QStringLiteral("yyyy-MM-dd HH:mm:ss")),
              std::nullopt);
    EXPECT_EQ(Utils::dateFromString(QStringLiteral("yesterday"), QStringLiteral("yyyy-MM-dd")),
              std::nullopt);
}

TEST(UtilsDateTest, APatternUsedAgainFollowsTheDefaultLocaleAndKeepsNothingFromEarlierCalls)
{
    // One pattern through failed and good parses and formats, under two default locales in turn:
    // each answer is the one a first use of the pattern would give.
    const icu::Locale before = icu::Locale::getDefault();
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString full = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString weekday = QStringLiteral("EEEE");
    // One call in the sequence: a parse when `parse` is set, checked against `parsed`, otherwise a
    // format, checked against `formatted`.
    struct Step {
        const char* locale;
        const char* parse; // nullptr: format `date` with the pattern instead
        const QString* pattern;
        std::optional<QDateTime> parsed;
        const char* formatted;
    };
    // The order matters. The weekday pattern runs under en_US, zh_CN and en_US again, so a
    // formatter kept by pattern alone would answer "Wednesday" where 星期三 is due. The refused texts
    // come before good uses of the same pattern, where fields left over from them would show.
    const Step steps[] = {
        {"en_US", nullptr, &weekday, {}, "Wednesday"},
        {"en_US", "2026-02-30 05:06:07", &full, std::nullopt, nullptr},
        {"en_US", "2026-03-04 05:06", &full, std::nullopt, nullptr},
        {"en_US", nullptr, &full, {}, "2026-03-04 05:06:07"},
        {"en_US", "2026-03-04 05:06:07", &full, date, nullptr},
        {"zh_CN", nullptr, &weekday, {}, "星期三"},
        {"zh_CN", "2026-03-04 05:06:07x", &full, std::nullopt, nullptr},
        {"zh_CN", "2026-03-04 05:06:07", &full, date, nullptr},
        {"en_US", nullptr, &weekday, {}, "Wednesday"},
    };
    for (const Step& step : steps) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(step.locale), status);
        if (step.parse) {
            EXPECT_EQ(Utils::dateFromString(QString::fromUtf8(step.parse), *step.pattern),
                      step.parsed)
                << step.locale << " " << step.parse;
        } else {
            EXPECT_EQ(Utils::stringFromDate(date, *step.pattern),
                      QString::fromUtf8(step.formatted))
                << step.locale << " " << step.formatted;
        }
    }
    // Later tests in the same process would otherwise run under the last step's locale.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before, status);
}

TEST(UtilsDateTest, MillisecondsAndDayDistance)
{
    EXPECT_EQ(Utils::dateFromMS(1500).toMSecsSinceEpoch(), 1500);
    // Times before 1970 keep their sign and their milliseconds.
    EXPECT_EQ(Utils::date2MS(QDateTime::fromMSecsSinceEpoch(-2500)), -2500);
    EXPECT_EQ(Utils::date2MS(Utils::dateFromMS(1700000000123)), 1700000000123);

    // Days are counted from the midnight that starts kNow's date, not from kNow itself: 18:00 is
    // 18/24 = 0.75 although it lies two hours before kNow, and 18:00 the day before is -6/24 =
    // -0.25.
    const QDateTime midnight(kNow.date(), QTime(0, 0));
    EXPECT_DOUBLE_EQ(Utils::dayIntervalSinceToday(midnight, kNow), 0.0);
    EXPECT_DOUBLE_EQ(Utils::dayIntervalSinceToday(midnight.addSecs(18 * 3600), kNow), 0.75);
    EXPECT_DOUBLE_EQ(Utils::dayIntervalSinceToday(midnight.addSecs(-6 * 3600), kNow), -0.25);
}

} // namespace
