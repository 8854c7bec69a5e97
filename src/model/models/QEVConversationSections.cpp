#include "model/models/QEVConversationSections.h"

#include "entity/QEVChatTypes.h"
#include "foundation/Utils.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>

namespace {

constexpr qint64 kDayMs = 86400LL * 1000;

struct Group {
    int type;
    const char* title;
};
// Display order of the sections after the avatar prompt.
constexpr Group kGroups[] = {
    {ConversationSectionType::Pinned, "置顶的消息"},  {ConversationSectionType::Today, "今天的消息"},
    {ConversationSectionType::Yesterday, "昨天的消息"}, {ConversationSectionType::DayBefore, "前天的消息"},
    {ConversationSectionType::Earlier, "更早的消息"},
};

int dayGroup(bool hasTime, qint64 timeMs, qint64 startOfToday)
{
    if (!hasTime)
        return 1;
    const qint64 d = timeMs - startOfToday;
    if (d >= 0)
        return 1;
    if (d >= -kDayMs)
        return 2;
    if (d >= -2 * kDayMs)
        return 3;
    return 4;
}

// Sort key of a row: newest first, then the notice, then by conversation id.
struct Keyed {
    qint64 timeMs;
    qint64 id;
    QEVConversationRow row;
};

} // namespace

namespace {

// Font metrics made on the measuring thread: a font shared with the main thread would be touched
// from two threads at once.
struct FontWidth {
    QString family;
    int pixelSize = 0;
    bool bold = false;
    mutable std::optional<QFontMetricsF> metrics;

    qreal operator()(const QString& text) const
    {
        if (!metrics) {
            QFont font(family);
            font.setPixelSize(pixelSize);
            font.setBold(bold);
            metrics.emplace(font);
        }
        return metrics->horizontalAdvance(text);
    }
};

} // namespace

QEVConversationSnapshot::TitleWidth QEVConversationSnapshot::fontTitleWidth(const QString& family,
                                                                            int pixelSize,
                                                                            bool bold)
{
    return FontWidth{family, pixelSize, bold, std::nullopt};
}

std::pair<QString, bool> conversationShownTitle(qint16 receiverType, const QString& title,
                                                const QEVConversationSnapshot::TitleWidth& width)
{
    if (receiverType != TopicReceiverType::CustomGroup || !width)
        return {title, false};
    const int cut = Utils::indentForWidth(width(title), float(kConversationTitleMaxWidth));
    if (cut <= 0)
        return {title, false};
    QString shown = title.left(std::max<qsizetype>(0, title.size() - cut));
    // Never keep half of a character outside the basic plane.
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    return {shown, true};
}

QEVConversationSections buildConversationSections(const QEVConversationSnapshot& snapshot)
{
    QEVConversationSections built;
    // A zone of this build's own: the snapshot's copy may share its data with the main thread.
    const QTimeZone zone(snapshot.timeZone.id());
    const QDateTime localNow = snapshot.now.toTimeZone(zone);
    const qint64 startOfToday = QDateTime(localNow.date(), QTime(0, 0), zone).toMSecsSinceEpoch();
    // Times in the system's local time read through the zone's own rules, which is much quicker
    // than asking the C library for every one.
    const bool zoneIsLocal = snapshot.timeZone == QTimeZone::systemTimeZone();
    const auto msecs = [&zone, zoneIsLocal](const QDateTime& time) {
        if (zoneIsLocal && time.timeSpec() == Qt::LocalTime)
            return QDateTime(time.date(), time.time(), zone).toMSecsSinceEpoch();
        return time.toMSecsSinceEpoch();
    };

    std::vector<Keyed> groups[5];
    const auto& conversations = snapshot.conversations;
    for (int i = 0; i < int(conversations.size()); ++i) {
        const QEVConversationSnapshot::Conversation& c = conversations[size_t(i)];
        QEVConversationRow row;
        row.kind = QEVConversationRow::Kind::Conversation;
        row.index = i;
        std::tie(row.shownTitle, row.titleIncomplete) =
            conversationShownTitle(c.receiverType, c.title, snapshot.titleWidth);
        if (snapshot.publicAccountIds.contains(c.receiverId))
            built.publicAccountIndexes.append(i);
        const bool hasTime = c.latest.isValid();
        const qint64 latestMs = hasTime ? msecs(c.latest) : 0;
        const int group = c.isTop ? 0 : dayGroup(hasTime, latestMs, startOfToday);
        groups[group].push_back({hasTime ? latestMs : std::numeric_limits<qint64>::min(),
                                 c.topicId, std::move(row)});
    }

    // The notice row is always there, so the list always has a day section.
    const QDateTime noticeTime = snapshot.notice ? snapshot.notice->time : snapshot.now;
    QEVConversationRow notice;
    notice.kind = QEVConversationRow::Kind::Notice;
    const bool noticeHasTime = noticeTime.isValid();
    const qint64 noticeMs = noticeHasTime ? noticeTime.toMSecsSinceEpoch() : 0;
    groups[dayGroup(noticeHasTime, noticeMs, startOfToday)].push_back(
        {noticeHasTime ? noticeMs : std::numeric_limits<qint64>::min(),
         std::numeric_limits<qint64>::min(), std::move(notice)});

    if (snapshot.avatarURL.isEmpty()) {
        QEVConversationSection prompt;
        prompt.type = ConversationSectionType::AvatarPrompt;
        prompt.title = QStringLiteral("提示");
        QEVConversationRow row;
        row.kind = QEVConversationRow::Kind::AvatarPrompt;
        prompt.rows.append(std::move(row));
        built.sections.append(std::move(prompt));
    }
    for (int g = 0; g < 5; ++g) {
        std::vector<Keyed>& rows = groups[g];
        if (rows.empty())
            continue;
        std::sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) {
            if (a.timeMs != b.timeMs)
                return a.timeMs > b.timeMs;
            return a.id < b.id;
        });
        QEVConversationSection section;
        section.type = kGroups[g].type;
        section.title = QString::fromUtf8(kGroups[g].title);
        section.rows.reserve(qsizetype(rows.size()));
        for (Keyed& keyed : rows)
            section.rows.append(std::move(keyed.row));
        built.sections.append(std::move(section));
    }
    return built;
}
