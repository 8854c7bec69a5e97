#pragma once

#include "protocol/message/QEVMessageStatus.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QEVContactUser;
struct QEVAvatarGridMetrics;

//! One foldable section of the delivery state of a mass message.
struct QEVMessageStatusSection {
    bool isFold = true;
    QString title;
    QList<QEVMessageStatus> status;
};

//! What the delivery-state screen shows, as pure functions of the server's answer and the
//! screen width.
namespace QEVGroupMessageStatusLayout {

inline constexpr qreal kHeaderHeight = 44;
inline constexpr qreal kInfoBarHeight = 30;
inline constexpr qreal kGap = 4;

using ContactLookup = std::function<std::shared_ptr<QEVContactUser>(qint64 userId)>;

//! The records to show: all of them, except for a red flower, which counts only the preset
//! parents the address book holds.
QList<QEVMessageStatus> keptRecords(const QList<QEVMessageStatus>& records, bool isFlower,
                                    const ContactLookup& contact);
//! "待送达(n人)" with the records not yet received and "送达(n人)" with the others, both folded,
//! each in the server's order.
QList<QEVMessageStatusSection> sections(const QList<QEVMessageStatus>& kept);
//! "群发状态(n人)".
QString screenTitle(int count);
//! The badge of a quick reply's text; empty for any other text.
QString replyBadgeName(const QString& content);
//! 44, or 74 for an open section whose explanation bar shows.
qreal headerHeight(bool folded, bool barVisible);
//! The avatar grid of an open section: four avatars S = (W − 20) / 4 wide, 4 apart.
QEVAvatarGridMetrics gridMetrics(qreal screenWidth);
//! The height of an open section's one row holding `count` avatars; 4 when it holds none.
qreal rowHeight(int count, qreal screenWidth);

} // namespace QEVGroupMessageStatusLayout
