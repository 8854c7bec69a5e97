#include "foundation/QEVEnvironment.h"
#include "foundation/Utils.h"

#include <QHash>
#include <QTime>

#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Date patterns are Unicode date-format patterns ("yyyy-MM-dd HH:mm:ss", "EEEE"), so ICU reads
// them, in the default locale and time zone. Making a formatter reads the locale's calendar and
// number data, which costs far more than a format: each thread keeps the few patterns the client
// uses, made again when the default locale changes. Formatting and parsing work on a copy of the
// formatter's calendar, so one call leaves nothing behind for the next.
const icu::SimpleDateFormat* formatter(const QString& format)
{
    struct Made {
        std::string locale;
        std::shared_ptr<const icu::SimpleDateFormat> formatter;
    };
    constexpr qsizetype kKept = 32; // well above the patterns the client has
    thread_local QHash<QString, Made> made;
    const std::string locale = icu::Locale::getDefault().getName();
    if (const auto found = made.constFind(format);
        found != made.constEnd() && found->locale == locale)
        return found->formatter.get();
    UErrorCode status = U_ZERO_ERROR;
    auto result = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString(reinterpret_cast<const UChar*>(format.utf16()),
                           static_cast<int32_t>(format.size())),
        status);
    if (U_FAILURE(status))
        return nullptr;
    result->setLenient(false);
    if (made.size() >= kKept && !made.contains(format))
        made.clear();
    Made& entry = made[format];
    entry.locale = locale;
    entry.formatter = std::move(result);
    return entry.formatter.get();
}

constexpr double kSecondsPerYear = 31536000.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerHour = 3600.0;

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return double(to.toMSecsSinceEpoch() - from.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

QString Utils::stringFromDate(const QDateTime& date, const QString& format)
{
    if (!date.isValid())
        return QString(QLatin1String(""));
    const icu::SimpleDateFormat* f = formatter(format);
    if (!f)
        return QString(QLatin1String(""));
    icu::UnicodeString out;
    f->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

std::optional<QDateTime> Utils::dateFromString(const QString& text, const QString& format)
{
    if (text.isEmpty())
        return std::nullopt;
    const icu::SimpleDateFormat* f = formatter(format);
    if (!f)
        return std::nullopt;
    const icu::UnicodeString input(reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()));
    icu::ParsePosition position(0);
    const UDate parsed = f->parse(input, position);
    // The whole text must be the date; a prefix that parses is not enough.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(parsed));
}

QDateTime Utils::dateFromMS(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds);
}

qint64 Utils::date2MS(const QDateTime& date)
{
    return date.toMSecsSinceEpoch();
}

double Utils::dayIntervalSinceToday(const QDateTime& date)
{
    return dayIntervalSinceToday(date, QEVClock::now());
}

double Utils::dayIntervalSinceToday(const QDateTime& date, const QDateTime& now)
{
    const QDateTime midnight(now.toLocalTime().date(), QTime(0, 0));
    return secondsBetween(midnight, date) / kSecondsPerDay;
}

QString Utils::timeLabelText(const QDateTime& date, const QDateTime& now)
{
    // Digits and fixed words only, which Qt formats as ICU would, without the locale data ICU
    // reads for its first formatters: a list of conversations sets many labels at once.
    const double elapsed = secondsBetween(date, now);
    const double a = std::fabs(elapsed);
    QString pattern;
    if (elapsed < 0) {
        pattern = QStringLiteral("MM-dd");
    } else if (std::floor(a / kSecondsPerYear) >= 1) {
        pattern = QStringLiteral("yyyy-MM-dd");
    } else if (const double d = std::round(a / kSecondsPerDay); d >= 3) {
        pattern = QStringLiteral("MM-dd HH:mm");
    } else if (d == 2) {
        pattern = QStringLiteral("'前天 'HH:mm");
    } else if (d == 1) {
        pattern = QStringLiteral("'昨天 'HH:mm");
    } else if (std::round(a / kSecondsPerHour) >= 5) {
        pattern = QStringLiteral("HH:mm");
    } else {
        return *relativeTimeText(date, now);
    }
    if (!date.isValid())
        return QString(QLatin1String(""));
    return date.toLocalTime().toString(pattern);
}

std::optional<QString> Utils::relativeTimeText(const QDateTime& date, const QDateTime& now)
{
    const double a = std::fabs(secondsBetween(date, now));
    const double h = std::round(a / kSecondsPerHour);
    if (h > 4)
        return std::nullopt;
    if (h >= 1)
        return QStringLiteral("%1小时前").arg(int(h));
    const double m = std::round(a / 60.0);
    if (m >= 1)
        return QStringLiteral("%1分钟前").arg(int(m));
    return QStringLiteral("刚刚");
}
