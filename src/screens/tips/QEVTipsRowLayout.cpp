/*
 * Computes where the parts of a tips row go and which text it shows, with no widget involved.
 * tipsRowText() picks the text from the message and tipsRowFrames() lays it out for a width and
 * row kind. Later frames build on earlier ones, so the order of the assignments matters, and the
 * row height follows from the lowest edge plus margin and separator.
 */
#include "screens/tips/QEVTipsRowLayout.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVSafeDictionary.h"
#include "foundation/QEVTextMeasurer.h"
#include "ui/QEVAppStyle.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Sizes of the rows, in points.
constexpr qreal kAvatarSide = 50;
constexpr qreal kIconSide = 50;
constexpr qreal kNoticeTimeWidth = 80;
constexpr qreal kPerformanceTimeWidth = 120;
constexpr qreal kPerformanceLineHeight = 30;
constexpr qreal kPanelMinHeight = 60;
constexpr qreal kSeparator = 1;
constexpr int kTitleLines = 2;

qreal textHeight(const QString& text, const QFont& font, qreal width) {
    // The floor of 1 is for very narrow rows, whose computed text width can be zero or negative.
    return qev_sizeWithFont(text, font, QSizeF(std::max<qreal>(width, 1), kQEVUnboundedTextWidth))
        .height();
}

QEVTipsRowFrames noticeFrames(qreal width, const QString& name, const QString& text) {
    QEVTipsRowFrames f;
    f.avatar = QRectF(10, 10, kAvatarSide, kAvatarSide);
    const qreal titleLeft = f.avatar.right() + 10;
    const qreal titleWidth = width - titleLeft - 10 - kNoticeTimeWidth - 10;
    const QFont titleFont = QEVAppStyle::boldSystemFont(15);
    const qreal titleLimit = kTitleLines * QEVTextMeasurer::instance().lineHeight(titleFont);
    // Kept between 20, the height of the time beside it, and two lines rounded up; std::clamp
    // needs that upper bound to be at least 20.
    const qreal titleHeight =
        std::clamp(textHeight(name, titleFont, titleWidth), qreal(20), std::ceil(titleLimit));
    f.name = QRectF(titleLeft, 10, titleWidth, titleHeight);
    f.time = QRectF(width - 10 - kNoticeTimeWidth, 10, kNoticeTimeWidth, 20);
    const qreal textLeft = f.avatar.right() + 20;
    const qreal textWidth = width - textLeft - 20;
    f.text = QRectF(textLeft, f.name.bottom() + 20, textWidth,
                    textHeight(text, QEVAppStyle::systemFont(14), textWidth));
    const qreal bottom = f.text.bottom() + 20;
    // The panel reaches 10 beyond the text on each side. At width 320 with a 20 high name and a 17
    // high text, the text spans 50 to 67, the panel 40 to 77, and the row is 87 + 1 = 88 high.
    f.panel = QRectF(f.avatar.right() + 10, f.name.bottom() + 10, width - f.avatar.right() - 20,
                     bottom - 10 - (f.name.bottom() + 10));
    f.height = std::max(bottom, f.avatar.bottom() + 10) + kSeparator;
    return f;
}

// The icon sits centred on the comment; a comment shorter than the icon is given its height so
// the icon stays on the panel.
QEVTipsRowFrames performanceFrames(QEVTipsRowKind kind, qreal width, const QString& name,
                                   const QString& text) {
    QEVTipsRowFrames f;
    qreal iconLeft = 20;
    qreal top = 0;
    if (kind == QEVTipsRowKind::ParentPerformance) {
        top = 20;
        f.avatar = QRectF(10, top, kAvatarSide, kAvatarSide);
        f.time = QRectF(width - 20 - kPerformanceTimeWidth, top, kPerformanceTimeWidth,
                        kPerformanceLineHeight);
        const qreal nameLeft = f.avatar.right() + 20;
        // Below a width of 228 nothing is left between avatar and time, so the name gets width 0
        // rather than a negative one.
        f.name = QRectF(nameLeft, top, std::max<qreal>(f.time.left() - 8 - nameLeft, 0),
                        kPerformanceLineHeight);
        iconLeft = f.avatar.right() + 20;
    } else {
        f.time = QRectF(20, 0, width - 40, kPerformanceLineHeight);
    }
    const qreal textLeft = iconLeft + kIconSide + 10;
    const qreal textWidth = width - textLeft - 20;
    const qreal measured = textHeight(text, QEVAppStyle::systemFont(14), textWidth);
    // A parent row with a 17 high comment gets 50 here: text from 70 to 120, panel from 60 to 130,
    // icon top at 95 - 25 = 70, row height 130 + 10 + 1 = 141.
    f.text = QRectF(textLeft, f.time.bottom() + 20, textWidth, std::max(measured, kIconSide));
    const qreal panelLeft = kind == QEVTipsRowKind::ParentPerformance ? f.avatar.right() + 10 : 10;
    const qreal panelTop = f.time.bottom() + 10;
    const qreal panelHeight = std::max(f.text.bottom() + 20 - 10 - panelTop, kPanelMinHeight);
    f.panel = QRectF(panelLeft, panelTop, width - 10 - panelLeft, panelHeight);
    f.icon = QRectF(iconLeft, f.text.center().y() - kIconSide / 2, kIconSide, kIconSide);
    f.height = f.panel.bottom() + 10 + kSeparator;
    Q_UNUSED(name);
    return f;
}

} // namespace

QEVTipsRowFrames tipsRowFrames(QEVTipsRowKind kind, qreal width, const QString& name,
                               const QString& text) {
    if (kind == QEVTipsRowKind::Notice)
        return noticeFrames(width, name, text);
    return performanceFrames(kind, width, name, text);
}

QString tipsCopyText(const QString& text) {
    // Cuts at the first colon only and keeps the rest as it is, spaces included: "A: b: c" gives "
    // b: c".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? text : text.mid(colon + 1);
}

QString tipsRowText(const QEVMessage& tip, QEVTipsRowKind kind) {
    if (!SessionType::isPerformance(tip.sessionType))
        return tip.mContent;
    const QJsonDocument document = QJsonDocument::fromJson(tip.mContent.toUtf8());
    // Performance tips carry JSON; content that fails to parse or is no object shows as empty
    // text.
    if (!document.isObject())
        return QString();
    const QString member = kind == QEVTipsRowKind::TeacherPerformance
                               ? QStringLiteral("contentSpelled")
                               : QStringLiteral("content");
    return stringValueForKey(document.object(), member);
}

QString performanceIconName(qint8 sessionType) {
    // Anything but RedFlower gets the bad icon, even a type that is no performance, so callers
    // have to check the type first.
    return sessionType == SessionType::RedFlower ? QStringLiteral("PerformanceIconGood")
                                                 : QStringLiteral("PerformanceIconBad");
}
